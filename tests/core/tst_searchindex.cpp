#include "FakeHost.h"
#include "TempCatalog.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/TableKinds.h"
#include "db/Transaction.h"
#include "db/mbd.h"
#include "ops/DiscardedTables.h"
#include "ops/DiskTables.h"
#include "ops/FileSearch.h"
#include "ops/SearchIndex.h"
#include "ops/SearchIndexer.h"
#include "ops/TableCreator.h"
#include "scan/FileNameCodec.h"

#include <QtTest>

#include <sqlite3.h>

#include <array>

// The search index must never change what a search finds: every keyword
// gives the scan's rows, in the scan's order, whatever was written since.
class TestSearchIndex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void sameRowsAsScan_data();
    void sameRowsAsScan();
    void writesWhileBuildingAreFollowed();
    void idOrderFollowsWrites_data();
    void idOrderFollowsWrites();
    void oddFoldingFollowsWrites_data();
    void oddFoldingFollowsWrites();
    void exactKeywordsFoldAsTheEngine();
    void brokenByAnotherProgram_data();
    void brokenByAnotherProgram();
    void brokenIndexGoesWithItsDisk();
    void goesWithItsDisk();
    void survivesCompaction();
    void buildComesBeforeDroppingTablesSetAside();

private:
    static QString disk() { return QStringLiteral("D"); }
    static QString sjisName();
    static QStringList paths();
    static void fill(TempCatalog& t);
    static std::vector<qint64> scanKeys(Catalog& catalog, const QString& keyword, bool byId);
    static void appendRow(Catalog& catalog, qint64 id, const QString& path);
    // The index's first rows of a search are the scan's first rows.
    static void compareFirstRows(SearchIndex& index, const QString& keyword, bool byId, bool served,
                                 const std::vector<qint64>& scan);
    static void otherProgram(const QString& file, const char* sql);
};

// "ソフト" in Shift_JIS: not UTF-8, stored with escaped bytes.
QString TestSearchIndex::sjisName() {
    return decodeFileName(QByteArrayView("\x83\x5c\x83\x74\x83\x67.txt"));
}

QStringList TestSearchIndex::paths() {
    QStringList p{QStringLiteral("/media/user/D/abc.txt"),
                  QStringLiteral("/media/user/D/ABC/readme"),
                  QStringLiteral("/media/user/D/xaBcx/O'Neil notes.txt"),
                  QStringLiteral("/media/user/D/100%_done.log"),
                  QStringLiteral("/media/user/D/1000 done.log"),
                  QStringLiteral("/media/user/D/a\\b\\c.txt"),
                  QStringLiteral("/media/user/D/写真/旅行 2019.jpg"),
                  QStringLiteral("/media/user/D/写真/旅行写真.png"),
                  QStringLiteral("/media/user/D/ＡＢＣ全角.txt"),
                  QStringLiteral("/media/user/D/ａｂｃ全角.txt"),
                  QStringLiteral("/media/user/D/Éte.txt"),
                  QStringLiteral("/media/user/D/éTE.txt"),
                  QStringLiteral("/media/user/D/unit \u212A.txt"), // Kelvin sign
                  QStringLiteral("/media/user/D/unit k.txt"),
                  QStringLiteral("/media/user/D/it's_100%.doc"),
                  QStringLiteral("/media/user/D/old/") + sjisName()};
    // Rows no keyword below is about, so that most keywords are rare.
    for (int i = 0; i < 300; ++i)
        p.append(QStringLiteral("/media/user/D/f/%1.dat").arg(i));
    return p;
}

void TestSearchIndex::appendRow(Catalog& catalog, qint64 id, const QString& path) {
    catalog.exec(QStringLiteral("INSERT INTO \"D\" (\"ID\", \"HDDName\", \"Path\") VALUES "
                                "(?1, 'D', ?2)"),
                 {id, path});
}

