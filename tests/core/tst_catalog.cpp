/*
 * Qt Test cases for the catalogue layer: opening and creating catalogue files, creating disk,
 * folder and model tables through TableCreator, naming and classification rules, datasets (filter,
 * sort, navigation, editing, row keys found on another connection), compaction of the file, error
 * texts, and what happens when another connection drops a table. Each case builds its own
 * TempCatalog, so the cases share no catalogue. initTestCase skips the whole program when the
 * chosen engine cannot be had. Cases marked TOBREL_FILE_CATALOGUE_ONLY run on the SQLite file
 * alone; the others run on either engine and branch on isServer() where the expectations differ.
 * Tests check the warnings and messages that a FakeHost collects.
 */
#include "FakeHost.h"
#include "TempCatalog.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/NetworkFileSystem.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/TableKinds.h"
#include "db/TableModel.h"
#include "db/Transaction.h"
#include "db/mbd.h"
#include "ops/DiscardedTables.h"
#include "ops/DiskTables.h"
#include "ops/SearchIndex.h"
#include "ops/TableCreator.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QFile>
#include <QtTest>

#include <linux/magic.h>
#include <sqlite3.h>
#include <sys/stat.h>

class TestCatalog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void missingFileIsCreatedEmpty();
    void foreignFileIsLeftUntouched_data();
    void foreignFileIsLeftUntouched();
    void tableNamesIgnoreLetterCase();
    void creatorsMakeTheirColumns();
    void statementTextIsExact();
    void createReplacesTableOfAnyLetterCase();
    void createFailureLeavesNothing();
    void createNeverDropsAnotherKind_data();
    void createNeverDropsAnotherKind();
    void hostileNamesAreRefused_data();
    void hostileNamesAreRefused();
    void japaneseNameWorks();
    void classification_data();
    void classification();
    void filterMatchesLiterally_data();
    void filterMatchesLiterally();
    void filterStaysAcrossTables();
    void keysFoundOnAnotherConnectionShowTheSameRows_data();
    void keysFoundOnAnotherConnectionShowTheSameRows();
    void sortNavigationAndFields();
    void appendAndPost();
    void editPostsToItsOwnRecord_data();
    void editPostsToItsOwnRecord();
    void disconnectClosesAndReconnects();
    void keysReadWhileAnotherQueryRuns();
    void compactionKeepsEverything();
    void compactionFailureLeavesCatalogue();
    void compactionKeepsPermissions_data();
    void compactionKeepsPermissions();
    void compactionThroughALinkKeepsTheLink_data();
    void compactionThroughALinkKeepsTheLink();
    void engineFailuresReadInJapanese_data();
    void engineFailuresReadInJapanese();
    void localCatalogueKeepsALog();
    void networkFileSystems_data();
    void networkFileSystems();
    void compactionTakesWhatOnlyTheLogHolds();
    void compactionRefusedWhileTheCatalogueIsOpen();
    void modelSurvivesAnUnreadableDataset();
    void actingOnADiskDroppedElsewhere_data();
    void actingOnADiskDroppedElsewhere();
};

// Runs before any case; with the server engine it also exports the password, so that every later
// connection can log in.
void TestCatalog::initTestCase() {
    TOBREL_TEST_ENGINE_READY();
}

// Opening a path that does not exist reports Created and writes a file with no tables. A second
// Catalog opening that file after the first disconnects must report Opened, so the file written is
// one the catalogue accepts as its own.
void TestCatalog::missingFileIsCreatedEmpty() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QTemporaryDir dir;
    Catalog c;
    const QString path = dir.filePath(QStringLiteral("Vinmark.mdb"));
    QCOMPARE(c.open(path), Catalog::OpenResult::Created);
    QVERIFY(QFile::exists(path));
    QVERIFY(c.tableNames().isEmpty());
    c.disconnect();
    Catalog again;
    QCOMPARE(again.open(path), Catalog::OpenResult::Opened);
}

void TestCatalog::foreignFileIsLeftUntouched_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("garbage") << QByteArray("this is not a database at all, just text\n");
    // A 4096-byte block of zeros carrying the text Standard Jet DB at offset 4, the signature of a
    // Jet (Access) database file, so the catalogue meets a file that resembles another database
    // rather than plain text.
    QByteArray jet(4096, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    QTest::newRow("jet") << jet;
}

