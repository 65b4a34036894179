// The folder analysis window driven as a user would: analysis, cancel, the
// result pages, the model search and registration.
#include "GuiTestUtil.h"

#include "db/Catalog.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "ops/FolderAnalysis.h"
#include "ops/FolderFileModel.h"
#include "ops/ModelDetection.h"
#include "ops/TableCreator.h"
#include "views/CandidateList.h"
#include "views/DBNavigator.h"
#include "views/DiskList.h"
#include "views/DispFolderAnal.h"
#include "views/DispQXModel.h"
#include "views/FolderAnal.h"
#include "views/HDDFormUnit.h"
#include "views/Tablechange.h"

#include <QAccessible>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

namespace {

// Fills the catalogue before start-up: disk name -> paths.
void prepare(const QString& file, const QList<QPair<QString, QStringList>>& disks) {
    // This catalogue is separate from the app's and is opened on the file before start-up. It is
    // disconnected at the end so the app later opens the file with the disk tables already there.
    Catalog c;
    QVERIFY(c.open(file) != Catalog::OpenResult::Failed);
    // Each disk gets a table named after it, with the disk columns. Its rows go in under one
    // transaction per disk.
    for (const auto& [name, paths] : disks) {
        c.exec(TableCreator::createStatementFor(c, name, TableCreator::diskColumnLines()));
        Transaction transaction(c);
        // The table name goes into the SQL text, so it is quoted with quotedIdentifier. The values
        // are bound to the 1-based placeholders.
        SqlStatement ins(c, QStringLiteral("INSERT INTO %1 (\"ID\", \"HDDName\", \"DRIVEName\", "
                                           "\"Path\") VALUES (?,?,?,?)")
                                .arg(quotedIdentifier(name)));
        for (int i = 0; i < paths.size(); ++i) {
            // Resetting before each rebind lets the one prepared statement run once per path.
            ins.reset();
            // The ID is the path's index in the list, so ORDER BY "ID" gives back the list order
            // that the tests compare against.
            ins.bindInt(1, i);
            ins.bindText(2, name);
            // The drive comes from the path's form. "/top.txt" gets "/", and "D:\\a\\x.txt" gets
            // "D:\\", so a list of Linux paths forms a disk on drive "/".
            ins.bindText(3, paths.at(i).startsWith(u'/') ? QStringLiteral("/")
                                                         : QStringLiteral("D:\\"));
            ins.bindText(4, paths.at(i));
            ins.run();
        }
        transaction.commit();
    }
    c.disconnect();
}

// A query's rows, each row's values run together, joined by sep.
QString joined(Catalog& catalog, const QString& sql, const QString& sep) {
    QStringList out;
    // A row's values are joined with no separator, so the row (0, "QX-100") becomes "0QX-100". The
    // rows are then joined with sep.
    for (const QVariantList& row : queryRows(catalog, sql)) {
        QString text;
        for (const QVariant& v : row)
            text += v.toString();
        out.append(text);
    }
    return out.join(sep);
}

// What assistive technology reads as the widget's name.
QString spoken(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    // A widget with no accessible interface reads as an empty name.
    return a != nullptr ? a->text(QAccessible::Name) : QString();
}

// Path i is D:\\dir(i%50)\\QX-(i%7)\\file(i or i%10).txt. For example, i = 57 with unique set
// gives "D:\\dir7\\QX-1\\file57.txt". Without unique, the three remainders repeat every 350 paths.
QStringList manyPaths(int n, bool unique) {
    QStringList paths;
    paths.reserve(n);
    for (int i = 0; i < n; ++i)
        paths.append(QStringLiteral("D:\\dir%1\\QX-%2\\file%3.txt")
                         .arg(i % 50)
                         .arg(i % 7)
                         .arg(unique ? i : i % 10));
    return paths;
}

// Analysing these gives two folder rows, which hold the first two paths, as
// analysisShowsResultPage and gridEditDuringAnalysisIsRefused check.
const QStringList FourPaths{"D:\\a\\x.txt", "D:\\a\\b\\y.txt", "D:\\c\\x.txt", "D:\\c\\a"};

// A Linux disk whose folders come back after others, with a backslash and
// Japanese in names. Every file is new except the last, whose folder "other"
// therefore has no row in the folder table.
const QStringList NestedPaths{"/写真/2014/a.jpg",      "/写真/2014/b.jpg", "/写真/旅行/c.jpg",
                              "/x\\y/d.txt",           "/top.txt",         "/写真/e.jpg",
                              "/写真/2014/深い/f.jpg", "/other/a.jpg"};

// The names shown under parent, in order.
QStringList shownNames(const QAbstractItemModel* m, const QModelIndex& parent = {}) {
    QStringList names;
    for (int r = 0; r < m->rowCount(parent); ++r)
        names.append(m->index(r, 0, parent).data().toString());
    return names;
}

// The tree's node at the end of a path of names from the top.
QModelIndex treeNode(const QAbstractItemModel* m, const QStringList& names) {
    QModelIndex at;
    for (const QString& name : names) {
        // The search starts at the first child of the current node with an exact match and one
        // hit. Without Qt::MatchRecursive it looks only among that node's children, one level per
        // name.
        const QModelIndexList found =
            m->match(m->index(0, 0, at), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        // Any name that is not found ends the walk with an invalid index. An empty list returns
        // the invalid root index.
        if (found.isEmpty())
            return {};
        at = found.first();
    }
    return at;
}

// prepare runs before start(), so the app finds the disk tables already in the catalogue. w is the
// main form's folder analysis window.
struct Fixture : AppFixture {
    TfrmFolderAnal* w = nullptr;
    explicit Fixture(const QList<QPair<QString, QStringList>>& disks) {
        prepare(catalogPath(), disks);
        start();
        w = main->forms().frmFolderAnal;
    }
    void choose(const QString& disk) {
        // A disk that is not listed gives findText -1, which leaves the combo with no current
        // item.
        w->cmbHDDName->setCurrentIndex(w->cmbHDDName->findText(disk));
    }
    void click(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    [[nodiscard]] int pagesCaptioned(const QString& caption) const {
        int n = 0;
        for (int i = 0; i < main->pager()->count(); ++i)
            n += main->pager()->tabText(i) == caption ? 1 : 0;
        return n;
    }
    [[nodiscard]] QString currentPage() const {
        return main->pager()->tabText(main->pager()->currentIndex());
    }
    [[nodiscard]] QStringList candidates() const { return w->candidates()->names(); }
    // Ticks entry row in the list, as a click on its box does.
    void tick(int row) {
        QAbstractItemModel* m = w->ListBox2->model();
        // If the model refuses the check state, QVERIFY fails the test and returns from this
        // helper.
        QVERIFY(m->setData(m->index(row, 0), Qt::Checked, Qt::CheckStateRole));
    }
    // Runs action while an operation is known to run: when its progress shows.
    void whenProgressShows(std::function<void()> action) {
        // The action is tied to the progress panel's currentChanged signal. Callers use it to
        // click or probe from inside an analysis, search or registration that is still running.
        onceOn(progressPanel(*main), &QStackedWidget::currentChanged, std::move(action));
    }
    [[nodiscard]] QVariant scalar(const QString& sql) const { return main->catalog().scalar(sql); }
    // The dataset of the newest folder result page.
    [[nodiscard]] TableDataset& folders() const {
        // This reads the result page's own dataset, so it follows that page and not the browser's
        // dataset.
        return main->folderResultPage()->ownTable()->dataset();
    }
};

} // namespace

// Each test builds its own Fixture on the stack, so the app is started and torn down within that
// one test.
class TestFolderWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void dockedAsFifthTabWithDisks();
    void analysisShowsResultPage();
    void analysingTwiceKeepsOnePage();
    void searchFilterDoesNotNarrowAnalysis();
    void noDiskChosen();
    void cancelWhileReadingKeepsOldTable();
    void cancelWhileWritingKeepsPartialTable();
    void secondStartIsRefusedWhileBusy();
    void modelSearchNeedsResultPage();
    void failedModelSearchForbidsRegistration();
    void modelSearchDeleteAndRegister();
    void modelSearchKeepsLinuxFolderNames();
    void cancelledModelSearchShowsWholeTable();
    void cancelledModelRegistration();
    void gridEditDuringAnalysisIsRefused();
    void registrationWithoutPermissionWritesNothing();
    void modelCreateAcceptsDiskOrTableName();
    void resultWindowPanes();
    void treeShowsTheTablesFolders();
    void choosingFolderListsFilesAndMovesGrid_data();
    void choosingFolderListsFilesAndMovesGrid();
    void treeOfEmptyOrFlatDisk_data();
    void treeOfEmptyOrFlatDisk();
    void largeFolderListsInBatches();
    void folderOfDroppedTableSaysSo();
};

void TestFolderWindow::dockedAsFifthTabWithDisks() {
    // DFolders and DModel exist as tables but are not offered: only D and E appear among the
    // disks. Index 4 is the fifth dock tab.
    Fixture f({{"D", FourPaths}, {"E", {"D:\\e.txt"}}, {"DFolders", {}}, {"DModel", {}}});
    QCOMPARE(f.main->dockTabTexts().value(4), QStringLiteral("フォルダー分析"));
    QCOMPARE(DiskList::entries(f.w->cmbHDDName), (QStringList{"D", "E"}));
    QCOMPARE(f.w->cmbHDDName->currentText(), QStringLiteral("D"));
    QCOMPARE(f.w->lblTotalPickup->text(), QStringLiteral("0"));
    QCOMPARE(f.w->btnAnal->accessibleName(), QStringLiteral("フォルダー分析"));
}

void TestFolderWindow::analysisShowsResultPage() {
    Fixture f({{"D", FourPaths}});
    MessageBoxAnswerer boxes;
    // Each analysis first shows a box with the disk's name, which the answerer records.
    f.click(f.w->btnAnal);
    QCOMPARE(boxes.texts, QStringList{"D"});
    QCOMPARE(f.pagesCaptioned("DFolders"), 1);
    QCOMPARE(f.currentPage(), QStringLiteral("DFolders"));
    QVERIFY(f.main->folderResultPage() != nullptr);
    QTableView* grid = f.main->folderResultPage()->Grid2;
    // The folder grid has two rows of seven columns. The file name sits in column 5.
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->model()->columnCount(), 7);
    QCOMPARE(grid->model()->index(1, 5).data().toString(), QStringLiteral("y.txt"));
    // The elapsed seconds vary, so only the fixed prefix is compared.
    QVERIFY(f.main->statusText(0).startsWith(" 登録終了：... Errusped Time(sec) = "));
    QVERIFY(!f.main->progressShown());
    QCOMPARE(f.main->currentDockTab(), QStringLiteral("フォルダー分析"));
    // The browser shows the analysed disk.
    QCOMPARE(f.main->browserPage()->windowTitle(), QStringLiteral("D"));
    QVERIFY(f.w->btnAnal->isEnabled());
}