// The disk after an index was built on it, then appended to (one batch as a
// registration appends, one by one), with rows deleted and a path edited.
void TestSearchIndex::fill(TempCatalog& t) {
    t.createDisk(disk(), paths());
    Catalog& c = t.catalog();
    SearchIndex index(c);
    const std::atomic_bool stop{false};
    QVERIFY(index.build(disk(), stop, 100));

    appendRow(c, 1000, QStringLiteral("/media/user/D/new/ABCD.txt"));
    appendRow(c, 1001, QStringLiteral("/media/user/D/new/写真 旅行写.jpg"));
    index.suspend(disk());
    // A server's index follows every write by itself.
    QCOMPARE(index.state(disk()),
             c.isServer() ? SearchIndex::State::Ready : SearchIndex::State::Building);
    // An ID lower than the rows before it: ID order is not stored order.
    appendRow(c, -5, QStringLiteral("/media/user/D/new/O'NEIL.txt"));
    appendRow(c, 1002, QStringLiteral("/media/user/D/new/ＡＢＣ.txt"));
    QVERIFY(index.build(disk(), stop));

    TableDataset ds(c);
    ds.setTableName(disk());
    ds.setSortById(true);
    ds.open();
    // In ID order: O'NEIL.txt (-5), abc.txt (0), ABC/readme, xaBcx/O'Neil notes.txt ...
    ds.setCurrentRow(1);
    ds.deleteCurrent(); // abc.txt
    ds.setCurrentRow(6);
    ds.deleteCurrent(); // 写真/旅行 2019.jpg
    // An edited path: the old text must no longer be found, the new one must.
    ds.setValueAt(2, ds.fieldIndex(QStringLiteral("Path")),
                  QStringLiteral("/media/user/D/xaBcx/renamed 旅行写真.txt"));
    QCOMPARE(index.state(disk()), SearchIndex::State::Ready);
}

std::vector<qint64> TestSearchIndex::scanKeys(Catalog& catalog, const QString& keyword, bool byId) {
    TableDataset ds(catalog);
    ds.setSortById(byId);
    FileSearch::filterDisk(ds, disk(), keyword);
    return ds.takeRowKeys();
}

void TestSearchIndex::compareFirstRows(SearchIndex& index, const QString& keyword, bool byId,
                                       bool served, const std::vector<qint64>& scan) {
    // On a server the search's first rows come from the server, never from this index.
    if (TestEngine::onServer())
        served = false;
    for (const size_t count : {size_t{1}, size_t{2}, scan.size() + 1}) {
        const auto first = index.firstRowKeys(disk(), keyword, byId, static_cast<int>(count));
        QCOMPARE(first.has_value(), served);
        if (first) {
            const auto end =
                scan.begin() + static_cast<std::ptrdiff_t>(std::min(count, scan.size()));
            QCOMPARE(*first, std::vector<qint64>(scan.begin(), end));
        }
    }
}

void TestSearchIndex::otherProgram(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const QString text = QString::fromUtf8(error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(text));
}

void TestSearchIndex::sameRowsAsScan_data() {
    QTest::addColumn<QString>("keyword");
    // false: too short, or too common to check each row the index finds
    QTest::addColumn<bool>("byIndex");
    QTest::addColumn<bool>("byIndexInIdOrder"); // the disk's IDs are not in stored order
    QTest::addColumn<int>("count");
    QTest::newRow("rare") << "O'Neil" << true << true << 1; // O'NEIL too; the original was edited
    QTest::newRow("mixed case") << "aBc" << true << true << 3;
    QTest::newRow("common") << "txt" << true << true << 12;
    QTest::newRow("nearly every row") << "dat" << true << false << 300;
    QTest::newRow("japanese 1") << "写" << false << false << 3;
    QTest::newRow("japanese 2") << "旅行" << false << false << 3;
    QTest::newRow("japanese 3") << "旅行写" << true << true << 3;
    QTest::newRow("percent") << "0%_" << true << true << 1;
    QTest::newRow("percent alone") << "%" << false << false << 2;
    QTest::newRow("underscore") << "_do" << true << true << 1;
    QTest::newRow("quote") << "t's" << true << true << 1;
    QTest::newRow("backslash") << "a\\b\\" << true << true << 1;
    QTest::newRow("full-width, case is not ASCII") << "ＡＢＣ" << true << true << 2;
    QTest::newRow("full-width lower") << "ａｂｃ" << true << true << 1;
    QTest::newRow("accented, case is not ASCII") << "éte" << true << true << 1;
    QTest::newRow("kelvin sign is no k") << "t k" << true << true << 1;
    QTest::newRow("escaped bytes") << sjisName().left(3) << true << true << 1;
    QTest::newRow("nothing") << "zzz" << true << true << 0;
    QTest::newRow("percent, index alone") << "%_d" << true << true << 1;
    QTest::newRow("japanese, index alone") << "行写真" << true << true << 2;
    QTest::newRow("index alone, by a Kelvin sign") << "it " << true << true << 2;
}

