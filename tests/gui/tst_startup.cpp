/*
 * Drives the catalogue program's main window through start-up, dock handling, closing with
 * compaction, instance locking, error display and the update wizard, and checks each through what
 * the user would see and what is left on disk. Each slot builds a fresh AppFixture. Some first
 * seed the catalogue with a CatalogFiller inside a scoped block, so the filler is destroyed before
 * the program starts. Slots then start the main form and inspect widgets, status-bar texts,
 * message-box texts captured by MessageBoxAnswerer, and folder contents. Several slots run code
 * inside TMainForm::guard and pump events from within it, so that a second handler fires while the
 * first is still running.
 */
#include "CatalogFiller.h"
#include "GuiTestUtil.h"

#include "app/Main.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "ops/InstanceLock.h"
#include "views/Deletetable.h"
#include "views/FolderAnal.h"
#include "views/HDDFormUnit.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"
#include "views/Splash.h"
#include "views/Tablechange.h"
#include "views/UpdateWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSysInfo>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Returns the item texts in index order so a whole combo can be compared in one QCOMPARE; an empty
// combo gives an empty list.
QStringList comboItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

// Tab captions in index order, for comparing the pager's pages as a list.
QStringList pageTexts(const QTabWidget* pager) {
    QStringList texts;
    for (int i = 0; i < pager->count(); ++i)
        texts.append(pager->tabText(i));
    return texts;
}

// SHA-256 of the whole file; a file that cannot be opened yields an empty array instead of
// failing.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Files and folders sorted by name, without "." and "..", so comparing against a one-element list
// also catches any stray temp.mdb or leftover folder.
QStringList folderEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Dock tab captions in their expected order, compared against dockTabTexts() both at start-up and
// after the dock menu has been used.
const QStringList ToolTabs = {QStringLiteral("自動登録"), QStringLiteral("検索"),
                              QStringLiteral("テーブルの切り替え"),
                              QStringLiteral("テーブルの削除"), QStringLiteral("フォルダー分析")};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs initTestCase once, before any other slot.
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void catalogues_data();
    void catalogues();
    void captionNamesVersionAndSystem();
    void splashAndToolTabs();
    void setDockTabByCaption();
    void dockMenuHandsTheDiskList();
    void foreignFileIsReportedAndNeverTouched();
    void closeCompactsAndKeepsEveryRow_data();
    void closeCompactsAndKeepsEveryRow();
    void compactionFailureReportsAndStillCloses_data();
    void compactionFailureReportsAndStillCloses();
    void closeDuringAnOperationWaitsForIt();
    void compactionLeftoversGoAtStart();
    void catalogueThroughALink_data();
    void catalogueThroughALink();
    void lockTakenOverIsShownInTheStatusBar();
    void errorDisplayResetsWhatTheHandlerSet();
    void nestedErrorKeepsTheRunningOperationsMarks();
    void nestedFailedRegistrationIsNotLeftBusy();
    void updateWizardRunsFirstAndLogs();
};

// Which tables a catalogue holds -> what start-up lists and opens.
void TestStartup::catalogues_data() {
    // Each name in disks becomes a table of 3 rows; catalogues() sorts each name in others into a
    // kind of table by its name; expectedList is the list start-up should show.
    QTest::addColumn<QStringList>("disks");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QStringList>("expectedList");

    QTest::newRow("empty") << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("folder and model tables only")
        << QStringList{} << QStringList{"D1Folders", "D1Model"} << QStringList{};
    // The listed disks come out sorted ("Backup2014" before "Zdisk"), and neither AllHDDSearch,
    // though filled as a disk, nor AFolders appears.
    QTest::newRow("all-disk search and a folder table listed first")
        << QStringList{"Zdisk", "Backup2014"} << QStringList{"AFolders", "AllHDDSearch"}
        << QStringList{"Backup2014", "Zdisk"};
    QTest::newRow("one disk") << QStringList{"Photos"} << QStringList{} << QStringList{"Photos"};
    // Neither "A Disk" nor "x;y" is a plain identifier, so both are created through foreignTable
    // and are expected to stay out of the list.
    QTest::newRow("a foreign table name listed first")
        << QStringList{"Photos"} << QStringList{"A Disk", "x;y"} << QStringList{"Photos"};
}