// Neither kind of file may be changed or joined by a new file such as a journal. The open fails
// with NotADatabase, the error names the path, the bytes read back unchanged, and the folder still
// holds only the one file.
void TestCatalog::foreignFileIsLeftUntouched() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vinmark.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    Catalog c;
    QCOMPARE(c.open(path), Catalog::OpenResult::NotADatabase);
    QVERIFY(c.lastError().contains(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Vinmark.mdb")});
}

void TestCatalog::tableNamesIgnoreLetterCase() {
    TempCatalog t;
    // The tables are created in mixed case; tableNames must come back sorted without regard to
    // case (Alpha, beta, Delta, gamma). hasTable then matches a whole name in any case but never a
    // prefix such as Alph.
    for (const char* n : {"beta", "Alpha", "gamma", "Delta"})
        t.catalog().exec(QStringLiteral("CREATE TABLE \"%1\" (x VARCHAR)").arg(QLatin1String(n)));
    QCOMPARE(t.catalog().tableNames(), (QStringList{"Alpha", "beta", "Delta", "gamma"}));
    QVERIFY(t.catalog().hasTable(QStringLiteral("ALPHA")));
    QVERIFY(!t.catalog().hasTable(QStringLiteral("Alph")));
}

void TestCatalog::creatorsMakeTheirColumns() {
    TempCatalog t;
    FakeHost host;
    TableCreator tc(t.catalog(), host);
    QVERIFY(tc.CreateTable(QStringLiteral("Backup01")));
    QCOMPARE(t.catalog().columnNames(QStringLiteral("Backup01")),
             (QStringList{"ID", "HDDName", "DRIVEName", "Path", "FileName", "FileSize", "EX"}));
    // A folder table gets Folder1 to FolderN for a count N. A count of 0 still yields one column,
    // Folder0, as the FFolders case shows.
    QVERIFY(tc.CreateFolderTable(3, QStringLiteral("DFolders")));
    QCOMPARE(t.catalog().columnNames(QStringLiteral("DFolders")),
             (QStringList{"ID", "HDDName", "DRIVEName", "Folder1", "Folder2", "Folder3", "Path"}));
    QVERIFY(tc.CreateFolderTable(1, QStringLiteral("EFolders")));
    QCOMPARE(t.catalog().columnNames(QStringLiteral("EFolders")),
             (QStringList{"ID", "HDDName", "DRIVEName", "Folder1", "Path"}));
    QVERIFY(tc.CreateFolderTable(0, QStringLiteral("FFolders")));
    QCOMPARE(t.catalog().columnNames(QStringLiteral("FFolders")),
             (QStringList{"ID", "HDDName", "DRIVEName", "Folder0", "Path"}));
    QVERIFY(tc.CreateModelTable(QStringLiteral("DModel")));
    QCOMPARE(t.catalog().columnNames(QStringLiteral("DModel")),
             (QStringList{"ID", "HDDName", "ModelName"}));
    // ID is the primary key: a duplicate is refused.
    t.catalog().exec(QStringLiteral("INSERT INTO \"DModel\" VALUES ('0','D','QX-1')"));
    // The first insert gave the ID as the text '0' and this one as the number 0; the refusal shows
    // that both land on the same INT key.
    QVERIFY_THROWS_EXCEPTION(
        DbError, t.catalog().exec(QStringLiteral("INSERT INTO \"DModel\" VALUES (0,'D','x')")));
    // The successful creations above raise no warning, so the one warning checked below can come
    // only from the failing call.
    QVERIFY(host.warnings.isEmpty());
    // A negative count names a column with a minus sign: refused by the engine.
    QVERIFY(!tc.CreateFolderTable(-1, QStringLiteral("GFolders")));
    QCOMPARE(host.warnings, QStringList{QStringLiteral("表の作成に失敗しました．")});
    QVERIFY(!t.catalog().hasTable(QStringLiteral("GFolders")));
}

// Pins the exact text, spaces and line breaks included, that createStatement builds: the table
// name unquoted, and the column lines joined by newlines between "( " and ") ".
// folderColumnLines(2) gives ID, HDDName, DRIVEName, Folder1, Folder2 and Path; only the last
// line, Path, has no trailing comma.
void TestCatalog::statementTextIsExact() {
    QCOMPARE(TableCreator::createStatement(QStringLiteral("D"), TableCreator::modelColumnLines()),
             QStringLiteral("CREATE TABLE D\n( \n ID   INT CONSTRAINT IDX_NO PRIMARY KEY, \n"
                            " HDDName VARCHAR, \n ModelName VARCHAR \n) "));
    QCOMPARE(TableCreator::folderColumnLines(2),
             (QStringList{" ID   INT CONSTRAINT IDX_NO PRIMARY KEY, ", " HDDName VARCHAR, ",
                          " DRIVEName VARCHAR, ", " Folder1 VARCHAR, ", " Folder2 VARCHAR, ",
                          " Path VARCHAR "}));
}

void TestCatalog::createReplacesTableOfAnyLetterCase() {
    TempCatalog t;
    FakeHost host;
    t.createDisk(QStringLiteral("photos"), {QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg")});
    // Creates Photos over an existing photos that has a built search index. The old table is
    // replaced, no transaction may stay open afterwards, and the new table starts with no rows.
    const std::atomic_bool stop{false};
    QVERIFY(SearchIndex(t.catalog()).build(QStringLiteral("photos"), stop));
    TableCreator tc(t.catalog(), host);
    QVERIFY(tc.CreateTable(QStringLiteral("Photos")));
    QVERIFY(!t.catalog().inTransaction());
    QCOMPARE(t.catalog().scalar(QStringLiteral("SELECT count(*) FROM \"Photos\"")).toInt(), 0);
    // The old table and its index are renamed aside, out of every list, until
    // dropped; a server's index goes with its table.
    const bool server = t.catalog().isServer();
    const QStringList aside = DiscardedTables::names(t.catalog());
    QCOMPARE(aside.size(), server ? 1 : 2);
    // Set-aside tables and index tables are expected to fail isPlainIdentifier, so filtering on it
    // leaves only the tables a user would see: Photos alone.
    QStringList plain;
    for (const QString& name : t.catalog().tableNames())
        if (isPlainIdentifier(name))
            plain.append(name);
    QCOMPARE(plain, QStringList{QStringLiteral("Photos")});
    // The index belonged to the old table; the new table reports Missing until an index is built
    // for it.
    QCOMPARE(SearchIndex(t.catalog()).state(QStringLiteral("Photos")), SearchIndex::State::Missing);
    if (server) {
        // A server drops a table at once, whatever its size.
        QCOMPARE(DiscardedTables::dropAll(t.catalog(), [] { return true; }), 1);
    } else {
        // In slices, each asked for: a slice of rows, the slice that finds none,
        // then the drop, for each table; a refusal leaves the rest.
        int asked = 0;
        // The callback answers yes three times and no on the fourth call (asked 1, 2, 3 pass; 4
        // stops). The first table completes its slice, empty slice and drop, and the second table
        // is left, so one table is dropped and one stays aside.
        QCOMPARE(DiscardedTables::dropAll(t.catalog(), [&] { return ++asked < 4; }), 1);
        QCOMPARE(DiscardedTables::names(t.catalog()).size(), 1);
        // With every step allowed, the remaining table goes.
        QCOMPARE(DiscardedTables::dropAll(t.catalog(), [] { return true; }), 1);
        // Nothing of the discarded tables or of the old search index may remain in sqlite_master.
        QCOMPARE(t.catalog()
                     .scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE "
                                            "'tobrel:discard%' OR name LIKE 'tobrel_fts%'"))
                     .toInt(),
                 0);
    }
    QVERIFY(DiscardedTables::names(t.catalog()).isEmpty());
    // The new table takes records and an index of its own.
    t.catalog().exec(
        QStringLiteral("INSERT INTO \"Photos\" (\"ID\", \"Path\") VALUES (0, '/c.jpg')"));
    QVERIFY(SearchIndex(t.catalog()).build(QStringLiteral("Photos"), stop));
}

// A failing CreateTable must roll back completely. The one failure message is shown, no
// transaction is left open, and both the view and the unrelated Keep table with its row remain.
void TestCatalog::createFailureLeavesNothing() {
    TempCatalog t;
    FakeHost host;
    TableCreator tc(t.catalog(), host);
    t.createDisk(QStringLiteral("Keep"), {QStringLiteral("/k")});
    // A view of that name makes the drop (a table statement) fail inside the transaction.
    t.catalog().exec(QStringLiteral("CREATE VIEW \"Clash\" AS SELECT 1"));
    QVERIFY(!tc.CreateTable(QStringLiteral("Clash")));
    QCOMPARE(host.warnings, QStringList{QString::fromUtf8(TableCreator::FailureMessage)});
    QVERIFY(!t.catalog().inTransaction());
    QCOMPARE(t.catalog().tableNames(), (QStringList{"Clash", "Keep"}));
    QCOMPARE(t.catalog().scalar(QStringLiteral("SELECT count(*) FROM \"Keep\"")).toInt(), 1);
}

// The catalogue takes names that differ in letter case for one; a table of
// another kind under such a name is refused with its name, never dropped.
void TestCatalog::createNeverDropsAnotherKind_data() {
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("existingIsDisk"); // else a model table
    QTest::addColumn<QString>("creator");
    QTest::addColumn<QString>("name");
    // classifyTableName is case-sensitive, so each pair of names differs in kind as well as in
    // case: e.g. Alphafolders classifies as a disk, while AlphaFolders is a folder table.
    QTest::newRow("disk allhddsearch, the all-disk search")
        << QStringLiteral("allhddsearch") << true << QStringLiteral("table")
        << QStringLiteral("AllHDDSearch");
    QTest::newRow("disk Alphafolders, disk Alpha's folder table")
        << QStringLiteral("Alphafolders") << true << QStringLiteral("folder")
        << QStringLiteral("AlphaFolders");
    QTest::newRow("disk Hostmodel, disk Host's model table")
        << QStringLiteral("Hostmodel") << true << QStringLiteral("model")
        << QStringLiteral("HostModel");
    QTest::newRow("model table HostModel, a disk Hostmodel")
        << QStringLiteral("HostModel") << false << QStringLiteral("table")
        << QStringLiteral("Hostmodel");
}

void TestCatalog::createNeverDropsAnotherKind() {
    QFETCH(QString, existing);
    QFETCH(bool, existingIsDisk);
    QFETCH(QString, creator);
    QFETCH(QString, name);
    TempCatalog t;
    FakeHost host;
    TableCreator tc(t.catalog(), host);
    const QString query = QStringLiteral("SELECT * FROM ") + quotedIdentifier(existing) +
                          QStringLiteral(" ORDER BY \"ID\"");
    if (existingIsDisk) {
        QStringList paths;
        for (int i = 0; i < 301; ++i)
            paths.append(QStringLiteral("/d/f%1.txt").arg(i));
        t.createDisk(existing, paths);
    } else {
        QVERIFY(tc.CreateModelTable(existing));
        // CreateModelTable made the existing HostModel; the row gives the before/after comparison
        // something to check.
        t.catalog().exec(QStringLiteral("INSERT INTO \"HostModel\" VALUES (0, 'Host', 'QX-1')"));
    }
    // A snapshot of every row in ID order, compared after the refused create to show that nothing
    // was dropped or changed.
    const QList<QVariantList> before = t.rows(query);
    // Dispatches on the creator column: "table" goes to CreateTable, "folder" to CreateFolderTable
    // with three folders, anything else to CreateModelTable.
    bool created = true;
    if (creator == QStringLiteral("table"))
        created = tc.CreateTable(name);
    else if (creator == QStringLiteral("folder"))
        created = tc.CreateFolderTable(3, name);
    else
        created = tc.CreateModelTable(name);
    QVERIFY(!created);
    QCOMPARE(host.warnings.size(), 1);
    const QString warning = host.warnings.first();
    QVERIFY2(warning.startsWith(QString::fromUtf8(TableCreator::FailureMessage)),
             qPrintable(warning));
    // The warning must name the existing table inside 「」 so the user sees which table blocked the
    // create.
    QVERIFY2(warning.contains(QStringLiteral("「%1」").arg(existing)), qPrintable(warning));
    // The catalogue must still hold exactly one table, the existing one, under its own spelling.
    QCOMPARE(t.catalog().tableNames(), QStringList{existing});
    QCOMPARE(t.rows(query), before);
    QVERIFY(!t.catalog().inTransaction());
}

// Names that isPlainIdentifier must reject: SQL punctuation, quotes and brackets, spaces, hyphens,
// a keyword, the empty name, a leading digit, a dot, the engine's own table name and a
// 300-character name.
void TestCatalog::hostileNamesAreRefused_data() {
    QTest::addColumn<QString>("name");
    for (const char* n : {"x; DROP TABLE y", "a'b", "[a]", "\"a\"", "a b", "a-b", "select", "",
                          "1abc", "a.b", "sqlite_master", "My Disk", "x;y"})
        QTest::newRow(n) << QString::fromUtf8(n);
    QTest::newRow("300 characters") << QString(300, u'a');
}

void TestCatalog::hostileNamesAreRefused() {
    QFETCH(QString, name);
    TempCatalog t;
    // y is the table that the first name, x; DROP TABLE y, would drop if it reached SQL unchanged.
    t.createDisk(QStringLiteral("y"), {QStringLiteral("/keep")});
    FakeHost host;
    TableCreator tc(t.catalog(), host);
    QVERIFY(!isPlainIdentifier(name));
    QVERIFY(!tc.CreateTable(name));
    QCOMPARE(host.warnings.size(), 1);
    QCOMPARE(t.catalog().tableNames(), QStringList{QStringLiteral("y")});
    QVERIFY(!t.catalog().inTransaction());
    // A dataset given the same name must also throw on open, not only the creator refuse it.
    TableDataset d(t.catalog());
    d.setTableName(name);
    QVERIFY_THROWS_EXCEPTION(DbError, d.open());
}

void TestCatalog::japaneseNameWorks() {
    TempCatalog t;
    FakeHost host;
    TableCreator tc(t.catalog(), host);
    const QString name = QStringLiteral("写真ディスク2014");
    // Non-ASCII letters count as identifier characters, so a Japanese name with digits is plain.
    QVERIFY(isPlainIdentifier(name));
    QVERIFY(tc.CreateTable(name));
    QVERIFY(tc.CreateTable(name + QStringLiteral("Folders")) &&
            tc.CreateModelTable(name + "Model"));
    // The folder and model tables made under the same prefix must not be listed as disks;
    // diskTableNames keeps only the base name.
    QCOMPARE(diskTableNames(t.catalog().tableNames()), QStringList{name});
    TableDataset d(t.catalog());
    d.setTableName(name);
    d.open();
    QCOMPARE(d.recordCount(), 0);
}

void TestCatalog::classification_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    // Markers in the name decide the kind: Folders or Model, with Model winning when both appear
    // (D1FoldersModel, and MyModelDisk with Model in the middle), and the name AllHDDSearch.
    // Everything else is a disk; matching is case-sensitive, so d1folders is a disk.
    QTest::newRow("folder") << "D1Folders" << int(TableKind::Folder);
    QTest::newRow("model") << "D1Model" << int(TableKind::Model);
    QTest::newRow("folders+model") << "D1FoldersModel" << int(TableKind::Model);
    QTest::newRow("all") << "AllHDDSearch" << int(TableKind::AllHDDSearch);
    QTest::newRow("disk") << "Backup2014" << int(TableKind::Disk);
    QTest::newRow("marker in name") << "MyModelDisk" << int(TableKind::Model);
    QTest::newRow("case-sensitive") << "d1folders" << int(TableKind::Disk);
}