void TestSearchIndex::sameRowsAsScan() {
    QFETCH(QString, keyword);
    QFETCH(bool, byIndex);
    QFETCH(bool, byIndexInIdOrder);
    QFETCH(int, count);
    TempCatalog t;
    fill(t);
    Catalog& c = t.catalog();
    SearchIndex index(c);
    // The server's index serves the filter itself; with so few rows it is
    // made to, so that the scan is compared with what the index finds.
    const auto useServerIndex = [&](bool on) {
        if (c.isServer())
            c.exec(on ? QStringLiteral("SET enable_seqscan = off")
                      : QStringLiteral("RESET enable_seqscan"));
    };
    for (const bool byId : {true, false}) {
        const std::vector<qint64> scan = scanKeys(c, keyword, byId);
        QCOMPARE(static_cast<int>(scan.size()), count);
        useServerIndex(true);
        const auto found = index.rowKeys(disk(), keyword, byId);
        QCOMPARE(found.has_value(), !c.isServer() && (byId ? byIndexInIdOrder : byIndex));
        if (found)
            QCOMPARE(*found, scan);
        // The first rows only: any keyword the index serves, however common,
        // in stored order; not in ID order, which this disk does not keep.
        compareFirstRows(index, keyword, byId, !byId && SearchIndex::servesKeyword(keyword), scan);
        bool wanted = true;
        QCOMPARE(FileSearch::rowKeys(c, disk(), keyword, byId, &wanted), scan);
        QVERIFY(!wanted);
        useServerIndex(false);
    }

    // The all-disk copy: the scan's rows in stored order, numbered from 0.
    FakeHost host;
    QVERIFY(TableCreator(c, host).CreateTable(AllHDDSearchTable));
    FileSearch search(c);
    int fid = search.nextResultId();
    useServerIndex(true);
    QCOMPARE(search.copyMatches(disk(), keyword, fid), count);
    useServerIndex(false);
    QVERIFY(search.tablesWithoutIndex().isEmpty());
    QStringList expected;
    for (const qint64 key : scanKeys(c, keyword, false))
        expected.append(c.scalar(QStringLiteral("SELECT \"Path\" FROM \"D\" WHERE ") +
                                     c.rowKeyIs(QStringLiteral("?1")),
                                 {key})
                            .toString());
    QStringList copied;
    for (const QVariantList& r :
         t.rows(QStringLiteral("SELECT \"Path\" FROM \"AllHDDSearch\" ORDER BY \"ID\"")))
        copied.append(r.at(0).toString());
    QCOMPARE(copied, expected);
}

