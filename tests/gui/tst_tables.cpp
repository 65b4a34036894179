/*
 * Qt Test cases drive the main form's windows for switching, deleting, searching and analysing
 * disks against a temporary catalogue of disk tables. They check the browser page, the four disk
 * lists, the message boxes and the catalogue state. Each test function gets a fresh AppFixture and
 * MessageBoxAnswerer from init, fills the catalogue through start or writeDisks before the main
 * window starts, then acts through the widgets. Several tests open a second Catalog on the same
 * path to act as another program changing tables while the window is up. The answerer's texts list
 * keeps the order in which boxes appeared, so comparing it checks both which boxes showed and in
 * what sequence.
 */
#include "SearchTestUtil.h"
#include "TempCatalog.h"

#include "db/Transaction.h"

#include "views/Deletetable.h"
#include "views/FolderAnal.h"
#include "views/HDDFormUnit.h"
#include "views/SearchFormUnit.h"
#include "views/Tablechange.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// The entry of the operation panel's menu whose text reads `text`.
QAction* menuEntry(const TMainForm& m, const QString& text) {
    // Finds the tool button by object name and scans its menu's actions for an exact text match;
    // std::find_if returns the first match, and nullptr comes back when nothing matches.
    const auto* button = m.findChild<QToolButton*>(QStringLiteral("btnDispDock"));
    const QList<QAction*> entries = button->menu()->actions();
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const QAction* a) { return a->text() == text; });
    return it != entries.end() ? *it : nullptr;
}

} // namespace

// Switching the browser to another disk and deleting disks, from their windows.
class TestTables : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase once before the first test function, and calls init and cleanup
    // around every test function and every data row.
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void init();
    void cleanup();
    void switchShowsTheDisk();
    void switchKeepsOtherPages();
    void switchToMissingTable();
    void deleteFirstOfThree();
    void deleteOnlyDisk();
    void cancelChangesNothing();
    void goneOrDifferentCase_data();
    void goneOrDifferentCase();
    void failingDropKeepsDisk();
    void errorAfterDropStillRefreshesLists();
    void allDiskSearchLeavesADiskNamedInAnotherCase();
    void windowsAreReachable();
    void listsFollowAnotherProgram_data();
    void listsFollowAnotherProgram();
    void refreshWhileAnOperationRunsWaitsForIt();
    void actingOnADiskDeletedElsewhere_data();
    void actingOnADiskDeletedElsewhere();

private:
    void start(int disks, bool withSideTables = false);
    void deleteDisk(const QString& name);
    [[nodiscard]] QList<QStringList> allLists() const;
    [[nodiscard]] QString activePage() const {
        return m_app->main->pager()->tabText(m_app->main->pager()->currentIndex());
    }

    // Owned per test function: init builds it and cleanup destroys it, so no window or catalogue
    // state carries over between rows.
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<MessageBoxAnswerer> m_boxes;
};

void TestTables::init() {
    m_app = std::make_unique<AppFixture>();
    m_boxes = std::make_unique<MessageBoxAnswerer>();
}

void TestTables::cleanup() {
    // m_app is released first, so the answerer still exists while the application fixture is being
    // destroyed.
    m_app.reset();
    m_boxes.reset();
}

// Disks D1, D2, D3 ... with 1, 2, 3 ... records.
void TestTables::start(int disks, bool withSideTables) {
    QList<std::pair<QString, QStringList>> list;
    for (int d = 1; d <= disks; ++d) {
        QStringList paths;
        // Disk Dd gets paths fd down to f1; start(3) gives D1 {f1}, D2 {f2, f1} and D3 {f3, f2,
        // f1}, so each disk's record count equals its number.
        for (int i = d; i >= 1; --i)
            paths.append(QStringLiteral("/media/user/D%1/f%2.txt").arg(d).arg(i));
        list.append({QStringLiteral("D%1").arg(d), paths});
    }
    writeDisks(m_app->catalogPath(), list);
    // D1Folders and D1Model are created in the same catalogue so that deleting D1 can be checked
    // to leave tables that only share its prefix.
    if (withSideTables) {
        Catalog c;
        QVERIFY(c.open(m_app->catalogPath()) == Catalog::OpenResult::Opened);
        c.exec(TableCreator::createStatementFor(c, QStringLiteral("D1Folders"),
                                                TableCreator::folderColumnLines(2)));
        c.exec(TableCreator::createStatementFor(c, QStringLiteral("D1Model"),
                                                TableCreator::modelColumnLines()));
        // This connection is closed before the application starts, so the application opens the
        // catalogue without it.
        c.disconnect();
    }
    m_app->start();
}

