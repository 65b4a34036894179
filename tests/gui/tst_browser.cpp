/*
 * Drives the main window's TformHDD table page in a running program. init builds a fresh
 * AppFixture and routes file URLs to a UrlRecorder, so "opening" a file only records its URL.
 * startWith fills the catalogue with CatalogFiller and then starts the program, and showPage
 * brings the page to the front by clicking its tab. The tests check column widths, the lower
 * panel's height, navigator editing, the drive box, path re-rooting on double-click, how pages
 * accumulate, and how refused writes and unreadable records are reported. cleanup removes the URL
 * handler before the fixture is destroyed.
 */
#include "CatalogFiller.h"
#include "GuiTestUtil.h"

#include <QScopeGuard>

#include "app/Main.h"
#include "db/TableDataset.h"
#include "db/TableModel.h"
#include "scan/FileNameCodec.h"
#include "views/DispFolderAnal.h"
#include "views/FileOpener.h"
#include "views/HDDFormUnit.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

// Stands in for the desktop's default program: records what it was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // URLs in the order they were asked to open; cleared in init for each test.
    QList<QUrl> urls;
public Q_SLOTS:
    // init registers this slot by the name "open", so it must stay a slot under that name.
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

QModelIndex cell(const TformHDD& b, int row, int column) {
    return b.DBGrid1->model()->index(row, column);
}

// Scrolling first keeps the target rectangle inside the viewport; a row below the visible ones
// would otherwise be clicked at a point outside the viewport.
void clickCell(TformHDD& b, int row, int column) {
    const QModelIndex index = cell(b, row, column);
    b.DBGrid1->scrollTo(index);
    QTest::mouseClick(b.DBGrid1->viewport(), Qt::LeftButton, {},
                      b.DBGrid1->visualRect(index).center());
}

// The single click makes the cell current before the double-click arrives, the way the first press
// of a real double-click does.
void doubleClickCell(TformHDD& b, int row, int column) {
    const QModelIndex index = cell(b, row, column);
    b.DBGrid1->scrollTo(index);
    const QPoint at = b.DBGrid1->visualRect(index).center();
    QTest::mouseClick(b.DBGrid1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(b.DBGrid1->viewport(), Qt::LeftButton, {}, at);
}

// The QVERIFY2 records a failure named after the button when it is disabled, so pressing a
// greyed-out button cannot pass unnoticed.
void press(TformHDD& b, DBNavigator::Button button) {
    QToolButton* t = b.DBNavigator1->button(button);
    QVERIFY2(t->isEnabled(), qPrintable(t->accessibleName()));
    QTest::mouseClick(t, Qt::LeftButton);
}

// The IDs of a table's rows in order, joined by commas.
QString idsOf(Catalog& catalog, const QString& table) {
    // Reading the IDs sorted gives a stable string; for example, after row ID 2 is deleted from
    // IDs 1 to 3, the result is "1,3".
    QStringList ids;
    for (const QVariantList& row : queryRows(
             catalog,
             QStringLiteral("SELECT \"ID\" FROM %1 ORDER BY \"ID\"").arg(quotedIdentifier(table))))
        ids.append(row.first().toString());
    return ids.join(u',');
}

} // namespace

class TestBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void init();
    void cleanup();

    void emptyTableColumnsAre150();
    void shortTableWidthsFollowWidestValue();
    void startUpPageMeasuresAScreenful();
    void lowerPanelIsOuterHeightLess320();
    void panelFollowsGridAndGridFollowsDataset();
    void storedNullExtensionReadsEmpty();
    void navigatorMovesAndWrites();
    void navigatorDeleteAsksFirst();
    void driveBoxListsVolumesAndChangeSelectsSearch();
    void reRooting_data();
    void reRooting();
    void doubleClickOpensReRootedFile();
    void doubleClickDecidesByTheKindOfTable_data();
    void doubleClickDecidesByTheKindOfTable();
    void doubleClickOnMissingFileNamesIt();
    void doubleClickWithoutAProgramSaysWhy_data();
    void doubleClickWithoutAProgramSaysWhy();
    void doubleClickOpensNonUtf8Name();
    void tablePagesAccumulate();
    void failedCellEditIsReported_data();
    void failedCellEditIsReported();
    void unreadableRecordIsReported();

private:
    // The filler lives in its own block, so it is destroyed before the program opens the same
    // catalogue.
    void startWith(const std::function<void(CatalogFiller&)>& fill);
    void showPage();
    // Dereferences without a check; startWith has already verified that the page exists.
    [[nodiscard]] TformHDD& browser() const { return *m_app->main->browserPage(); }

    // Rebuilt in init, so each test gets its own temporary catalogue and window.
    std::unique_ptr<AppFixture> m_app;
    UrlRecorder m_urls;
};

void TestBrowser::init() {
    m_app = std::make_unique<AppFixture>();
    m_urls.urls.clear();
    // Any file opened through QDesktopServices in a test ends up in m_urls instead of a desktop
    // program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
}