void TestFolderWindow::analysingTwiceKeepsOnePage() {
    Fixture f({{"D", FourPaths}, {"E", {"D:\\q\\e.txt", "D:\\q\\f.txt"}}});
    MessageBoxAnswerer boxes;
    // The disk's and the new page's row keys are read off the window's
    // thread, each time (counted where statements can be traced: the file's).
    std::unique_ptr<KeyReadCounter> windowReads;
    // Key reads are counted only on an engine whose statements the file can trace. They must stay
    // at zero on a second analysis, because they are made off the window's thread.
    if (!TestEngine::onServer())
        windowReads = std::make_unique<KeyReadCounter>(f.main->catalog().handle());
    f.click(f.w->btnAnal);
    TfrmDispAnal* first = f.main->folderResultPage();
    f.click(f.w->btnAnal);
    // windowReads is null on a server engine, so this check is skipped there.
    if (windowReads)
        QCOMPARE(windowReads->count(), 0);
    // Counting stops here, before the analyses of E and the repeat of D.
    windowReads.reset();
    QCOMPARE(f.pagesCaptioned("DFolders"), 1);
    // A second analysis of the same disk refills the existing DFolders page instead of adding
    // another.
    QCOMPARE(f.main->folderResultPage(), first);

    f.choose("E");
    f.click(f.w->btnAnal);
    QCOMPARE(f.pagesCaptioned("EFolders"), 1);
    TfrmDispAnal* second = f.main->folderResultPage();
    QVERIFY(second != first);
    // Each page keeps showing its own disk's folders.
    const auto shows = [](TfrmDispAnal* page, const QString& disk, const QString& name) {
        QAbstractItemModel* rows = page->Grid2->model();
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->index(0, 1).data().toString(), disk);
        QCOMPARE(rows->index(1, 5).data().toString(), name);
    };
    shows(first, "D", "y.txt");
    // D's page shows the file name "y.txt" in column 5, while E's shows the whole path there.
    shows(second, "E", "D:\\q\\f.txt");
    // Analysing D again fills D's page and leaves E's alone.
    f.choose("D");
    f.click(f.w->btnAnal);
    QCOMPARE(f.main->folderResultPage(), first);
    shows(first, "D", "y.txt");
    shows(second, "E", "D:\\q\\f.txt");
    // There is one disk box per analysis, in click order: D, D, E, D.
    QCOMPARE(boxes.texts, (QStringList{"D", "D", "E", "D"}));
}

