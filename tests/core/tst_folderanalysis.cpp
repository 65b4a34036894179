// Folder analysis: distinct paths, the acceptance test, the folder table.
#include "FakeHost.h"
#include "TempCatalog.h"

#include "db/TableDataset.h"
#include "ops/FolderAnalysis.h"
#include "ops/FolderFileModel.h"
#include "ops/FolderTree.h"
#include "ops/TableCreator.h"
#include "scan/FileNameCodec.h"

#include <QtTest>

namespace {

// The three step captions are read from the operation itself, so the tests match each status line
// against exactly the text the analysis shows while each step runs.
const QString Step1 = QString::fromUtf8(FolderAnalysis::Step1Text);
const QString Step2 = QString::fromUtf8(FolderAnalysis::Step2Text);
const QString Step3 = QString::fromUtf8(FolderAnalysis::Step3Text);

// Builds one analysis against a temporary catalog and a fake host, and records every UI hook call
// so tests can count what the operation asked the window to do.
struct Run {
    TempCatalog cat;
    FakeHost host;
    // Shares the temporary catalog with the analysis; after a finished run the tests expect it to
    // be open on the folder table.
    TableDataset folders{cat.catalog()};
    QStringList dockTabs;
    int attached = 0;
    int detached = 0;
    int shown = 0;
    QStringList pages;
    // Declared last so it is destroyed first, before the dataset, host and catalog it was built
    // on.
    std::unique_ptr<FolderAnalysis> op;

    Run() {
        // Each hook only appends or counts; the tests later check order and totals, e.g. one
        // detach, one attach and one show per finished run.
        FolderAnalysisHooks h;
        h.setDockTab = [this](const QString& t) { dockTabs.append(t); };
        h.attachResultGrid = [this] { ++attached; };
        h.detachResultGrid = [this] { ++detached; };
        h.showResult = [this] { ++shown; };
        h.activatePage = [this](const QString& p) { pages.append(p); };
        op = std::make_unique<FolderAnalysis>(cat.catalog(), host, folders, h);
    }
    // Creates the disk table only when it is missing, so a test that first builds and edits the
    // disk table itself (for example its DRIVEName) keeps those edits.
    FolderAnalysis::Outcome analyse(const QStringList& paths, const QString& disk = "D") {
        if (!cat.catalog().hasTable(disk))
            cat.createDisk(disk, paths);
        return op->FolderAnalysys(disk);
    }
    QList<QVariantList> rows(const QString& table = "DFolders") {
        // Ordering by ID makes row positions stable, so tests can index rows and compare whole
        // lists.
        return cat.rows("SELECT * FROM \"" + table + "\" ORDER BY \"ID\"");
    }
};

// Rows of the folder table as "ID|DRIVEName|Folder1|…|Path", NULL shown as "-".
QStringList flat(const QList<QVariantList>& rows) {
    // Joins all cells except HDDName with '|'. For example, a row (0, "D", "D:", "a", "x.txt",
    // NULL, "D:\\a\\x.txt") becomes "0|D:|a|x.txt|-|D:\\a\\x.txt".
    QStringList out;
    for (const QVariantList& r : rows) {
        QStringList cells;
        for (int i = 0; i < r.size(); ++i) {
            if (i == 1)
                continue; // HDDName
            cells.append(r.at(i).isNull() ? QStringLiteral("-") : r.at(i).toString());
        }
        out.append(cells.join(u'|'));
    }
    return out;
}

} // namespace

class TestFolderAnalysis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void acceptanceByLastPiece_data();
    void acceptanceByLastPiece();
    void singleDeepRecord_data();
    void singleDeepRecord();
    void acceptance_data();
    void acceptance();
    void linuxNamesKeepTheirBackslashes_data();
    void linuxNamesKeepTheirBackslashes();
    void trimsOnlyBlanksAndControls();
    void quickPiecesAgreeWithFullCut_data();
    void quickPiecesAgreeWithFullCut();
    void readsInIdOrder();
    void progressFormula();
    void emptyDiskWritesNothing_data();
    void emptyDiskWritesNothing();
    void singlePiecePathsGiveFolder0();
    void reanalysisReplacesTable();
    void folderTableThatCannotBeMade();
    void cancelWhileReading_data();
    void cancelWhileReading();
    void cancelWhileWritingKeepsWrittenRecords();
    void folderFilesReadBackByBatch();
};