void TestCatalog::classification() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QCOMPARE(int(classifyTableName(name)), kind);
}

void TestCatalog::filterMatchesLiterally_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("ascii case ignored") << "ABC" << QStringList{"/x/abc.txt", "/x/ABCD"};
    QTest::newRow("apostrophe") << "o'neil" << QStringList{"/O'Neil/a"};
    QTest::newRow("star literal") << "a*b" << QStringList{"/a*b"};
    QTest::newRow("percent literal") << "100%" << QStringList{"/100%"};
    QTest::newRow("underscore literal") << "a_b" << QStringList{"/a_b"};
    QTest::newRow("question literal") << "a?b" << QStringList{"/a?b"};
    QTest::newRow("japanese") << "写真" << QStringList{"/写真/1.jpg"};
    QTest::newRow("backslash") << "\\x" << QStringList{"D:\\x"};
}

void TestCatalog::filterMatchesLiterally() {
    QFETCH(QString, keyword);
    QFETCH(QStringList, expected);
    TempCatalog t;
    t.createDisk(QStringLiteral("D"),
                 {"/x/abc.txt", "/x/ABCD", "/O'Neil/a", "/a*b", "/aXb", "/100%", "/1000", "/a_b",
                  "/a?b", "/写真/1.jpg", "D:\\x", "/a/x"});
    TableDataset d(t.catalog());
    d.setTableName(QStringLiteral("D"));
    d.open();
    // The keyword is wrapped in * as a user's search would be; only these outer stars act as
    // wildcards.
    d.setFilter(QStringLiteral("path"), u'*' + keyword + u'*');
    d.setFiltered(true);
    QStringList got;
    // Rows come back in the order createDisk inserted them, which is also the order of each
    // expected list.
    for (d.first(); !d.eof(); d.next())
        got.append(d.fieldText(QStringLiteral("Path")));
    QCOMPARE(got, expected);
    QCOMPARE(d.recordCount(), expected.size());
}