void TestFolderWindow::searchFilterDoesNotNarrowAnalysis() {
    Fixture f({{"D", FourPaths}});
    MessageBoxAnswerer boxes;
    // A keyword search leaves its filter on the browser's dataset.
    f.main->browserDataset().setFilter("path", "*y.txt*");
    f.main->browserDataset().setFiltered(true);
    f.click(f.w->btnAnal);
    QCOMPARE(f.main->catalog().scalar("SELECT count(*) FROM \"DFolders\"").toInt(), 2);
}

void TestFolderWindow::noDiskChosen() {
    Fixture f({{"D", FourPaths}});
    MessageBoxAnswerer boxes;
    // A typed name that is not in the list is refused by both analysis and registration with the
    // same message, and neither TypedFolders nor Model is created.
    f.w->cmbHDDName->setEditText("Typed");
    f.click(f.w->btnAnal);
    f.click(f.w->btnModelReg);
    QCOMPARE(boxes.texts,
             (QStringList{"ディスクを選択してください。", "ディスクを選択してください。"}));
    QVERIFY(!f.main->catalog().hasTable("TypedFolders"));
    QVERIFY(!f.main->catalog().hasTable("Model"));
}

void TestFolderWindow::cancelWhileReadingKeepsOldTable() {
    Fixture f({{"D", FourPaths}});
    MessageBoxAnswerer boxes;
    // An older DFolders with one row must survive a cancel during step 1, which reads the disk.
    f.main->catalog().exec("CREATE TABLE \"DFolders\" (\"ID\" INT, \"Path\" VARCHAR)");
    f.main->catalog().exec("INSERT INTO \"DFolders\" VALUES (7, 'old')");
    // The hook checks that the status shows step 1, then clicks Cancel while that step runs.
    f.whenProgressShows([&] {
        QCOMPARE(f.main->statusText(0), QString::fromUtf8(FolderAnalysis::Step1Text));
        f.click(f.w->btnCancel);
    });
    f.click(f.w->btnAnal);
    // The cancel message follows the disk box. The old row count of 1 shows the table was not
    // replaced.
    QCOMPARE(boxes.texts, (QStringList{"D", "フォルダー名の抽出が中止されました"}));
    QCOMPARE(f.main->catalog().scalar("SELECT count(*) FROM \"DFolders\"").toInt(), 1);
    // The cancel flag is cleared, the progress panel is hidden again and Analyse is re-enabled, so
    // a later run is not stopped at once.
    QVERIFY(!f.main->GetCancel());
    QVERIFY(!f.main->progressShown());
    QVERIFY(f.w->btnAnal->isEnabled());
}