void TestBrowser::cleanup() {
    // The handler points at m_urls, so it is removed before anything else is torn down.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    m_app.reset();
}

void TestBrowser::startWith(const std::function<void(CatalogFiller&)>& fill) {
    {
        CatalogFiller f(m_app->catalogPath());
        fill(f);
    }
    m_app->start();
    QVERIFY(m_app->main->browserPage() != nullptr);
}

void TestBrowser::showPage() {
    // As the user does: click the page's tab.
    QTabWidget* pager = m_app->main->pager();
    QTabBar* bar = pager->tabBar();
    // Clicks the centre of the page's own tab; the page can be at different indices depending on
    // how many pages were added.
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->tabRect(pager->indexOf(m_app->main->browserPage())).center());
    QCOMPARE(pager->currentWidget(), m_app->main->browserPage());
}

void TestBrowser::emptyTableColumnsAre150() {
    // A disk table with no rows: all seven columns fall back to a width of 150, and the record
    // panel stays blank.
    startWith([](CatalogFiller& f) { f.disk(QStringLiteral("Empty"), QList<DiskRow>{}); });
    TformHDD& b = browser();
    QCOMPARE(b.lblrecord->text(), QStringLiteral("レコード数: 0"));
    QCOMPARE(b.DBGrid1->model()->columnCount(), 7);
    for (int i = 0; i < 7; ++i)
        QCOMPARE(b.DBGrid1->columnWidth(i), 150);
    QVERIFY(b.DBEdit1->text().isEmpty());
}

// Fewer records than grid rows: every column is its widest trimmed value + 95,
// titles not measured; the dataset stands on its first record afterwards.
void TestBrowser::shortTableWidthsFollowWidestValue() {
    // The size of the second row has surrounding spaces, so the widths show that values are
    // trimmed before they are measured.
    const QList<DiskRow> rows = {
        {QStringLiteral("/media/u/D/"), QStringLiteral("/media/u/D/a.txt"), QStringLiteral("1")},
        {QStringLiteral("/media/u/D/"),
         QStringLiteral("/media/u/D/a rather longer folder name/and a long file name.jpeg"),
         QStringLiteral("  123456789  ")},
        {QStringLiteral("/media/u/D/"), QStringLiteral("/media/u/D/b.c"), QStringLiteral("22")},
    };
    startWith([&](CatalogFiller& f) { f.disk(QStringLiteral("Short"), rows); });
    showPage();
    TformHDD& b = browser();
    // Moving to the last record before Gridfit shows that fitting returns the dataset to row 0.
    b.dataset()->last();
    b.Gridfit();
    QCOMPARE(b.dataset()->currentRow(), 0);
    const QFontMetrics fm(b.DBGrid1->font());
    // Measures the widest trimmed value of a column over the three rows and adds the 95-pixel
    // margin.
    const auto widest = [&](int column) {
        int w = 0;
        for (int r = 0; r < 3; ++r)
            w = std::max(
                w, fm.horizontalAdvance(b.dataset()->valueAt(r, column).toString().trimmed()));
        return w + 95;
    };
    // Column 0 holds the IDs 1 to 3 and is compared against the width of "1"; the title is not
    // measured.
    QCOMPARE(b.DBGrid1->columnWidth(0), fm.horizontalAdvance(QStringLiteral("1")) + 95);
    QCOMPARE(b.DBGrid1->columnWidth(3), widest(3));
    QCOMPARE(b.DBGrid1->columnWidth(4), widest(4));
    // Column 5 is the widest size, "123456789", measured without the spaces that were stored
    // around it.
    QCOMPARE(b.DBGrid1->columnWidth(5), fm.horizontalAdvance(QStringLiteral("123456789")) + 95);
    QCOMPARE(b.DBGrid1->columnWidth(6), widest(6));
}

// The page opened at start-up lies behind "検出経過", yet its widths follow
// the first screenful of records: a long path on row 9 counts, a longer one
// on row 200 does not.
void TestBrowser::startUpPageMeasuresAScreenful() {
    QList<DiskRow> rows;
    for (int i = 1; i <= 300; ++i)
        rows.append({QStringLiteral("/"), QStringLiteral("/f%1").arg(i), QStringLiteral("1")});
    const QString near = QStringLiteral("/a/fairly/long/path/within/the/first/screen.txt");
    const QString far = near + QStringLiteral("/and/much/longer/far/below/the/first/screen");
    // Indices 8 and 199 are records 9 and 200; only the first lies within the first screenful.
    rows[8].path = near;
    rows[199].path = far;
    startWith([&](CatalogFiller& f) { f.disk(QStringLiteral("D"), rows); });
    TformHDD& b = browser();
    // Index 0 is the "検出経過" page, so the browser is still behind it when the widths are checked.
    QCOMPARE(m_app->main->pager()->currentIndex(), 0);
    const QFontMetrics fm(b.DBGrid1->font());
    QCOMPARE(b.DBGrid1->columnWidth(3), fm.horizontalAdvance(near) + 95);
    QCOMPARE(b.dataset()->currentRow(), 0);
}

