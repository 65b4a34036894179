/*
 * Exercises the keyword search and the disk drop against a temporary catalogue built fresh by each
 * case. Searches run through FileSearch: filterDisk puts a filter on a TableDataset, rowKeys and
 * firstRowKeys return the matching row keys, and copyMatches copies matches into the AllHDDSearch
 * table, which TableCreator must create first. The int passed to copyMatches carries the next
 * result ID from one copy to the next. The drop cases call DiskTables::drop with a FakeHost that
 * records confirmations, warnings and messages. They then check the result value, the host's
 * texts, the tables left and that no transaction stays open.
 */
#include "FakeHost.h"
#include "TempCatalog.h"

#include "db/DbError.h"
#include "db/TableDataset.h"
#include "db/TableKinds.h"
#include "ops/DiskTables.h"
#include "ops/FileSearch.h"
#include "ops/SearchIndex.h"
#include "ops/TableCreator.h"
#include "scan/FileNameCodec.h"

#include <QtTest>

// The keyword search and the disk drop, below the windows.
class TestSearchOps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void keywordMatches_data();
    void keywordMatches();
    void firstMatchesThenTheRest_data();
    void firstMatchesThenTheRest();
    void diskNamedInOtherLetterCase();
    void secondSearchReplacesFirst();
    void copiesNumberConsecutively();
    void copyOfMissingTableCopiesNothing();
    void dropRemovesOnlyTheDisk();
    void dropIgnoresLetterCase();
    void cancelChangesNothing();
    void missingTableIsReported();
    void failingDropKeepsTable_data();
    void failingDropKeepsTable();

private:
    // Fixture paths for disk D; the tests expect each path's position in this list to be its row
    // ID.
    static QStringList paths();
    static QString sjisName();
    static QList<qint64> ids(TableDataset& ds);
};

QStringList TestSearchOps::paths() {
    // Keep entries distinct and append new ones at the end, since expected IDs are positions here
    // and copied rows map back through indexOf. Several entries come in pairs that differ by one
    // detail: 3 and 4 by "%_", 5 and 6 by "*", 10 and 11 and 12 and 13 by letter case, and 16 and
    // 17 by the Kelvin sign against a plain k.
    return {QStringLiteral("/media/user/D/abc.txt"),                // 0
            QStringLiteral("/media/user/D/ABC/readme"),             // 1
            QStringLiteral("/media/user/D/xaBcx/O'Neil notes.txt"), // 2
            QStringLiteral("/media/user/D/100%_done.log"),          // 3
            QStringLiteral("/media/user/D/1000 done.log"),          // 4
            QStringLiteral("/media/user/D/backup*1.bak"),           // 5
            QStringLiteral("/media/user/D/backup1.bak"),            // 6
            QStringLiteral("/media/user/D/写真/旅行 2019.jpg"),     // 7
            QStringLiteral("/media/user/D/a\\b.txt"),               // 8
            QStringLiteral("/media/user/D/QX-100/x.h"),             // 9
            QStringLiteral("/media/user/D/Ärger.txt"),              // 10
            QStringLiteral("/media/user/D/ärger.txt"),              // 11
            QStringLiteral("/media/user/D/ＡＢＣ全角.txt"),         // 12
            QStringLiteral("/media/user/D/ａｂｃ全角.txt"),         // 13
            QStringLiteral("/media/user/D/旅行写真.png"),           // 14
            QStringLiteral("/media/user/D/old/") + sjisName(),      // 15
            QStringLiteral("/media/user/D/unit \u212A.txt"),        // 16, the Kelvin sign
            QStringLiteral("/media/user/D/unit k.txt"),             // 17
            QStringLiteral("/media/user/D/what?.txt")};             // 18
}

// "ソフト.txt" in Shift_JIS: not UTF-8, stored with its bytes escaped.
QString TestSearchOps::sjisName() {
    // The keyword row uses the first three characters of whatever this returns, so the test never
    // depends on how the bytes are escaped.
    return decodeFileName(QByteArrayView("\x83\x5c\x83\x74\x83\x67.txt"));
}