// Both rows describe the same tree, once with backslashes and once with slashes, so the acceptance
// rule is checked independently of the separator. The drive column holds the drive piece expected
// in each record.
void TestFolderAnalysis::acceptanceByLastPiece_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("drive");
    QTest::newRow("backslash") << QStringList{"D:\\a\\x.txt", "D:\\a\\b\\y.txt", "D:\\c\\x.txt",
                                              "D:\\c\\a"}
                               << "D:";
    QTest::newRow("slash") << QStringList{"/a/x.txt", "/a/b/y.txt", "/c/x.txt", "/c/a"} << "/";
}

// A record is written only when its trimmed last piece is not yet known. The first path seeds
// every one of its own pieces, so "x.txt" and "a" are already known, and the third and fourth
// paths are dropped. Written records are numbered 0, 1, … regardless of their source IDs.
void TestFolderAnalysis::acceptanceByLastPiece() {
    QFETCH(QStringList, paths);
    QFETCH(QString, drive);
    Run run;
    QCOMPARE(run.analyse(paths), FolderAnalysis::Outcome::Finished);

    // The number of Folder columns equals the largest piece count after the drive among written
    // records: a,b,y.txt gives three.
    QCOMPARE(run.cat.catalog().columnNames("DFolders"),
             (QStringList{"ID", "HDDName", "DRIVEName", "Folder1", "Folder2", "Folder3", "Path"}));
    // The first record has one piece fewer than the second, so its Folder3 is NULL and shows as
    // "-".
    QCOMPARE(flat(run.rows()), (QStringList{"0|" + drive + "|a|x.txt|-|" + paths.at(0),
                                            "1|" + drive + "|a|b|y.txt|" + paths.at(1)}));
    // Column 1 is HDDName, and it holds the disk table's name rather than the drive piece.
    QCOMPARE(run.rows().at(1).at(1).toString(), QStringLiteral("D"));

    // The working state.
    QCOMPARE(run.op->ListBox3(), paths);
    // One entry per record whose path differs from the previous record's path; here all four
    // differ.
    QCOMPARE(run.op->ListBox4(), (QStringList{"0", "1", "2", "3"}));
    // Holds the drive and pieces of the first path, then each newly accepted last piece, in that
    // order.
    QCOMPARE(run.op->FirstList(), (QStringList{drive, "a", "x.txt", "y.txt"}));
    const WorkTable& g = run.op->Grid1();
    // Row 0 of the grid is the header, so record n appears at grid row n + 1.
    QCOMPARE(g.header(),
             (QStringList{"No. & (ID)", "DRIVE Name", "Forder1", "Forder2", "Forder3"}));
    QCOMPARE(g.rowCount(), 3);
    // The label spacing differs between the first row and later rows; the test pins both exact
    // strings.
    QCOMPARE(g.cell(1, 0), QStringLiteral("1 (ID :0)"));
    QCOMPARE(g.cell(2, 0), QStringLiteral("2 (ID: 1)"));
    QCOMPARE(g.cell(2, 4), QStringLiteral("y.txt"));
    // Grid row 1 has only two folder pieces, so its third folder cell stays empty.
    QCOMPARE(g.cell(1, 4), QString());

    // What the user saw.
    QCOMPARE(run.host.messages, QStringList{"D"});
    QVERIFY(run.host.statusLog.contains("0:" + Step1));
    QVERIFY(run.host.statusLog.contains("0:" + Step2));
    QVERIFY(run.host.statusLog.contains("0:" + Step3));
    // Status slot 0 ends with the finish text and elapsed time; progress mode is switched off and
    // the bar is reset to 0.
    QVERIFY(run.host.status[0].startsWith(" 登録終了：... Errusped Time(sec) = "));
    QVERIFY(!run.host.progressMode);
    QCOMPARE(run.host.progress, 0);
    QCOMPARE(run.pages, QStringList{"DFolders"});
    QCOMPARE(run.dockTabs.last(), QStringLiteral("テーブルの切り替え"));
    QCOMPARE(run.detached, 1);
    QCOMPARE(run.attached, 1);
    QCOMPARE(run.shown, 1);
    QVERIFY(run.folders.isOpen());
    QCOMPARE(run.folders.recordCount(), 2);
}