void TestBrowser::lowerPanelIsOuterHeightLess320() {
    startWith([](CatalogFiller& f) { f.disk(QStringLiteral("D"), 3); });
    TformHDD& b = browser();
    // A child window has no frame: its outer height is its height.
    QWidget holder;
    holder.resize(1000, 700);
    // A second, undocked page whose parent is holder, so holder deletes it at the end of the test.
    auto* other =
        new TformHDD(*m_app->main, *m_app->main, *m_app->main, QString(), QString(), &holder);
    other->setGeometry(0, 0, 900, 500);
    holder.show();
    // Outer height 500 less 320 gives 180. The bottom edge at 499 shows the panel sits at the
    // page's lower edge.
    QTRY_COMPARE(other->LowerPanel->height(), 180);
    QTRY_COMPARE(other->LowerPanel->geometry().bottom(), 499);
    other->setGeometry(0, 0, 900, 600);
    // Resizing to 600 recomputes the height: 600 - 320 = 280.
    QTRY_COMPARE(other->LowerPanel->height(), 280);
    // The docked page follows its own height.
    showPage();
    // std::max keeps the expected value at 0 or more should the page be shorter than 320.
    QTRY_COMPARE(b.LowerPanel->height(), std::max(0, b.height() - 320));
    QVERIFY(b.LowerPanel->height() > 0);
}

// Clicking a row moves the dataset and the panel; moving the dataset moves
// the grid's current row.
void TestBrowser::panelFollowsGridAndGridFollowsDataset() {
    startWith([](CatalogFiller& f) { f.disk(QStringLiteral("D"), 40); });
    showPage();
    TformHDD& b = browser();
    // DBEdit2 shows the record's ID, and IDs start at 1, so row 0 shows "1".
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("1"));
    // Row 4 holds ID 5 and size 5 * 10 = 50, as the generated disk table makes them.
    clickCell(b, 4, 3);
    QCOMPARE(b.dataset()->currentRow(), 4);
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("5"));
    QCOMPARE(b.DBEdit4->text(), QStringLiteral("50")); // "File Size:" shows FileSize
    QCOMPARE(b.DBEdit3->text(), QStringLiteral("/media/u/D/"));
    QCOMPARE(b.DBEdit5->text(), QStringLiteral(".txt"));
    QCOMPARE(b.DBMemo1->toPlainText(), QStringLiteral("/media/u/D/dir/file5.txt"));
    QCOMPARE(b.DBMemo2->toPlainText(), QStringLiteral("file5.txt"));

    // Moving the dataset moves the grid's current row, keeps the column last clicked (3), and
    // scrolls the row into view.
    b.dataset()->setCurrentRow(30);
    QCOMPARE(b.DBGrid1->currentIndex().row(), 30);
    QCOMPARE(b.DBGrid1->currentIndex().column(), 3);
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("31"));
    QVERIFY(b.DBGrid1->viewport()->rect().intersects(b.DBGrid1->visualRect(cell(b, 30, 3))));
}

// Rows written as NULL by an earlier version read as empty.
void TestBrowser::storedNullExtensionReadsEmpty() {
    startWith([](CatalogFiller& f) {
        f.disk(QStringLiteral("D"), 2);
        // Writes NULL into every EX cell, which the fields and the grid must then show as empty.
        f.catalog().exec(QStringLiteral("UPDATE \"D\" SET \"EX\" = NULL"));
    });
    TformHDD& b = browser();
    QCOMPARE(b.DBEdit5->text(), QString());
    const int ex = b.dataset()->fieldIndex(QStringLiteral("EX"));
    QCOMPARE(b.DBGrid1->model()->data(cell(b, 1, ex), Qt::DisplayRole).toString(), QString());
    QCOMPARE(b.dataset()->fieldText(QStringLiteral("EX")), QString());
}