void TestFolderWindow::cancelWhileWritingKeepsPartialTable() {
    // 2000 distinct paths give step 3 records to write when the cancel arrives.
    Fixture f({{"D", manyPaths(2000, true)}});
    MessageBoxAnswerer boxes;
    // Step 3 brings the switching tab forward before its first record.
    auto* switching = f.main->findChild<QDockWidget*>(QStringLiteral("formTableChangeDock"));
    QVERIFY(switching != nullptr);
    // Step 3 brings the switching dock forward before its first record, so the cancel made here
    // lands before any write. DFolders then exists but stays empty.
    onceOn(switching, &QDockWidget::visibilityChanged, [&] {
        QCOMPARE(f.main->statusText(0), QString::fromUtf8(FolderAnalysis::Step3Text));
        f.click(f.w->btnCancel);
    });
    f.click(f.w->btnAnal);
    QCOMPARE(boxes.texts, (QStringList{"D", "フォルダーの登録がキャンセルされました"}));
    QCOMPARE(f.main->statusText(0), QStringLiteral(" 登録中断：... "));
    QVERIFY(!f.main->GetCancel());
    QVERIFY(!f.main->progressShown());
    QVERIFY(f.w->btnAnal->isEnabled());
    // The new table stays with what was written before the cancel: nothing here.
    QVERIFY(f.main->catalog().hasTable("DFolders"));
    QCOMPARE(f.scalar("SELECT count(*) FROM \"DFolders\"").toInt(), 0);
    QVERIFY(f.folders().isOpen());
    QCOMPARE(f.folders().tableName(), QStringLiteral("DFolders"));
    // No completion: the result grid stays detached, the tree empty.
    QCOMPARE(f.main->folderResultPage()->Grid2->model(), nullptr);
    QCOMPARE(f.main->folderResultPage()->TreeView1->model()->rowCount(), 0);
    // The accessible names are checked too: the status panel's includes its text, and the progress
    // panel's first widget is read as its fixed label.
    QCOMPARE(spoken(f.main->statusPanel(0)), QStringLiteral("状態: 登録中断：..."));
    QCOMPARE(spoken(progressPanel(*f.main)->widget(0)), QStringLiteral("進行状況"));
}

void TestFolderWindow::secondStartIsRefusedWhileBusy() {
    Fixture f({{"D", FourPaths}});
    MessageBoxAnswerer boxes;
    bool sawDisabled = false;
    bool tried = false;
    f.whenProgressShows([&] {
        tried = true;
        // While the analysis runs, Analyse, Model and ModelReg are disabled and only Cancel is
        // enabled.
        sawDisabled = !f.w->btnAnal->isEnabled() && !f.w->btnModel->isEnabled() &&
                      !f.w->btnModelReg->isEnabled() && f.w->btnCancel->isEnabled();
        // Calling the handlers directly gets past the disabled buttons. They still start nothing
        // and show no box, as the single "D" in the box texts shows.
        f.w->btnAnalClick(); // even past the disabled button
        f.w->btnModelClick();
    });
    f.click(f.w->btnAnal);
    QVERIFY(tried);
    QVERIFY(sawDisabled);
    QCOMPARE(boxes.texts, QStringList{"D"});
    QVERIFY(f.w->btnAnal->isEnabled());
}

void TestFolderWindow::modelSearchNeedsResultPage() {
    Fixture f({{"D", FourPaths}});
    MessageBoxAnswerer boxes;
    // A search that is refused leaves the existing candidate list as it was.
    f.w->candidates()->append("kept");
    f.click(f.w->btnModel);
    // With no result page yet, the search shows this message and registration stays forbidden.
    QCOMPARE(boxes.texts, QStringList{"登録結果が見つかりません。"});
    QVERIFY(!f.w->modelRegAllowed());
    QCOMPARE(f.candidates(), QStringList{"kept"});
}

