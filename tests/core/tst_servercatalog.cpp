// What only a catalogue on a server meets: the server going away in the
// middle of a registration, logging in, a database shared with other
// tables, and the server's own limits on names.
#include "FakeHost.h"
#include "PgServer.h"
#include "TempCatalog.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/TableDataset.h"
#include "ops/DetectionList.h"
#include "ops/DiskNameCheck.h"
#include "ops/DiskTables.h"
#include "ops/Registration.h"
#include "ops/TableCreator.h"

#include <QUrl>
#include <QtTest>

namespace {

QString databaseOf(const QString& address) {
    return QUrl(address).path().mid(1);
}

} // namespace

class TestServerCatalog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Skips every case when the tests do not run on a server engine.
    void initTestCase();
    void stoppedServerKeepsTheCommittedRecords_data();
    void stoppedServerKeepsTheCommittedRecords();
    void failedLoginNamesTheAddressNotThePassword_data();
    void failedLoginNamesTheAddressNotThePassword();
    void otherTablesOfTheDatabaseAreLeftAlone();
    void namesTheServerWouldCutAreRefused();

private:
    // Set in initTestCase and shared by all cases; it stays null when the cases are skipped.
    PgServer* m_server = nullptr;
};

void TestServerCatalog::initTestCase() {
    if (!TestEngine::onServer())
        QSKIP("cases of a server catalogue");
    TOBREL_TEST_ENGINE_READY();
    m_server = PgServer::shared(nullptr);
}

void TestServerCatalog::stoppedServerKeepsTheCommittedRecords_data() {
    QTest::addColumn<bool>("append");
    QTest::newRow("new registration") << false;
    QTest::newRow("append") << true;
}

// The server stops once some batches are committed. The warning's count is
// what the table holds when the server is back.
void TestServerCatalog::stoppedServerKeepsTheCommittedRecords() {
    QFETCH(bool, append);
    // Restarts the server if a case ended with it stopped, so the later cases find it running.
    const auto running = qScopeGuard([this] {
        if (!m_server->isRunning())
            QVERIFY(m_server->restart());
    });
    TempCatalog t;
    // When appending, the disk already holds one row, which the counts below must include.
    const int before = append ? 1 : 0;
    if (append)
        t.createDisk(QStringLiteral("Halted"), {QStringLiteral("/a")});
    DetectionList list;
    // A million paths make the registration commit many batches, so the stop lands part-way
    // through.
    for (int i = 0; i < 1000000; ++i)
        list.append(QStringLiteral("/nowhere/f%1.txt").arg(i));
    // A second connection sees only committed rows, which tells when a batch has reached the
    // table.
    Catalog watcher;
    QCOMPARE(watcher.open(t.file()), Catalog::OpenResult::Opened);
    FakeHost host;
    bool stopped = false;
    host.onPump = [&] {
        // A new registration may not have created the table yet.
        if (stopped || !watcher.hasTable(QStringLiteral("Halted")))
            return;
        // Once the count passes the starting rows, a batch is committed; the server is stopped
        // only once.
        if (watcher.scalar(QStringLiteral("SELECT count(*) FROM \"Halted\"")).toInt() > before) {
            m_server->stop();
            stopped = true;
        }
    };
    TableDataset table(t.catalog());
    Registration r(t.catalog(), host, list, table);
    QCOMPARE(append ? r.append(QStringLiteral("Halted")) : r.registNew(QStringLiteral("Halted")),
             Registration::Outcome::Failed);
    QVERIFY(stopped);
    QCOMPARE(host.warnings.size(), 1);
    const QString warning = host.warnings.first();
    QVERIFY2(
        warning.startsWith(QStringLiteral("登録中にエラーが発生しました。\nカタログのサーバー")),
        qPrintable(warning));
    // The count in the warning is r.written(), which the reopened table must match.
    QVERIFY2(warning.endsWith(QStringLiteral("登録できたファイル: %1").arg(r.written())),
             qPrintable(warning));
    QVERIFY(r.written() > 0);
    QVERIFY(!host.progressMode);

    QVERIFY(m_server->restart());
    Catalog again;
    QCOMPARE(again.open(t.file()), Catalog::OpenResult::Opened);
    // Example: appending with 5000 rows written leaves 1 + 5000 = 5001 rows.
    QCOMPARE(again.scalar(QStringLiteral("SELECT count(*) FROM \"Halted\"")).toLongLong(),
             before + r.written());
    // IDs run on with no gap, so a new registration that wrote 5000 rows ends at ID 4999.
    QCOMPARE(again.scalar(QStringLiteral("SELECT max(\"ID\") FROM \"Halted\"")).toLongLong(),
             before + r.written() - 1);
}