void TestBrowser::navigatorMovesAndWrites() {
    startWith([](CatalogFiller& f) { f.disk(QStringLiteral("D"), 10); });
    showPage();
    TformHDD& b = browser();
    TableDataset& d = *b.dataset();
    // The dataset starts on its first record, where First cannot be pressed.
    QVERIFY(!b.DBNavigator1->button(DBNavigator::First)->isEnabled());
    press(b, DBNavigator::Last);
    QCOMPARE(d.currentRow(), 9);
    QCOMPARE(b.DBGrid1->currentIndex().row(), 9);
    QVERIFY(!b.DBNavigator1->button(DBNavigator::Next)->isEnabled());
    press(b, DBNavigator::Prior);
    // Prior from the last row, index 9, lands on index 8, whose ID is 9.
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("9"));
    press(b, DBNavigator::First);
    press(b, DBNavigator::Next);
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("2"));

    // Edit the path by typing, then post.
    press(b, DBNavigator::Edit);
    QVERIFY(b.DBNavigator1->button(DBNavigator::Post)->isEnabled());
    b.DBMemo1->selectAll();
    QTest::keyClicks(b.DBMemo1, QStringLiteral("/media/u/D/renamed.txt"));
    press(b, DBNavigator::Post);
    // A separate connection to the same catalogue confirms that the edit really reached storage.
    CatalogFiller check(m_app->catalogPath());
    QCOMPARE(check.catalog()
                 .scalar(QStringLiteral("SELECT \"Path\" FROM \"D\" WHERE \"ID\" = 2"))
                 .toString(),
             QStringLiteral("/media/u/D/renamed.txt"));

    // Typing then Cancel writes nothing.
    b.DBEdit1->selectAll();
    QTest::keyClicks(b.DBEdit1, QStringLiteral("Other"));
    QVERIFY(b.DBNavigator1->button(DBNavigator::Cancel)->isEnabled());
    press(b, DBNavigator::Cancel);
    // Cancel restores the field's old value "D", and the count that follows confirms no row took
    // "Other".
    QCOMPARE(b.DBEdit1->text(), QStringLiteral("D"));
    QCOMPARE(check.catalog()
                 .scalar(QStringLiteral("SELECT count(*) FROM \"D\" WHERE \"HDDName\" <> 'D'"))
                 .toInt(),
             0);

    // Insert a record through the panel.
    press(b, DBNavigator::Insert);
    // Insert starts a blank record, so the ID field is empty until 11 is typed.
    QVERIFY(b.DBEdit2->text().isEmpty());
    QTest::keyClicks(b.DBEdit2, QStringLiteral("11"));
    QTest::keyClicks(b.DBEdit1, QStringLiteral("D"));
    QTest::keyClicks(b.DBMemo1, QStringLiteral("/media/u/D/new.txt"));
    press(b, DBNavigator::Post);
    QCOMPARE(check.catalog()
                 .scalar(QStringLiteral("SELECT \"Path\" FROM \"D\" WHERE \"ID\" = 11"))
                 .toString(),
             QStringLiteral("/media/u/D/new.txt"));
    QCOMPARE(b.lblrecord->text(), QStringLiteral("レコード数: 11"));
    QCOMPARE(b.DBGrid1->model()->rowCount(), 11);

    // Rows written behind the browser's back appear on Refresh.
    check.catalog().exec(QStringLiteral(
        "INSERT INTO \"D\" VALUES (12,'D','/media/u/D/','/media/u/D/x.txt','x.txt','1','.txt')"));
    press(b, DBNavigator::Refresh);
    QCOMPARE(b.lblrecord->text(), QStringLiteral("レコード数: 12"));
    QCOMPARE(b.DBGrid1->model()->rowCount(), 12);

    // Moving to another row while editing posts the edit, as grids do.
    press(b, DBNavigator::First);
    b.DBEdit4->selectAll();
    // Typing into the size field of record ID 1 starts an edit that is never posted with the Post
    // button.
    QTest::keyClicks(b.DBEdit4, QStringLiteral("777"));
    clickCell(b, 5, 0);
    // QTRY is used because the move to row 5 may complete only after events are processed.
    QTRY_COMPARE(d.currentRow(), 5);
    QCOMPARE(check.catalog()
                 .scalar(QStringLiteral("SELECT \"FileSize\" FROM \"D\" WHERE \"ID\" = 1"))
                 .toString(),
             QStringLiteral("777"));
    QCOMPARE(b.DBGrid1->currentIndex().row(), 5);
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("6"));
}

void TestBrowser::navigatorDeleteAsksFirst() {
    startWith([](CatalogFiller& f) { f.disk(QStringLiteral("D"), 3); });
    showPage();
    TformHDD& b = browser();
    clickCell(b, 1, 0);
    // The first box is answered with Cancel, so the first delete must leave all three rows.
    MessageBoxAnswerer boxes(QMessageBox::Cancel);
    press(b, DBNavigator::Delete);
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(b.DBGrid1->model()->rowCount(), 3);
    boxes.setAnswer(QMessageBox::Ok);
    press(b, DBNavigator::Delete);
    QCOMPARE(boxes.texts.size(), 2);
    QCOMPARE(b.DBGrid1->model()->rowCount(), 2);
    QCOMPARE(b.lblrecord->text(), QStringLiteral("レコード数: 2"));
    CatalogFiller check(m_app->catalogPath());
    // Row 1, ID 2, was deleted. The IDs left are 1 and 3, and the panel now shows ID 3.
    QCOMPARE(idsOf(check.catalog(), QStringLiteral("D")), QStringLiteral("1,3"));
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("3"));
}