void TestTables::deleteDisk(const QString& name) {
    TfrmDeletetable* f = m_app->main->forms().frmDeletetable;
    // findText returns -1 for a name the list lacks, which leaves the combo with no current entry
    // before the delete button is clicked.
    f->TableCombo->setCurrentIndex(f->TableCombo->findText(name));
    QTest::mouseClick(f->btnDelHDD, Qt::LeftButton);
}

QList<QStringList> TestTables::allLists() const {
    const TMainForm::Forms& f = m_app->main->forms();
    // The lists come back in a fixed order: folder analysis, delete, search, then table change.
    return {comboEntries(f.frmFolderAnal->cmbHDDName), comboEntries(f.frmDeletetable->TableCombo),
            comboEntries(f.SearchFrm->TableCombo), comboEntries(f.formTableChange->TableCombo)};
}

void TestTables::switchShowsTheDisk() {
    start(3);
    TMainForm& m = *m_app->main;
    // The page captioned D2 and the browser showing D1 exist before the switch, so the checks
    // below show that the browser page itself is retitled and reloaded.
    m.HDDTableCreate(QStringLiteral("D2")); // a page captioned D2 ...
    m.TableChange(QStringLiteral("D1"));    // ... while the browser shows D1
    // Selecting tab 0 first means activePage ending on D2 proves that the switch brought the D2
    // page forward.
    m.pager()->setCurrentIndex(0);
    pickEntry(m.forms().formTableChange->TableCombo, QStringLiteral("D2"));
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("D2"));
    // D2 was written with two records, so the count label reads 2.
    QCOMPARE(m.browserPage()->lblrecord->text(), QStringLiteral("レコード数: 2"));
    QCOMPARE(m.browserDataset().tableName(), QStringLiteral("D2"));
    QCOMPARE(m.browserDataset().currentRow(), 0);
    QCOMPARE(m.browserDataset().fieldValue(QStringLiteral("ID")).toInt(), 0); // ordered by ID
    QCOMPARE(activePage(), QStringLiteral("D2"));
    QCOMPARE(m.currentDockTab(), QStringLiteral("テーブルの切り替え"));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(m_boxes->texts.isEmpty());
}

// The search results page still shows its rows after a switch.
void TestTables::switchKeepsOtherPages() {
    start(2);
    TMainForm& m = *m_app->main;
    TSearchFrm* s = m.forms().SearchFrm;
    // Searching "f1" across all disks matches D1's f1 and D2's f1, which gives 2 result rows; row
    // 0, column 3, holds D1's path.
    s->rdAll->click();
    QTest::keyClicks(s->edtSearch, QStringLiteral("f1"));
    QTest::mouseClick(s->btnSearch, Qt::LeftButton);
    QCOMPARE(m.searchResultPage()->DBGrid1->model()->rowCount(), 2);
    pickEntry(m.forms().formTableChange->TableCombo, QStringLiteral("D2"));
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("D2"));
    QCOMPARE(m.searchResultPage()->DBGrid1->model()->rowCount(), 2);
    QCOMPARE(m.searchResultPage()->DBGrid1->model()->index(0, 3).data().toString(),
             QStringLiteral("/media/user/D1/f1.txt"));
}

// Another program drops D2 while the list is open, and the user picks it.
void TestTables::switchToMissingTable() {
    start(2);
    TMainForm& m = *m_app->main;
    QComboBox* list = m.forms().formTableChange->TableCombo;
    // The popup is opened before the drop, so the list still offers D2 when the user clicks it.
    list->showPopup();
    m.catalog().exec(QStringLiteral("DROP TABLE \"D2\""));
    QAbstractItemView* view = list->view();
    // QTRY_VERIFY polls until the popup view is shown; row 1 is D2, since the list runs D1, D2.
    QTRY_VERIFY(view->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(1, 0)).center());
    QCOMPARE(m_boxes->texts.size(), 1); // the error, shown
    QVERIFY(m_boxes->texts.first().contains(QStringLiteral("D2")));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The browser still shows what it showed.
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("D1"));
    QCOMPARE(m.browserDataset().tableName(), QStringLiteral("D1"));
    QCOMPARE(m.browserPage()->DBGrid1->model()->rowCount(), 1);
}

