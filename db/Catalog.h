#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;
class PgConnection;
class TableDataset;

// One connection on the catalogue and the statements run on it. A
// connection belongs to one thread at a time: a worker opens a Catalog of
// its own on the same catalogue. Transactions are begun only through
// Transaction.
//
// The catalogue is an SQLite file, or a PostgreSQL database named by a
// "postgresql://" address, shared by several machines. On a server the
// program's tables live in a schema of their own, so that other tables of
// the same database are left alone and stay out of every list.
class Catalog {
public:
    enum class Engine { Sqlite, Postgres };
    // The schema that holds the program's tables on a server.
    static constexpr auto ServerSchema = "tobrel";

    enum class OpenResult {
        Opened,       // an existing catalogue
        Created,      // the file was missing; an empty catalogue now exists
        NotADatabase, // the file is something else; it was left untouched
        Failed,       // the file could not be opened (see lastError)
    };
    enum class Journal {
        Rollback,      // on a network file system, or where the log cannot be kept
        WriteAheadLog, // readers and one writer on other connections do not block each other
    };
    // Called while a statement waits for a lock another connection holds;
    // `attempt` counts from 0 for each wait. Returning false gives up at once:
    // the statement then fails with a DbError whose isBusy() is true.
    using BusyCallback = std::function<bool(int attempt)>;
    static constexpr int DefaultBusyTimeoutMs = 5000;

    Catalog();
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // Opens the catalogue file, creating an empty one when it does not exist,
    // or connects to the server an address names.
    [[nodiscard]] OpenResult open(const QString& path);
    [[nodiscard]] Engine engine() const { return m_engine; }
    [[nodiscard]] bool isServer() const { return m_engine == Engine::Postgres; }
    // Closes the connection: datasets close, an open transaction is rolled
    // back; the next dataset opening connects again.
    void disconnect();
    [[nodiscard]] bool isConnected() const { return m_db != nullptr || m_pg != nullptr; }
    // Connects again after disconnect(); throws DbError when that fails.
    void ensureConnected();

    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] QString lastError() const { return m_lastError; }
    // The SQLite connection; throws DbError on a server catalogue.
    [[nodiscard]] sqlite3* handle();
    // The server connection; throws DbError on a file catalogue. A connection
    // that was lost is made again here, unless a transaction was open on it:
    // that transaction fails, and the first statement after it reconnects.
    [[nodiscard]] PgConnection& server();
    // The journal of the open connection (Rollback when not connected).
    [[nodiscard]] Journal journal() const { return m_journal; }

    // How long a statement waits for another connection's lock before it
    // fails; kept across connections. A server is told it too.
    void setBusyTimeout(int ms);
    [[nodiscard]] int busyTimeout() const { return m_busyTimeoutMs; }
    // A worker passes one that shows the wait and answers its Cancel.
    void setBusyCallback(BusyCallback callback) { m_busyCallback = std::move(callback); }

    // User tables and views, in name order with letter case ignored.
    [[nodiscard]] QStringList tableNames();
    // Whether a table of that name exists, ASCII letter case ignored.
    [[nodiscard]] bool hasTable(const QString& name);
    // The name as stored of the table `name` denotes: the same name, else the
    // first that differs in ASCII letter case only; empty when there is none.
    // SQLite finds a table under either; a server only under the stored one.
    [[nodiscard]] QString storedName(const QString& name);
    // Column names of a table in order; empty when there is no such table.
    [[nodiscard]] QStringList columnNames(const QString& table);

    [[nodiscard]] bool inTransaction();

    // Runs one statement that returns no rows; values are bound in order.
    void exec(const QString& sql, const QVariantList& values = {});
    // Runs a query returning one value (first column of the first row).
    [[nodiscard]] QVariant scalar(const QString& sql, const QVariantList& values = {});

    // Pieces of statements that differ between the engines. Row keys are
    // SQLite's rowid, and on a server the row's physical place (ctid), which
    // SqlStatement reads as a number (block * 65536 + offset): stable while
    // the row is not updated, which disk tables never are after their
    // registration. Compared and sorted as keys, never computed with.
    [[nodiscard]] QString rowKey() const;
    // Whether every value of the column is an integer by its type: on a
    // server, a column made INT NOT NULL (a key); never on SQLite, where any
    // column may hold text.
    [[nodiscard]] bool isIntegerColumn(const QString& table, const QString& column);
    // A condition on the row key bound to the parameter, e.g. "?1".
    [[nodiscard]] QString rowKeyIs(const QString& parameter) const;
    // After a table name: read it in one pass in stored order.
    [[nodiscard]] QString notIndexed() const;
    // "column LIKE pattern" with ASCII letter case ignored only and '\' as
    // the escape character, as SQLite's LIKE compares.
    [[nodiscard]] QString likeIgnoringAsciiCase(const QString& column,
                                                const QString& parameter) const;
    // A text's leading integer, 0 when there is none, as SQLite's CAST gives it.
    [[nodiscard]] QString leadingInteger(const QString& expression) const;

    // Datasets register so that disconnect() can close them.
    void attach(TableDataset* dataset);
    void detach(TableDataset* dataset);

    // True when the file at path starts like an SQLite database, or is empty.
    [[nodiscard]] static bool looksLikeSqlite(const QString& path);

private:
    friend class Transaction;

    [[nodiscard]] bool connect();
    [[nodiscard]] bool connectServer();
    void setServerLockTimeout(PgConnection& pg) const;
    // After the server connection was lost, outside a transaction.
    void reconnectServer();
    void chooseJournal();
    static int onBusy(void* catalog, int attempt);

    sqlite3* m_db = nullptr;
    std::unique_ptr<PgConnection> m_pg;
    bool m_sessionLost = false; // connected again, but not yet set up
    Engine m_engine = Engine::Sqlite;
    QString m_path;
    QString m_lastError;
    Journal m_journal = Journal::Rollback;
    QList<TableDataset*> m_datasets;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    BusyCallback m_busyCallback;
    QElapsedTimer m_waitClock; // since the current wait for a lock began

    // Kept for Transaction: each connection and each transaction begun gets
    // a new number, so that a scope outliving its transaction (ended by the
    // engine, or by a disconnect) leaves whatever came after it alone.
    quint64 m_connectionSerial = 0;
    quint64 m_transactionSerial = 0;
    quint64 m_transactionOwner = 0; // the Transaction that began the open transaction
};