void TestBrowser::driveBoxListsVolumesAndChangeSelectsSearch() {
    startWith([](CatalogFiller& f) { f.disk(QStringLiteral("D"), 3); });
    showPage();
    TformHDD& b = browser();
    QVERIFY(b.DriveCombo->count() >= 1);
    for (int i = 0; i < b.DriveCombo->count(); ++i)
        QVERIFY(b.DriveCombo->itemData(i).toString().endsWith(u'/'));
    QVERIFY(b.DriveCombo->findData(QStringLiteral("/")) >= 0);
    QVERIFY(!b.DriveCombo->accessibleDescription().isEmpty());

    // An extra entry gives the Down key somewhere to move to from the second-to-last position.
    b.DriveCombo->addItem(QStringLiteral("/mnt/other/"), QStringLiteral("/mnt/other/"));
    b.DriveCombo->setCurrentIndex(0);
    m_app->main->SetDockTab(QStringLiteral("自動登録"));
    b.DriveCombo->setFocus();
    b.DriveCombo->setCurrentIndex(b.DriveCombo->count() - 2);
    // A key press changes the selection as a user would; afterwards the "検索" tab must be in front
    // and nothing opened.
    QTest::keyClick(b.DriveCombo, Qt::Key_Down);
    QCOMPARE(b.DriveCombo->currentData().toString(), QStringLiteral("/mnt/other/"));
    QCOMPARE(m_app->main->currentDockTab(), QStringLiteral("検索"));
    QVERIFY(m_urls.urls.isEmpty());
}

void TestBrowser::reRooting_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("expected");
    // Columns: the stored path, the drive it was catalogued on, the root chosen in the drive box,
    // and the path that should be opened.
    QTest::newRow("volume to volume") << "/media/u/OLD/Photos/a.jpg"
                                      << "/media/u/OLD/"
                                      << "/media/u/NEW/"
                                      << "/media/u/NEW/Photos/a.jpg";
    QTest::newRow("root file system to a volume") << "/home/u/a.txt"
                                                  << "/"
                                                  << "/media/u/B/"
                                                  << "/media/u/B/home/u/a.txt";
    QTest::newRow("a volume to the root file system") << "/media/u/B/x/y.txt"
                                                      << "/media/u/B/"
                                                      << "/"
                                                      << "/x/y.txt";
    // A stored Windows-style path: the part after "D:\" has its backslashes turned into slashes
    // under the new root.
    QTest::newRow("old drive-letter path") << "D:\\Photos\\a.jpg"
                                           << "D:\\"
                                           << "/media/u/E/"
                                           << "/media/u/E/Photos/a.jpg";
    // An empty root leaves the stored path unchanged.
    QTest::newRow("drive box empty: as stored") << "/media/u/OLD/a"
                                                << "/media/u/OLD/"
                                                << ""
                                                << "/media/u/OLD/a";
    // A path that does not start with its stored drive is also left as stored.
    QTest::newRow("path not under its drive: as stored") << "/srv/a.txt"
                                                         << "/media/u/OLD/"
                                                         << "/media/u/NEW/"
                                                         << "/srv/a.txt";
}

void TestBrowser::reRooting() {
    QFETCH(QString, path);
    QFETCH(QString, drive);
    QFETCH(QString, root);
    QFETCH(QString, expected);
    // A static function, so the cases need no window.
    QCOMPARE(TformHDD::reRootedPath(path, drive, root), expected);
}

// The stored path, catalogued on another volume, opens on the volume chosen
// in the drive box; the "検索" tab is in front afterwards.
void TestBrowser::doubleClickOpensReRootedFile() {
    // The temporary folder stands in for the volume chosen in the drive box. The file name
    // contains a space to check the URL round trip.
    QTemporaryDir mount;
    QVERIFY(QDir(mount.path()).mkpath(QStringLiteral("Photos")));
    QFile file(mount.filePath(QStringLiteral("Photos/a b.jpg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    startWith([](CatalogFiller& f) {
        f.disk(QStringLiteral("Cam"),
               {{QStringLiteral("/media/u/OLD/"), QStringLiteral("/media/u/OLD/Photos/x.jpg"),
                 QStringLiteral("1")},
                {QStringLiteral("/media/u/OLD/"), QStringLiteral("/media/u/OLD/Photos/a b.jpg"),
                 QStringLiteral("2")}});
    });
    showPage();
    TformHDD& b = browser();
    const QString root = mount.path() + u'/';
    b.DriveCombo->addItem(root, root);
    b.DriveCombo->setCurrentIndex(b.DriveCombo->count() - 1);
    MessageBoxAnswerer boxes;
    // Column 3 is Path. Row 1 is "a b.jpg", catalogued under /media/u/OLD/ and looked up under the
    // temporary root.
    doubleClickCell(b, 1, 3);
    QCOMPARE(b.dataset()->currentRow(), 1);
    QCOMPARE(m_urls.urls.size(), 1);
    // The URL resolves back to the real file, space included, under the chosen root.
    QCOMPARE(m_urls.urls.first().toLocalFile(), mount.filePath(QStringLiteral("Photos/a b.jpg")));
    QVERIFY(boxes.texts.isEmpty());
    QCOMPARE(m_app->main->currentDockTab(), QStringLiteral("検索"));
}

// Whether a double-click opens a file depends on the page's table: a disk's
// folders named "3D Models" or "Folders2019" open; a folder or model page
// opens nothing (and a model table, having no Path, raises no error).
void TestBrowser::doubleClickDecidesByTheKindOfTable_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("opens");
    QTest::newRow("disk") << "Disk" << true;
    QTest::newRow("folder table") << "DiskFolders" << false;
    QTest::newRow("model table") << "DiskModel" << false;
}