// Reads the ID column of every row in dataset order.
QList<qint64> TestSearchOps::ids(TableDataset& ds) {
    QList<qint64> out;
    // Moves the dataset's current row and leaves it past the last row.
    for (ds.first(); !ds.eof(); ds.next())
        out.append(ds.fieldValue(QStringLiteral("ID")).toLongLong());
    return out;
}

// Both searches, the filter on one disk and the copy across disks, must
// agree on what a keyword matches, on either engine, with the disk's search
// index and without it.
void TestSearchOps::keywordMatches_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QList<qint64>>("expected");
    // Rows left empty expect the plain form, e.g. "zzz" gives path like '*zzz*'.
    QTest::addColumn<QString>("filterText"); // empty: path like '*keyword*'
    QTest::newRow("abc, ASCII letter case ignored")
        << "abc" << QList<qint64>{0, 1, 2} << "path like '*abc*'";
    // The filter text doubles the quote, as an SQL string literal needs.
    QTest::newRow("quote") << "O'Neil" << QList<qint64>{2} << "path like '*O''Neil*'";
    // Only row 3 holds "0%"; row 4, "1000 done", would match too if % acted as a wildcard.
    QTest::newRow("percent literal") << "0%" << QList<qint64>{3} << "path like '*0%*'";
    QTest::newRow("underscore literal") << "%_" << QList<qint64>{3} << "path like '*%_*'";
    QTest::newRow("percent and underscore, 3 or more") << "100%_" << QList<qint64>{3} << "";
    // Row 6, "backup1", would match if * stood for any text.
    QTest::newRow("star literal") << "p*" << QList<qint64>{5} << "path like '*p**'";
    QTest::newRow("star, 3 or more") << "p*1" << QList<qint64>{5} << "";
    QTest::newRow("leading star literal") << "*1" << QList<qint64>{5} << "path like '**1*'";
    // Only the literal question mark of row 18 matches.
    QTest::newRow("question mark literal") << "t?." << QList<qint64>{18} << "";
    QTest::newRow("backslash literal") << "a\\b" << QList<qint64>{8} << "path like '*a\\b*'";
    QTest::newRow("no match") << "zzz" << QList<qint64>{} << "path like '*zzz*'";
    // Row 10 holds "Ärger": letter case is ignored only for ASCII letters.
    QTest::newRow("accented letter keeps its case") << "ärger" << QList<qint64>{11} << "";
    // The ASCII letters "rger" follow the accented letter in both rows 10 and 11, so both match.
    QTest::newRow("ASCII beside an accented letter") << "RGER" << QList<qint64>{10, 11} << "";
    QTest::newRow("full-width keeps its case") << "ＡＢＣ" << QList<qint64>{12} << "";
    QTest::newRow("full-width lower") << "ａｂｃ" << QList<qint64>{13} << "";
    // Unicode case folding maps the Kelvin sign to k, but the search does not, so row 16 stays
    // out.
    QTest::newRow("Kelvin sign is no k") << "t k" << QList<qint64>{17} << "";
    QTest::newRow("Kelvin sign itself") << "T \u212A" << QList<qint64>{16} << "";
    QTest::newRow("japanese 1") << "写" << QList<qint64>{7, 14} << "";
    QTest::newRow("japanese 2") << "旅行" << QList<qint64>{7, 14} << "path like '*旅行*'";
    // Row 7 holds 写真 and 旅行 in the other order, so only row 14 holds 行写真.
    QTest::newRow("japanese 3") << "行写真" << QList<qint64>{14} << "";
    QTest::newRow("non-UTF-8 name's stored text") << sjisName().left(3) << QList<qint64>{15} << "";
}