void TestCatalog::filterStaysAcrossTables() {
    TempCatalog t;
    t.createDisk(QStringLiteral("D1"), {"/abc", "/x"});
    t.createDisk(QStringLiteral("D2"), {"/abc1", "/abc2", "/y"});
    TableDataset d(t.catalog());
    d.setTableName(QStringLiteral("D1"));
    d.open();
    d.setFilter(QStringLiteral("path"), QStringLiteral("*O'Neil*"));
    // filterText shows the filter as stored, with the single quote in the pattern doubled.
    QCOMPARE(d.filterText(), QStringLiteral("path like '*O''Neil*'"));
    // The filter set on D1 stays with the dataset through close and a change of table: on D2 it
    // still applies (2 of 3 rows) until it is switched off.
    d.setFilter(QStringLiteral("path"), QStringLiteral("*abc*"));
    d.setFiltered(true);
    QCOMPARE(d.recordCount(), 1);
    d.close();
    d.setTableName(QStringLiteral("D2"));
    d.open();
    QCOMPARE(d.recordCount(), 2);
    d.setFiltered(false);
    QCOMPARE(d.recordCount(), 3);
}

// The window's datasets open on keys a worker found: the rows, their order and
// the filter must be those the dataset finds itself.
// Also sorted by a column: ID by its number, ties (every size is empty
// here) in the own order, either way; the first rows of a sort read apart
// are the sort's first rows. A dataset opened on the first keys takes the
// rest after its rows, the current one staying current.
void TestCatalog::keysFoundOnAnotherConnectionShowTheSameRows_data() {
    QTest::addColumn<bool>("byId");
    QTest::addColumn<QString>("column"); // empty: no filter
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("sort"); // empty: the own order
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("expected");
    // Rows go in as IDs 3, 0, 2 and 1, so the stored order is /c, /a1, /b, /a2 and the ID order is
    // /a1, /a2, /b, /c.
    QTest::newRow("stored order") << false << ""
                                  << ""
                                  << "" << false << QStringList{"/c", "/a1", "/b", "/a2"};
    QTest::newRow("by ID") << true << ""
                           << ""
                           << "" << false << QStringList{"/a1", "/a2", "/b", "/c"};
    QTest::newRow("filtered by ID") << true << "path"
                                    << "*a*"
                                    << "" << false << QStringList{"/a1", "/a2"};
    QTest::newRow("filtered, stored order") << false << "path"
                                            << "*a*"
                                            << "" << false << QStringList{"/a1", "/a2"};
    QTest::newRow("ID descending") << true << ""
                                   << ""
                                   << "ID" << true << QStringList{"/c", "/b", "/a2", "/a1"};
    // An explicit sort on ID overrides the stored order just as it does the ID order.
    QTest::newRow("ID descending, stored order")
        << false << ""
        << ""
        << "ID" << true << QStringList{"/c", "/b", "/a2", "/a1"};
    QTest::newRow("filtered, path descending") << true << "path"
                                               << "*a*"
                                               << "Path" << true << QStringList{"/a2", "/a1"};
    // FileSize is empty on every row, so a descending sort on it leaves all four tied, and they
    // keep ID order because byId is set.
    QTest::newRow("ties in ID order")
        << true << ""
        << ""
        << "FileSize" << true << QStringList{"/a1", "/a2", "/b", "/c"};
    // With byId off, the same ties keep the stored order instead.
    QTest::newRow("ties in stored order")
        << false << ""
        << ""
        << "FileSize" << false << QStringList{"/c", "/a1", "/b", "/a2"};
}

void TestCatalog::keysFoundOnAnotherConnectionShowTheSameRows() {
    QFETCH(bool, byId);
    QFETCH(QString, column);
    QFETCH(QString, pattern);
    QFETCH(QString, sort);
    QFETCH(bool, descending);
    QFETCH(QStringList, expected);
    TempCatalog t;
    t.catalog().exec(
        TableCreator::createStatementFor(t.catalog(), "D", TableCreator::diskColumnLines()));
    const QList<std::pair<int, QString>> rows{{3, "/c"}, {0, "/a1"}, {2, "/b"}, {1, "/a2"}};
    for (const auto& [id, path] : rows)
        t.catalog().exec(QStringLiteral("INSERT INTO \"D\" (\"ID\", \"Path\") VALUES (?, ?)"),
                         {id, path});
    const auto paths = [](TableDataset& d) {
        QStringList got;
        for (d.first(); !d.eof(); d.next())
            got.append(d.fieldText(QStringLiteral("Path")));
        return got;
    };
    // Gives all three datasets identical view settings before they open, so their views are the
    // same.
    const auto prepare = [&](TableDataset& d) {
        d.setSortById(byId);
        d.setFilter(column, pattern);
        d.setFiltered(!column.isEmpty());
        d.setTableName(QStringLiteral("D"));
        d.setSort(sort, descending);
    };
    TableDataset own(t.catalog());
    prepare(own);
    own.open();
    QCOMPARE(paths(own), expected);

    TableDataset given(t.catalog());
    prepare(given);
    // worker opens the same catalogue on a connection of its own; rowKeysOf runs the view that
    // given built there and returns the row keys in that view's order.
    Catalog worker;
    QCOMPARE(worker.open(t.file()), Catalog::OpenResult::Opened);
    const std::vector<qint64> keys =
        TableDataset::rowKeysOf(worker, QStringLiteral("D"), given.view());
    // With a sort, the first 2 keys read apart must equal the first 2 of the full list, e.g. the
    // keys of /c and /b for ID descending.
    if (!sort.isEmpty()) {
        const std::vector<qint64> first =
            TableDataset::firstRowKeysOf(worker, QStringLiteral("D"), given.view(), 2);
        QCOMPARE(first, std::vector<qint64>(keys.begin(), keys.begin() + 2));
    }
    // given reads its rows only through the keys, so matching paths show that the keys carry both
    // the order and the filter.
    given.openWithRowKeys(keys);
    QCOMPARE(paths(given), expected);
    QCOMPARE(given.recordCount(), expected.size());

    TableDataset growing(t.catalog());
    prepare(growing);
    // growing opens on the first key alone. The reversed list, whose first key differs from the
    // one already shown, is refused, and the dataset keeps its single row.
    growing.openWithRowKeys(std::vector<qint64>(keys.begin(), keys.begin() + 1));
    QVERIFY(!growing.extendRowKeys(std::vector<qint64>(keys.rbegin(), keys.rend())));
    QCOMPARE(growing.recordCount(), 1);
    // With one row, next reaches eof.
    growing.next();
    QVERIFY(growing.eof());
    QSignalSpy appended(&growing, &TableDataset::rowsAppended);
    // The full list is accepted. It emits rowsAppended once with the first and last new rows, 1
    // and keys.size() - 1 (1 to 3 for four keys), keeps row 0 current and clears eof.
    QVERIFY(growing.extendRowKeys(keys));
    QCOMPARE(appended.size(), 1);
    QCOMPARE(appended.at(0), QVariantList({1, static_cast<int>(keys.size()) - 1}));
    QCOMPARE(growing.currentRow(), 0);
    QVERIFY(!growing.eof());
    QCOMPARE(paths(growing), expected);
}