void TestBrowser::doubleClickDecidesByTheKindOfTable() {
    QFETCH(QString, table);
    QFETCH(bool, opens);
    QTemporaryDir files;
    // Folder names of the kinds the comment above describes, each with one real file.
    const QStringList paths{files.filePath(QStringLiteral("3D Models/a.txt")),
                            files.filePath(QStringLiteral("Folders2019/b.txt"))};
    for (const QString& p : paths) {
        QVERIFY(QDir().mkpath(QFileInfo(p).absolutePath()));
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    startWith([&](CatalogFiller& f) {
        f.disk(QStringLiteral("Disk"), {{QStringLiteral("/"), paths.at(0), QStringLiteral("0")},
                                        {QStringLiteral("/"), paths.at(1), QStringLiteral("0")}});
        f.folderTable(QStringLiteral("DiskFolders"));
        f.modelTable(QStringLiteral("DiskModel"));
        // IDs 0 and 1 line up with the indices into paths, so each folder row names the same file
        // as the disk row.
        for (int id : {0, 1}) {
            f.catalog().exec(QStringLiteral("INSERT INTO \"DiskFolders\" (\"ID\", \"DRIVEName\", "
                                            "\"Path\") VALUES (?, '/', ?)"),
                             {id, paths.at(id)});
            f.catalog().exec(QStringLiteral("INSERT INTO \"DiskModel\" VALUES (?, 'Disk', 'QX-1')"),
                             {id});
        }
    });
    TMainForm& m = *m_app->main;
    // Non-disk tables are opened on a new page through HDDTableCreate, run inside guard.
    if (table != QStringLiteral("Disk"))
        m.guard([&] { m.HDDTableCreate(table); });
    showPage();
    TformHDD& b = browser();
    QCOMPARE(b.dataset()->tableName(), table);
    b.DriveCombo->setCurrentIndex(b.DriveCombo->findData(QStringLiteral("/")));
    MessageBoxAnswerer boxes;
    for (int row = 0; row < 2; ++row) {
        // Setting "自動登録" before each double-click shows that "検索" is brought to the front even
        // when nothing opens.
        m.SetDockTab(QStringLiteral("自動登録"));
        doubleClickCell(b, row, 0);
        QCOMPARE(m.currentDockTab(), QStringLiteral("検索"));
    }
    QStringList opened;
    for (const QUrl& u : std::as_const(m_urls.urls))
        opened.append(u.toLocalFile());
    // The disk table opens both files in row order; the other tables open none, and no message box
    // appears.
    QCOMPARE(opened, opens ? paths : QStringList{});
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'|')));
}

void TestBrowser::doubleClickOnMissingFileNamesIt() {
    startWith([](CatalogFiller& f) {
        f.disk(QStringLiteral("Gone"),
               {{QStringLiteral("/"), QStringLiteral("/no/such/folder/lost file.txt"),
                 QStringLiteral("1")}});
    });
    showPage();
    TformHDD& b = browser();
    b.DriveCombo->setCurrentIndex(b.DriveCombo->findData(QStringLiteral("/")));
    MessageBoxAnswerer boxes;
    doubleClickCell(b, 0, 0);
    // QTRY waits for the box, which may appear only once events have been processed.
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("/no/such/folder/lost file.txt")),
             qPrintable(boxes.texts.first()));
    QVERIFY(boxes.texts.first().startsWith(QStringLiteral("ファイルが見つかりません")));
    QVERIFY(m_urls.urls.isEmpty());
    QCOMPARE(m_app->main->currentDockTab(), QStringLiteral("検索"));
}

// A file that is there but that the desktop has no program for: the message
// names the file and the reason (and the launcher's own words after ours).
void TestBrowser::doubleClickWithoutAProgramSaysWhy_data() {
    // -1 uses QDesktopServices with a broken handler; 3 and 4 are exit codes of the shell script
    // written below.
    QTest::addColumn<int>("exitCode"); // of a stand-in for xdg-open; -1: the platform's service
    QTest::addColumn<QString>("reason");
    QTest::newRow("service has no program") << -1 << QString::fromUtf8(FileOpener::NoProgram);
    QTest::newRow("launcher has no program") << 3 << QString::fromUtf8(FileOpener::NoProgram);
    QTest::newRow("launcher's program failed")
        << 4 << QStringLiteral("ファイルを開くプログラムが失敗しました。");
}