void TestFolderWindow::failedModelSearchForbidsRegistration() {
    Fixture f({{"D", FourPaths}});
    MessageBoxAnswerer boxes;
    f.click(f.w->btnAnal);
    // The result dataset is closed before the table is dropped. The search then fails on the
    // missing table, and its error box names DFolders.
    f.folders().close();
    f.main->catalog().exec("DROP TABLE \"DFolders\"");
    f.click(f.w->btnModel);
    QCOMPARE(boxes.texts.size(), 2); // the disk name, then the error
    QVERIFY(boxes.texts.last().contains("DFolders"));
    QVERIFY(!f.w->modelRegAllowed());
    QVERIFY(f.w->btnModel->isEnabled());
    // Registration is refused after the failed search, so no DModel table appears.
    f.click(f.w->btnModelReg);
    QVERIFY(!f.main->catalog().hasTable("DModel"));
}

void TestFolderWindow::modelSearchDeleteAndRegister() {
    // As the expected list shows, candidates are the folder names that start with QX- at any
    // depth, each once in first-seen order. QX-100 is met twice, and data and x are left out.
    Fixture f({{"D",
                {"D:\\QX-100\\a.txt", "D:\\QX-100\\b.txt", "D:\\data\\c.txt", "D:\\QX-200\\d.txt",
                 "D:\\x\\QX-300\\e.txt", "D:\\x\\QX-a\\f.txt"}}});
    MessageBoxAnswerer boxes;
    f.click(f.w->btnAnal);
    f.click(f.w->btnModel);
    // After the search the first candidate is current, the count label reads 4, and the dock moves
    // to the switching tab.
    QCOMPARE(f.candidates(), (QStringList{"QX-100", "QX-200", "QX-300", "QX-a"}));
    QCOMPARE(f.w->lblTotalPickup->text(), QStringLiteral("4"));
    QCOMPARE(f.w->ListBox2->currentIndex().row(), 0);
    QCOMPARE(f.main->statusText(0), QStringLiteral(" フォルダー検出終了 "));
    QCOMPARE(f.main->currentDockTab(), QStringLiteral("テーブルの切り替え"));
    // The grid is attached again with all six rows, not only those matching QX-.
    QCOMPARE(f.main->folderResultPage()->Grid2->model()->rowCount(),
             6); // attached again, unfiltered

    // Removing with nothing ticked changes nothing but the count.
    f.click(f.w->btnDelete);
    QCOMPARE(f.candidates().size(), 4);
    // Only the ticked row 1 (QX-200) is removed. The dock then returns to the analysis tab.
    f.tick(1);
    f.click(f.w->btnDelete);
    QCOMPARE(f.candidates(), (QStringList{"QX-100", "QX-300", "QX-a"}));
    QCOMPARE(f.w->lblTotalPickup->text(), QStringLiteral("3"));
    QCOMPARE(spoken(f.w->lblTotalPickup), QStringLiteral("ピックアップした件数: 3"));
    QCOMPARE(f.main->currentDockTab(), QStringLiteral("フォルダー分析"));

    // A ticked entry is registered as well.
    f.tick(2);
    f.click(f.w->btnModelReg);
    QCOMPARE(boxes.texts.last(), QStringLiteral("Model登録終了"));
    QCOMPARE(f.main->statusText(0), QStringLiteral(" Model登録終了 "));
    QCOMPARE(joined(f.main->catalog(),
                    "SELECT \"ID\", \"ModelName\" FROM \"DModel\" ORDER BY \"ID\"", ","),
             QStringLiteral("0QX-100,1QX-300,2QX-a"));
    QCOMPARE(f.pagesCaptioned("DModel"), 1);
    QCOMPARE(f.currentPage(), QStringLiteral("DModel"));
    QCOMPARE(f.main->modelPage()->Grid1->model()->rowCount(), 3);

    // Registering again replaces the rows and reuses the page.
    QVERIFY(f.w->candidates()->removeRow(0));
    f.click(f.w->btnModelReg);
    QCOMPARE(f.pagesCaptioned("DModel"), 1);
    QCOMPARE(f.main->catalog().scalar("SELECT count(*) FROM \"DModel\"").toInt(), 2);
    QCOMPARE(f.main->modelPage()->Grid1->model()->rowCount(), 2);
}

// Folder names of a Linux disk are whole pieces: a backslash inside one
// neither cuts it nor makes a candidate of its tail.
void TestFolderWindow::modelSearchKeepsLinuxFolderNames() {
    // On a Linux disk, Folder2 holds the whole piece after /m/, backslash included. x\\QX-9 does
    // not start with QX-, so it gives no candidate, while QX-10\\old is kept whole.
    Fixture f({{"L", {"/m/QX-10\\old/a.txt", "/m/x\\QX-9/b.txt", "/m/QX-20/c.txt"}}});
    MessageBoxAnswerer boxes;
    f.choose("L");
    f.click(f.w->btnAnal);
    QCOMPARE(joined(f.main->catalog(), "SELECT \"Folder2\" FROM \"LFolders\" ORDER BY \"ID\"", "|"),
             QStringLiteral("QX-10\\old|x\\QX-9|QX-20"));
    f.click(f.w->btnModel);
    QCOMPARE(f.candidates(), (QStringList{"QX-10\\old", "QX-20"}));
    QCOMPARE(spoken(f.w->lblTotalPickup), QStringLiteral("ピックアップした件数: 2"));
}