void TestSearchOps::keywordMatches() {
    QFETCH(QString, keyword);
    QFETCH(QList<qint64>, expected);
    QFETCH(QString, filterText);
    TempCatalog t;
    Catalog& c = t.catalog();
    t.createDisk(QStringLiteral("D"), paths());
    FakeHost host;
    // copyMatches writes into AllHDDSearch, which must exist before the loop.
    QVERIFY(TableCreator(c, host).CreateTable(AllHDDSearchTable));

    // Each keyword is checked twice with the same expectations: once by reading the table, once
    // with the search index built.
    for (const bool indexed : {false, true}) {
        if (indexed) {
            QVERIFY(SearchIndex(c).build(QStringLiteral("D"), std::atomic_bool{false}));
            // A server reads so few rows without its index: made to use it.
            if (c.isServer())
                c.exec(QStringLiteral("SET enable_seqscan = off"));
        }
        TableDataset ds(c);
        // Sorting by ID makes ids() come back ascending, as the expected lists are written.
        ds.setSortById(true);
        FileSearch::filterDisk(ds, QStringLiteral("D"), keyword);
        QCOMPARE(ds.filterText(), filterText.isEmpty()
                                      ? QStringLiteral("path like '*%1*'").arg(keyword)
                                      : filterText);
        QCOMPARE(ds.recordCount(), expected.size());
        QCOMPARE(ids(ds), expected);
        // Both orders of rowKeys must give the dataset's keys. So for this disk, ID order and
        // stored order have to agree.
        const std::vector<qint64> keys = ds.takeRowKeys();
        QCOMPARE(FileSearch::rowKeys(c, QStringLiteral("D"), keyword, true), keys);
        QCOMPARE(FileSearch::rowKeys(c, QStringLiteral("D"), keyword, false), keys);

        // Empties the result table so the second pass copies into an empty table and its row order
        // can be compared again.
        c.exec(QStringLiteral("DELETE FROM \"AllHDDSearch\""));
        FileSearch search(c);
        int fid = search.nextResultId();
        // Returns the number of rows copied; fid moves on by that number.
        QCOMPARE(search.copyMatches(QStringLiteral("D"), keyword, fid), expected.size());
        QList<qint64> copied;
        for (const QVariantList& r :
             t.rows(QStringLiteral("SELECT \"Path\" FROM \"AllHDDSearch\" ORDER BY \"ID\"")))
            copied.append(TestSearchOps::paths().indexOf(r.at(0).toString()));
        QCOMPARE(copied, expected);
    }
}

void TestSearchOps::firstMatchesThenTheRest_data() {
    QTest::addColumn<bool>("textIds"); // a table of another program: IDs as text, some missing
    QTest::addColumn<bool>("byId");
    QTest::newRow("disk, ID order") << false << true;
    QTest::newRow("disk, stored order") << false << false;
    QTest::newRow("text IDs, ID order") << true << true;
}