void TestStartup::catalogues() {
    QFETCH(QStringList, disks);
    QFETCH(QStringList, others);
    QFETCH(QStringList, expectedList);
    AppFixture app;
    {
        CatalogFiller fill(app.catalogPath());
        for (const QString& d : disks)
            fill.disk(d, 3);
        // Order of the checks matters: AllHDDSearch is caught first, then names that are not plain
        // identifiers, then names containing "Model". So "D1Model" becomes a model table, and
        // "D1Folders" falls through to a folder table.
        for (const QString& o : others) {
            if (o == QStringLiteral("AllHDDSearch"))
                fill.disk(o, 2);
            else if (!isPlainIdentifier(o))
                fill.foreignTable(o);
            else if (o.contains(QStringLiteral("Model")))
                fill.modelTable(o);
            else
                fill.folderTable(o);
        }
    }
    MessageBoxAnswerer boxes;
    app.start();
    TMainForm& m = *app.main;
    // No row, not even one with foreign tables, may raise a message box during start-up.
    QVERIFY(boxes.texts.isEmpty());
    // One list feeds the main form and all three tool windows' combos alike.
    QCOMPARE(m.tableList(), expectedList);
    QCOMPARE(comboItems(m.forms().SearchFrm->TableCombo), expectedList);
    QCOMPARE(comboItems(m.forms().formTableChange->TableCombo), expectedList);
    QCOMPARE(comboItems(m.forms().frmDeletetable->TableCombo), expectedList);
    QCOMPARE(m.dockTabTexts(), ToolTabs);
    QCOMPARE(m.currentDockTab(), QStringLiteral("自動登録"));
    QCOMPARE(m.pager()->currentIndex(), 0); // "検出経過" stays in front
    // With no disk tables only the progress page exists: no browser page is created and the
    // dataset stays closed.
    if (expectedList.isEmpty()) {
        QCOMPARE(pageTexts(m.pager()), QStringList{QStringLiteral("検出経過")});
        QVERIFY(m.browserPage() == nullptr);
        QVERIFY(!m.browserDataset().isOpen());
    } else {
        // The first entry of the sorted list is opened as the second page, e.g. "Backup2014" for
        // the row with two disks.
        const QString first = expectedList.first();
        QCOMPARE(pageTexts(m.pager()), (QStringList{QStringLiteral("検出経過"), first}));
        QVERIFY(m.browserPage() != nullptr);
        QCOMPARE(m.browserPage()->windowTitle(), first);
        QCOMPARE(m.browserDataset().tableName(), first);
        QCOMPARE(m.browserDataset().currentRow(), 0);
        // Every disk in the data rows holds 3 rows; AllHDDSearch's 2 rows never show, since it is
        // never listed.
        QCOMPARE(m.browserPage()->lblrecord->text(), QStringLiteral("レコード数: 3"));
        QCOMPARE(m.browserPage()->DBEdit1->text(), first);
    }
}

void TestStartup::captionNamesVersionAndSystem() {
    AppFixture app;
    app.start();
    // A server's catalogue is named after them: several may be in use.
    const QString server =
        TestEngine::onServer() ? QStringLiteral("   カタログ: ") + app.catalogPath() : QString();
    // Caption parts are joined by three spaces: program name with version, "OS:" with Qt's pretty
    // product name, then the optional server suffix.
    QCOMPARE(app.main->windowTitle(),
             QStringLiteral("Tobrel   Ver.") + QStringLiteral(TOBREL_VERSION) +
                 QStringLiteral("   OS:") + QSysInfo::prettyProductName() + server);
    QCOMPARE(QStringLiteral(TOBREL_VERSION).split(u'.').size(), 4);
}