// A search during the build reads the table; rows written meanwhile, on
// either side of where the build has got to, end up in the index right.
void TestSearchIndex::writesWhileBuildingAreFollowed() {
    TOBREL_FILE_CATALOGUE_ONLY();
    TempCatalog t;
    t.createDisk(disk(), paths());
    Catalog& c = t.catalog();
    SearchIndex index(c);
    QVERIFY(!index.buildStep(disk(), 10));
    QCOMPARE(index.state(disk()), SearchIndex::State::Building);
    const QString keyword = QStringLiteral("txt");
    QVERIFY(!index.rowKeys(disk(), keyword, true).has_value());
    bool wanted = false;
    QCOMPARE(FileSearch::rowKeys(c, disk(), keyword, true, &wanted), scanKeys(c, keyword, true));
    QVERIFY(wanted);

    c.exec(QStringLiteral("DELETE FROM D WHERE ID IN (0, 12)")); // indexed, not yet indexed
    c.exec(QStringLiteral("UPDATE D SET Path = '/media/user/D/b.txt.bak' WHERE ID IN (3, 308)"));
    appendRow(c, 2000, QStringLiteral("/media/user/D/late.txt"));
    QVERIFY(!index.buildStep(disk(), 10));
    c.exec(QStringLiteral("DELETE FROM D WHERE ID IN (1, 2000)"));
    const std::atomic_bool stop{false};
    QVERIFY(index.build(disk(), stop, 50));
    c.exec(QStringLiteral("DELETE FROM D WHERE ID = 308"));
    appendRow(c, 2001, QStringLiteral("/media/user/D/later.txt"));
    for (const QString& kw : {keyword, QStringLiteral("bak"), QStringLiteral("abc")}) {
        const auto found = index.rowKeys(disk(), kw, true);
        QVERIFY(found.has_value());
        QCOMPARE(*found, scanKeys(c, kw, true));
    }
}

void TestSearchIndex::idOrderFollowsWrites_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("whileSuspended");
    QTest::addColumn<bool>("inIdOrder"); // stored order is still ID order
    QTest::newRow("appended in order")
        << "INSERT INTO D (ID, Path) VALUES (900, '/x/abc')" << false << true;
    QTest::newRow("lower ID appended")
        << "INSERT INTO D (ID, Path) VALUES (-1, '/x/abc')" << false << false;
    QTest::newRow("lower ID appended in bulk")
        << "INSERT INTO D (ID, Path) VALUES (-1, '/x/abc')" << true << false;
    QTest::newRow("ID edited") << "UPDATE D SET ID = -2 WHERE ID = 1" << false << false;
    QTest::newRow("ID not an integer") << "UPDATE D SET ID = 2.5 WHERE ID = 0" << false << false;
    QTest::newRow("row put back in a gap")
        << "DELETE FROM D WHERE ID = 4; INSERT INTO D (rowid, ID, Path) SELECT rowid - 1, 1000, "
           "'/x/abc.txt' FROM D WHERE ID = 5"
        << false << false;
}

// Results come in ID order whether the index may hand over its rows as they
// are stored or they must be sorted; every write that sets an ID out of
// stored order is noticed.
void TestSearchIndex::idOrderFollowsWrites() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QFETCH(QString, sql);
    QFETCH(bool, whileSuspended);
    QFETCH(bool, inIdOrder);
    TempCatalog t;
    t.createDisk(disk(), paths());
    Catalog& c = t.catalog();
    SearchIndex index(c);
    QVERIFY(index.build(disk(), std::atomic_bool{false}));
    if (whileSuspended)
        index.suspend(disk());
    for (const QString& statement : sql.split(QStringLiteral("; ")))
        c.exec(statement);
    QVERIFY(index.build(disk(), std::atomic_bool{false}, 5));
    for (const QString& kw :
         {QStringLiteral("abc"), QStringLiteral("ABC/r"), QStringLiteral("txt")}) {
        const auto found = index.rowKeys(disk(), kw, true);
        QVERIFY(found.has_value());
        QCOMPARE(*found, scanKeys(c, kw, true));
        compareFirstRows(index, kw, true, inIdOrder, *found);
    }
}

void TestSearchIndex::oddFoldingFollowsWrites_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("whileSuspended");
    QTest::newRow("plain rows only") << "INSERT INTO D (ID, Path) VALUES (90, '/x/Disk')" << false;
    QTest::newRow("Kelvin sign appended")
        << "INSERT INTO D (ID, Path) VALUES (90, '/x/Dis\u212A')" << false;
    QTest::newRow("Kelvin sign appended in bulk")
        << "INSERT INTO D (ID, Path) VALUES (90, '/x/Dis\u212A')" << true;
    QTest::newRow("long s edited in") << "UPDATE D SET Path = '/x/di\u017Fk' WHERE ID = 0" << false;
}