// A search's first screen is the beginning of its whole list, which then
// follows on below it.
void TestSearchOps::firstMatchesThenTheRest() {
    QFETCH(bool, textIds);
    QFETCH(bool, byId);
    TempCatalog t;
    Catalog& c = t.catalog();
    const QString disk = QStringLiteral("D");
    // Text IDs: one is NULL, one is not a number and "2" appears twice; four of the five paths
    // hold "abc".
    if (textIds) {
        c.exec(QStringLiteral("CREATE TABLE \"D\" (\"ID\" VARCHAR, \"Path\" VARCHAR)"));
        for (const QVariantList& row : QList<QVariantList>{{"10", "/abc/1"},
                                                           {QVariant(), "/abc/2"},
                                                           {"2", "/x"},
                                                           {"x", "/abc/3"},
                                                           {"2", "/abc/4"}})
            c.exec(QStringLiteral("INSERT INTO \"D\" VALUES (?, ?)"), row);
    } else {
        // Rows 0, 1 and 2 match, and the extra row makes four, so at least two remain after the
        // first two.
        t.createDisk(disk, paths());
        // Stored last, first by its ID.
        c.exec(QStringLiteral("INSERT INTO \"D\" (\"ID\", \"Path\") VALUES (-3, '/late/Abc')"));
    }
    const QString keyword = QStringLiteral("abc");
    const std::vector<qint64> all = FileSearch::rowKeys(c, disk, keyword, byId);
    QVERIFY(all.size() > 3);
    // A server finds the first rows by itself; a file only through its
    // search index, which this disk has not.
    const std::optional<std::vector<qint64>> found =
        FileSearch::firstRowKeys(c, disk, keyword, byId, 2);
    QCOMPARE(found.has_value(), c.isServer());
    // The first screen must be the head of the full list in the same order.
    const std::vector<qint64> first(all.begin(), all.begin() + 2);
    if (found)
        QCOMPARE(*found, first);

    TableDataset ds(c);
    ds.setSortById(byId);
    // The dataset starts with just the first two keys, as a first screen would.
    FileSearch::filterDisk(ds, disk, keyword, first);
    ds.setCurrentRow(1);
    const QString current = ds.fieldText(QStringLiteral("Path"));
    QSignalSpy appended(&ds, &TableDataset::rowsAppended);
    QSignalSpy reset(&ds, &TableDataset::reset);
    // The full list starts with the keys already shown, so the rest is appended. With four keys,
    // rows 2 to 3 are announced in one signal, and there is no reset.
    ds.completeRowKeys(all);
    QCOMPARE(appended.count(), 1);
    QCOMPARE(appended.at(0), (QVariantList{2, int(all.size()) - 1}));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(ds.recordCount(), int(all.size()));
    QCOMPARE(ds.currentRow(), 1);
    QCOMPARE(ds.fieldText(QStringLiteral("Path")), current);
    ds.last();
    QVERIFY(ds.fieldText(QStringLiteral("Path")).contains(keyword, Qt::CaseInsensitive));

    // Rows written meanwhile: the list as read, the record kept current.
    std::vector<qint64> other(all.rbegin(), all.rend());
    ds.setCurrentRow(1);
    ds.completeRowKeys(other);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(ds.recordCount(), int(all.size()));
    QCOMPARE(ds.fieldText(QStringLiteral("Path")), current);
}

// A disk name as a user types it finds the disk on either engine, though a
// server keeps names with their letter case.
void TestSearchOps::diskNamedInOtherLetterCase() {
    TempCatalog t;
    Catalog& c = t.catalog();
    t.createDisk(QStringLiteral("Backup"), paths());
    const QString typed = QStringLiteral("BACKUP");
    QVERIFY(SearchIndex(c).build(typed, std::atomic_bool{false}));
    QCOMPARE(SearchIndex(c).state(typed), SearchIndex::State::Ready);
    // Preset to true so the check proves rowKeys clears it when the disk's index exists.
    bool indexWanted = true;
    // The index was built under the typed name; rows 0, 1 and 2 match "abc".
    QCOMPARE(FileSearch::rowKeys(c, typed, QStringLiteral("abc"), true, &indexWanted).size(),
             size_t(3));
    QVERIFY(!indexWanted);
    FakeHost host;
    QVERIFY(TableCreator(c, host).CreateTable(AllHDDSearchTable));
    FileSearch search(c);
    int fid = 0;
    QCOMPARE(search.copyMatches(typed, QStringLiteral("abc"), fid), 3);
    // Empty: the copy found the index for the disk despite the other letter case.
    QVERIFY(search.tablesWithoutIndex().isEmpty());
}

void TestSearchOps::secondSearchReplacesFirst() {
    TempCatalog t;
    t.createDisk(QStringLiteral("D"), paths());
    t.createDisk(QStringLiteral("E"), {QStringLiteral("/e/abc"), QStringLiteral("/e/bak")});
    TableDataset ds(t.catalog());
    FileSearch::filterDisk(ds, QStringLiteral("D"), QStringLiteral("abc"));
    // "bak" matches rows 5 and 6. Both are listed, so the second keyword replaced the first.
    FileSearch::filterDisk(ds, QStringLiteral("D"), QStringLiteral("bak"));
    QCOMPARE(ds.recordCount(), 2); // not narrowed to paths holding both
    // The filter belongs to the dataset: another table opens filtered too.
    ds.close();
    ds.setTableName(QStringLiteral("E"));
    ds.open();
    // Disk E's rows are /e/abc and /e/bak; only the second passes the kept "bak" filter.
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.fieldText(QStringLiteral("Path")), QStringLiteral("/e/bak"));
}