void TestCatalog::sortNavigationAndFields() {
    TempCatalog t;
    t.catalog().exec(
        TableCreator::createStatementFor(t.catalog(), "D", TableCreator::diskColumnLines()));
    // Inserted as IDs 2, 0, 1, so the stored order starts at /p2 while ID order starts at /p0.
    for (int id : {2, 0, 1})
        t.catalog().exec(QStringLiteral("INSERT INTO \"D\" (\"ID\", \"Path\") VALUES (?, ?)"),
                         {id, QStringLiteral("/p%1").arg(id)});
    TableDataset d(t.catalog());
    d.setTableName(QStringLiteral("D"));
    d.open();
    QCOMPARE(d.fieldText(QStringLiteral("path")), QStringLiteral("/p2")); // stored order
    // Switching to ID order takes effect without reopening; first then lands on ID 0.
    d.setSortById(true);
    d.first();
    QCOMPARE(d.fieldValue(QStringLiteral("id")).toInt(), 0);
    d.next();
    d.next();
    // Field names match without regard to case (DriveName for DRIVEName), and a column never
    // filled reads as empty text.
    QCOMPARE(d.fieldText(QStringLiteral("DriveName")), QString());
    QCOMPARE(d.fieldValue(QStringLiteral("ID")).toInt(), 2);
    QVERIFY(!d.eof());
    d.next(); // stays on the last row
    QVERIFY(d.eof());
    // At eof currentRow stays 2, the last row, not one past it.
    QCOMPARE(d.currentRow(), 2);
    d.last();
    d.prior();
    QCOMPARE(d.fieldValue(QStringLiteral("ID")).toInt(), 1);
    // An unknown field name throws DbError instead of returning an empty value.
    QVERIFY_THROWS_EXCEPTION(DbError, (void)d.fieldValue(QStringLiteral("nope")));
    TableDataset missing(t.catalog());
    missing.setTableName(QStringLiteral("NoSuchTable"));
    // A table that does not exist fails at open.
    QVERIFY_THROWS_EXCEPTION(DbError, missing.open());
}

void TestCatalog::appendAndPost() {
    TempCatalog t;
    t.createDisk(QStringLiteral("D"), {"/a", "/b"});
    TableDataset d(t.catalog());
    d.setTableName(QStringLiteral("D"));
    d.setSortById(true);
    d.open();
    // append then post inserts a row. In ID order the new ID 2 sorts last and stays current at row
    // 2; the apostrophe in /it's goes in as a value.
    d.append();
    d.setFieldValue(QStringLiteral("ID"), 2);
    d.setFieldValue(QStringLiteral("path"), QStringLiteral("/it's"));
    d.post();
    QCOMPARE(d.recordCount(), 3);
    QCOMPARE(d.currentRow(), 2);
    QCOMPARE(d.fieldText(QStringLiteral("Path")), QStringLiteral("/it's"));
    d.edit();
    d.setFieldValue(QStringLiteral("FileSize"), QStringLiteral("7"));
    d.post();
    // Reads the row back with a separate query, so the edit is seen written to the table, not
    // merely held by the dataset.
    QCOMPARE(t.rows(QStringLiteral("SELECT \"FileSize\" FROM \"D\" WHERE \"ID\" = 2"))
                 .value(0)
                 .value(0)
                 .toString(),
             QStringLiteral("7"));
    // Deleting the first row (ID 0) moves the dataset on to the next, ID 1.
    d.first();
    d.deleteCurrent();
    QCOMPARE(d.recordCount(), 2);
    QCOMPARE(d.fieldValue(QStringLiteral("ID")).toInt(), 1);
    // A duplicate key fails and leaves the dataset browsing.
    d.append();
    d.setFieldValue(QStringLiteral("ID"), 1);
    QVERIFY_THROWS_EXCEPTION(DbError, d.post());
    QCOMPARE(d.state(), TableDataset::State::Browse);
    QCOMPARE(d.recordCount(), 2);
}

// A pending edit belongs to the record it was begun on: a filter or a move
// made before Post must neither redirect it to another record nor, when no
// record is left in view, crash.
void TestCatalog::editPostsToItsOwnRecord_data() {
    QTest::addColumn<QString>("keyword"); // empty: the dataset moves to its first record
    QTest::newRow("search shows other records") << "/a";
    QTest::newRow("search shows nothing") << "nothing";
    QTest::newRow("moved to the first record") << "";
}

void TestCatalog::editPostsToItsOwnRecord() {
    QFETCH(QString, keyword);
    TempCatalog t;
    // createDisk gives every row FileSize 1, so the edit on ID 2 (/b) is the only value that may
    // become 999.
    t.createDisk(QStringLiteral("D"), {"/a1", "/a2", "/b"});
    TableDataset d(t.catalog());
    d.setTableName(QStringLiteral("D"));
    d.setSortById(true);
    d.open();
    // The edit starts here on row 2 by setting a field, with no edit() call first.
    d.setCurrentRow(2);
    d.setFieldValue(QStringLiteral("FileSize"), QStringLiteral("999"));
    if (keyword.isEmpty()) {
        d.first();
    } else {
        // "/a" shows /a1 and /a2, neither of them the edited record; "nothing" leaves no row in
        // view at all.
        d.setFilter(QStringLiteral("path"), u'*' + keyword + u'*');
        d.setFiltered(true);
    }
    d.post();
    QStringList sizes;
    for (const QVariantList& row :
         t.rows(QStringLiteral("SELECT \"FileSize\" FROM \"D\" ORDER BY \"ID\"")))
        sizes.append(row.at(0).toString());
    // Only ID 2 changed, whichever case ran.
    QCOMPARE(sizes, (QStringList{"1", "1", "999"}));
}

void TestCatalog::disconnectClosesAndReconnects() {
    TempCatalog t;
    t.createDisk(QStringLiteral("D"), {"/a"});
    TableDataset d(t.catalog());
    d.setTableName(QStringLiteral("D"));
    d.open();
    {
        // The delete runs inside an uncommitted transaction, then the connection drops. The
        // dataset closes with it, and when it reconnects the delete is gone because it never
        // committed, so one row remains.
        Transaction transaction(t.catalog());
        t.catalog().exec(QStringLiteral("DELETE FROM \"D\""));
        t.catalog().disconnect();
        QVERIFY(!d.isOpen());
        d.open(); // connects again by itself
        QCOMPARE(d.recordCount(), 1);
    }
    // Leaving the block ends the uncommitted Transaction, and the count still reads 1.
    QCOMPARE(d.recordCount(), 1);
}

// A grid may read a dataset while a long operation is half-way through its
// own query on the same connection (events are let through between rows).
void TestCatalog::keysReadWhileAnotherQueryRuns() {
    TempCatalog t;
    t.createDisk(QStringLiteral("D"), {"/a", "/b", "/c"});
    TableDataset d(t.catalog());
    d.setTableName(QStringLiteral("D"));
    d.open();
    // running keeps an unfinished SELECT open on the same connection.
    SqlStatement running(t.catalog(), QStringLiteral("SELECT \"Path\" FROM \"D\""));
    QVERIFY(running.step());
    // A refresh and a new filter must both work meanwhile, and running must still step on
    // afterwards.
    d.refresh();
    QCOMPARE(d.recordCount(), 3);
    d.setFilter(QStringLiteral("path"), QStringLiteral("*b*"));
    d.setFiltered(true);
    QCOMPARE(d.recordCount(), 1);
    QVERIFY(running.step());
}