// The splash steps through 30, 50 and 100 with its texts; the operation
// panel and the status bar are laid out as the user sees them.
void TestStartup::splashAndToolTabs() {
    AppFixture app;
    // The form is built by hand rather than by app.start() so the splash signal can be connected
    // before show(). Both the update wizard and the start-up waits are turned off.
    TMainForm::Options o;
    o.folder = app.dir.path();
    o.catalogue = TestEngine::onServer() ? app.catalogPath() : QString();
    o.updateWizard = false;
    o.startupWaits = false;
    app.main = createForms(o);
    QList<int> steps;
    connect(app.main.get(), &TMainForm::splashProgressChanged, this,
            [&steps](int p) { steps.append(p); });
    // By the time show() and one processEvents() have returned, the splash must have reported
    // exactly 30, 50 and 100, in that order.
    app.main->show();
    QCoreApplication::processEvents();
    QCOMPARE(steps, (QList<int>{30, 50, 100}));

    // A standalone splash checks how the version and the loading text are worded, independent of
    // the main form.
    TSplash splash(QStringLiteral("1.0.0.1"));
    QCOMPARE(splash.versionText(), QStringLiteral("Version: 1.0.0.1"));
    QCOMPARE(splash.itemText(), QStringLiteral("データベースファイル読み込み中..."));

    TMainForm& m = *app.main;
    QCOMPARE(m.findChild<QToolButton*>("btnDispDock")->text(),
             QStringLiteral("Dockingフォームの表示"));
    QCOMPARE(m.findChild<QPushButton*>("btnquit")->text(), QStringLiteral("終了"));
    QStringList menu;
    for (const QAction* a : m.findChild<QMenu*>("DispDockMenu")->actions())
        menu.append(a->text());
    // Only the first four actions are compared; dockMenuHandsTheDiskList also uses the fifth, at
    // index 4.
    QCOMPARE(
        menu.mid(0, 4),
        (QStringList{QStringLiteral("自動登録表示"), QStringLiteral("検索表示"),
                     QStringLiteral("テーブル切り替え表示"), QStringLiteral("テーブル削除表示")}));
    QCOMPARE(m.pager()->tabText(0), QStringLiteral("検出経過"));
    // Status panels 0, 1 and 2 have fixed widths of 400, 300 and 130.
    QCOMPARE(m.statusPanel(0)->width(), 400);
    QCOMPARE(m.statusPanel(1)->width(), 300);
    QCOMPARE(m.statusPanel(2)->width(), 130);
    QVERIFY(!m.progressShown());
    // The catalogue file in use is named on the status bar, not in a panel.
    const QString catalogue = QStringLiteral("カタログ: ") + app.catalogPath();
    // The same text is put both on the tooltip and on the accessible description.
    QCOMPARE(m.statusBar()->toolTip(), catalogue);
    QCOMPARE(m.statusBar()->accessibleDescription(), catalogue);
}

void TestStartup::setDockTabByCaption() {
    AppFixture app;
    app.start();
    TMainForm& m = *app.main;
    // SetDockTab matches the caption exactly: an unknown caption, or one with a trailing space,
    // leaves the current tab where it was.
    m.SetDockTab(QStringLiteral("検索"));
    QCOMPARE(m.currentDockTab(), QStringLiteral("検索"));
    m.SetDockTab(QStringLiteral("no such tab"));
    QCOMPARE(m.currentDockTab(), QStringLiteral("検索"));
    m.SetDockTab(QStringLiteral("検索 ")); // exact text only
    QCOMPARE(m.currentDockTab(), QStringLiteral("検索"));
    m.SetDockTab(QStringLiteral("テーブルの削除"));
    QCOMPARE(m.currentDockTab(), QStringLiteral("テーブルの削除"));
}

// "検索表示" re-docks a floated window and hands it the disk list again;
// "テーブル削除表示" re-docks without touching the deletion window's list.
void TestStartup::dockMenuHandsTheDiskList() {
    AppFixture app;
    {
        CatalogFiller fill(app.catalogPath());
        fill.disk(QStringLiteral("Disk1"), 1);
    }
    app.start();
    TMainForm& m = *app.main;
    auto* search = m.forms().SearchFrm;
    auto* del = m.forms().frmDeletetable;
    // Both combos are emptied first, so that any entry seen later can only have come from the menu
    // action.
    search->TableCombo->clear();
    del->TableCombo->clear();
    auto* searchDock = m.findChild<QDockWidget*>(QStringLiteral("SearchFrmDock"));
    QVERIFY(searchDock != nullptr);
    searchDock->setFloating(true);

    // Action 1 is "検索表示" in the order checked in splashAndToolTabs; it must re-dock the floated
    // window and refill the combo with Disk1.
    m.findChild<QMenu*>("DispDockMenu")->actions().at(1)->trigger();
    QVERIFY(!searchDock->isFloating());
    QCOMPARE(comboItems(search->TableCombo), QStringList{QStringLiteral("Disk1")});
    // Action 3 re-docks the deletion window but must leave its emptied combo at 0 items.
    m.findChild<QMenu*>("DispDockMenu")->actions().at(3)->trigger();
    QCOMPARE(del->TableCombo->count(), 0);
    auto* folder = m.forms().frmFolderAnal;
    folder->cmbHDDName->clear();
    // Action 4 refills the folder analysis window's cmbHDDName with the disk list.
    m.findChild<QMenu*>("DispDockMenu")->actions().at(4)->trigger();
    QCOMPARE(comboItems(folder->cmbHDDName), QStringList{QStringLiteral("Disk1")});
    // Using the menu must not add, remove or reorder any dock tab.
    QCOMPARE(m.dockTabTexts(), ToolTabs);
}