void TestFolderWindow::cancelledModelSearchShowsWholeTable() {
    QStringList paths;
    // This makes 40 folders, QX-0 to QX-39, with one file each.
    for (int i = 0; i < 40; ++i)
        paths.append(QStringLiteral("D:\\QX-%1\\f%2.txt").arg(i).arg(i));
    Fixture f({{"D", paths}});
    MessageBoxAnswerer boxes;
    f.click(f.w->btnAnal);
    // The hook is set after the analysis has finished, so it fires during the model search.
    f.whenProgressShows([&] {
        QVERIFY(f.w->isBusy());
        f.click(f.w->btnCancel);
    });
    f.click(f.w->btnModel);
    QCOMPARE(boxes.texts.last(), QStringLiteral("モデルの抽出が中止されました"));
    // A cancelled search leaves no candidates and a count of 0. The grid is reattached with all 40
    // rows and no filter.
    QCOMPARE(f.candidates(), QStringList{});
    QCOMPARE(f.w->lblTotalPickup->text(), QStringLiteral("0"));
    QVERIFY(!f.main->progressShown());
    QVERIFY(!f.main->GetCancel());
    QCOMPARE(f.main->currentDockTab(), QStringLiteral("テーブルの切り替え"));
    QCOMPARE(f.main->folderResultPage()->Grid2->model()->rowCount(), 40);
    QVERIFY(!f.folders().isFiltered());
    QVERIFY(f.w->btnModel->isEnabled());
}

void TestFolderWindow::cancelledModelRegistration() {
    Fixture f({{"D", {"D:\\QX-1\\a.txt", "D:\\QX-2\\b.txt", "D:\\QX-3\\c.txt"}}});
    MessageBoxAnswerer boxes;
    f.click(f.w->btnAnal);
    f.click(f.w->btnModel);
    // A Cancel click made while nothing runs does not stop the next registration.
    f.click(f.w->btnCancel);
    f.click(f.w->btnModelReg);
    QCOMPARE(boxes.texts.last(), QString::fromUtf8(ModelDetection::RegisteredMessage));
    QCOMPARE(f.scalar("SELECT count(*) FROM \"DModel\"").toInt(), 3);

    // The second registration lets go of the shown table, then is cancelled
    // before its first name: the table is made anew and stays empty.
    onceOn(f.main->modelPage()->dataset(), &TableDataset::reset, [&] {
        QVERIFY(!f.w->btnModel->isEnabled());
        f.click(f.w->btnCancel);
    });
    f.click(f.w->btnModelReg);
    QCOMPARE(boxes.texts.last(), QString::fromUtf8(ModelDetection::RegistrationCancelMessage));
    QCOMPARE(f.main->statusText(0), QString::fromUtf8(ModelDetection::RegistrationCancelStatus));
    QCOMPARE(f.scalar("SELECT count(*) FROM \"DModel\"").toInt(), 0);
    QVERIFY(!f.main->catalog().inTransaction());
    QVERIFY(!f.main->GetCancel());
    QVERIFY(f.w->btnModelReg->isEnabled());
    QCOMPARE(f.currentPage(), QStringLiteral("DModel"));
    QCOMPARE(f.main->modelPage()->Grid1->model()->rowCount(), 0);
    // The candidate list survives the cancel, so the same names can be registered on another try.
    QCOMPARE(f.candidates().size(), 3); // the list stays for another try
}

void TestFolderWindow::gridEditDuringAnalysisIsRefused() {
    Fixture f({{"D", FourPaths}});
    MessageBoxAnswerer boxes;
    // An edit made in the browser grid while the analysis writes is refused. setData returns false
    // and an OtherOperationRunning box appears.
    f.whenProgressShows([&] {
        // An edit typed into the browser's grid while the analysis writes.
        QAbstractItemModel* m = f.main->browserPage()->DBGrid1->model();
        const int path = f.main->browserDataset().fieldIndex("Path");
        QVERIFY(!m->setData(m->index(0, path), "D:\\edited.txt", Qt::EditRole));
    });
    f.click(f.w->btnAnal);
    QCOMPARE(boxes.texts, (QStringList{"D", QString::fromUtf8(TMainForm::OtherOperationRunning)}));
    // The disk row keeps its path, and the analysis still completes with its usual two folder
    // rows.
    QCOMPARE(f.scalar("SELECT \"Path\" FROM \"D\" WHERE \"ID\" = 0").toString(), FourPaths.at(0));
    QCOMPARE(
        joined(f.main->catalog(), "SELECT \"ID\", \"Path\" FROM \"DFolders\" ORDER BY \"ID\"", ","),
        QStringLiteral("0D:\\a\\x.txt,1D:\\a\\b\\y.txt"));
    QVERIFY(f.main->statusText(0).startsWith(" 登録終了：... Errusped Time(sec) = "));
}

void TestFolderWindow::registrationWithoutPermissionWritesNothing() {
    Fixture f({{"D", FourPaths}});
    MessageBoxAnswerer boxes;
    f.w->candidates()->append("QX-1");
    // Called with false as its second argument, QXModelReg shows no box and creates no model
    // table.
    f.main->QXModelReg("D", false, *f.w->candidates());
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(!f.main->catalog().hasTable("DModel"));
}