// The index takes the Kelvin sign for k and the long s for s: once a row
// holds one, keywords with k or s are checked row by row again.
void TestSearchIndex::oddFoldingFollowsWrites() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QFETCH(QString, sql);
    QFETCH(bool, whileSuspended);
    QStringList paths{QStringLiteral("/x/disk.txt"), QStringLiteral("/x/DISK2"),
                      QStringLiteral("/x/dis k")};
    for (int i = 0; i < 30; ++i) // most rows hold no keyword
        paths.append(QStringLiteral("/x/f/%1").arg(i));
    TempCatalog t;
    t.createDisk(disk(), paths);
    Catalog& c = t.catalog();
    SearchIndex index(c);
    QVERIFY(index.build(disk(), std::atomic_bool{false}));
    if (whileSuspended)
        index.suspend(disk());
    c.exec(sql);
    QVERIFY(index.build(disk(), std::atomic_bool{false}, 2));
    for (const QString& kw : {QStringLiteral("isk"), QStringLiteral("ISK")}) {
        const auto found = index.rowKeys(disk(), kw, true);
        QVERIFY(found.has_value());
        QCOMPARE(*found, scanKeys(c, kw, true));
        compareFirstRows(index, kw, true, true, *found);
    }
}

// The index alone answers a keyword only where its case folding is the
// scan's: no character judged so shares its folded form with another one,
// but for its ASCII case partner.
void TestSearchIndex::exactKeywordsFoldAsTheEngine() {
    TOBREL_FILE_CATALOGUE_ONLY();
    TempCatalog t;
    Catalog& c = t.catalog();
    c.exec(QStringLiteral("CREATE VIRTUAL TABLE f USING fts5(p, tokenize='trigram')"));
    c.exec(QStringLiteral("CREATE VIRTUAL TABLE v USING fts5vocab(f, 'instance')"));
    c.exec(QStringLiteral(
        "WITH RECURSIVE n(c) AS (SELECT 1 UNION ALL SELECT c + 1 FROM n WHERE c < 131071) "
        "INSERT INTO f (rowid, p) SELECT c, char(c, c, c) FROM n WHERE c NOT BETWEEN 55296 AND "
        "57343"));
    QHash<QString, QList<char32_t>> byFolded;
    QHash<char32_t, QString> folded;
    SqlStatement st(c.handle(), QStringLiteral("SELECT term, doc FROM v"));
    while (st.step()) {
        const auto cp = static_cast<char32_t>(sqlite3_column_int64(st.handle(), 1));
        byFolded[st.textValue(0)].append(cp);
        folded.insert(cp, st.textValue(0));
    }
    QVERIFY(folded.size() > 120000);
    // What the index takes for an ASCII letter, the Kelvin sign and the long s
    // aside, is that letter in either case.
    for (char32_t letter = U'a'; letter <= U'z'; ++letter) {
        for (const char32_t other : byFolded.value(folded.value(letter))) {
            QVERIFY2(other < 0x80 || other == 0x212A || other == 0x017F,
                     qPrintable(QString::number(uint(other), 16)));
        }
    }
    int exact = 0;
    for (auto it = folded.cbegin(); it != folded.cend(); ++it) {
        const char32_t cp = it.key();
        const QString three = QString::fromUcs4(std::array<char32_t, 3>{cp, cp, cp}.data(), 3);
        if (!SearchIndex::exactKeyword(three))
            continue;
        ++exact;
        for (const char32_t other : byFolded.value(it.value())) {
            const bool asciiPartner =
                cp < 0x80 && other < 0x80 && QChar::toLower(cp) == QChar::toLower(other);
            QVERIFY2(other == cp || asciiPartner,
                     qPrintable(QStringLiteral("U+%1 and U+%2")
                                    .arg(uint(cp), 4, 16, QLatin1Char('0'))
                                    .arg(uint(other), 4, 16, QLatin1Char('0'))));
        }
    }
    // CJK, kana, digits and the like are served by the index alone.
    QVERIFY(exact > 100000);
    QVERIFY(SearchIndex::exactKeyword(QStringLiteral("写真集")));
    QVERIFY(!SearchIndex::exactKeyword(QStringLiteral("写真")));
    QVERIFY(!SearchIndex::exactKeyword(QStringLiteral("写真集2")));
}