// A file that is not a catalogue: the error names it, the window stays, and
// closing leaves the file exactly as it was.
void TestStartup::foreignFileIsReportedAndNeverTouched() {
    TOBREL_FILE_CATALOGUE_ONLY();
    AppFixture app;
    {
        QFile f(app.catalogPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length 30 is passed explicitly because the content holds NUL bytes; without it,
        // writing would stop at the first NUL.
        f.write(QByteArray("\0\x01\0\0Standard Jet DB\0\0 not ours", 30));
    }
    // The hash is taken before start, so the check after close proves neither opening nor closing
    // changed a byte.
    const QByteArray before = fileHash(app.catalogPath());
    MessageBoxAnswerer boxes;
    app.start();
    // The box may come after start() returns, hence QTRY; exactly one is expected.
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(app.catalogPath()), qPrintable(boxes.texts.first()));
    QVERIFY(app.main->isVisible());
    QVERIFY(!app.main->catalogReady());
    QVERIFY(app.main->tableList().isEmpty());

    app.main->close();
    QVERIFY(!app.main->isVisible());
    // Closing adds no second box, even though the catalogue never opened.
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(fileHash(app.catalogPath()), before);
    // Only Vinmark.mdb remains: no temp.mdb, no lock file, nothing else written beside it.
    QCOMPARE(folderEntries(app.dir.path()), QStringList{QStringLiteral("Vinmark.mdb")});
}

// "終了" and the close box run the same sequence: afterwards the folder holds
// the catalogue alone, compacted, with every table and row; a temp.mdb left
// by an earlier run is removed first.
void TestStartup::closeCompactsAndKeepsEveryRow_data() {
    // how selects which close route is taken; leftover puts a stale temp.mdb in the folder before
    // start.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("leftover");
    QTest::newRow("終了") << QStringLiteral("終了") << false;
    QTest::newRow("Ctrl+Q") << QStringLiteral("Ctrl+Q") << false;
    QTest::newRow("close box") << QStringLiteral("close box") << false;
    QTest::newRow("close box, leftover temp.mdb") << QStringLiteral("close box") << true;
}