// The message names the address the user gave, without its password, and
// says what to check; no password appears anywhere in it.
void TestServerCatalog::failedLoginNamesTheAddressNotThePassword_data() {
    QTest::addColumn<QString>("userInfo"); // between "//" and "@"
    QTest::addColumn<QString>("options");  // after the database's name
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("noServer");
    QTest::addColumn<QString>("head");
    const QString login = QStringLiteral("にログインできません。");
    // Each row gives one wrong password in a different place: the address, PGPASSWORD or an
    // option. The last row has no server at all.
    QTest::newRow("wrong password in the address") << "tobrel:Wrong-Secret-1"
                                                   << "" << PgServer::password() << false << login;
    QTest::newRow("wrong password in PGPASSWORD") << "tobrel"
                                                  << ""
                                                  << "Wrong-Secret-1" << false << login;
    QTest::newRow("wrong password as an option")
        << "tobrel"
        << "?password=Wrong-Secret-1" << PgServer::password() << false << login;
    QTest::newRow("no server at the address")
        << "tobrel:Wrong-Secret-1"
        << "" << PgServer::password() << true << QStringLiteral("に接続できません。");
}

void TestServerCatalog::failedLoginNamesTheAddressNotThePassword() {
    QFETCH(QString, userInfo);
    QFETCH(QString, options);
    QFETCH(QString, environment);
    QFETCH(bool, noServer);
    QFETCH(QString, head);
    // Exports the right password again, since each row overwrites PGPASSWORD.
    const auto restore = qScopeGuard([] { PgServer::exportPassword(); });
    qputenv("PGPASSWORD", environment.toUtf8());
    // Nothing listens on port 1, so that row cannot connect.
    const int port = noServer ? 1 : m_server->port();
    const QString address = QStringLiteral("postgresql://%1@127.0.0.1:%2/tobrel%3")
                                .arg(userInfo)
                                .arg(port)
                                .arg(options);
    // The address as it must appear in the message: user kept, password and options removed.
    const QString shown = QStringLiteral("postgresql://tobrel@127.0.0.1:%1/tobrel").arg(port);
    Catalog c;
    QCOMPARE(c.open(address), Catalog::OpenResult::Failed);
    const QString error = c.lastError();
    QVERIFY2(error.startsWith(QStringLiteral("カタログのサーバー ") + shown + u' ' + head),
             qPrintable(error));
    // Every wrong password contains "Secret", so this checks none of them leaks.
    QVERIFY2(!error.contains(QStringLiteral("Secret")), qPrintable(error));
    QVERIFY(!c.isConnected());
    // After a failed open, the catalogue keeps refusing rather than reconnecting quietly.
    QVERIFY_THROWS_EXCEPTION(DbError, c.ensureConnected());
}