void TestSearchIndex::brokenByAnotherProgram_data() {
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("index table dropped") << QByteArray("DROP TABLE \"tobrel_fts(D)\"");
    QTest::newRow("index data dropped") << QByteArray("DROP TABLE \"tobrel_fts(D)_data\"");
    QTest::newRow("index config dropped") << QByteArray("DROP TABLE \"tobrel_fts(D)_config\"");
    QTest::newRow("index list dropped") << QByteArray("DROP TABLE \"tobrel:search_index\"");
    QTest::newRow("disk table made again")
        << QByteArray("CREATE TABLE tmp AS SELECT * FROM D; DROP TABLE D; "
                      "CREATE TABLE D (ID INT PRIMARY KEY, HDDName, DRIVEName, Path, FileName, "
                      "FileSize, EX); INSERT INTO D SELECT * FROM tmp; DROP TABLE tmp; "
                      "INSERT INTO D (ID, Path) VALUES (5000, '/x/abc new')");
}

// Whatever another program took away, searches read the table, writes to
// the disk work once the catalogue is repaired, and a new build serves again.
void TestSearchIndex::brokenByAnotherProgram() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QFETCH(QByteArray, sql);
    TempCatalog t;
    t.createDisk(disk(), paths());
    SearchIndex(t.catalog()).build(disk(), std::atomic_bool{false});
    t.catalog().disconnect();
    otherProgram(t.file(), sql.constData());

    Catalog& c = t.catalog();
    SearchIndex index(c);
    QCOMPARE(index.state(disk()), SearchIndex::State::Missing);
    const QString keyword = QStringLiteral("abc");
    bool wanted = false;
    QCOMPARE(FileSearch::rowKeys(c, disk(), keyword, true, &wanted), scanKeys(c, keyword, true));
    QVERIFY(wanted);
    (void)index.repair();
    appendRow(c, 3000, QStringLiteral("/media/user/D/abc again"));
    c.exec(QStringLiteral("DELETE FROM D WHERE ID = 1"));
    QVERIFY(index.build(disk(), std::atomic_bool{false}));
    const auto found = index.rowKeys(disk(), keyword, true);
    QVERIFY(found.has_value());
    QCOMPARE(*found, scanKeys(c, keyword, true));
}

// An index that another program broke, the catalogue not yet repaired, does
// not stand in the way of replacing or deleting its disk.
void TestSearchIndex::brokenIndexGoesWithItsDisk() {
    TOBREL_FILE_CATALOGUE_ONLY();
    TempCatalog t;
    const QString other = QStringLiteral("E");
    for (const QString& name : {disk(), other}) {
        t.createDisk(name, paths());
        QVERIFY(SearchIndex(t.catalog()).build(name, std::atomic_bool{false}));
    }
    t.catalog().disconnect();
    otherProgram(t.file(), "DROP TABLE \"tobrel_fts(D)_data\"; DROP TABLE \"tobrel_fts(E)_idx\"");

    Catalog& c = t.catalog();
    FakeHost host;
    // D's triggers first: while they are there, SQLite renames no table.
    QCOMPARE(DiskTables(c, host).drop(disk()), DiskTables::DropResult::Dropped);
    QVERIFY2(TableCreator(c, host).CreateTable(other), qPrintable(host.warnings.join(u'|')));
    QCOMPARE(DiscardedTables::dropAll(c), 2); // E's table and its index
    QCOMPARE(c.scalar(QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE name "
                                     "LIKE 'tobrel\\_fts%' ESCAPE '\\'"))
                 .toString(),
             QString());
    QVERIFY(SearchIndex(c).build(other, std::atomic_bool{false}));
}