void TestBrowser::doubleClickWithoutAProgramSaysWhy() {
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd file.xyz"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    if (exitCode < 0) {
        // A handler that cannot take the URL: the service reports failure.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "noSuchSlot");
        // ignoreMessage both hides the expected warning and fails the test if that warning never
        // appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method")));
    } else {
        const QString launcher = dir.filePath(QStringLiteral("open-file"));
        QFile script(launcher);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its first argument, the URL, to stderr and exits with the row's code;
        // per the rows, 3 means no program and 4 means the program failed.
        script.write(QStringLiteral("#!/bin/sh\necho \"open-file: no method for '$1'\" >&2\n"
                                    "exit %1\n")
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        // Without the owner's execute bit the launcher could not run at all.
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        m_app->fileLauncher = launcher;
    }
    startWith([&](CatalogFiller& f) {
        f.disk(QStringLiteral("Odd"), {{QStringLiteral("/"), path, QStringLiteral("0")}});
    });
    showPage();
    TformHDD& b = browser();
    b.DriveCombo->setCurrentIndex(b.DriveCombo->findData(QStringLiteral("/")));
    MessageBoxAnswerer boxes;
    doubleClickCell(b, 0, 0);
    // The launcher's end is awaited; the bound only matters when it never comes.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 60000);
    const QString text = boxes.texts.first();
    QVERIFY2(text.startsWith(QStringLiteral("ファイルを開けません")), qPrintable(text));
    QVERIFY2(text.contains(path), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    if (exitCode >= 0)
        QVERIFY2(text.contains(QStringLiteral("open-file: no method for 'file://")),
                 qPrintable(text));
    QVERIFY(m_urls.urls.isEmpty());
}

// A name that was not UTF-8 on its volume is shown readably and opened by
// its exact bytes.
void TestBrowser::doubleClickOpensNonUtf8Name() {
    QTemporaryDir mount;
    const QByteArray sjis("\x82\xa0\x82\xa2.txt"); // "あい.txt" in Shift_JIS
    const QByteArray full = QFile::encodeName(mount.path()) + '/' + sjis;
    // Created through the raw bytes because the name cannot go through QString unchanged.
    const int fd = ::open(full.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // QTemporaryDir cannot remove a name that is not UTF-8: take it away by its bytes.
    const auto removeFile = qScopeGuard([&] { ::unlink(full.constData()); });
    // Decoding keeps the bytes that are not UTF-8 as escapes, which hasEscapedBytes then detects.
    const QString stored = decodeFileName(full);
    QVERIFY(hasEscapedBytes(stored));
    const QString root = mount.path() + u'/';
    startWith([&](CatalogFiller& f) {
        f.disk(QStringLiteral("Old"), {{root, stored, QStringLiteral("0")}});
    });
    showPage();
    TformHDD& b = browser();
    // Both the memo and the grid's name column show the readable form.
    QCOMPARE(b.DBMemo2->toPlainText(), QStringLiteral("あい.txt"));
    QCOMPARE(b.DBGrid1->model()->data(cell(b, 0, 4), Qt::DisplayRole).toString(),
             QStringLiteral("あい.txt"));
    b.DriveCombo->addItem(root, root);
    b.DriveCombo->setCurrentIndex(b.DriveCombo->count() - 1);
    MessageBoxAnswerer boxes;
    doubleClickCell(b, 0, 0);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'|')));
    QCOMPARE(m_urls.urls.size(), 1);
    // The URL carries the original bytes percent-encoded, so the file is opened by its exact
    // on-disk name.
    QVERIFY(m_urls.urls.first().toEncoded().endsWith("/%82%A0%82%A2.txt"));
}

// Each HDDTableCreate adds a page and re-points MF; each AllHDDTableCreate
// empties AllHDDSearch and adds one more page.
void TestBrowser::tablePagesAccumulate() {
    startWith([](CatalogFiller& f) {
        f.disk(QStringLiteral("A"), 2);
        f.disk(QStringLiteral("B"), 4);
        f.disk(QStringLiteral("AllHDDSearch"), 3);
    });
    TMainForm& m = *m_app->main;
    QPointer<TformHDD> first = m.browserPage();
    m.guard([&] { m.HDDTableCreate(QStringLiteral("B")); });
    // The earlier page survives; HDDTableCreate adds a page rather than replacing it.
    QVERIFY(!first.isNull());
    QVERIFY(m.browserPage() != first);
    // browserPage now points to B's page, which has 4 records.
    QCOMPARE(m.browserPage()->lblrecord->text(), QStringLiteral("レコード数: 4"));
    m.guard([&] { QVERIFY(m.AllHDDTableCreate(QStringLiteral("AllHDDSearch"))); });
    m.guard([&] { QVERIFY(m.AllHDDTableCreate(QStringLiteral("AllHDDSearch"))); });
    QStringList tabs;
    for (int i = 0; i < m.pager()->count(); ++i)
        tabs.append(m.pager()->tabText(i));
    // Each AllHDDTableCreate call adds its own tab, so "AllHDDSearch" appears twice.
    QCOMPARE(tabs, (QStringList{"検出経過", "A", "B", "AllHDDSearch", "AllHDDSearch"}));
    // The result page starts empty despite the table's three rows, and so uses the empty-table
    // width of 150.
    QCOMPARE(m.searchResultPage()->lblrecord->text(), QStringLiteral("レコード数: 0"));
    QCOMPARE(m.searchResultPage()->DBGrid1->columnWidth(0), 150);
}