void TestStartup::closeCompactsAndKeepsEveryRow() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QFETCH(QString, how);
    QFETCH(bool, leftover);
    AppFixture app;
    {
        CatalogFiller fill(app.catalogPath());
        // Of Disk1's 300 rows, the final check expects 100 to survive the delete below.
        fill.disk(QStringLiteral("Disk1"), 300);
        fill.disk(QStringLiteral("Disk2"), 5);
        fill.folderTable(QStringLiteral("Disk1Folders"));
        // Deleted rows leave free pages that compaction gives back.
        fill.catalog().exec(QStringLiteral("DELETE FROM Disk1 WHERE ID > 100"));
    }
    if (leftover) {
        QFile t(app.dir.filePath(QStringLiteral("temp.mdb")));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("stale");
    }
    // The size is taken after the delete but before start; compaction must make the file strictly
    // smaller.
    const qint64 sizeBefore = QFileInfo(app.catalogPath()).size();
    MessageBoxAnswerer boxes;
    app.start();
    if (how == QStringLiteral("終了")) {
        QTest::mouseClick(app.main->findChild<QPushButton*>("btnquit"), Qt::LeftButton);
    } else if (how == QStringLiteral("Ctrl+Q")) {
        // The shortcut only reaches the window once it is active, so wait for that first.
        QVERIFY(QTest::qWaitForWindowActive(app.main.get()));
        QTest::keyClick(app.main.get(), Qt::Key_Q, Qt::ControlModifier);
    } else {
        app.main->close();
    }
    QVERIFY(!app.main->isVisible());
    // All box texts are joined with '|' so that a failure shows every one of them.
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'|')));
    QCOMPARE(folderEntries(app.dir.path()), QStringList{QStringLiteral("Vinmark.mdb")});
    QVERIFY(QFileInfo(app.catalogPath()).size() < sizeBefore);

    CatalogFiller after(app.catalogPath());
    // All three tables survive compaction, including the folder table.
    QCOMPARE(after.catalog().tableNames(),
             (QStringList{QStringLiteral("Disk1"), QStringLiteral("Disk1Folders"),
                          QStringLiteral("Disk2")}));
    QCOMPARE(after.catalog().scalar(QStringLiteral("SELECT count(*) FROM Disk1")).toInt(), 100);
    QCOMPARE(after.catalog().scalar(QStringLiteral("SELECT count(*) FROM Disk2")).toInt(), 5);
    // A single Disk2 row is read back by ID to confirm its content, not just the count, survived.
    QCOMPARE(
        after.catalog().scalar(QStringLiteral("SELECT Path FROM Disk2 WHERE ID = 5")).toString(),
        QStringLiteral("/media/u/D/dir/file5.txt"));
}

// Compaction fails: the user is told, the catalogue stays as it was, no
// temp.mdb is left where it could be removed, and the window still closes.
void TestStartup::compactionFailureReportsAndStillCloses_data() {
    // Two ways for compaction to fail: temp.mdb cannot be cleared, or another connection holds the
    // catalogue.
    QTest::addColumn<bool>("tempIsAFolder"); // else another program holds the file locked
    QTest::newRow("temp.mdb cannot be cleared") << true;
    QTest::newRow("catalogue locked by another program") << false;
}

void TestStartup::compactionFailureReportsAndStillCloses() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QFETCH(bool, tempIsAFolder);
    AppFixture app;
    {
        CatalogFiller fill(app.catalogPath());
        fill.disk(QStringLiteral("Disk1"), 20);
    }
    if (tempIsAFolder)
        QVERIFY(QDir(app.dir.path()).mkpath(QStringLiteral("temp.mdb/inside")));
    MessageBoxAnswerer boxes;
    app.start();
    app.main->catalog().disconnect(); // every handle closed: the hash is the file's
    const QByteArray before = fileHash(app.catalogPath());
    std::unique_ptr<CatalogFiller> other;
    if (!tempIsAFolder) {
        // A second connection holds an exclusive transaction through the whole close. It is
        // released by the reset below, before the file is hashed.
        other = std::make_unique<CatalogFiller>(app.catalogPath());
        other->catalog().exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    app.main->close();
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.first().contains(QStringLiteral("コンパクト化に失敗しました")));
    // In the folder case the message must name temp.mdb; in the lock case no temp.mdb may be left
    // behind.
    if (tempIsAFolder)
        QVERIFY(boxes.texts.first().contains(QStringLiteral("temp.mdb")));
    else
        QVERIFY(!QFileInfo::exists(app.dir.filePath(QStringLiteral("temp.mdb"))));
    QVERIFY(!app.main->isVisible());
    other.reset();
    // Unchanged bytes and all 20 rows show that the failed compaction left the catalogue as it
    // was.
    QCOMPARE(fileHash(app.catalogPath()), before);
    CatalogFiller after(app.catalogPath());
    QCOMPARE(after.catalog().scalar(QStringLiteral("SELECT count(*) FROM Disk1")).toInt(), 20);
}

