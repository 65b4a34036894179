#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>

class QProcess;
class QTemporaryDir;

// A PostgreSQL server of a test program's own: a fresh cluster in a temporary
// folder, listening on 127.0.0.1 at a free port, with the superuser "tobrel"
// who logs in over TCP with a password. Any cluster the system runs is left
// alone. When the tests run as root, every server program runs as "nobody",
// since the server refuses to run as root.
class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Makes the cluster (with a database "tobrel") and starts the server on a
    // free port. True at once when it runs already; after stop(), it starts the
    // same cluster on a new port (restart() keeps the port).
    [[nodiscard]] bool start(QString* whyNot);
    // Stops at once, as a crash would (committed rows survive); the cluster
    // stays until the object ends.
    void stop();
    // Starts the stopped (or running) server again on the same port.
    [[nodiscard]] bool restart();
    [[nodiscard]] bool isRunning() const;

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] QString dataDir() const;
    // postgresql://tobrel@127.0.0.1:<port>/<db>; the password comes from the
    // environment (exportPassword) or a password file (passwordFile).
    [[nodiscard]] QString url(const QString& db = QStringLiteral("tobrel")) const;
    [[nodiscard]] static QString user() { return QStringLiteral("tobrel"); }
    [[nodiscard]] static QString password() { return QStringLiteral("tobrel-test"); }
    // Sets PGPASSWORD in this process's environment.
    static void exportPassword();
    // A password file for this server, for PGPASSFILE.
    [[nodiscard]] QString passwordFile() const;

    [[nodiscard]] bool createDatabase(const QString& name, QString* err) const;
    // Runs SQL in `db` through psql; `out` gets the rows unaligned, one a line,
    // `err` what psql said. Either may be null.
    [[nodiscard]] bool runSql(const QString& db, const QString& sql, QString* out,
                              QString* err) const;
    // Ends every other client connection to `db` and waits until they are
    // gone, as a dropped network would.
    [[nodiscard]] bool terminateBackends(const QString& db) const;

    // One server for the whole test program, started on first use and stopped
    // at exit; null (with the reason) when it cannot start.
    [[nodiscard]] static PgServer* shared(QString* whyNot);
    // The folder of initdb, pg_ctl and postgres; empty when not installed.
    [[nodiscard]] static QString binDir();
    // A client program (psql, createdb ...) of that installation, else from PATH.
    [[nodiscard]] static QString clientProgram(const QString& name);

private:
    struct Result {
        bool ok = false;
        QString out;
        QString err;
    };
    [[nodiscard]] Result run(const QString& program, const QStringList& args, bool asServer,
                             const QProcessEnvironment& env) const;
    [[nodiscard]] Result runServerTool(const QString& tool, const QStringList& args) const;
    [[nodiscard]] Result runClient(const QStringList& args) const;
    [[nodiscard]] bool makeCluster(QString* whyNot);
    [[nodiscard]] bool startOnce(QString* whyNot, bool* portTaken);
    [[nodiscard]] bool startWatchdog(QString* whyNot);
    void stopWatchdog();

    QString m_bin;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_watchdog;
    int m_port = 0;
    bool m_running = false;
};

// Gives the shared server to `server`, a new PgServer* variable. Skips the test
// when PostgreSQL is not installed; fails when it is but cannot start.
#define TOBREL_REQUIRE_PG(server)                                                                  \
    PgServer* server = nullptr;                                                                    \
    do {                                                                                           \
        QString whyNot_;                                                                           \
        server = PgServer::shared(&whyNot_);                                                       \
        if (!server && PgServer::binDir().isEmpty())                                               \
            QSKIP(qPrintable(QStringLiteral("PostgreSQL not available: ") + whyNot_));             \
        if (!server)                                                                               \
            QFAIL(qPrintable(QStringLiteral("PostgreSQL did not start: ") + whyNot_));             \
    } while (false)