void TestTables::deleteFirstOfThree() {
    start(3, true);
    TMainForm& m = *m_app->main;
    deleteDisk(QStringLiteral("D1"));
    QCOMPARE(m_boxes->texts, QStringList{"D1を削除します。よろしいですか？"});
    // Only D1 is dropped; the side tables named D1Folders and D1Model stay in the catalogue.
    QCOMPARE(m.catalog().tableNames(), (QStringList{"D1Folders", "D1Model", "D2", "D3"}));
    QCOMPARE(m.tableList(), (QStringList{"D2", "D3"}));
    // After the deletion the browser moves to D2, the first disk left.
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("D2"));
    QCOMPARE(m.browserDataset().tableName(), QStringLiteral("D2"));
    QCOMPARE(m.browserPage()->lblrecord->text(), QStringLiteral("レコード数: 2"));
    for (const QStringList& l : allLists())
        QCOMPARE(l, (QStringList{"D2", "D3"}));
    QCOMPARE(m.forms().frmDeletetable->TableCombo->currentIndex(), 0);
    QCOMPARE(m.forms().SearchFrm->TableCombo->currentIndex(), 0);
    QCOMPARE(m.currentDockTab(), QStringLiteral("テーブルの削除"));
    QVERIFY(!m.catalog().inTransaction());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestTables::deleteOnlyDisk() {
    start(1);
    TMainForm& m = *m_app->main;
    QVERIFY(m.findPage(QStringLiteral("D1")) != nullptr);
    deleteDisk(QStringLiteral("D1"));
    QVERIFY(m.catalog().tableNames().isEmpty());
    // Polled, because the browser page need not be gone the moment the click returns.
    QTRY_VERIFY(m.browserPage() == nullptr);
    QVERIFY(m.findPage(QStringLiteral("D1")) == nullptr);
    for (const QStringList& l : allLists())
        QVERIFY(l.isEmpty());
    QVERIFY(m.tableList().isEmpty());
    // Nothing is left to delete: the click only clears panel 0.
    m.setStatusText(0, QStringLiteral("x"));
    QTest::mouseClick(m.forms().frmDeletetable->btnDelHDD, Qt::LeftButton);
    QVERIFY(m.statusText(0).isEmpty());
    QCOMPARE(m_boxes->texts.size(), 1);
}

void TestTables::cancelChangesNothing() {
    start(3);
    TMainForm& m = *m_app->main;
    // The answerer now answers Cancel to the confirmation, so the deletion must stop before
    // touching the catalogue.
    m_boxes->setAnswer(QMessageBox::Cancel);
    deleteDisk(QStringLiteral("D2"));
    QCOMPARE(m_boxes->texts, QStringList{"D2を削除します。よろしいですか？"});
    QCOMPARE(m.catalog().tableNames(), (QStringList{"D1", "D2", "D3"}));
    QCOMPARE(m.tableList(), (QStringList{"D1", "D2", "D3"}));
    QCOMPARE(comboEntries(m.forms().SearchFrm->TableCombo), (QStringList{"D1", "D2", "D3"}));
    // The delete list keeps D2 selected after the cancel.
    QCOMPARE(m.forms().frmDeletetable->TableCombo->currentText(), QStringLiteral("D2"));
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("D1"));
    QVERIFY(m.browserDataset().isOpen());
    QVERIFY(!m.catalog().inTransaction());
    QCOMPARE(m.currentDockTab(), QStringLiteral("テーブルの削除"));
}

void TestTables::goneOrDifferentCase_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("dropped elsewhere")
        << "DROP TABLE \"D1\"" << QStringList{"D1 は、テーブルリストにありません。"}
        << QStringList{"D2"};
    // The list says D1, the catalogue holds d1: the same table.
    QTest::newRow("letter case differs")
        << "ALTER TABLE \"D1\" RENAME TO \"tmp\"; ALTER TABLE \"tmp\" RENAME TO \"d1\""
        << QStringList{"D1を削除します。よろしいですか？"} << QStringList{"D2"};
}

void TestTables::goneOrDifferentCase() {
    QFETCH(QString, sql);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, tables);
    start(2);
    TMainForm& m = *m_app->main;
    // The data row's SQL is split on exactly "; ", so each statement runs alone through exec.
    for (const QString& statement : sql.split(QStringLiteral("; ")))
        m.catalog().exec(statement);
    deleteDisk(QStringLiteral("D1"));
    QCOMPARE(m_boxes->texts, messages);
    QCOMPARE(m.catalog().tableNames(), tables);
    // In both rows tableList drops D1: once because it is missing, once because it was deleted
    // under its other case.
    QCOMPARE(m.tableList(), QStringList{"D2"});
    for (const QStringList& l : allLists())
        QCOMPARE(l, QStringList{"D2"});
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("D2"));
    QCOMPARE(m.browserPage()->DBGrid1->model()->rowCount(), 2);
}