// A cell typed into a grid is written at once; a write the catalogue refuses
// (a record number already taken) is reported and the program goes on, on
// the browser and on a folder result page alike.
void TestBrowser::failedCellEditIsReported_data() {
    QTest::addColumn<bool>("folderPage");
    QTest::newRow("browser") << false;
    QTest::newRow("folder result page") << true;
}

void TestBrowser::failedCellEditIsReported() {
    QFETCH(bool, folderPage);
    startWith([](CatalogFiller& f) {
        f.disk(QStringLiteral("D"), 3);
        f.folderTable(QStringLiteral("DFolders"));
        // DFolders gets IDs 1 to 3, the same as the disk table, so both pages have an ID that the
        // edit can collide with.
        for (int id : {1, 2, 3})
            f.catalog().exec(
                QStringLiteral("INSERT INTO \"DFolders\" (\"ID\", \"Path\") VALUES (?, 'p')"),
                {id});
    });
    TMainForm& m = *m_app->main;
    QTableView* grid = browser().DBGrid1;
    QString table = QStringLiteral("D");
    if (folderPage) {
        table = QStringLiteral("DFolders");
        // Built with the pager as its parent and added as a page, then given its own dataset bound
        // to DFolders.
        auto* page = new TfrmDispAnal(m, m.pager());
        page->setWindowTitle(table);
        m.addPage(page);
        // The page's own dataset: its grid writes through the error display too.
        PageTable& own = page->ownTable(m.catalog());
        own.dataset().setTableName(table);
        page->setTable(&own.dataset(), own.source());
        m.activatePage(table);
        grid = page->Grid2;
    } else {
        showPage();
    }
    // Row 1, column 0 is ID 2. Typing "1" there collides with the row whose ID is 1.
    const QModelIndex second = grid->model()->index(1, 0);
    grid->setFocus();
    grid->setCurrentIndex(second);
    MessageBoxAnswerer boxes;
    grid->edit(second);
    auto* editor = grid->focusWidget();
    QVERIFY(editor != nullptr && editor != grid);
    // Ctrl+A selects the editor's current text, so the typed "1" replaces it rather than appending
    // to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("1"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(boxes.texts.size(), 1);
    // The engine's own words: "UNIQUE constraint failed" or "violates unique constraint".
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("unique"), Qt::CaseInsensitive),
             qPrintable(boxes.texts.first()));
    CatalogFiller check(m_app->catalogPath());
    // The refused write leaves every ID as it was.
    QCOMPARE(idsOf(check.catalog(), table), QStringLiteral("1,2,3"));
    // The window is still shown, so the error did not end the program.
    QVERIFY(m.isVisible());
}

// The current record moves to one that can no longer be read (the disk's
// table dropped by another program): the record panel shows nothing and
// takes no typing, the error is shown, and the program goes on.
void TestBrowser::unreadableRecordIsReported() {
    startWith([](CatalogFiller& f) { f.disk(QStringLiteral("D"), 300); });
    showPage();
    TformHDD& b = browser();
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("1"));
    {
        CatalogFiller other(m_app->catalogPath());
        // The table is dropped through another connection while the page still holds the rows it
        // has read.
        other.catalog().exec(QStringLiteral("DROP TABLE \"D\""));
    }
    MessageBoxAnswerer boxes;
    // Far enough not to be among the rows already read.
    b.dataset()->setCurrentRow(250);
    QTRY_COMPARE(boxes.texts.size(), 1);
    // The wording depends on the engine: the server's Japanese text or the file engine's "no such
    // table".
    const QString missing = TestEngine::onServer() ? QStringLiteral("表が見つかりません。")
                                                   : QStringLiteral("no such table");
    QVERIFY2(boxes.texts.first().contains(missing), qPrintable(boxes.texts.first()));
    // The record panel goes blank and read-only rather than showing stale values.
    QCOMPARE(b.DBEdit2->text(), QString());
    QVERIFY(b.DBEdit2->isReadOnly());
    QCOMPARE(b.DBMemo1->toPlainText(), QString());
    QVERIFY(m_app->main->isVisible());
}

// QTEST_MAIN rather than the guiless form, since these tests create widgets.
QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