// The IDs of the copied rows are 0, 1, 2 ... across disks; they used to grow
// by a rising step and overflowed with large disks.
void TestSearchOps::copiesNumberConsecutively() {
    TempCatalog t;
    FakeHost host;
    t.createDisk(QStringLiteral("D1"),
                 {QStringLiteral("/a/kw1"), QStringLiteral("/a/x"), QStringLiteral("/a/KW2")});
    QStringList d2;
    for (int i = 0; i < 70000; ++i)
        d2.append(QStringLiteral("/b/kw%1").arg(i));
    t.createDisk(QStringLiteral("D2"), d2);
    QVERIFY(TableCreator(t.catalog(), host).CreateTable(AllHDDSearchTable));

    FileSearch search(t.catalog());
    int fid = search.nextResultId();
    // The result table is empty, so numbering starts at 0.
    QCOMPARE(fid, 0);
    QCOMPARE(search.copyMatches(QStringLiteral("D1"), QStringLiteral("kw"), fid), 2);
    QCOMPARE(fid, 2);
    // Derived from the table, it must agree with the fid that copyMatches advanced.
    QCOMPARE(search.nextResultId(), 2);
    QCOMPARE(search.copyMatches(QStringLiteral("D2"), QStringLiteral("kw"), fid), 70000);
    QCOMPARE(fid, 70002);
    QVERIFY(!t.catalog().inTransaction());

    const auto head = t.rows(QStringLiteral(
        "SELECT \"ID\", \"HDDName\", \"DRIVEName\", \"Path\", \"FileName\", \"FileSize\", "
        "\"EX\" FROM \"AllHDDSearch\" WHERE \"ID\" < 4 ORDER BY \"ID\""));
    QCOMPARE(head.size(), 4);
    // The copy fills in the disk name and the source row's other columns, and takes the first ID.
    QCOMPARE(head.at(0), (QVariantList{0, "D1", "/", "/a/kw1", "kw1", "1", ""}));
    QCOMPARE(head.at(1).at(3).toString(), QStringLiteral("/a/KW2"));
    // D2's first match takes ID 2, straight after D1's two rows.
    QCOMPARE(head.at(2).mid(0, 4), (QVariantList{2, "D2", "/", "/b/kw0"}));
    QCOMPARE(head.at(3).at(3).toString(), QStringLiteral("/b/kw1"));
    const auto span =
        t.rows(QStringLiteral("SELECT count(*), min(\"ID\"), max(\"ID\") FROM \"AllHDDSearch\""));
    // With 70002 rows between 0 and 70001, no ID is skipped or repeated.
    QCOMPARE(span.at(0), (QVariantList{70002, 0, 70001}));
}

void TestSearchOps::copyOfMissingTableCopiesNothing() {
    TempCatalog t;
    FakeHost host;
    QVERIFY(TableCreator(t.catalog(), host).CreateTable(AllHDDSearchTable));
    FileSearch search(t.catalog());
    int fid = 5;
    // A missing source throws and leaves fid unchanged.
    QVERIFY_THROWS_EXCEPTION(DbError, search.copyMatches(QStringLiteral("Gone"), "a", fid));
    QCOMPARE(fid, 5);
    // A source that is not a disk table fails inside the transaction.
    t.catalog().exec(QStringLiteral("CREATE TABLE \"Odd\" (\"ID\" INT, \"Path\" VARCHAR)"));
    t.catalog().exec(QStringLiteral("INSERT INTO \"Odd\" VALUES (1, 'a')"));
    QVERIFY_THROWS_EXCEPTION(DbError, search.copyMatches(QStringLiteral("Odd"), "a", fid));
    QCOMPARE(fid, 5);
    // A failed copy rolls back, leaving no transaction open and no rows.
    QVERIFY(!t.catalog().inTransaction());
    QCOMPARE(t.rows(QStringLiteral("SELECT count(*) FROM \"AllHDDSearch\"")).at(0).at(0), 0);
}