void TestCatalog::compactionKeepsEverything() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Vinmark.mdb"));
    const QString temp = dir.filePath(QStringLiteral("temp.mdb"));
    {
        Catalog c;
        QVERIFY(c.open(db) == Catalog::OpenResult::Created);
        c.exec(TableCreator::createStatement("D", TableCreator::diskColumnLines()));
        Transaction transaction(c);
        // 500 rows of 200 characters, then all but 10 deleted, leave free pages behind, so the
        // compacted file must come out smaller.
        for (int i = 0; i < 500; ++i)
            c.exec(QStringLiteral("INSERT INTO D (ID, Path) VALUES (?, ?)"),
                   {i, QString(200, u'x')});
        transaction.commit();
        c.exec(QStringLiteral("DELETE FROM D WHERE ID >= 10"));
        c.disconnect();
    }
    // A stale temp.mdb must be replaced rather than block the compaction; afterwards the folder
    // holds Vinmark.mdb alone.
    QFile leftover(temp);
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("old");
    leftover.close();
    const qint64 before = QFileInfo(db).size();
    compactCatalogFile(db, temp);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Vinmark.mdb")});
    QVERIFY(QFileInfo(db).size() < before);
    Catalog again;
    QCOMPARE(again.open(db), Catalog::OpenResult::Opened);
    QCOMPARE(again.scalar(QStringLiteral("SELECT count(*) FROM D")).toInt(), 10);
}

void TestCatalog::compactionFailureLeavesCatalogue() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Vinmark.mdb"));
    QFile f(db);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a database, compaction must fail");
    f.close();
    // A journal left by an earlier copy that failed on a full disk goes too.
    QFile journal(dir.filePath(QStringLiteral("temp.mdb-journal")));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write("stale journal");
    journal.close();
    // Compacting a file that is not a database throws. The stale journal goes, no temp copy is
    // left, and the original bytes stay as they were.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             compactCatalogFile(db, dir.filePath(QStringLiteral("temp.mdb"))));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Vinmark.mdb")});
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("not a database, compaction must fail"));
}

// The compacted copy replaces the catalogue with the catalogue's own
// permissions: a private one stays private, a shared one stays shared.
void TestCatalog::compactionKeepsPermissions_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("private") << 0600;
    QTest::newRow("shared with the group") << 0660;
}

void TestCatalog::compactionKeepsPermissions() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Vinmark.mdb"));
    {
        Catalog c;
        QVERIFY(c.open(db) == Catalog::OpenResult::Created);
        c.exec(TableCreator::createStatement("D", TableCreator::diskColumnLines()));
        c.disconnect();
    }
    const QByteArray path = QFile::encodeName(db);
    // The mode is set on the finished file, so the compacted replacement must copy it: 0660 stays
    // 0660 and does not become the default mode of a new file.
    QCOMPARE(::chmod(path.constData(), static_cast<mode_t>(mode)), 0);
    compactCatalogFile(db, dir.filePath(QStringLiteral("temp.mdb")));
    struct stat st {};
    QCOMPARE(::stat(path.constData(), &st), 0);
    // Only the permission bits (07777) are compared; the file-type bits are masked off.
    QCOMPARE(static_cast<int>(st.st_mode & 07777), mode);
}

// Vinmark.mdb a symbolic link to a catalogue elsewhere: the file it leads
// to is compacted and replaced, the link stays a link to it, and nothing is
// left in either folder. A dangling link: the catalogue is created where it
// leads.
void TestCatalog::compactionThroughALinkKeepsTheLink_data() {
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("dangling");
    QTest::newRow("absolute link") << false << false;
    QTest::newRow("relative link") << true << false;
    QTest::newRow("dangling link") << false << true;
}

void TestCatalog::compactionThroughALinkKeepsTheLink() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QFETCH(bool, relative);
    QFETCH(bool, dangling);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("program")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("store")));
    const QString link = root.filePath(QStringLiteral("program/Vinmark.mdb"));
    const QString target = root.filePath(QStringLiteral("store/catalogue.db"));
    const QString temp = root.filePath(QStringLiteral("program/temp.mdb"));
    // With dangling, nothing is created in store, so the link points to nothing until the
    // catalogue opens through it.
    if (!dangling) {
        Catalog c;
        QVERIFY(c.open(target) == Catalog::OpenResult::Created);
        c.disconnect();
    }
    // The relative text is resolved from program/, so ../store/catalogue.db reaches the same
    // target as the absolute path.
    const QString linkText = relative ? QStringLiteral("../store/catalogue.db") : target;
    QVERIFY(QFile::link(linkText, link));
    // catalogueFileOf gives the absolute target path whether the link text is relative, absolute
    // or dangling.
    QCOMPARE(catalogueFileOf(link), target);
    {
        Catalog c;
        QCOMPARE(c.open(catalogueFileOf(link)),
                 dangling ? Catalog::OpenResult::Created : Catalog::OpenResult::Opened);
        c.exec(TableCreator::createStatement("D", TableCreator::diskColumnLines()));
        Transaction writing(c);
        for (int i = 0; i < 300; ++i)
            c.exec(QStringLiteral("INSERT INTO D (ID, Path) VALUES (?, ?)"),
                   {i, QString(200, u'x')});
        writing.commit();
        c.exec(QStringLiteral("DELETE FROM D WHERE ID >= 10"));
        c.disconnect();
    }
    const qint64 before = QFileInfo(target).size();
    // Compaction is handed the link, not the target; the link must stay a link to the same target
    // and the target must shrink.
    compactCatalogFile(link, temp);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFile::symLinkTarget(link), target);
    QVERIFY(QFileInfo(target).size() < before);
    // QDir::System also lists entries such as broken links and sockets, so no stray entry in
    // program/ escapes the check.
    QCOMPARE(QDir(root.filePath(QStringLiteral("program"))).entryList(QDir::Files | QDir::System),
             QStringList{QStringLiteral("Vinmark.mdb")});
    QCOMPARE(QDir(root.filePath(QStringLiteral("store"))).entryList(QDir::Files),
             QStringList{QStringLiteral("catalogue.db")});
    Catalog again;
    QCOMPARE(again.open(catalogueFileOf(link)), Catalog::OpenResult::Opened);
    QCOMPARE(again.scalar(QStringLiteral("SELECT count(*) FROM D")).toInt(), 10);
}

// What SQLite reports reaches the user in Japanese, saying what happened
// and what to do; the engine's own text follows.
void TestCatalog::engineFailuresReadInJapanese_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("engine");
    QTest::newRow("another program holds the catalogue")
        << QStringLiteral("locked")
        << QStringLiteral("カタログが他のプログラムに使われているため、今は読み書きできません。")
        << QStringLiteral("database is locked");
    QTest::newRow("read-only") << QStringLiteral("readonly")
                               << QStringLiteral("カタログに書き込めません（読み取り専用です）。")
                               << QStringLiteral("attempt to write a readonly database");
    QTest::newRow("a 20,000-character keyword")
        << QStringLiteral("pattern") << QStringLiteral("検索キーワードが長すぎます。")
        << QStringLiteral("LIKE or GLOB pattern too complex");
    QTest::newRow("a duplicate ID")
        << QStringLiteral("duplicate") << QStringLiteral("同じIDのレコードが既にある")
        << QStringLiteral("UNIQUE constraint failed: D.ID");
    QTest::newRow("disk full (code only)")
        << QStringLiteral("full") << QStringLiteral("ディスクの空きが足りないため")
        << QStringLiteral("database or disk is full");
    QTest::newRow("I/O error (extended code)")
        << QStringLiteral("ioerr") << QStringLiteral("カタログのファイルを読み書きできませんでした")
        << QStringLiteral("disk I/O error");
}