// Tables of other programs, one of them laid out as a disk and named as one,
// stay out of every list and untouched, also when a disk of that name is
// registered and deleted.
void TestServerCatalog::otherTablesOfTheDatabaseAreLeftAlone() {
    TempCatalog t;
    const QString db = databaseOf(t.file());
    QString err;
    // The tables are made straight on the server, outside the catalogue; "Photos" has the disk
    // layout.
    QVERIFY2(m_server->runSql(
                 db,
                 QStringLiteral(
                     "CREATE TABLE public.notes (id int, body text);"
                     "INSERT INTO public.notes VALUES (1, 'kept');"
                     "CREATE TABLE public.\"Photos\" (\"ID\" INT PRIMARY KEY, \"HDDName\" VARCHAR, "
                     "\"DRIVEName\" VARCHAR, \"Path\" VARCHAR, \"FileName\" VARCHAR, "
                     "\"FileSize\" VARCHAR, \"EX\" VARCHAR);"
                     "INSERT INTO public.\"Photos\" VALUES "
                     "(0, 'Photos', '/', '/theirs.jpg', 'theirs.jpg', '1', '.jpg')"),
                 nullptr, &err),
             qPrintable(err));
    // Their rows as one text: the Photos paths, then ";", then the notes bodies.
    const auto theirs = [&] {
        QString out;
        (void)m_server->runSql(db,
                               QStringLiteral("SELECT (SELECT string_agg(\"Path\", ',') FROM "
                                              "public.\"Photos\") || ';' || (SELECT "
                                              "string_agg(body, ',') FROM public.notes)"),
                               &out, nullptr);
        return out;
    };
    const QString untouched = QStringLiteral("/theirs.jpg;kept");
    QCOMPARE(theirs(), untouched);

    Catalog& c = t.catalog();
    // Neither table of the other program is listed as a disk.
    QCOMPARE(c.tableNames(), QStringList());
    for (const QString& name : {QStringLiteral("Photos"), QStringLiteral("notes")}) {
        TableDataset d(c);
        d.setTableName(name);
        QVERIFY_THROWS_EXCEPTION(DbError, d.open());
    }
    FakeHost host;
    // Their "Photos" is not a disk, so dropping that name reports it missing and leaves it.
    QCOMPARE(DiskTables(c, host).drop(QStringLiteral("Photos")), DiskTables::DropResult::Missing);

    DetectionList list;
    list.append(QStringLiteral("/nowhere/ours.jpg"));
    TableDataset table(c);
    // Registering a disk under the same name makes the catalogue's own table, with only the new
    // path, and theirs keeps its row.
    QCOMPARE(Registration(c, host, list, table).registNew(QStringLiteral("Photos")),
             Registration::Outcome::Finished);
    QCOMPARE(c.tableNames(), QStringList{QStringLiteral("Photos")});
    table.refresh();
    QCOMPARE(table.recordCount(), 1);
    QCOMPARE(table.fieldText(QStringLiteral("Path")), QStringLiteral("/nowhere/ours.jpg"));
    QCOMPARE(theirs(), untouched);
    table.close();
    QCOMPARE(DiskTables(c, host).drop(QStringLiteral("Photos")), DiskTables::DropResult::Dropped);
    QCOMPARE(c.tableNames(), QStringList());
    QCOMPARE(theirs(), untouched);
    QVERIFY(host.warnings.isEmpty());
}

// The server would cut a longer name short without a word: such a name is
// refused before a scan, and no table is made under it.
void TestServerCatalog::namesTheServerWouldCutAreRefused() {
    TempCatalog t;
    FakeHost host;
    DiskNameCheck check(t.catalog(), host);
    bool agreed = false;
    // 18 characters of three bytes each, and two more letters.
    const QString fits = QString(18, QChar(u'写')) + QStringLiteral("ab");
    // 18 × 3 + 3 = 57 bytes in UTF-8, the number the warning gives.
    const QString tooLong = fits + u'c';
    // It is a plain identifier, so only its length can be refused.
    QVERIFY(isPlainIdentifier(tooLong));
    QVERIFY(check.accept(fits, false, agreed));
    QVERIFY(!check.accept(tooLong, false, agreed));
    QCOMPARE(host.warnings.size(), 1);
    QVERIFY2(host.warnings.first().contains(QStringLiteral("57バイト")),
             qPrintable(host.warnings.first()));

    TableCreator creator(t.catalog(), host);
    QVERIFY(creator.CreateTable(fits));
    // With the 7 bytes of "Folders", the name reaches 56 + 7 = 63 bytes, PostgreSQL's identifier
    // maximum, and is still created.
    QVERIFY(creator.CreateFolderTable(2, fits + QStringLiteral("Folders")));
    // 64 ASCII letters are 64 bytes, one over the limit.
    QVERIFY(!creator.CreateTable(QString(64, u'a')));
    QCOMPARE(host.warnings.last(), QString::fromUtf8(TableCreator::FailureMessage));
    // Only the two accepted tables exist; nothing was made under the refused names.
    QCOMPARE(t.catalog().tableNames(), (QStringList{fits, fits + QStringLiteral("Folders")}));
}

QTEST_GUILESS_MAIN(TestServerCatalog)
#include "tst_servercatalog.moc"