void TestFolderWindow::modelCreateAcceptsDiskOrTableName() {
    Fixture f({{"D", FourPaths}});
    MessageBoxAnswerer boxes;
    f.main->catalog().exec(TableCreator::createStatementFor(f.main->catalog(), "DModel",
                                                            TableCreator::modelColumnLines()));
    f.main->catalog().exec("INSERT INTO \"DModel\" VALUES (0, 'D', 'QX-9')");
    // QXModelCreate takes either the disk name or the table name, and both lead to the one DModel
    // page.
    f.main->QXModelCreate("D");
    QCOMPARE(f.pagesCaptioned("DModel"), 1);
    TfrmDispQXModel* page = f.main->modelPage();
    QCOMPARE(page->Grid1->model()->rowCount(), 1);
    f.main->QXModelCreate("DModel");
    QCOMPARE(f.pagesCaptioned("DModel"), 1);
    QCOMPARE(f.main->modelPage(), page);
    QCOMPARE(f.currentPage(), QStringLiteral("DModel"));

    // A model table that does not exist: an empty page under its name.
    f.main->QXModelCreate("E");
    QCOMPARE(f.pagesCaptioned("EModel"), 1);
    QCOMPARE(f.main->modelPage()->Grid1->model()->rowCount(), 0);
    QCOMPARE(page->Grid1->model()->rowCount(), 1); // D's page keeps D's rows
    // Showing D again uses D's own page and leaves E's caption alone.
    f.main->QXModelCreate("D");
    QCOMPARE(f.pagesCaptioned("EModel"), 1);
    QCOMPARE(f.pagesCaptioned("DModel"), 1);
    QCOMPARE(page->Grid1->model()->rowCount(), 1);
    QVERIFY(boxes.texts.isEmpty());
}

void TestFolderWindow::resultWindowPanes() {
    Fixture f({{"D", FourPaths}});
    MessageBoxAnswerer boxes;
    f.click(f.w->btnAnal);
    TfrmDispAnal* r = f.main->folderResultPage();
    // At 800×601 the bottom panel takes 200 pixels, which leaves 401 above. The file list gets the
    // left 600 pixels and the tree the right 200.
    r->resize(800, 601);
    QCOMPARE(r->BottomPanel->geometry(), QRect(0, 401, 800, 200));
    QCOMPARE(r->TreeView1->geometry(), QRect(600, 0, 200, 401));
    QCOMPARE(r->ListBox3->geometry(), QRect(0, 0, 600, 401));

    // setTable fits with 30, GridFit with 50.
    r->setTable(&r->ownTable()->dataset(), r->ownTable()->source());
    const int narrow = r->Grid2->columnWidth(6);
    r->GridFit();
    QCOMPARE(r->Grid2->columnWidth(6), narrow + 20);
    QCOMPARE(r->DBAdvGlowNavigator2->dataSource(), r->ownTable()->source());
}

void TestFolderWindow::treeShowsTheTablesFolders() {
    Fixture f({{"L", NestedPaths}});
    MessageBoxAnswerer boxes;
    f.choose("L");
    f.click(f.w->btnAnal);
    TfrmDispAnal* r = f.main->folderResultPage();
    QTreeView* tree = r->TreeView1;
    const QAbstractItemModel* m = tree->model();
    // The one drive is opened at once on its folders.
    QCOMPARE(shownNames(m), QStringList{"/"});
    const QModelIndex drive = m->index(0, 0);
    QVERIFY(tree->isExpanded(drive));
    QCOMPARE(shownNames(m, drive), (QStringList{"x\\y", "写真"}));
    const QModelIndex photos = treeNode(m, {"/", "写真"});
    tree->expand(photos);
    QCOMPARE(shownNames(m, photos), (QStringList{"2014", "旅行"}));
    QCOMPARE(shownNames(m, treeNode(m, {"/", "写真", "2014"})), QStringList{"深い"});
    // The deepest folder has no children, so the tree shows it as a leaf.
    QVERIFY(!m->hasChildren(treeNode(m, {"/", "写真", "2014", "深い"})));
    QCOMPARE(spoken(tree), QStringLiteral("フォルダー"));
    QCOMPARE(spoken(r->ListBox3), QStringLiteral("ファイル"));

    // A new analysis lets go of the list and builds the tree again.
    tree->setCurrentIndex(photos);
    QCOMPARE(r->ListBox3->model()->rowCount(), 1);
    f.click(f.w->btnAnal);
    QCOMPARE(r->ListBox3->model()->rowCount(), 0);
    QCOMPARE(shownNames(m, m->index(0, 0)), (QStringList{"x\\y", "写真"}));
}