// Closing while a handler runs a long loop: the loop is asked to stop, and
// the catalogue is closed and compacted only once it has returned.
void TestStartup::closeDuringAnOperationWaitsForIt() {
    AppFixture app;
    {
        CatalogFiller fill(app.catalogPath());
        fill.disk(QStringLiteral("Disk1"), 5);
    }
    app.start();
    TMainForm& m = *app.main;
    // Records the state seen inside the handler, since it is checked only after guard returns.
    bool stillOpenInside = false;
    m.guard([&] {
        // The zero-delay timer lets close() fire during the loop's event pumping, that is, while
        // guard is still running.
        QTimer::singleShot(0, &m, [&m] { m.close(); });
        QElapsedTimer t;
        t.start();
        // Loop until close() sets the cancel flag, bounded at 5000 ms so a close that never sets
        // it cannot hang the run; each pass pumps events for at most 10 ms.
        while (!m.GetCancel() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // At this point the window is still visible and the dataset still open, which shows the
        // close was deferred.
        stillOpenInside = m.isVisible() && m.browserDataset().isOpen();
        // The flag is cleared before returning, so the close that was held back can go ahead.
        m.clearCancel();
    });
    QVERIFY(stillOpenInside);
    // The deferred close finishes only after guard returns, hence QTRY.
    QTRY_VERIFY(!m.isVisible());
    QVERIFY(!QFileInfo::exists(app.dir.filePath(QStringLiteral("temp.mdb"))));
}

// A killed compaction leaves temp.mdb and its journal: both go when the
// program starts again, before anything else; the catalogue stays.
void TestStartup::compactionLeftoversGoAtStart() {
    TOBREL_FILE_CATALOGUE_ONLY();
    AppFixture app;
    {
        CatalogFiller fill(app.catalogPath());
        fill.disk(QStringLiteral("Disk1"), 4);
    }
    // Both leftovers get dummy content; only their names matter.
    for (const char* name : {"temp.mdb", "temp.mdb-journal"}) {
        QFile f(app.dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("left by a killed compaction");
    }
    MessageBoxAnswerer boxes;
    app.start();
    // The open catalogue's log files may sit beside it; nothing of temp.mdb does.
    QCOMPARE(folderEntries(app.dir.path()).filter(QStringLiteral("temp")), QStringList());
    QVERIFY(folderEntries(app.dir.path()).contains(QStringLiteral("Vinmark.mdb")));
    QCOMPARE(app.main->tableList(), QStringList{QStringLiteral("Disk1")});
    QVERIFY(boxes.texts.isEmpty());
}

// Vinmark.mdb a symbolic link to a catalogue elsewhere (or to where one is
// to be): the program works on the file the link leads to, and after the
// close the link is still a link to the compacted catalogue.
void TestStartup::catalogueThroughALink_data() {
    QTest::addColumn<bool>("dangling");
    QTest::newRow("link to a catalogue") << false;
    QTest::newRow("dangling link") << true;
}

void TestStartup::catalogueThroughALink() {
    TOBREL_FILE_CATALOGUE_ONLY();
    QFETCH(bool, dangling);
    AppFixture app;
    // The link target lives in a separate temporary folder, so each folder's contents can be
    // checked on its own.
    QTemporaryDir store;
    const QString target = store.filePath(QStringLiteral("shared.mdb"));
    if (!dangling) {
        CatalogFiller fill(target);
        fill.disk(QStringLiteral("Disk1"), 5);
    }
    // Creates Vinmark.mdb as a symbolic link; in the dangling case the target file does not exist
    // yet.
    QVERIFY(QFile::link(target, app.catalogPath()));
    MessageBoxAnswerer boxes;
    app.start();
    TMainForm& m = *app.main;
    // Even through a dangling link the catalogue comes up ready, with no tables.
    QVERIFY(m.catalogReady());
    QCOMPARE(m.tableList(), dangling ? QStringList() : QStringList{QStringLiteral("Disk1")});
    // Creating Disk2 gives the catalogue new content that must survive the compaction at close.
    QVERIFY(m.CreateTable(QStringLiteral("Disk2")));
    m.close();
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'|')));
    // After close the path is still a link, still pointing at target, and neither folder holds
    // anything extra.
    QVERIFY(QFileInfo(app.catalogPath()).isSymLink());
    QCOMPARE(QFile::symLinkTarget(app.catalogPath()), target);
    QCOMPARE(folderEntries(app.dir.path()), QStringList{QStringLiteral("Vinmark.mdb")});
    QCOMPARE(folderEntries(store.path()), QStringList{QStringLiteral("shared.mdb")});
    CatalogFiller after(target);
    // A dangling link ends up with only the table created during the run.
    QCOMPARE(after.catalog().tableNames(),
             dangling ? QStringList{QStringLiteral("Disk2")}
                      : (QStringList{QStringLiteral("Disk1"), QStringLiteral("Disk2")}));
}