void TestSearchOps::dropRemovesOnlyTheDisk() {
    TempCatalog t;
    FakeHost host;
    for (const char* n : {"D1", "D2", "D3"})
        t.createDisk(QString::fromLatin1(n), {QStringLiteral("/x")});
    // The folder and model tables start with the disk's name but must survive its drop.
    QVERIFY(TableCreator(t.catalog(), host).CreateFolderTable(2, QStringLiteral("D1Folders")));
    QVERIFY(TableCreator(t.catalog(), host).CreateModelTable(QStringLiteral("D1Model")));
    int released = 0;
    // The callback runs once, before a confirmed drop.
    QCOMPARE(DiskTables(t.catalog(), host).drop(QStringLiteral("D1"), [&] { ++released; }),
             DiskTables::DropResult::Dropped);
    QCOMPARE(released, 1);
    QCOMPARE(host.confirmations, QStringList{"D1を削除します。よろしいですか？"});
    QVERIFY(host.warnings.isEmpty() && host.messages.isEmpty());
    QCOMPARE(t.catalog().tableNames(), (QStringList{"D1Folders", "D1Model", "D2", "D3"}));
    QVERIFY(!t.catalog().inTransaction());
}

void TestSearchOps::dropIgnoresLetterCase() {
    TempCatalog t;
    FakeHost host;
    t.createDisk(QStringLiteral("Backup"), {QStringLiteral("/x")});
    // The table was created as "Backup"; the default callback is used.
    QCOMPARE(DiskTables(t.catalog(), host).drop(QStringLiteral("BACKUP")),
             DiskTables::DropResult::Dropped);
    QVERIFY(t.catalog().tableNames().isEmpty());
}

void TestSearchOps::cancelChangesNothing() {
    TempCatalog t;
    FakeHost host;
    // The host's confirmation answers no.
    host.confirmAnswer = false;
    t.createDisk(QStringLiteral("D1"), {QStringLiteral("/x")});
    bool released = false;
    QCOMPARE(DiskTables(t.catalog(), host).drop(QStringLiteral("D1"), [&] { released = true; }),
             DiskTables::DropResult::Cancelled);
    QVERIFY(!released);
    QCOMPARE(t.catalog().tableNames(), QStringList{"D1"});
    QVERIFY(!t.catalog().inTransaction());
    QVERIFY(host.warnings.isEmpty() && host.messages.isEmpty());
}

void TestSearchOps::missingTableIsReported() {
    TempCatalog t;
    FakeHost host;
    bool released = false;
    // Even for a missing table the callback still runs, and the host gets one message and no
    // question.
    QCOMPARE(DiskTables(t.catalog(), host).drop(QStringLiteral("Gone"), [&] { released = true; }),
             DiskTables::DropResult::Missing);
    QVERIFY(released);
    QCOMPARE(host.messages, QStringList{"Gone は、テーブルリストにありません。"});
    QVERIFY(host.confirmations.isEmpty());
    QVERIFY(!t.catalog().inTransaction());
}

void TestSearchOps::failingDropKeepsTable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only catalogue") << "D1" << true;
    // The space makes the drop fail even though the table exists.
    QTest::newRow("name not a plain identifier") << "My Disk" << false;
}

void TestSearchOps::failingDropKeepsTable() {
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    TempCatalog t;
    FakeHost host;
    // Quoting lets a name with a space become a table.
    t.catalog().exec(QStringLiteral("CREATE TABLE \"%1\" (\"ID\" INT)").arg(name));
    if (readOnly)
        t.catalog().exec(t.catalog().isServer()
                             ? QStringLiteral("SET default_transaction_read_only = on")
                             : QStringLiteral("PRAGMA query_only = ON"));
    // Every failure gives the same single warning, keeps the table and leaves no transaction open.
    QCOMPARE(DiskTables(t.catalog(), host).drop(name), DiskTables::DropResult::Failed);
    QCOMPARE(host.warnings, QStringList{"テーブルの削除に失敗しました．"});
    QVERIFY(t.catalog().hasTable(name));
    QVERIFY(!t.catalog().inTransaction());
}

QTEST_GUILESS_MAIN(TestSearchOps)
#include "tst_searchops.moc"