void TestCatalog::engineFailuresReadInJapanese() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QFETCH(QString, cause);
    QFETCH(QString, head);
    QFETCH(QString, engine);
    TempCatalog t;
    t.createDisk(QStringLiteral("D"), {QStringLiteral("/a.txt")});
    QString text;
    try {
        if (cause == QStringLiteral("locked")) {
            // A lock that keeps readers out (a rollback journal on a network
            // file system); waiting on real locks is the transaction tests' part.
            throw DbError::fromSqlite(SQLITE_BUSY, engine);
        } else if (cause == QStringLiteral("readonly")) {
            // query_only makes this connection refuse writes, which SQLite reports as a read-only
            // error.
            t.catalog().exec(QStringLiteral("PRAGMA query_only = ON"));
            t.catalog().exec(QStringLiteral("DELETE FROM D"));
        } else if (cause == QStringLiteral("pattern")) {
            // 20,000 Japanese characters are 60,000 bytes, beyond the
            // engine's pattern limit.
            const QString keyword(20000, QChar(u'写'));
            (void)t.catalog().scalar(QStringLiteral("SELECT count(*) FROM D WHERE Path LIKE ?1"),
                                     {u'%' + keyword + u'%'});
        } else if (cause == QStringLiteral("duplicate")) {
            // createDisk already gave the one row ID 0, so this insert breaks the key.
            t.catalog().exec(QStringLiteral("INSERT INTO D (ID) VALUES (0)"));
        } else if (cause == QStringLiteral("full")) {
            throw DbError::fromSqlite(SQLITE_FULL, engine);
        } else {
            // An extended code, SQLITE_IOERR_WRITE, must still reach the I/O error text.
            throw DbError::fromSqlite(SQLITE_IOERR_WRITE, engine);
        }
        // Reached only if the chosen action threw nothing.
        QFAIL("no failure");
    } catch (const DbError& e) {
        text = e.text();
    }
    // The text must start with the Japanese head and end with the engine's own text inside
    // full-width parentheses.
    QVERIFY2(text.startsWith(head), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("（%1）").arg(engine)), qPrintable(text));
    // Said in Japanese first: the engine's English is not the first line.
    QVERIFY(!text.section(u'\n', 0, 0).contains(engine));
}

// On a local disk the catalogue keeps a write-ahead log: a reader on another
// connection is not kept waiting by a write in progress, and sees it once committed.
void TestCatalog::localCatalogueKeepsALog() {
    TOBREL_FILE_CATALOGUE_ONLY();
    TempCatalog t;
    t.createDisk(QStringLiteral("D"), {"/a"});
    QCOMPARE(t.catalog().journal(), Catalog::Journal::WriteAheadLog);
    QCOMPARE(t.catalog().scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
             QStringLiteral("wal"));
    Catalog reader;
    QCOMPARE(reader.open(t.file()), Catalog::OpenResult::Opened);
    QCOMPARE(reader.journal(), Catalog::Journal::WriteAheadLog);
    int waits = 0;
    // The busy callback counts each wait and returns false, so a blocked reader would fail at once
    // instead of retrying; waits must stay 0.
    reader.setBusyCallback([&waits](int) {
        ++waits;
        return false;
    });
    Transaction writing(t.catalog());
    t.catalog().exec(QStringLiteral("DELETE FROM D"));
    // With the write-ahead log the reader sees the last committed state (1 row) while the delete
    // is still uncommitted, and sees 0 rows once it commits.
    QCOMPARE(reader.scalar(QStringLiteral("SELECT count(*) FROM D")).toInt(), 1);
    writing.commit();
    QCOMPARE(reader.scalar(QStringLiteral("SELECT count(*) FROM D")).toInt(), 0);
    QCOMPARE(waits, 0);
}

void TestCatalog::networkFileSystems_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("mount");
    QTest::addColumn<bool>("remote");
    QTest::newRow("ext4") << qint64(EXT4_SUPER_MAGIC) << "ext4" << false;
    QTest::newRow("tmpfs") << qint64(TMPFS_MAGIC) << "tmpfs" << false;
    QTest::newRow("nfs") << qint64(NFS_SUPER_MAGIC) << "nfs4" << true;
    QTest::newRow("smb3") << qint64(SMB2_SUPER_MAGIC) << "smb3" << true;
    // statfs may hand the type over sign-extended.
    QTest::newRow("cifs, sign-extended") << qint64(qint32(CIFS_SUPER_MAGIC)) << "cifs" << true;
    QTest::newRow("sshfs") << qint64(FUSE_SUPER_MAGIC) << "fuse.sshfs" << true;
    // FUSE's type alone does not decide: the mount type separates fuse.sshfs, a remote file
    // system, from fuseblk, one on a local block device.
    QTest::newRow("ntfs on a local disk") << qint64(FUSE_SUPER_MAGIC) << "fuseblk" << false;
}

void TestCatalog::networkFileSystems() {
    QFETCH(qint64, type);
    QFETCH(QString, mount);
    QFETCH(bool, remote);
    QCOMPARE(isNetworkFileSystem(type, mount), remote);
}