void TestFolderAnalysis::singleDeepRecord_data() {
    QTest::addColumn<QString>("path");
    // The drive piece is the stored DRIVEName without its trailing separator ("D:\\" gives "D:",
    // "/mnt/D/" gives "/mnt/D"), but a lone "/" stays "/".
    QTest::addColumn<QString>("stored"); // DRIVEName of the record
    QTest::addColumn<QString>("drive");
    QTest::newRow("backslash") << "D:\\a\\b\\c\\file.txt"
                               << "D:\\"
                               << "D:";
    QTest::newRow("root volume") << "/a/b/c/file.txt"
                                 << "/"
                                 << "/";
    QTest::newRow("mounted volume") << "/mnt/D/a/b/c/file.txt"
                                    << "/mnt/D/"
                                    << "/mnt/D";
}

void TestFolderAnalysis::singleDeepRecord() {
    QFETCH(QString, path);
    QFETCH(QString, stored);
    QFETCH(QString, drive);
    Run run;
    run.cat.createDisk("D", {path});
    // Overwrites the DRIVEName that createDisk stored, so the prefix cut from the path comes from
    // this column.
    run.cat.catalog().exec("UPDATE \"D\" SET \"DRIVEName\" = ?", {stored});
    QCOMPARE(run.analyse({path}), FolderAnalysis::Outcome::Finished);
    QCOMPARE(run.cat.catalog().columnNames("DFolders"),
             (QStringList{"ID", "HDDName", "DRIVEName", "Folder1", "Folder2", "Folder3", "Folder4",
                          "Path"}));
    // One record with four pieces after the drive, so the table gets Folder1 to Folder4.
    QCOMPARE(flat(run.rows()), QStringList{"0|" + drive + "|a|b|c|file.txt|" + path});
}