void TestFolderWindow::choosingFolderListsFilesAndMovesGrid_data() {
    QTest::addColumn<QStringList>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("gridRow");
    // Each row gives the path of names to the folder, the files directly inside it, and the row
    // that the grid and dataset must move to.
    QTest::newRow("drive") << QStringList{"/"} << QStringList{"top.txt"} << 0;
    QTest::newRow("files and subfolders")
        << QStringList{"/", "写真", "2014"} << QStringList{"a.jpg", "b.jpg"} << 0;
    QTest::newRow("folder met again later")
        << QStringList{"/", "写真"} << QStringList{"e.jpg"} << 0;
    QTest::newRow("Japanese") << QStringList{"/", "写真", "旅行"} << QStringList{"c.jpg"} << 2;
    QTest::newRow("backslash") << QStringList{"/", "x\\y"} << QStringList{"d.txt"} << 3;
    QTest::newRow("deepest") << QStringList{"/", "写真", "2014", "深い"} << QStringList{"f.jpg"}
                             << 6;
}

void TestFolderWindow::choosingFolderListsFilesAndMovesGrid() {
    QFETCH(QStringList, folder);
    QFETCH(QStringList, files);
    QFETCH(int, gridRow);
    Fixture f({{"L", NestedPaths}});
    MessageBoxAnswerer boxes;
    f.choose("L");
    f.click(f.w->btnAnal);
    TfrmDispAnal* r = f.main->folderResultPage();
    // Moving to the last row first proves that choosing a folder moves the cursor, even when the
    // expected row is 0.
    f.folders().last(); // the grid starts elsewhere
    const QModelIndex node = treeNode(r->TreeView1->model(), folder);
    QVERIFY(node.isValid());
    r->TreeView1->setCurrentIndex(node);
    QCOMPARE(shownNames(r->ListBox3->model()), files);
    QCOMPARE(r->Grid2->currentIndex().row(), gridRow);
    QCOMPARE(f.folders().currentRow(), gridRow);
    // Only the disk's box appears. Choosing a folder raises no message.
    QVERIFY(boxes.texts == QStringList{"L"});
}

void TestFolderWindow::treeOfEmptyOrFlatDisk_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<QStringList>("topFiles");
    // An empty disk gives an empty tree. Files at the root alone give one childless "D:" node,
    // whose file list holds them.
    QTest::newRow("empty disk") << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("files at the root only") << QStringList{"D:\\a.txt", "D:\\b.txt"}
                                            << QStringList{"D:"} << QStringList{"a.txt", "b.txt"};
}

void TestFolderWindow::treeOfEmptyOrFlatDisk() {
    QFETCH(QStringList, paths);
    QFETCH(QStringList, top);
    QFETCH(QStringList, topFiles);
    Fixture f({{"D", paths}});
    MessageBoxAnswerer boxes;
    f.click(f.w->btnAnal);
    TfrmDispAnal* r = f.main->folderResultPage();
    const QAbstractItemModel* m = r->TreeView1->model();
    QCOMPARE(shownNames(m), top);
    // With no top node there is nothing to choose.
    if (top.isEmpty())
        return;
    QVERIFY(!m->hasChildren(m->index(0, 0)));
    r->TreeView1->setCurrentIndex(m->index(0, 0));
    QCOMPARE(shownNames(r->ListBox3->model()), topFiles);
}

void TestFolderWindow::largeFolderListsInBatches() {
    QStringList paths;
    for (int i = 0; i < 600; ++i)
        paths.append(QStringLiteral("D:\\big\\f%1.txt").arg(i, 3, 10, QLatin1Char('0')));
    Fixture f({{"D", paths}});
    MessageBoxAnswerer boxes;
    f.click(f.w->btnAnal);
    TfrmDispAnal* r = f.main->folderResultPage();
    r->TreeView1->setCurrentIndex(treeNode(r->TreeView1->model(), {"D:", "big"}));
    FolderFileModel* files = r->files();
    // The first load holds only BatchSize rows, and canFetchMore reports that more remain.
    QCOMPARE(files->rowCount(), FolderFileModel::BatchSize);
    QVERIFY(files->canFetchMore({}));
    // Scrolling to the end reads the rest.
    while (files->canFetchMore({}))
        files->fetchMore({});
    QStringList names;
    for (const QString& p : paths)
        names.append(p.mid(p.lastIndexOf(u'\\') + 1));
    QCOMPARE(shownNames(files), names);
}

void TestFolderWindow::folderOfDroppedTableSaysSo() {
    Fixture f({{"L", NestedPaths}});
    MessageBoxAnswerer boxes;
    f.choose("L");
    f.click(f.w->btnAnal);
    TfrmDispAnal* r = f.main->folderResultPage();
    // The table is dropped after the analysis. Choosing a folder then shows one error box naming
    // LFolders, leaves the file list empty and stops further fetching.
    f.folders().close();
    f.main->catalog().exec("DROP TABLE \"LFolders\"");
    r->TreeView1->setCurrentIndex(treeNode(r->TreeView1->model(), {"/", "写真", "2014"}));
    QCoreApplication::processEvents(); // the error is told once the list is consistent
    QCOMPARE(boxes.texts.size(), 2);   // the disk name, then the error
    QVERIFY(boxes.texts.last().contains("LFolders"));
    QCOMPARE(r->ListBox3->model()->rowCount(), 0);
    QVERIFY(!r->files()->canFetchMore({}));
}

QTEST_MAIN(TestFolderWindow)
#include "tst_folderwindow.moc"