// Commits left in the log by a connection that ended without writing them
// back (a crash): the compacted copy holds them, and no log is left beside
// it to be applied to a file it does not belong to.
void TestCatalog::compactionTakesWhatOnlyTheLogHolds() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Vinmark.mdb"));
    {
        Catalog c;
        QVERIFY(c.open(db) == Catalog::OpenResult::Created);
        c.exec(TableCreator::createStatement("D", TableCreator::diskColumnLines()));
        Transaction transaction(c);
        for (int i = 0; i < 300; ++i)
            c.exec(QStringLiteral("INSERT INTO D (ID, Path) VALUES (?, ?)"),
                   {i, QString(100, u'x')});
        transaction.commit();
        // SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE stops the close from checkpointing, so the 300 rows
        // remain only in the -wal file, as after a crash.
        QCOMPARE(sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr),
                 SQLITE_OK);
        c.disconnect();
    }
    QVERIFY(QFileInfo(db + QStringLiteral("-wal")).size() > 0);
    compactCatalogFile(db, dir.filePath(QStringLiteral("temp.mdb")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Vinmark.mdb")});
    Catalog again;
    QCOMPARE(again.open(db), Catalog::OpenResult::Opened);
    // All 300 rows must come through, and the copy must pass integrity_check.
    QCOMPARE(again.scalar(QStringLiteral("SELECT count(*) FROM D")).toInt(), 300);
    QCOMPARE(again.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
}

// Another connection still open would go on with the log under the old
// file's name: the compaction is refused and the catalogue stays as it is.
void TestCatalog::compactionRefusedWhileTheCatalogueIsOpen() {
    TOBREL_FILE_CATALOGUE_ONLY();
    // TempCatalog keeps its connection open for the whole case, which is what makes the compaction
    // refuse.
    TempCatalog t;
    t.createDisk(QStringLiteral("D"), {"/a", "/b"});
    QVERIFY_THROWS_EXCEPTION(DbError,
                             compactCatalogFile(t.file(), t.dir() + QStringLiteral("/temp.mdb")));
    QVERIFY(!QFileInfo::exists(t.dir() + QStringLiteral("/temp.mdb")));
    QCOMPARE(t.catalog().scalar(QStringLiteral("SELECT count(*) FROM D")).toInt(), 2);
    // The open connection keeps working, and its later insert survives reopening: 2 rows plus 1
    // gives 3.
    t.catalog().exec(QStringLiteral("INSERT INTO D (ID, Path) VALUES (2, '/c')"));
    t.catalog().disconnect();
    Catalog again;
    QCOMPARE(again.open(t.file()), Catalog::OpenResult::Opened);
    QCOMPARE(again.scalar(QStringLiteral("SELECT count(*) FROM D")).toInt(), 3);
}

// The dataset signals a reset whose rows can no longer be read (its table
// dropped by another program): the grid's model shows nothing, stays
// consistent for its views and says why, instead of throwing out of the slot.
void TestCatalog::modelSurvivesAnUnreadableDataset() {
    TempCatalog t;
    t.createDisk(QStringLiteral("D"), {"/a", "/b", "/c"});
    TableDataset d(t.catalog());
    d.setTableName(QStringLiteral("D"));
    d.setSortById(true);
    d.open();
    TableModel model;
    // The tester checks the model's signals and counts after each change and reports any
    // inconsistency as a QtTest failure.
    const QAbstractItemModelTester tester(&model,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDataset(&d);
    QCOMPARE(model.rowCount(), 3);
    QSignalSpy failed(&model, &TableModel::failed);
    // A record out of ID order, posted while notifications wait, leaves the
    // keys to be read at the next look.
    d.setNotificationsSuspended(true);
    d.append();
    d.setFieldValue(QStringLiteral("ID"), -1);
    d.post();
    // A second connection drops D, so reading the keys after the reset fails.
    Catalog other;
    QCOMPARE(other.open(t.file()), Catalog::OpenResult::Opened);
    other.exec(QStringLiteral("DROP TABLE \"D\""));
    // Emitting reset directly makes the model reload from the dataset now, not at some later
    // event.
    Q_EMIT d.reset();
    // The model drops to zero rows and columns and emits failed once with the missing-table text
    // instead of throwing.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().first().toString().startsWith(QStringLiteral("表が見つかりません。")),
             qPrintable(failed.first().first().toString()));
}

// Another instance deletes the disk this one shows: whatever the user does
// next on it ends in the catalogue's message for a missing table, and the
// dataset and the connection stay usable.
void TestCatalog::actingOnADiskDroppedElsewhere_data() {
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("told"); // the start of the error, or of the message shown
    // gone starts the error of every dataset action, notFound the error of reopening, notListed
    // the message the drop shows the user.
    const QString gone = QStringLiteral("表が見つかりません。");
    const QString notFound = QStringLiteral("テーブル D が見つかりません。");
    const QString notListed = QStringLiteral("D は、テーブルリストにありません。");
    QTest::newRow("read a row") << "read" << gone;
    QTest::newRow("refresh") << "refresh" << gone;
    QTest::newRow("search") << "filter" << gone;
    QTest::newRow("sort by a column") << "sort" << gone;
    QTest::newRow("post a new record") << "append" << gone;
    QTest::newRow("post an edit") << "edit" << gone;
    QTest::newRow("delete a record") << "delete" << gone;
    QTest::newRow("open it again") << "reopen" << notFound;
    QTest::newRow("delete the disk") << "drop" << notListed;
    QTest::newRow("deleted while the box is open") << "drop while asked" << notListed;
}

void TestCatalog::actingOnADiskDroppedElsewhere() {
    QFETCH(QString, act);
    QFETCH(QString, told);
    TempCatalog t;
    QStringList paths;
    for (int i = 0; i < 300; ++i)
        paths.append(QStringLiteral("/d/f%1").arg(i));
    t.createDisk(QStringLiteral("D"), paths);
    TableDataset d(t.catalog());
    d.setTableName(QStringLiteral("D"));
    d.setSortById(true);
    d.open();
    // The first row is read before the drop, so the dataset starts out working.
    QCOMPARE(d.fieldText(QStringLiteral("Path")), QStringLiteral("/d/f0"));
    Catalog other;
    QCOMPARE(other.open(t.file()), Catalog::OpenResult::Opened);
    const auto dropElsewhere = [&other] { other.exec(QStringLiteral("DROP TABLE \"D\"")); };

    // Runs whileAsked inside confirm, so the table can vanish between the question and the answer,
    // as another instance might drop it while the dialog is open.
    class AskingHost : public FakeHost {
    public:
        bool confirm(const QString& text) override {
            if (whileAsked)
                whileAsked();
            return FakeHost::confirm(text);
        }
        std::function<void()> whileAsked;
    } host;
    if (act == QLatin1String("drop while asked"))
        host.whileAsked = dropElsewhere;
    else
        dropElsewhere();

    QString error;
    try {
        if (act == QLatin1String("read")) {
            d.setCurrentRow(200);
            (void)d.fieldText(QStringLiteral("Path"));
        } else if (act == QLatin1String("refresh")) {
            d.refresh();
        } else if (act == QLatin1String("filter")) {
            d.setFilter(QStringLiteral("path"), QStringLiteral("*f1*"));
            d.setFiltered(true);
        } else if (act == QLatin1String("sort")) {
            d.setSort(QStringLiteral("Path"), true);
        } else if (act == QLatin1String("append")) {
            d.append();
            d.setFieldValue(QStringLiteral("ID"), 300);
            d.post();
        } else if (act == QLatin1String("edit")) {
            d.setFieldValue(QStringLiteral("FileSize"), QStringLiteral("7"));
            d.post();
        } else if (act == QLatin1String("delete")) {
            d.deleteCurrent();
        } else if (act == QLatin1String("reopen")) {
            d.close();
            d.open();
        } else {
            // Both drop cases report Missing with one informational message and no warning.
            QCOMPARE(DiskTables(t.catalog(), host).drop(QStringLiteral("D")),
                     DiskTables::DropResult::Missing);
            QVERIFY(host.warnings.isEmpty());
            QCOMPARE(host.messages, QStringList{told});
        }
    } catch (const DbError& e) {
        error = e.text();
    }
    // The drop cases throw nothing; their text was checked as a message above.
    if (!act.startsWith(QLatin1String("drop")))
        QVERIFY2(error.startsWith(told), qPrintable(error));
    // Whatever failed, the dataset is not left editing or inserting and no transaction stays open.
    QVERIFY(d.state() != TableDataset::State::Edit && d.state() != TableDataset::State::Insert);
    QVERIFY(!t.catalog().inTransaction());
    // The connection must still work: a new disk E can be made, and it is the only table listed
    // now that D is gone.
    t.createDisk(QStringLiteral("E"), {QStringLiteral("/e")});
    QCOMPARE(t.catalog().tableNames(), QStringList{QStringLiteral("E")});
}

QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