// Dropped or replaced, a disk takes its index along; no list shows the index.
void TestSearchIndex::goesWithItsDisk() {
    TempCatalog t;
    Catalog& c = t.catalog();
    FakeHost host;
    const auto indexObjects = [&] {
        return c
            .scalar(c.isServer()
                        ? QStringLiteral("SELECT count(*) FROM pg_index i JOIN pg_class x ON "
                                         "x.oid = i.indexrelid JOIN pg_class t ON t.oid = "
                                         "i.indrelid WHERE x.relname LIKE 'tobrel\\_trgm\\_%' "
                                         "AND lower(t.relname) = 'd'")
                        : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE "
                                         "'tobrel\\_fts(D)%' ESCAPE '\\'"))
            .toInt();
    };
    t.createDisk(disk(), paths());
    t.createDisk(QStringLiteral("D_data"), {QStringLiteral("/x/abc")});
    QVERIFY(SearchIndex(c).build(disk(), std::atomic_bool{false}));
    QVERIFY(SearchIndex(c).build(QStringLiteral("D_data"), std::atomic_bool{false}));
    QCOMPARE(diskTableNames(c.tableNames()),
             QStringList({QStringLiteral("D"), QStringLiteral("D_data")}));
    QVERIFY(indexObjects() > 0);

    QVERIFY(TableCreator(c, host).CreateTable(QStringLiteral("d")));
    QCOMPARE(indexObjects(), 0);
    QCOMPARE(SearchIndex(c).state(disk()), SearchIndex::State::Missing);
    QCOMPARE(SearchIndex(c).state(QStringLiteral("D_data")), SearchIndex::State::Ready);

    QVERIFY(SearchIndex(c).build(disk(), std::atomic_bool{false}));
    QCOMPARE(DiskTables(c, host).drop(disk()), DiskTables::DropResult::Dropped);
    QCOMPARE(indexObjects(), 0);
    if (!c.isServer())
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"tobrel:search_index\"")).toInt(),
                 1);
}

// The compaction on close copies the table and its index with the same row
// numbers, so the index still serves afterwards.
void TestSearchIndex::survivesCompaction() {
    TOBREL_FILE_CATALOGUE_ONLY();
    TempCatalog t;
    t.createDisk(disk(), paths());
    Catalog& c = t.catalog();
    QVERIFY(SearchIndex(c).build(disk(), std::atomic_bool{false}));
    c.exec(QStringLiteral("DELETE FROM D WHERE ID < 200 AND ID % 3 = 0"));
    c.disconnect();
    compactCatalogFile(t.file(), t.dir() + QStringLiteral("/temp.mdb"));

    SearchIndex index(c);
    QCOMPARE(index.state(disk()), SearchIndex::State::Ready);
    for (const QString& kw : {QStringLiteral("txt"), QStringLiteral("done")}) {
        const auto found = index.rowKeys(disk(), kw, false);
        QVERIFY(found.has_value());
        QCOMPARE(*found, scanKeys(c, kw, false));
    }
}

// After a disk was replaced, its new index is built before the old table set
// aside is dropped, even when the dropping was asked for first: searches wait
// for the one, nothing waits for the other.
void TestSearchIndex::buildComesBeforeDroppingTablesSetAside() {
    TOBREL_FILE_CATALOGUE_ONLY();
    TempCatalog t;
    t.createDisk(disk(), paths());
    t.createDisk(QStringLiteral("Old"), paths());
    Catalog& c = t.catalog();
    QString aside;
    {
        Transaction transaction(c);
        aside = DiscardedTables::discard(c, QStringLiteral("Old"));
        transaction.commit();
    }
    // Each slice of the old rows dropped notes whether the index was there.
    c.exec(QStringLiteral("CREATE TABLE seen (indexed)"));
    c.exec(QStringLiteral("CREATE TRIGGER sweep AFTER DELETE ON %1 BEGIN INSERT INTO seen SELECT "
                          "count(*) FROM sqlite_master WHERE name = 'tobrel_fts(D)'; END")
               .arg(quotedIdentifier(aside)));
    {
        // Both asked for while an operation of the window runs.
        SearchIndexer indexer(t.file());
        indexer.hold();
        indexer.requestSweep();
        indexer.request({disk()});
        indexer.release();
        indexer.waitUntilIdle();
    }
    QCOMPARE(SearchIndex(c).state(disk()), SearchIndex::State::Ready);
    QVERIFY(DiscardedTables::names(c).isEmpty());
    QCOMPARE(t.rows(QStringLiteral("SELECT DISTINCT indexed FROM seen")), QList<QVariantList>{{1}});
}

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