// A drop that fails leaves the disk listed and shown.
void TestTables::failingDropKeepsDisk() {
    start(2);
    TMainForm& m = *m_app->main;
    // Another writer holds the catalogue; the user confirms, then gives up
    // waiting for it with Cancel.
    auto holder = std::make_unique<Transaction>(m.catalog());
    // A server's writer holds the table it reads, not the whole catalogue.
    if (TestEngine::onServer())
        m.catalog().exec(QStringLiteral("LOCK TABLE \"D1\" IN ACCESS SHARE MODE"));
    // When the confirmation box appears, AutoCancel is requested, so the wait for the held
    // catalogue ends and the drop fails with the second box.
    m_boxes->onBox = [&m](const QString& text) {
        if (text.endsWith(QStringLiteral("よろしいですか？")))
            m.AutoCancel();
    };
    deleteDisk(QStringLiteral("D1"));
    // The holding transaction ends only after deleteDisk has returned, so it is held for the whole
    // deletion attempt.
    holder.reset();
    // The cancel flag must be cleared again once the failed operation has ended.
    QVERIFY(!m.GetCancel());
    QCOMPARE(m_boxes->texts,
             (QStringList{"D1を削除します。よろしいですか？", "テーブルの削除に失敗しました．"}));
    QCOMPARE(m.catalog().tableNames(), (QStringList{"D1", "D2"}));
    QCOMPARE(m.tableList(), (QStringList{"D1", "D2"}));
    for (const QStringList& l : allLists())
        QCOMPARE(l, (QStringList{"D1", "D2"}));
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("D1"));
    QVERIFY(m.browserDataset().isOpen());
    QCOMPARE(m.browserPage()->DBGrid1->model()->rowCount(), 1);
    QVERIFY(!m.catalog().inTransaction());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(m.currentDockTab(), QStringLiteral("テーブルの削除"));
}

// D1 is dropped, then showing D2 fails (another program dropped it): the
// error is shown, and no list offers D1 any more.
void TestTables::errorAfterDropStillRefreshesLists() {
    start(2);
    TMainForm& m = *m_app->main;
    // D2 is dropped through the main catalogue, but the lists still offer it, so D1's deletion
    // succeeds and then showing D2 as the next disk fails.
    m.catalog().exec(QStringLiteral("DROP TABLE \"D2\""));
    deleteDisk(QStringLiteral("D1"));
    QCOMPARE(m_boxes->texts.size(), 2);
    QCOMPARE(m_boxes->texts.first(), QStringLiteral("D1を削除します。よろしいですか？"));
    QVERIFY(m_boxes->texts.last().contains(QStringLiteral("D2")));
    QVERIFY(m.catalog().tableNames().isEmpty());
    // The refresh after the drop removes D1 from every list but keeps the stale D2, since the
    // lists were not read again from the catalogue.
    for (const QStringList& l : allLists())
        QCOMPARE(l, QStringList{"D2"});
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!m.catalog().inTransaction());
}