// The program entry takes the lock before the window: an empty lock file (a
// power cut) is taken over, and the status bar says so.
void TestStartup::lockTakenOverIsShownInTheStatusBar() {
    TOBREL_FILE_CATALOGUE_ONLY();
    AppFixture app;
    {
        // Opening for writing and closing at once leaves a zero-length lock file beside the
        // catalogue.
        QFile f(app.catalogPath() + QStringLiteral(".lock"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The lock is taken here, before start(); its take-over text is handed to the fixture as
    // startupNotice so the window can show it in status panel 0.
    InstanceLock lock(app.catalogPath());
    QVERIFY(lock.tryLock());
    app.startupNotice = lock.takeOverText();
    app.start();
    // The notice must both begin with the take-over text and mention the empty lock file.
    QVERIFY2(app.main->statusText(0).startsWith(QStringLiteral("前回のロックを引き継ぎました")),
             qPrintable(app.main->statusText(0)));
    QVERIFY(app.main->statusText(0).contains(QStringLiteral("空のロックファイル")));
}

// An error escaping a handler is shown with its text, and what the handler
// had set is reset: hourglass, progress panel, busy marks.
void TestStartup::errorDisplayResetsWhatTheHandlerSet() {
    AppFixture app;
    app.start();
    TMainForm& m = *app.main;
    // The answerer is created after start(), so only the handler's box is captured.
    MessageBoxAnswerer boxes;
    // The handler sets cursor, progress and busy marks, then throws; guard must undo every one of
    // them.
    m.guard([&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m.setProgressMode(true);
        m.setProgress(40);
        m.forms().frmFolderAnal->setBusy(true);
        throw DbError(QStringLiteral("テーブル X が見つかりません。"));
    });
    QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("テーブル X が見つかりません。")});
    // No override cursor at all means the single one pushed in the handler was popped.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!m.progressShown());
    QCOMPARE(m.progressValue(), 0);
    QVERIFY(!m.forms().frmFolderAnal->isBusy());
}

// A handler that fails while a long operation pumps events (a grid edit
// during a folder analysis) is reported, but the operation still running
// keeps its busy marks, progress panel and hourglass: its buttons stay
// disabled, so it cannot be started a second time inside itself.
void TestStartup::nestedErrorKeepsTheRunningOperationsMarks() {
    AppFixture app;
    app.start();
    TMainForm& m = *app.main;
    auto* folder = m.forms().frmFolderAnal;
    MessageBoxAnswerer boxes;
    // Each snapshot starts at the opposite of its expected value, so an inner callback that never
    // ran would fail the checks.
    bool busyAfter = false;
    bool setupBusyAfter = false;
    bool progressAfter = false;
    int percentAfter = -1;
    bool hourglassAfter = false;
    m.guard([&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        folder->setBusy(true);
        m.forms().SetupHDDfrm->setCancelFlag(true);
        m.setProgressMode(true);
        m.setProgress(40);
        bool ran = false;
        // The inner guard runs from a timer delivered while QTRY_VERIFY pumps events, so it is
        // nested inside the outer handler.
        QTimer::singleShot(0, &m, [&] {
            m.guard([] { throw DbError(QStringLiteral("UNIQUE constraint failed: D.ID")); });
            ran = true;
        });
        QTRY_VERIFY(ran);
        // The snapshot is taken after the inner error has been reported but before the outer
        // handler clears its own marks.
        busyAfter = folder->isBusy();
        setupBusyAfter = m.forms().SetupHDDfrm->cancelFlag();
        progressAfter = m.progressShown();
        percentAfter = m.progressValue();
        hourglassAfter = QApplication::overrideCursor() != nullptr;
        // The outer handler clears its own marks; the last check confirms the cursor stack ends up
        // balanced.
        folder->setBusy(false);
        m.forms().SetupHDDfrm->setCancelFlag(false);
        m.setProgressMode(false);
        QApplication::restoreOverrideCursor();
    });
    // Exactly one box, carrying the inner error's text verbatim.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("UNIQUE constraint failed: D.ID")});
    QVERIFY(busyAfter);
    QVERIFY(setupBusyAfter);
    QVERIFY(progressAfter);
    QCOMPARE(percentAfter, 40);
    QVERIFY(hourglassAfter);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// 登録 pressed while a folder analysis pumps events: the registration is
// refused, the set-up window stays usable, the analysis still busy.
void TestStartup::nestedFailedRegistrationIsNotLeftBusy() {
    AppFixture app;
    app.start();
    TMainForm& m = *app.main;
    auto* folder = m.forms().frmFolderAnal;
    auto* setup = m.forms().SetupHDDfrm;
    setup->setRegistFlag(true);
    setup->chkAppend->setChecked(true); // appending to a disk that does not exist
    m.SetDockTab(QStringLiteral("自動登録"));
    MessageBoxAnswerer boxes;
    // Starts true, the opposite of what is expected, so a click that never ran would fail.
    bool setupBusyAfter = true;
    bool folderBusyAfter = false;
    m.guard([&] {
        folder->setBusy(true);
        bool ran = false;
        QTimer::singleShot(0, &m, [&] {
            // The click lands while the outer handler is pumping events, that is, during the
            // running analysis.
            QTest::mouseClick(setup->registBtn, Qt::LeftButton);
            ran = true;
        });
        QTRY_VERIFY(ran);
        setupBusyAfter = setup->cancelFlag();
        folderBusyAfter = folder->isBusy();
        folder->setBusy(false);
    });
    // The refusal text is TMainForm::OtherOperationRunning, decoded as UTF-8.
    QCOMPARE(boxes.texts, QStringList{QString::fromUtf8(TMainForm::OtherOperationRunning)});
    // The refused registration must not leave the set-up window marked busy, while the analysis
    // keeps its mark.
    QVERIFY(!setupBusyAfter);
    QVERIFY(folderBusyAfter);
}

// With the wizard on, it comes first (before the splash), captioned
// "Tobrel Update", makes the folder current, reports and logs.
void TestStartup::updateWizardRunsFirstAndLogs() {
    AppFixture app;
    {
        // An update info file with version 9.0 is placed in the folder for the wizard to find.
        QFile inf(app.dir.filePath(QStringLiteral("TobrelUp.inf")));
        QVERIFY(inf.open(QIODevice::WriteOnly));
        inf.write("[Tobrel]\nVersion=9.0\nInfo=Faster search\n");
    }
    TMainForm::Options o;
    o.folder = app.dir.path();
    o.updateWizard = true;
    o.startupWaits = false;
    app.main = createForms(o);
    QStringList events;
    connect(app.main.get(), &TMainForm::splashProgressChanged, this,
            [&events](int p) { events.append(QString::number(p)); });
    QString shown;
    // The wizard runs modally inside show(), so a timer polling every 20 ms for the active modal
    // TUpdateWizard drives it from within that modal loop.
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto* w = qobject_cast<TUpdateWizard*>(QApplication::activeModalWidget());
        if (w == nullptr)
            return;
        // On the first visit the wizard has not checked yet: record it, verify caption and working
        // folder, and advance. On a later visit, read the result and accept.
        if (!w->checked()) {
            events.append(QStringLiteral("wizard"));
            QCOMPARE(w->windowTitle(), QStringLiteral("Tobrel Update"));
            // Compared with the canonical path, since the current path may resolve symbolic links.
            QCOMPARE(QDir::currentPath(), QDir(app.dir.path()).canonicalPath());
            w->next();
        } else {
            shown = w->resultText();
            w->accept();
        }
    });
    driver.start();
    app.main->show();
    QCoreApplication::processEvents();
    // The driver is stopped once show() has returned, so it cannot act on later dialogs.
    driver.stop();
    // "wizard" must come before every splash step.
    QCOMPARE(events, (QStringList{QStringLiteral("wizard"), QStringLiteral("30"),
                                  QStringLiteral("50"), QStringLiteral("100")}));
    QVERIFY2(shown.contains(QStringLiteral("9.0")), qPrintable(shown));
    QFile log(app.dir.filePath(QStringLiteral("WUPDATE.LOG")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Empty lines are dropped, so exactly one logged entry is expected, and it must mention the
    // new version.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(QStringLiteral("9.0")));
}

// QTEST_MAIN provides main(); the moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
