/*
 * Tests a helper that runs a PostgreSQL server: creating databases and running SQL in them,
 * password checks for psql clients over TCP, ending other sessions, and stopping, restarting and
 * removing a server. The helpers in the anonymous namespace run psql with an environment the test
 * controls, read the postmaster pid from the data folder, and check /proc to see whether that
 * process has ended. Most slots use the shared server given by TOBREL_REQUIRE_PG.
 * stopRestartAndEnd starts a server of its own and checks what its destructor leaves behind.
 */
#include "PgServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// What psql says and whether it succeeded, run with exactly `env`.
struct Psql {
    // ok is true only for a normal exit with code 0. out is trimmed and err is left as written.
    bool ok = false;
    QString out;
    QString err;
};

Psql psql(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    // psql gets the null device as its input, so it reads no input.
    p.setStandardInputFile(QProcess::nullDevice());
    // -X stops psql from reading the user's startup file, so only the given arguments take effect.
    p.start(PgServer::clientProgram(QStringLiteral("psql")),
            QStringList{QStringLiteral("-X")} + args);
    // -1 waits without a time limit.
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError())};
}

QProcessEnvironment withoutPgVariables(const QProcessEnvironment& from) {
    QProcessEnvironment env = from;
    const QStringList keys = env.keys();
    for (const QString& key : keys) {
        // Every variable whose name starts with PG is removed, so only what the test inserts
        // afterwards reaches psql.
        if (key.startsWith(QLatin1String("PG")))
            env.remove(key);
    }
    // No password file of the user's own may help.
    env.insert(QStringLiteral("PGPASSFILE"), QStringLiteral("/nonexistent"));
    // PGPASSFILE is set after the loop, because the loop would otherwise remove it.
    return env;
}

qint64 postmasterPid(const PgServer& server) {
    QFile f(server.dataDir() + QLatin1String("/postmaster.pid"));
    // The first line of postmaster.pid is the pid. A file that cannot be opened gives 0.
    return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed().toLongLong() : 0;
}

// Gone, or a zombie nobody reaps (a container's init may not).
bool processGone(qint64 pid) {
    // No /proc entry means the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter comes after the ")" that closes the command name, plus one space.
    // lastIndexOf is used because the name itself may contain ")". For example, "42 (postgres) Z
    // ..." yields "Z".
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class TestPgServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sqlInAFreshDatabase();
    void passwordOverTcp_data();
    void passwordOverTcp();
    void terminateBackendsDropsOtherSessions();
    void stopRestartAndEnd();
};

void TestPgServer::sqlInAFreshDatabase() {
    TOBREL_REQUIRE_PG(pg);
    QString out;
    QString err;
    QVERIFY2(pg->createDatabase(QStringLiteral("pgserver_sql"), &err), qPrintable(err));
    // A second create of the same database must fail and report "already exists".
    QVERIFY(!pg->createDatabase(QStringLiteral("pgserver_sql"), &err));
    QVERIFY2(err.contains(QLatin1String("already exists")), qPrintable(err));

    QVERIFY2(pg->runSql(QStringLiteral("pgserver_sql"), QStringLiteral("CREATE EXTENSION pg_trgm"),
                        nullptr, &err),
             qPrintable(err));
    QVERIFY2(pg->runSql(QStringLiteral("pgserver_sql"),
                        QStringLiteral("SELECT current_user, current_database(), "
                                       "current_setting('server_encoding'), "
                                       "similarity('ディスク目録', 'ディスク目禄') > 0.3"),
                        &out, &err),
             qPrintable(err));
    // Columns come back joined by "|". The row shows the user, the database, UTF8 encoding, and
    // the trigram similarity test as "t".
    QCOMPARE(out, QStringLiteral("tobrel|pgserver_sql|UTF8|t"));

    // A statement that fails stops the script and says why.
    QVERIFY(!pg->runSql(QStringLiteral("pgserver_sql"),
                        QStringLiteral("SELECT 1; SELEC 2; SELECT 3"), &out, &err));
    // The failing middle statement must put a syntax error in err.
    QVERIFY2(err.contains(QLatin1String("syntax error")), qPrintable(err));
}

void TestPgServer::passwordOverTcp_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("useFile");
    QTest::addColumn<bool>("exported");
    QTest::addColumn<bool>("accepted");
    // Only the right password, the server's password file, or the exported password get in. A
    // wrong password or none must be refused.
    QTest::newRow("right password") << PgServer::password() << false << false << true;
    QTest::newRow("wrong password") << QStringLiteral("tobrel-tesT") << false << false << false;
    QTest::newRow("no password") << QString() << false << false << false;
    QTest::newRow("password file") << QString() << true << false << true;
    QTest::newRow("exported") << QString() << false << true << true;
}