// A disk "allhddsearch" from an older catalogue: the all-disk search cannot
// make its table under that name, says why, and writes nothing into the disk.
void TestTables::allDiskSearchLeavesADiskNamedInAnotherCase() {
    const QStringList paths{QStringLiteral("/m/kw1.txt"), QStringLiteral("/m/kw2.txt"),
                            QStringLiteral("/m/x.txt")};
    // The catalogue is written directly, without start, so that a disk table named allhddsearch
    // exists before the application opens it.
    writeDisks(m_app->catalogPath(), {{QStringLiteral("allhddsearch"), paths},
                                      {QStringLiteral("D1"), {QStringLiteral("/d/kw.txt")}}});
    m_app->start();
    TMainForm& m = *m_app->main;
    const QString query = QStringLiteral("SELECT * FROM \"allhddsearch\" ORDER BY \"ID\"");
    // A snapshot of the table's rows before the search; the later compare proves that the failed
    // search wrote nothing into it.
    const QList<QVariantList> before = queryRows(m.catalog(), query);
    TSearchFrm* f = m.forms().SearchFrm;
    f->rdAll->click();
    QTest::keyClicks(f->edtSearch, QStringLiteral("kw"));
    QTest::mouseClick(f->btnSearch, Qt::LeftButton);
    // Exactly one box appears; it names the table and starts with the failure text, and no
    // progress or busy cursor is left behind.
    QCOMPARE(m_boxes->texts.size(), 1);
    QVERIFY2(m_boxes->texts.first().startsWith(QStringLiteral("表の作成に失敗しました．")),
             qPrintable(m_boxes->texts.first()));
    QVERIFY(m_boxes->texts.first().contains(QStringLiteral("「allhddsearch」")));
    QCOMPARE(queryRows(m.catalog(), query), before);
    QCOMPARE(m.catalog().tableNames(),
             (QStringList{QStringLiteral("allhddsearch"), QStringLiteral("D1")}));
    QVERIFY(m.findPage(QStringLiteral("AllHDDSearch")) == nullptr);
    QVERIFY(!m.progressShown());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestTables::windowsAreReachable() {
    // An empty catalogue is enough here, since only window titles, label buddies and accessibility
    // texts are checked.
    start(0);
    const TMainForm::Forms& f = m_app->main->forms();
    QCOMPARE(f.formTableChange->windowTitle(), QStringLiteral("テーブルの切り替え"));
    QCOMPARE(f.frmDeletetable->windowTitle(), QStringLiteral("テーブルの削除"));
    // The labels are buddies of the combos, so a label's mnemonic moves focus to its list.
    QCOMPARE(f.formTableChange->lblHDDName->buddy(), f.formTableChange->TableCombo);
    QCOMPARE(f.frmDeletetable->lblHDDName->buddy(), f.frmDeletetable->TableCombo);
    QVERIFY(!f.frmDeletetable->TableCombo->accessibleDescription().isEmpty());
    QCOMPARE(f.frmDeletetable->btnDelHDD->accessibleName(), QStringLiteral("削除"));
}

// Another program on the same catalogue registers A0 and deletes D1: the
// lists offer A0 and drop D1 at the next refresh, each keeping the disk it
// showed, and the new disk can be shown at once.
void TestTables::listsFollowAnotherProgram_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("a list drops down") << QStringLiteral("drop-down");
    QTest::newRow("F5") << QStringLiteral("F5");
    QTest::newRow("menu entry 一覧を更新") << QStringLiteral("menu");
}

void TestTables::listsFollowAnotherProgram() {
    QFETCH(QString, how);
    start(2);
    TMainForm& m = *m_app->main;
    const TMainForm::Forms& f = m.forms();
    // The delete list is set to D2 before the outside change, so the check after the refresh shows
    // the selection survives.
    f.frmDeletetable->TableCombo->setCurrentIndex(1); // D2
    {
        // The block ends before the checks, so the second connection is closed before the user
        // acts.
        Catalog other;
        QVERIFY(other.open(m_app->catalogPath()) == Catalog::OpenResult::Opened);
        other.exec(TableCreator::createStatementFor(other, QStringLiteral("A0"),
                                                    TableCreator::diskColumnLines()));
        // A single inserted row makes A0 show a record count of 1 when it is picked.
        other.exec(QStringLiteral("INSERT INTO \"A0\" VALUES (0,'A0','/','/a0.txt','a0.txt','1',"
                                  "'.txt')"));
        other.exec(QStringLiteral("DROP TABLE \"D1\""));
    }
    // Nothing changes before the user asks.
    QCOMPARE(m.tableList(), (QStringList{"D1", "D2"}));
    // Dropping the list down refreshes it, so A0 can be picked at once; the other rows refresh
    // with F5 or with the menu entry.
    if (how == QStringLiteral("drop-down")) {
        pickEntry(f.formTableChange->TableCombo, QStringLiteral("A0"));
        QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("A0"));
        QCOMPARE(m.browserPage()->lblrecord->text(), QStringLiteral("レコード数: 1"));
    } else if (how == QStringLiteral("F5")) {
        // F5 reaches the form only when it is the active window.
        QVERIFY(QTest::qWaitForWindowActive(&m));
        QTest::keyClick(&m, Qt::Key_F5);
    } else {
        menuEntry(m, QStringLiteral("一覧を更新"))->trigger();
    }
    QCOMPARE(m.tableList(), (QStringList{"A0", "D2"}));
    for (const QStringList& l : allLists())
        QCOMPARE(l, (QStringList{"A0", "D2"}));
    QCOMPARE(f.frmDeletetable->TableCombo->currentText(), QStringLiteral("D2"));
    QVERIFY(m_boxes->texts.isEmpty());
}