void TestFolderAnalysis::acceptance_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("distinct"); // ListBox4
    QTest::addColumn<QStringList>("rows");     // ID|Path of the folder table

    // n.txt in folder c is dropped because the same last piece was accepted from folder b.
    QTest::newRow("same name in two folders")
        << QStringList{"D:\\a\\x.txt", "D:\\b\\n.txt", "D:\\c\\n.txt"} << QStringList{"0", "1", "2"}
        << QStringList{"0|D:\\a\\x.txt", "1|D:\\b\\n.txt"};
    // Names are compared case-sensitively, so A.txt and a.txt are both new.
    QTest::newRow("letter case counts")
        << QStringList{"D:\\a\\x.txt", "D:\\b\\A.txt", "D:\\b\\a.txt"} << QStringList{"0", "1", "2"}
        << QStringList{"0|D:\\a\\x.txt", "1|D:\\b\\A.txt", "2|D:\\b\\a.txt"};
    // " n.txt" trims to a new name and is kept with its blank in Path; "n.txt\t" and "x.txt " trim
    // to known names and are dropped.
    QTest::newRow("outer blanks do not count")
        << QStringList{"D:\\a\\x.txt", "D:\\b\\ n.txt", "D:\\c\\n.txt\t", "D:\\c\\x.txt "}
        << QStringList{"0", "1", "2", "3"} << QStringList{"0|D:\\a\\x.txt", "1|D:\\b\\ n.txt"};
    // U+3000 is not trimmed, so "x.txt" plus that character counts as a different name.
    QTest::newRow("ideographic space is not a blank")
        << QStringList{"D:\\a\\x.txt", QString::fromUtf8("D:\\b\\x.txt\u3000")}
        << QStringList{"0", "1"}
        << QStringList{"0|D:\\a\\x.txt", QString::fromUtf8("1|D:\\b\\x.txt\u3000")};
    // "D:" and "a" are pieces of the first path, so paths ending in them are dropped even though
    // they never ended a path before.
    QTest::newRow("names of the first path are known")
        << QStringList{"D:\\a\\x.txt", "D:\\b\\D:", "D:\\b\\a", "D:\\b\\y.txt"}
        << QStringList{"0", "1", "2", "3"} << QStringList{"0|D:\\a\\x.txt", "1|D:\\b\\y.txt"};
    // Only the direct repeat (record 1) leaves ListBox4; record 3 repeats record 0 but follows a
    // different path, so it stays listed and is then dropped by the name rule.
    QTest::newRow("consecutive equal paths count once")
        << QStringList{"D:\\a\\x.txt", "D:\\a\\x.txt", "D:\\b\\y.txt", "D:\\a\\x.txt"}
        << QStringList{"0", "2", "3"} << QStringList{"0|D:\\a\\x.txt", "1|D:\\b\\y.txt"};
    // An empty path still gets its own ListBox4 entry but produces no record and no gap in the new
    // IDs.
    QTest::newRow("empty paths are skipped")
        << QStringList{"D:\\a\\x.txt", "", "D:\\b\\y.txt"} << QStringList{"0", "1", "2"}
        << QStringList{"0|D:\\a\\x.txt", "1|D:\\b\\y.txt"};
    // With record 0 empty, record 1 seeds the known names, so record 2's "x.txt" is rejected.
    QTest::newRow("an empty first path leaves the first row to the next")
        << QStringList{"", "D:\\a\\x.txt", "D:\\b\\x.txt"} << QStringList{"0", "1", "2"}
        << QStringList{"0|D:\\a\\x.txt"};
    // Doubled and trailing separators are skipped when cutting, while Path keeps the original
    // text.
    QTest::newRow("doubled backslashes give no empty piece")
        << QStringList{"D:\\\\a\\x.txt\\", "D:\\b\\\\y.txt"} << QStringList{"0", "1"}
        << QStringList{"0|D:\\\\a\\x.txt\\", "1|D:\\b\\\\y.txt"};
}

void TestFolderAnalysis::acceptance() {
    QFETCH(QStringList, paths);
    QFETCH(QStringList, distinct);
    QFETCH(QStringList, rows);
    Run run;
    QCOMPARE(run.analyse(paths), FolderAnalysis::Outcome::Finished);
    QCOMPARE(run.op->ListBox4(), distinct);
    QStringList got;
    for (const QVariantList& r :
         run.cat.rows("SELECT \"ID\", \"Path\" FROM \"DFolders\" ORDER BY \"ID\""))
        got.append(r.at(0).toString() + u'|' + r.at(1).toString());
    QCOMPARE(got, rows);
}

// A Linux path is cut at '/' only: a backslash in a name, or the 0x5C
// second byte of a Shift_JIS name, stays inside its piece.
void TestFolderAnalysis::linuxNamesKeepTheirBackslashes_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("rows"); // DRIVEName|Folder1|…, "-" for NULL

    // The second bytes here are 0x5C; after decoding, that byte must not act as a separator on a
    // '/'-style path.
    const QString sjisSoft = decodeFileName("\x83\x5c\x83\x74\x83\x67"); // ソフト
    const QString sjisHyouji = decodeFileName("\x95\x5c\x8e\xa6");       // 表示
    QTest::newRow("backslash in a file name")
        << QStringList{"/media/u/BK/win/back\\slash.txt", "/media/u/BK/win/x\\y\\z.txt"}
        << QStringList{"/media/u/BK|win|back\\slash.txt", "/media/u/BK|win|x\\y\\z.txt"};
    QTest::newRow("Shift_JIS folder names")
        << QStringList{"/media/u/BK/" + sjisSoft + "/a.txt",
                       "/media/u/BK/" + sjisSoft + "/" + sjisHyouji + "/b.txt"}
        << QStringList{"/media/u/BK|" + sjisSoft + "|a.txt|-",
                       "/media/u/BK|" + sjisSoft + "|" + sjisHyouji + "|b.txt"};
    // A backslash-form path is still cut at backslashes and keeps its own drive "D:", even though
    // this disk's DRIVEName is set to the Linux volume.
    QTest::newRow("backslash form beside Linux paths")
        << QStringList{"D:\\a\\x.txt", "/media/u/BK/c\\d/y.txt"}
        << QStringList{"D:|a|x.txt", "/media/u/BK|c\\d|y.txt"};
}