// The default database of the URL exists; TCP asks for the password, which
// comes from PGPASSWORD or a password file.
void TestPgServer::passwordOverTcp() {
    QFETCH(QString, password);
    QFETCH(bool, useFile);
    QFETCH(bool, exported);
    QFETCH(bool, accepted);
    TOBREL_REQUIRE_PG(pg);

    // This process's own PGPASSWORD is saved and cleared, so exportPassword starts from nothing,
    // and it is put back once psql has run.
    const QByteArray saved = qgetenv("PGPASSWORD");
    qunsetenv("PGPASSWORD");
    if (exported)
        PgServer::exportPassword();
    QProcessEnvironment env = withoutPgVariables(QProcessEnvironment::systemEnvironment());
    if (exported)
        env.insert(QStringLiteral("PGPASSWORD"), QString::fromUtf8(qgetenv("PGPASSWORD")));
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    if (useFile)
        env.insert(QStringLiteral("PGPASSFILE"), pg->passwordFile());
    const Psql r = psql({QStringLiteral("-At"), QStringLiteral("-d"), pg->url(),
                         QStringLiteral("-c"), QStringLiteral("SELECT current_user")},
                        env);
    qputenv("PGPASSWORD", saved);

    QCOMPARE(r.ok, accepted);
    if (accepted)
        QCOMPARE(r.out, PgServer::user());
    else
        QVERIFY2(r.err.contains(QLatin1String("password")), qPrintable(r.err));
}

void TestPgServer::terminateBackendsDropsOtherSessions() {
    TOBREL_REQUIRE_PG(pg);
    const QString db = QStringLiteral("pgserver_terminate");
    QString err;
    QVERIFY2(pg->createDatabase(db, &err), qPrintable(err));

    QProcessEnvironment env = withoutPgVariables(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("PGPASSWORD"), PgServer::password());
    QProcess session;
    session.setProcessEnvironment(env);
    session.start(PgServer::clientProgram(QStringLiteral("psql")),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
                   QStringLiteral("-d"), pg->url(db)});
    session.write("SELECT 'connected';\n");
    QByteArray said;
    // Output is read until a whole line has arrived, with no time limit on each wait.
    while (!said.contains('\n') && session.waitForReadyRead(-1))
        said += session.readAllStandardOutput();
    QCOMPARE(said, QByteArray("connected\n"));

    const QString others =
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                       "AND pid <> pg_backend_pid() AND backend_type = 'client backend'");
    QString out;
    QVERIFY(pg->runSql(db, others, &out, &err));
    // The only other client backend is the psql session, since pg_backend_pid() excludes runSql's
    // own connection.
    QCOMPARE(out, QStringLiteral("1"));

    QVERIFY(pg->terminateBackends(db));
    QVERIFY(pg->runSql(db, others, &out, &err));
    QCOMPARE(out, QStringLiteral("0"));
    // Nothing else to end: still a success.
    QVERIFY(pg->terminateBackends(db));

    session.write("SELECT 'still here';\n");
    session.closeWriteChannel();
    session.waitForFinished(-1);
    // psql must exit non-zero after its connection is ended, and say "terminating connection" on
    // stderr.
    QVERIFY(session.exitCode() != 0);
    const QByteArray lost = session.readAllStandardError();
    QVERIFY2(lost.contains("terminating connection"), lost.constData());
}

// A server of the test's own: an immediate stop ends every process and keeps
// committed rows for the restart on the same URL; the end removes the cluster.
void TestPgServer::stopRestartAndEnd() {
    // The slot is skipped when no PostgreSQL programs are found.
    if (PgServer::binDir().isEmpty())
        QSKIP("PostgreSQL not available");
    QString dir;
    qint64 pid = 0;
    {
        PgServer server;
        QString err;
        QVERIFY2(server.start(&err), qPrintable(err));
        // dir is the parent of the data folder, and it must be gone once the server is destroyed.
        dir = QFileInfo(server.dataDir()).path();
        const QString url = server.url();
        QVERIFY(server.isRunning());
        QVERIFY2(
            server.runSql(QStringLiteral("tobrel"),
                          QStringLiteral("CREATE TABLE kept (n int); INSERT INTO kept VALUES (7)"),
                          nullptr, &err),
            qPrintable(err));

        pid = postmasterPid(server);
        QVERIFY(pid > 0);
        server.stop();
        QVERIFY(!server.isRunning());
        // stop must end the postmaster. A zombie left unreaped counts as gone.
        QVERIFY(processGone(pid));
        QVERIFY(
            !server.runSql(QStringLiteral("tobrel"), QStringLiteral("SELECT 1"), nullptr, &err));

        // The restart must come back on the same URL, and the committed row 7 must still be there.
        QVERIFY(server.restart());
        QCOMPARE(server.url(), url);
        QString out;
        QVERIFY2(server.runSql(QStringLiteral("tobrel"), QStringLiteral("SELECT n FROM kept"), &out,
                               &err),
                 qPrintable(err));
        QCOMPARE(out, QStringLiteral("7"));
        pid = postmasterPid(server);
        QVERIFY(pid > 0);
    }
    // Leaving the scope destroys the server, which must end its process and remove its folder.
    QVERIFY(processGone(pid));
    QVERIFY(!QFileInfo::exists(dir));
}

QTEST_GUILESS_MAIN(TestPgServer)
#include "tst_pgserver.moc"