// A list dropping down while a deletion waits for its confirmation keeps
// what it shows: the operation's end refills it.
void TestTables::refreshWhileAnOperationRunsWaitsForIt() {
    start(2);
    TMainForm& m = *m_app->main;
    const TMainForm::Forms& f = m.forms();
    QStringList seen;
    // Runs inside the confirmation box, while the deletion is still in progress: another
    // connection adds A0, then the search list is dropped down and read.
    m_boxes->onBox = [&](const QString&) {
        {
            Catalog other;
            QVERIFY(other.open(m_app->catalogPath()) == Catalog::OpenResult::Opened);
            other.exec(TableCreator::createStatementFor(other, QStringLiteral("A0"),
                                                        TableCreator::diskColumnLines()));
        }
        f.SearchFrm->TableCombo->showPopup();
        seen = comboEntries(f.SearchFrm->TableCombo);
        f.SearchFrm->TableCombo->hidePopup();
    };
    deleteDisk(QStringLiteral("D1"));
    // The drop-down during the operation did not refresh, so it still shows D1 and D2 rather than
    // A0.
    QCOMPARE(seen, (QStringList{"D1", "D2"}));
    // The end of the operation refills the lists without A0; only the explicit refresh below
    // brings A0 in.
    QCOMPARE(m.tableList(), QStringList{"D2"});
    menuEntry(m, QStringLiteral("一覧を更新"))->trigger();
    for (const QStringList& l : allLists())
        QCOMPARE(l, (QStringList{"A0", "D2"}));
}

// Another program deletes D2 while the lists still offer it; the user picks
// it with the keyboard (the list does not drop down) and acts on it: the
// window says the disk is missing and goes on.
void TestTables::actingOnADiskDeletedElsewhere_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("delete") << "delete" << QStringList{"D2 は、テーブルリストにありません。"};
    QTest::newRow("switch") << "switch" << QStringList{"テーブル D2 が見つかりません。"};
    QTest::newRow("search") << "search" << QStringList{"テーブル D2 が見つかりません。"};
    QTest::newRow("folder analysis") << "analyse" << QStringList{"テーブル D2 が見つかりません。"};
}

void TestTables::actingOnADiskDeletedElsewhere() {
    QFETCH(QString, action);
    QFETCH(QStringList, messages);
    start(2);
    TMainForm& m = *m_app->main;
    const TMainForm::Forms& f = m.forms();
    {
        Catalog other;
        QVERIFY(other.open(m_app->catalogPath()) == Catalog::OpenResult::Opened);
        other.exec(QStringLiteral("DROP TABLE \"D2\""));
    }
    // Picks the second entry with the Down key, so the list never drops down; a drop-down would
    // refresh it and D2 would disappear.
    const auto pickSecond = [](QComboBox* list) {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), QStringLiteral("D2"));
    };
    if (action == QStringLiteral("delete")) {
        deleteDisk(QStringLiteral("D2"));
    } else if (action == QStringLiteral("switch")) {
        pickSecond(f.formTableChange->TableCombo);
    } else if (action == QStringLiteral("search")) {
        pickSecond(f.SearchFrm->TableCombo);
        QTest::keyClicks(f.SearchFrm->edtSearch, QStringLiteral("f1"));
        QTest::mouseClick(f.SearchFrm->btnSearch, Qt::LeftButton);
    } else {
        pickSecond(f.frmFolderAnal->cmbHDDName);
        QTest::mouseClick(f.frmFolderAnal->btnAnal, Qt::LeftButton);
    }
    // Messages are matched by prefix, since the boxes may add detail after the fixed text.
    QCOMPARE(m_boxes->texts.size(), messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i)
        QVERIFY2(m_boxes->texts.at(i).startsWith(messages.at(i)), qPrintable(m_boxes->texts.at(i)));
    QVERIFY(m.isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!m.progressShown());
    QVERIFY(!m.catalog().inTransaction());
    // The browser goes on showing D1, and the next refresh drops D2 everywhere.
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("D1"));
    QCOMPARE(m.browserPage()->DBGrid1->model()->rowCount(), 1);
    // An explicit refresh now removes D2 from every list, leaving only D1.
    menuEntry(m, QStringLiteral("一覧を更新"))->trigger();
    for (const QStringList& l : allLists())
        QCOMPARE(l, QStringList{"D1"});
}

// QTEST_MAIN builds the application object and runs every private slot as a test; the moc include
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestTables)
#include "tst_tables.moc"