void TestFolderAnalysis::linuxNamesKeepTheirBackslashes() {
    QFETCH(QStringList, paths);
    QFETCH(QStringList, rows);
    Run run;
    run.cat.createDisk("D", paths);
    // Every record gets the same volume prefix, so the pieces start after "/media/u/BK/".
    run.cat.catalog().exec("UPDATE \"D\" SET \"DRIVEName\" = '/media/u/BK/'");
    QCOMPARE(run.analyse(paths), FolderAnalysis::Outcome::Finished);
    QStringList expected;
    for (int i = 0; i < rows.size(); ++i)
        expected.append(QString::number(i) + u'|' + rows.at(i) + u'|' + paths.at(i));
    QCOMPARE(flat(run.rows()), expected);
    // The quick cut agrees with the full one. Its views point into the
    // drive name too, so that must outlive them.
    const QString drive = QStringLiteral("/media/u/BK/");
    for (const QString& p : paths) {
        QList<QStringView> views;
        // pieceViews fills the list with views into p and drive instead of new strings, and
        // returns false when it cannot cut.
        QVERIFY(FolderAnalysis::pieceViews(p, drive, views));
        QStringList quick;
        for (QStringView v : views)
            quick.append(v.toString());
        QCOMPARE(quick, FolderAnalysis::pieces(p, drive));
    }
}

void TestFolderAnalysis::trimsOnlyBlanksAndControls() {
    // Leading space, tab, CR and LF, and the trailing 0x01 and space, are removed; the inner blank
    // is kept.
    QCOMPARE(FolderAnalysis::trimBlanks(u" \t\r\nab c\x01 "), QStringLiteral("ab c"));
    // Neither U+3000 nor U+00A0 counts as a blank, so this input comes back unchanged.
    QCOMPARE(FolderAnalysis::trimBlanks(u"\u3000a\u00a0"), QString::fromUtf8("\u3000a\u00a0"));
}

// Edge cases for the two cutters: doubled and trailing separators, an empty drive, a backslash
// server path with drive "/", a path equal to its volume root, and pieces with blanks.
void TestFolderAnalysis::quickPiecesAgreeWithFullCut_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::newRow("backslash") << "D:\\a\\\\b\\c.txt\\"
                               << "D:\\";
    QTest::newRow("drive letter only") << "D:"
                                       << "";
    QTest::newRow("server") << "\\\\srv\\share\\x"
                            << "/";
    QTest::newRow("root volume") << "/a//b/c.txt"
                                 << "/";
    QTest::newRow("mounted volume") << "/mnt/D/a/b.txt"
                                    << "/mnt/D/";
    QTest::newRow("the volume root itself") << "/mnt/D/"
                                            << "/mnt/D/";
    QTest::newRow("blanks") << "/mnt/D/ a / b.txt "
                            << "/mnt/D/";
}

void TestFolderAnalysis::quickPiecesAgreeWithFullCut() {
    QFETCH(QString, path);
    QFETCH(QString, drive);
    QList<QStringView> views;
    QVERIFY(FolderAnalysis::pieceViews(path, drive, views));
    QStringList quick;
    for (QStringView v : views)
        quick.append(v.toString());
    QCOMPARE(quick, FolderAnalysis::pieces(path, drive));
}

