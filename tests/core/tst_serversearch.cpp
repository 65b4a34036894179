// The keyword search on a server catalogue: served by the trigram index once
// it is built, and a connection that drops before or during a search.
#include "PgServer.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/Transaction.h"
#include "ops/FileSearch.h"
#include "ops/SearchIndex.h"
#include "ops/TableCreator.h"

#include <QtTest>

#include <thread>

namespace {

const QString Disk = QStringLiteral("D");
constexpr int Rows = 20000;
// Every 1000th row holds the rare names, so the keywords below find 20 rows.
constexpr int RareEvery = 1000;

// A server catalogue in a database of its own, holding disk D.
struct ServerCatalogue {
    PgServer* server = nullptr;
    QString db;
    Catalog catalog;

    bool open(PgServer* s) {
        static int serial = 0;
        server = s;
        db = QStringLiteral("s%1_%2").arg(::getpid()).arg(++serial);
        QString why;
        if (!server->createDatabase(db, &why))
            return false;
        PgServer::exportPassword();
        if (catalog.open(server->url(db)) != Catalog::OpenResult::Opened)
            return false;
        catalog.exec(
            TableCreator::createStatementFor(catalog, Disk, TableCreator::diskColumnLines()));
        catalog.exec(
            QStringLiteral("INSERT INTO \"D\" SELECT g, 'D', '/', '/media/D/' || CASE WHEN g % "
                           "?1 = 0 THEN 'Abc 写真旅行写真 100%_x' ELSE 'file' END || g, 'f', '1', "
                           "'' FROM generate_series(0, ?2 - 1) g"),
            {RareEvery, Rows});
        return true;
    }
};

std::vector<qint64> expectedIds() {
    std::vector<qint64> ids;
    for (int i = 0; i < Rows; i += RareEvery)
        ids.push_back(i);
    return ids;
}

// The IDs of the rows with those keys, in the keys' order.
std::vector<qint64> idsOf(Catalog& catalog, const std::vector<qint64>& keys) {
    TableDataset ds(catalog);
    ds.setTableName(Disk);
    ds.openWithRowKeys(keys);
    std::vector<qint64> ids;
    for (int r = 0; r < ds.recordCount(); ++r)
        ids.push_back(ds.valueAt(r, ds.fieldIndex(QStringLiteral("ID"))).toLongLong());
    return ids;
}

// The server's plan for the filtered read of a disk's rows.
QString searchPlan(Catalog& catalog, const QString& keyword) {
    SqlStatement st(catalog, QStringLiteral("EXPLAIN SELECT %1 FROM \"D\" WHERE %2")
                                 .arg(catalog.rowKey(),
                                      catalog.likeIgnoringAsciiCase(QStringLiteral("\"Path\""),
                                                                    QStringLiteral("?1"))));
    st.bindText(1, TableDataset::likePattern(FileSearch::filterPattern(keyword)));
    QStringList lines;
    while (st.step())
        lines.append(st.textValue(0));
    return lines.join(u'\n');
}

bool isConnectionLostText(const DbError& e) {
    return e.isConnectionLost() &&
           e.text().startsWith(QStringLiteral("カタログのサーバーとの接続が切れました。"));
}

} // namespace

class TestServerSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchUsesTheTrigramIndex_data();
    void searchUsesTheTrigramIndex();
    void storedOrderWhateverThePlan();
    void connectionLostBeforeSearch();
    void connectionLostDuringSearch();
    void connectionLostInsideTransaction();
};

void TestServerSearch::searchUsesTheTrigramIndex_data() {
    QTest::addColumn<QString>("keyword");
    QTest::newRow("ASCII, other letter case") << "aBC";
    QTest::newRow("japanese") << "旅行写";
    QTest::newRow("percent and underscore among digits") << "100%_x";
}

void TestServerSearch::searchUsesTheTrigramIndex() {
    QFETCH(QString, keyword);
    TOBREL_REQUIRE_PG(server);
    ServerCatalogue s;
    QVERIFY(s.open(server));
    Catalog& c = s.catalog;
    const QString index = QStringLiteral("tobrel_trgm_");
    QVERIFY(!searchPlan(c, keyword).contains(index));
    const std::vector<qint64> scanned = FileSearch::rowKeys(c, Disk, keyword, true);

    QVERIFY(SearchIndex(c).build(Disk, std::atomic_bool{false}));
    const QString plan = searchPlan(c, keyword);
    QVERIFY2(plan.contains(index), qPrintable(plan));
    const std::vector<qint64> found = FileSearch::rowKeys(c, Disk, keyword, true);
    QCOMPARE(found, scanned);
    QCOMPARE(idsOf(c, found), expectedIds());
}