void TestFolderAnalysis::readsInIdOrder() {
    Run run;
    // Creates the disk table with no records, so the inserts below control both the IDs and the
    // order in which rows are stored.
    run.cat.createDisk("D", {});
    // IDs are inserted as 2, 0, 1; the analysis must still read 0, 1, 2, so ID 0 seeds the known
    // names.
    for (const auto& [id, path] :
         QList<QPair<int, QString>>{{2, "D:\\c\\z.txt"}, {0, "D:\\a\\x.txt"}, {1, "D:\\b\\y.txt"}})
        run.cat.catalog().exec("INSERT INTO \"D\" (\"ID\", \"Path\") VALUES (?, ?)", {id, path});
    QCOMPARE(run.op->FolderAnalysys("D"), FolderAnalysis::Outcome::Finished);
    QCOMPARE(run.op->ListBox4(), (QStringList{"0", "1", "2"}));
    QCOMPARE(run.op->ListBox3().first(), QStringLiteral("D:\\a\\x.txt"));
    // Grid row 3 is the third record read, which is ID 2.
    QCOMPARE(run.op->Grid1().cell(3, 0), QStringLiteral("3 (ID: 2)"));
}

void TestFolderAnalysis::progressFormula() {
    // Division first, in floating point: 29 of 100 is 28.999… and shows 28.
    QCOMPARE(FolderAnalysis::percent(29, 100), 28);
    // 1/3 × 100 is 33.33…, truncated to 33.
    QCOMPARE(FolderAnalysis::percent(1, 3), 33);
    QCOMPARE(FolderAnalysis::percent(3, 3), 100);

    Run run;
    QStringList paths;
    for (int i = 0; i < 100; ++i)
        paths.append(QStringLiteral("D:\\f%1\\n%1.txt").arg(i));
    // Each of the 100 paths has its own folder and name, so every record is accepted and all three
    // steps cover 100 rows.
    run.analyse(paths);
    // Step 1 passes 28 (record 29), each step ends at 100, the finish shows 0.
    QVERIFY(run.host.progressLog.contains(28));
    QVERIFY(!run.host.progressLog.contains(29));
    QCOMPARE(run.host.progressLog.count(100), 3);
    QCOMPARE(run.host.progressLog.last(), 0);

    // With more than 100 rows the first row of step 3 is 0 %: the bar starts
    // from 0, not from the 100 % where step 2 left it.
    Run big;
    paths.clear();
    for (int i = 0; i < 200; ++i)
        paths.append(QStringLiteral("D:\f%1\n%1.txt").arg(i));
    big.analyse(paths);
    // The three 100s end steps 1, 2 and 3. Searching back from just before the last 100 finds the
    // end of step 2, and the very next value logged must be step 3's 0.
    const QList<int>& log = big.host.progressLog;
    const qsizetype step2End = log.lastIndexOf(100, log.lastIndexOf(100) - 1);
    QCOMPARE(log.value(step2End + 1), 0);
}

void TestFolderAnalysis::emptyDiskWritesNothing_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("no records") << QStringList{};
    QTest::newRow("only empty paths") << QStringList{"", ""};
}

void TestFolderAnalysis::emptyDiskWritesNothing() {
    QFETCH(QStringList, paths);
    Run run;
    // A disk whose records are all empty counts as having no records, just like an empty disk.
    QCOMPARE(run.analyse(paths), FolderAnalysis::Outcome::NoRecords);
    QCOMPARE(run.host.messages, (QStringList{"D", "分析するレコードがありません。"}));
    QVERIFY(run.host.warnings.isEmpty());
    // No folder table is created, no warning is raised, and status slot 0 is left empty.
    QVERIFY(!run.cat.catalog().hasTable("DFolders"));
    QVERIFY(!run.host.progressMode);
    QVERIFY(run.host.status[0].isEmpty());
}

void TestFolderAnalysis::singlePiecePathsGiveFolder0() {
    Run run;
    // Each path is a drive alone, with no pieces after it, so the table gets a single Folder0
    // column that stays NULL.
    QCOMPARE(run.analyse({"D:", "E:"}), FolderAnalysis::Outcome::Finished);
    QCOMPARE(run.cat.catalog().columnNames("DFolders"),
             (QStringList{"ID", "HDDName", "DRIVEName", "Folder0", "Path"}));
    QCOMPARE(flat(run.rows()), (QStringList{"0|D:|-|D:", "1|E:|-|E:"}));
}

void TestFolderAnalysis::reanalysisReplacesTable() {
    Run run;
    run.analyse({"D:\\a\\b\\c\\d.txt", "D:\\e.txt"});
    QCOMPARE(run.rows().size(), 2);
    // Replaces the disk's records so the second run has one shallow path, where the first run had
    // a four-folder path.
    run.cat.catalog().exec("DELETE FROM \"D\"");
    run.cat.catalog().exec("INSERT INTO \"D\" (\"ID\", \"Path\") VALUES (0, 'D:\\q\\r.txt')");
    QCOMPARE(run.op->FolderAnalysys("D"), FolderAnalysis::Outcome::Finished);
    // The folder table is rebuilt from the new data: two folder columns instead of four, and no
    // old rows are left.
    QCOMPARE(run.cat.catalog().columnNames("DFolders"),
             (QStringList{"ID", "HDDName", "DRIVEName", "Folder1", "Folder2", "Path"}));
    QCOMPARE(flat(run.rows()), QStringList{"0|D:|q|r.txt|D:\\q\\r.txt"});
    QCOMPARE(run.op->ListBox3(), QStringList{"D:\\q\\r.txt"});
}

void TestFolderAnalysis::folderTableThatCannotBeMade() {
    // A disk name of 60 letters is fine; with "Folders" it is too long a name.
    const QString disk(60, u'D');
    Run run;
    QCOMPARE(run.analyse({"D:\\a\\x.txt"}, disk), FolderAnalysis::Outcome::CreateFailed);
    QCOMPARE(run.host.warnings, QStringList{"表の作成に失敗しました．"});
    QVERIFY(!run.host.progressMode);
    // Even on failure the dock tab is reset and progress mode ends, but no result is shown.
    QCOMPARE(run.dockTabs.last(), QStringLiteral("テーブルの切り替え"));
    QCOMPARE(run.shown, 0);
}

void TestFolderAnalysis::cancelWhileReading_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("step 1") << Step1;
    QTest::newRow("step 2") << Step2;
}

void TestFolderAnalysis::cancelWhileReading() {
    QFETCH(QString, step);
    Run run;
    // A first run leaves a folder table; a cancelled read must leave it exactly as it was.
    run.analyse({"D:\\old\\o.txt"});
    const QList<QVariantList> before = run.rows();

    run.cat.catalog().exec("DELETE FROM \"D\"");
    for (int i = 0; i < 20; ++i)
        run.cat.catalog().exec("INSERT INTO \"D\" (\"ID\", \"Path\") VALUES (?, ?)",
                               {i, QStringLiteral("D:\\n\\f%1.txt").arg(i)});
    run.host.messages.clear();
    // With a slice of 0 the host's onPump runs often enough that the fifth pump during the chosen
    // step falls within the 20 records.
    run.op->setPumpSlice(0);
    int pumps = 0;
    run.host.onPump = [&] {
        // Counts pumps only while status slot 0 shows the chosen step, so the cancel lands inside
        // that step and not earlier.
        if (run.host.status[0] == step && ++pumps == 5)
            run.host.cancel = true;
    };
    QCOMPARE(run.op->FolderAnalysys("D"), FolderAnalysis::Outcome::CancelledReading);
    QCOMPARE(run.host.messages, (QStringList{"D", "フォルダー名の抽出が中止されました"}));
    // The analysis clears the host's cancel flag before returning, so the next run starts
    // uncancelled.
    QVERIFY(!run.host.cancel);
    QVERIFY(!run.host.progressMode);
    QCOMPARE(run.host.status[0], step);
    QCOMPARE(run.dockTabs.last(), QStringLiteral("テーブルの切り替え"));
    // The folder table is untouched, so neither reading step replaces it.
    QCOMPARE(run.rows(), before);
}