// A plan shared by several server processes hands rows over in no set
// order; the search still lists them as stored.
void TestServerSearch::storedOrderWhateverThePlan() {
    TOBREL_REQUIRE_PG(server);
    ServerCatalogue s;
    QVERIFY(s.open(server));
    Catalog& c = s.catalog;
    const QString keyword = QStringLiteral("file1");
    std::vector<qint64> alone[2];
    for (const bool byId : {false, true})
        alone[byId] = FileSearch::rowKeys(c, Disk, keyword, byId);
    for (const char* setting :
         {"SET parallel_setup_cost = 0", "SET parallel_tuple_cost = 0",
          "SET min_parallel_table_scan_size = 0", "SET max_parallel_workers_per_gather = 2"})
        c.exec(QString::fromLatin1(setting));
    QVERIFY(searchPlan(c, keyword).contains(QStringLiteral("Gather")));
    for (const bool byId : {false, true}) {
        QCOMPARE(alone[byId].size(), size_t(11100));
        QVERIFY(std::is_sorted(alone[byId].begin(), alone[byId].end()));
        QCOMPARE(FileSearch::rowKeys(c, Disk, keyword, byId), alone[byId]);
    }
}

// The first statement after the drop fails with the loss told; the next one
// connects again, and a dataset opened before reads on.
void TestServerSearch::connectionLostBeforeSearch() {
    TOBREL_REQUIRE_PG(server);
    ServerCatalogue s;
    QVERIFY(s.open(server));
    Catalog& c = s.catalog;
    TableDataset browser(c);
    browser.setTableName(Disk);
    browser.setSortById(true);
    browser.open();
    QCOMPARE(browser.valueAt(0, 0).toInt(), 0);

    QVERIFY(server->terminateBackends(s.db));
    try {
        (void)FileSearch::rowKeys(c, Disk, QStringLiteral("abc"), true);
        QFAIL("the search did not fail");
    } catch (const DbError& e) {
        QVERIFY2(isConnectionLostText(e), qPrintable(e.text()));
    }
    QCOMPARE(idsOf(c, FileSearch::rowKeys(c, Disk, QStringLiteral("abc"), true)), expectedIds());
    QCOMPARE(browser.valueAt(Rows - 1, 0).toInt(), Rows - 1);
    QCOMPARE(browser.recordCount(), Rows);
}

// A search waiting on the server has its connection ended under it.
void TestServerSearch::connectionLostDuringSearch() {
    TOBREL_REQUIRE_PG(server);
    ServerCatalogue s;
    QVERIFY(s.open(server));
    // Another connection holds the table, so that the search waits.
    Catalog other;
    QCOMPARE(other.open(server->url(s.db)), Catalog::OpenResult::Opened);
    auto lock = std::make_unique<Transaction>(other);
    other.exec(QStringLiteral("LOCK TABLE \"D\" IN ACCESS EXCLUSIVE MODE"));

    QString failure;
    std::thread search([&] {
        try {
            (void)FileSearch::rowKeys(s.catalog, Disk, QStringLiteral("abc"), true);
        } catch (const DbError& e) {
            failure = isConnectionLostText(e) ? QStringLiteral("lost") : e.text();
        }
    });
    const QString waiting = QStringLiteral("FROM pg_stat_activity WHERE datname = "
                                           "current_database() AND wait_event_type = 'Lock'");
    while (other.scalar(QStringLiteral("SELECT count(*) ") + waiting).toInt() == 0)
        std::this_thread::yield();
    QVERIFY(
        other.scalar(QStringLiteral("SELECT bool_and(pg_terminate_backend(pid, 60000)) ") + waiting)
            .toBool());
    search.join();
    QCOMPARE(failure, QStringLiteral("lost"));

    lock.reset();
    QCOMPARE(idsOf(s.catalog, FileSearch::rowKeys(s.catalog, Disk, QStringLiteral("abc"), true)),
             expectedIds());
}

// A transaction the loss ended is never taken for committed, and is not
// replaced behind its back by a new connection.
void TestServerSearch::connectionLostInsideTransaction() {
    TOBREL_REQUIRE_PG(server);
    ServerCatalogue s;
    QVERIFY(s.open(server));
    Catalog& c = s.catalog;
    const QString count = QStringLiteral("SELECT count(*) FROM \"D\"");
    {
        Transaction transaction(c);
        c.exec(QStringLiteral("DELETE FROM \"D\" WHERE \"ID\" < 10"));
        QVERIFY(server->terminateBackends(s.db));
        try {
            c.exec(QStringLiteral("DELETE FROM \"D\" WHERE \"ID\" < 20"));
            QFAIL("the statement did not fail");
        } catch (const DbError& e) {
            QVERIFY2(isConnectionLostText(e), qPrintable(e.text()));
        }
        QVERIFY_THROWS_EXCEPTION(DbError, (void)c.scalar(count));
        QVERIFY_THROWS_EXCEPTION(DbError, transaction.commit());
        QVERIFY(transaction.endedByEngine());
    }
    QCOMPARE(c.scalar(count).toInt(), Rows);
    QVERIFY(!c.inTransaction());
}

QTEST_GUILESS_MAIN(TestServerSearch)
#include "tst_serversearch.moc"