void TestFolderAnalysis::cancelWhileWritingKeepsWrittenRecords() {
    Run run;
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths.append(QStringLiteral("D:\\f\\n%1.txt").arg(i));
    run.op->setPumpSlice(0);
    int pumps = 0;
    run.host.onPump = [&] {
        // Cancelling on the fourth pump of step 3 leaves exactly three written records.
        if (run.host.status[0] == Step3 && ++pumps == 4)
            run.host.cancel = true;
    };
    QCOMPARE(run.analyse(paths), FolderAnalysis::Outcome::CancelledWriting);
    QCOMPARE(run.host.messages, (QStringList{"D", "フォルダーの登録がキャンセルされました"}));
    QCOMPARE(run.host.status[0], QStringLiteral(" 登録中断：... "));
    QVERIFY(!run.host.cancel);
    QVERIFY(!run.host.progressMode);
    // The records written before the cancel are committed, and no transaction is left open.
    QVERIFY(!run.cat.catalog().inTransaction());
    QCOMPARE(flat(run.rows()),
             (QStringList{"0|D:|f|n0.txt|D:\\f\\n0.txt", "1|D:|f|n1.txt|D:\\f\\n1.txt",
                          "2|D:|f|n2.txt|D:\\f\\n2.txt"}));
    // No completion: no result binding, no page change, the grid stays detached.
    QCOMPARE(run.shown, 0);
    QVERIFY(run.pages.isEmpty());
    QCOMPARE(run.attached, 0);
    // The dataset still sees the three kept records even though the result was never shown.
    QCOMPARE(run.folders.recordCount(), 3);
}

// The result page lists a folder's files by the keys the analysis kept, a
// batch at a time; a row deleted since is left out.
void TestFolderAnalysis::folderFilesReadBackByBatch() {
    Run run;
    // The analysis fills this tree through a plain pointer, and the shared pointer keeps it alive
    // for the file model below.
    const auto tree = std::make_shared<FolderTree>();
    run.op->setFolderTree(tree.get());
    // The first path seeds only "/", "other" and "x.txt"; every "/big/fNNN.txt" has a new last
    // piece, so all of them are written.
    QStringList paths{QStringLiteral("/other/x.txt")};
    const int many = FolderFileModel::BatchSize + 44;
    for (int i = 0; i < many; ++i)
        paths.append(QStringLiteral("/big/f%1.txt").arg(i, 3, 10, QLatin1Char('0')));
    QCOMPARE(run.analyse(paths), FolderAnalysis::Outcome::Finished);
    int big = FolderTree::NoFolder;
    for (int i = 0; i < tree->folderCount(); ++i) {
        if (tree->folder(i).name == QLatin1String("big"))
            big = i;
    }
    QVERIFY(big != FolderTree::NoFolder);
    // Removes one row after the analysis, so its key is still in the tree but no longer in the
    // table.
    run.cat.catalog().exec("DELETE FROM \"DFolders\" WHERE \"Path\" = '/big/f001.txt'");

    FolderFileModel files(run.cat.catalog());
    QSignalSpy failed(&files, &FolderFileModel::failed);
    files.showFolder(QStringLiteral("DFolders"), tree, big);
    // The first batch holds BatchSize keys, but the deleted f001 is left out, so one fewer row
    // appears.
    QCOMPARE(files.rowCount(), FolderFileModel::BatchSize - 1);
    QVERIFY(files.canFetchMore({}));
    // One more fetch loads the remaining 44 keys, and no further fetch is offered.
    files.fetchMore({});
    QVERIFY(!files.canFetchMore({}));
    QCOMPARE(files.rowCount(), many - 1);
    QCOMPARE(files.data(files.index(0), Qt::DisplayRole).toString(), QStringLiteral("f000.txt"));
    // Row 1 is f002 because f001 was deleted, and later rows shift up by one.
    QCOMPARE(files.data(files.index(1), Qt::DisplayRole).toString(), QStringLiteral("f002.txt"));
    QCOMPARE(files.data(files.index(many - 2), Qt::DisplayRole).toString(),
             QStringLiteral("f%1.txt").arg(many - 1));
    QCOMPARE(failed.count(), 0);
}

QTEST_GUILESS_MAIN(TestFolderAnalysis)
#include "tst_folderanalysis.moc"
