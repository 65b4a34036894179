/*
 * GUI tests for the browser page's grid: sorting by header clicks, sorting inside a search's
 * matches, the record panel following the grid's row, sizes shown in units, the per-row context
 * menus and CSV export. Each test gets a fresh AppFixture in init, fills the catalogue through
 * startWith before the application starts, and then clicks the browser's tab. Opening a file URL
 * is routed to an OpenRecorder, so no desktop program is launched. The helpers in the anonymous
 * namespace act as a user would, with clicks on headers, cells, navigator buttons and menu items,
 * and read back what the grid shows.
 */
#include "CatalogFiller.h"
#include "GuiTestUtil.h"
#include "ReadOnlyFolder.h"

#include "app/Main.h"
#include "db/TableDataset.h"
#include "db/TableModel.h"
#include "views/DispFolderAnal.h"
#include "views/DispQXModel.h"
#include "views/GridSorter.h"
#include "views/HDDFormUnit.h"
#include "views/RowMenu.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

// Stands in for the desktop's default program: records what it was asked to open.
class OpenRecorder : public QObject {
    Q_OBJECT
public:
    // Local paths in the order open received them; init clears the list before each test.
    QStringList opened;
public Q_SLOTS:
    // Called by QDesktopServices through the slot name "open", which init registers for the file
    // scheme.
    void open(const QUrl& url) { opened.append(url.toLocalFile()); }
};

namespace {

// A disk table whose IDs and sizes are stored as text, in no order: what a
// table written by another program can hold. Own order (ID): 1, 2, 10, 100.
void textNumberDisk(CatalogFiller& f) {
    Catalog& c = f.catalog();
    // Every column is VARCHAR, so any numeric order the grid shows must come from the application
    // and not from the column types.
    c.exec(QStringLiteral("CREATE TABLE \"Disk\" (\"ID\" VARCHAR, \"HDDName\" VARCHAR, "
                          "\"DRIVEName\" VARCHAR, \"Path\" VARCHAR, \"FileName\" VARCHAR, "
                          "\"FileSize\" VARCHAR, \"EX\" VARCHAR)"));
    // Each entry is ID, Path, FileSize. The insertion order 10, 2, 100, 1 is the stored order that
    // headerClicksSort checks at its end.
    const QList<QStringList> rows{{"10", "/m/B.txt", "10"},
                                  {"2", "/m/a.txt", "2"},
                                  {"100", "/m/b.txt", "1000"},
                                  {"1", "/m/c.txt", "1536"}};
    for (const QStringList& r : rows) {
        // FileName is Path without its first three characters, e.g. "/m/B.txt" gives "B.txt".
        // HDDName, DRIVEName and EX are the same for every row.
        c.exec(QStringLiteral("INSERT INTO \"Disk\" VALUES (?, 'Disk', '/m/', ?, ?, ?, '.txt')"),
               {r.at(0), r.at(1), r.at(1).mid(3), r.at(2)});
    }
}

// Reads through the view's model, so the values come in the order the grid shows, not the stored
// order.
QStringList shownColumn(const QTableView* grid, int column) {
    QStringList values;
    const QAbstractItemModel* model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r)
        values.append(model->data(model->index(r, column)).toString());
    return values;
}

void clickHeader(QTableView* grid, int section) {
    // Scrolls the section into view first, because sectionViewportPosition is relative to the
    // viewport and a section off screen would be missed.
    grid->scrollTo(grid->model()->index(0, section));
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void clickCell(QTableView* grid, int row, int column) {
    const QModelIndex index = grid->model()->index(row, column);
    // The cell must be visible for visualRect to give a point inside the viewport.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

void press(TformHDD& b, DBNavigator::Button button) {
    QToolButton* t = b.DBNavigator1->button(button);
    // A disabled button fails the test and names the button, instead of being clicked with no
    // effect.
    QVERIFY2(t->isEnabled(), qPrintable(t->accessibleName()));
    QTest::mouseClick(t, Qt::LeftButton);
}

// A right click on a row, as the window system reports it.
QMenu* rightClick(QTableView* grid, int row) {
    const QModelIndex index = grid->model()->index(row, 0);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    // The event carries the local point and its global position, as a Mouse-reason context menu
    // from the window system would.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    // The menu is found as the active popup; this is null if the grid opened none, and callers
    // check for that.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions()) {
        // Separators are skipped, so the expected lists hold item texts only.
        if (!a->isSeparator())
            texts.append(a->text());
    }
    return texts;
}

// Clicks the item as a user does: the menu closes.
void choose(QMenu* menu, const char* text) {
    QVERIFY(menu != nullptr);
    for (QAction* a : menu->actions()) {
        if (a->text() == QString::fromUtf8(text)) {
            // Clicks the item's own rectangle, so the menu triggers the action itself.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            // Waits until the popup has closed before the caller checks the effect.
            QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
            return;
        }
    }
    // No item had this text: the test fails and the message is the text searched for.
    QFAIL(text);
}

} // namespace

class TestGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void init();
    void cleanup();

    void headerClicksSort_data();
    void headerClicksSort();
    void searchResultSortsWithinItsMatches();
    void recordPanelStaysOnTheGridsRow();
    void sizesReadInUnits();
    void fileRowMenuOpensAndCopies();
    void copyOnlyMenus_data();
    void copyOnlyMenus();
    void exportWritesTheRowsShown();

private:
    void startWith(const std::function<void(CatalogFiller&)>& fill);
    // Valid only after startWith has checked that the browser page exists.
    [[nodiscard]] TformHDD& browser() const { return *m_app->main->browserPage(); }

    // Built anew in init and destroyed in cleanup, so each test starts its own application.
    std::unique_ptr<AppFixture> m_app;
    OpenRecorder m_opened;
};

void TestGrid::init() {
    m_app = std::make_unique<AppFixture>();
    m_opened.opened.clear();
    // From here on, QDesktopServices calls m_opened.open for file URLs instead of launching
    // anything.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
}

void TestGrid::cleanup() {
    // The handler is removed before the application goes, so no later open reaches the recorder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    m_app.reset();
}

void TestGrid::startWith(const std::function<void(CatalogFiller&)>& fill) {
    {
        // The inner scope destroys the filler before the application starts and opens the same
        // catalogue.
        CatalogFiller f(m_app->catalogPath());
        fill(f);
    }
    m_app->start();
    QVERIFY(m_app->main->browserPage() != nullptr);
    QTabWidget* pager = m_app->main->pager();
    QTabBar* bar = pager->tabBar();
    // Clicks the centre of the browser's tab, as a user would, to make that page current.
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->tabRect(pager->indexOf(m_app->main->browserPage())).center());
}

// Clicks on one header: ascending, descending, then the own (ID) order.
// ID and FileSize compare as numbers though stored as text (2 < 10 < 100);
// other columns as the catalogue compares text (capitals first). The first
// row of the new order is current; the navigator's last record is the last
// row shown. On a worker the first rows of the order (two here) are shown
// first, the others where they were, then the whole order.
void TestGrid::headerClicksSort_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("worker");
    QTest::addColumn<QStringList>("firstShown");
    QTest::addColumn<QStringList>("ids");
    const QStringList own{"1", "2", "10", "100"};
    const QStringList idDown{"100", "10", "2", "1"};
    // Sizes are 10, 2, 1000 and 1536 for IDs 10, 2, 100 and 1. Ascending that gives 2 (2), 10
    // (10), 100 (1000), 1 (1536).
    const QStringList sizeUp{"2", "10", "100", "1"};
    const QStringList sizeDown{"1", "100", "10", "2"};
    // Paths B.txt (10), a.txt (2), b.txt (100), c.txt (1). With capitals first, B < a < b < c
    // gives 10, 2, 100, 1.
    const QStringList pathUp{"10", "2", "100", "1"};
    QTest::newRow("ID ascending") << "ID" << 1 << false << own << own;
    QTest::newRow("ID descending") << "ID" << 2 << false << idDown << idDown;
    QTest::newRow("size ascending") << "FileSize" << 1 << false << sizeUp << sizeUp;
    QTest::newRow("size descending") << "FileSize" << 2 << false << sizeDown << sizeDown;
    QTest::newRow("third click") << "FileSize" << 3 << false << own << own;
    QTest::newRow("path") << "Path" << 1 << false << pathUp << pathUp;
    QTest::newRow("size on a worker")
        << "FileSize" << 1 << true << QStringList{"2", "10", "1", "100"} << sizeUp;
    QTest::newRow("descending on a worker")
        << "Path" << 2 << true << QStringList{"1", "100", "10", "2"}
        << QStringList{"1", "100", "2", "10"};
    QTest::newRow("third click on a worker") << "Path" << 3 << true << own << own;
}

void TestGrid::headerClicksSort() {
    QFETCH(QString, column);
    QFETCH(int, clicks);
    QFETCH(bool, worker);
    QFETCH(QStringList, firstShown);
    QFETCH(QStringList, ids);
    startWith(textNumberDisk);
    TformHDD& b = browser();
    if (worker) {
        // A threshold of zero sends every sort to the worker; two rows are placed first.
        b.gridSorter()->setWorkerThreshold(0);
        b.gridSorter()->setFirstRows(2);
    }
    // The grid's section is taken to be the dataset's field index for the column.
    const int section = b.dataset()->fieldIndex(column);
    // All clicks but the last set up the state; only the last one is observed.
    for (int k = 1; k < clicks; ++k)
        clickHeader(b.DBGrid1, section);
    QStringList seen;
    // Captures the first column at the dataset's first reset after this point: the partial order
    // on a worker, the whole order otherwise.
    onceOn(b.dataset(), &TableDataset::reset, [&] { seen = shownColumn(b.DBGrid1, 0); });
    clickHeader(b.DBGrid1, section);
    QCOMPARE(seen, firstShown);
    QCOMPARE(shownColumn(b.DBGrid1, 0), ids);
    // DBEdit2 is compared with IDs, so it shows the current record's ID.
    QCOMPARE(b.DBEdit2->text(), ids.constFirst());
    QCOMPARE(b.DBGrid1->currentIndex().row(), 0);
    QHeaderView* header = b.DBGrid1->horizontalHeader();
    // The third click clears the sort, and the header then has no indicator section (-1).
    const bool sorted = clicks < 3;
    QCOMPARE(header->sortIndicatorSection(), sorted ? section : -1);
    if (sorted) {
        QCOMPARE(header->sortIndicatorOrder(),
                 clicks == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
        // The header's tooltip for the sorted section names the direction.
        QCOMPARE(b.DBGrid1->model()->headerData(section, Qt::Horizontal, Qt::ToolTipRole),
                 clicks == 1 ? QStringLiteral("昇順に並べ替え中")
                             : QStringLiteral("降順に並べ替え中"));
    }
    // Last follows the shown order, so it reaches row 3 and the last ID of that order.
    press(b, DBNavigator::Last);
    QCOMPARE(b.DBEdit2->text(), ids.constLast());
    QCOMPARE(b.DBGrid1->currentIndex().row(), 3);
    // The stored rows are as they were.
    CatalogFiller check(m_app->catalogPath());
    QStringList stored;
    for (const QVariantList& row :
         queryRows(check.catalog(), QStringLiteral("SELECT \"ID\" FROM \"Disk\"")))
        stored.append(row.first().toString());
    QCOMPARE(stored, (QStringList{"10", "2", "100", "1"}));
}

// A search's matches sort among themselves; the third click gives them back
// in ID order, still only the matches. A new search starts unsorted.
void TestGrid::searchResultSortsWithinItsMatches() {
    startWith([](CatalogFiller& f) {
        // IDs follow these rows, 1 to 4; "keep" matches 1, 3 and 4, with sizes 300, 20 and 1000.
        f.disk(QStringLiteral("D"), {{"/", "/x/keep1.txt", "300"},
                                     {"/", "/x/drop.txt", "5"},
                                     {"/", "/x/keep2.txt", "20"},
                                     {"/", "/x/keep3.txt", "1000"}});
    });
    TMainForm& m = *m_app->main;
    m.guard([&] { m.searchFile(QStringLiteral("D"), QStringLiteral("keep")); });
    TformHDD& b = browser();
    const int size = b.dataset()->fieldIndex(QStringLiteral("FileSize"));
    QCOMPARE(shownColumn(b.DBGrid1, 0), (QStringList{"1", "3", "4"}));
    clickHeader(b.DBGrid1, size);
    // Ascending by size: 3 (20), 1 (300), 4 (1000).
    QCOMPARE(shownColumn(b.DBGrid1, 0), (QStringList{"3", "1", "4"}));
    // The count shows only the three matches.
    QCOMPARE(b.lblrecord->text(), QStringLiteral("レコード数: 3"));
    clickHeader(b.DBGrid1, size);
    // The second click gives descending: 4, 1, 3.
    QCOMPARE(shownColumn(b.DBGrid1, 0), (QStringList{"4", "1", "3"}));
    // "x" matches all four; a new search drops the previous sort.
    m.guard([&] { m.searchFile(QStringLiteral("D"), QStringLiteral("x")); });
    QCOMPARE(shownColumn(b.DBGrid1, 0), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(b.DBGrid1->horizontalHeader()->sortIndicatorSection(), -1);
    m.guard([&] { m.searchFile(QStringLiteral("D"), QStringLiteral("keep")); });
    clickHeader(b.DBGrid1, size);
    clickHeader(b.DBGrid1, size);
    // Three clicks end the sort, giving ID order again and still only the matches.
    clickHeader(b.DBGrid1, size);
    QCOMPARE(shownColumn(b.DBGrid1, 0), (QStringList{"1", "3", "4"}));
}

// The record panel shows the grid's selected row through a sort, a typed
// edit and the navigator's moves, which follow the sorted rows.
void TestGrid::recordPanelStaysOnTheGridsRow() {
    startWith(textNumberDisk);
    TformHDD& b = browser();
    // In own order (1, 2, 10, 100), row 2 is ID 10.
    clickCell(b.DBGrid1, 2, 3); // ID 10
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("10"));
    clickHeader(b.DBGrid1, b.dataset()->fieldIndex(QStringLiteral("FileSize")));
    // Sizes 2, 10, 1000, 1536: the first row of the new order is current.
    QCOMPARE(b.DBGrid1->currentIndex().row(), 0);
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("2"));
    // Next follows the sorted rows: from ID 2 to ID 10.
    press(b, DBNavigator::Next);
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("10"));

    // Row 2 of the size order 2, 10, 100, 1 is ID 100.
    clickCell(b.DBGrid1, 2, 3);
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("100"));
    b.DBEdit4->selectAll();
    // Replaces the size 1000 with 1, which is now the smallest size.
    QTest::keyClicks(b.DBEdit4, QStringLiteral("1"));
    press(b, DBNavigator::Post);
    // The edited row keeps its place until the next sort.
    QCOMPARE(b.DBGrid1->currentIndex().row(), 2);
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("100"));
    QCOMPARE(shownColumn(b.DBGrid1, 0), (QStringList{"2", "10", "100", "1"}));
    // Reads the stored value to check that Post wrote the edit to the catalogue.
    CatalogFiller check(m_app->catalogPath());
    QCOMPARE(check.catalog()
                 .scalar(QStringLiteral("SELECT \"FileSize\" FROM \"Disk\" WHERE \"ID\" = '100'"))
                 .toString(),
             QStringLiteral("1"));

    // Next from row 2 reaches row 3, ID 1, since the rows were not re-sorted.
    press(b, DBNavigator::Next);
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("1"));
    QCOMPARE(b.DBGrid1->currentIndex().row(), 3);
    press(b, DBNavigator::First);
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("2"));

    // Typing, then sorting: the edit is saved first, as moving does.
    b.DBEdit4->selectAll();
    QTest::keyClicks(b.DBEdit4, QStringLiteral("5000"));
    // This second click on FileSize sorts descending. With ID 2 now 5000, ID 1 1536, ID 10 10 and
    // ID 100 1, that gives 2, 1, 10, 100.
    clickHeader(b.DBGrid1, b.dataset()->fieldIndex(QStringLiteral("FileSize")));
    QCOMPARE(shownColumn(b.DBGrid1, 0), (QStringList{"2", "1", "10", "100"}));
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("2"));
    QCOMPARE(b.DBEdit4->text(), QStringLiteral("5000"));
    QCOMPARE(b.DBGrid1->currentIndex().row(), 0);
}

// The stored byte count stays; the panel and the grid's tooltip add units.
void TestGrid::sizesReadInUnits() {
    startWith(textNumberDisk);
    TformHDD& b = browser();
    // The first row in own order is ID 1, size 1536, that is 1536 / 1024 = 1.5 KB.
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("1"));
    QCOMPARE(b.DBEdit4->text(), QStringLiteral("1536"));
    QVERIFY(b.lblHumanSize->isVisibleTo(&b));
    QCOMPARE(b.lblHumanSize->text(), QStringLiteral("1.5 KB"));
    QCOMPARE(b.lblHumanSize->accessibleName(), QStringLiteral("ファイルサイズ: 1.5 KB"));
    const int size = b.dataset()->fieldIndex(QStringLiteral("FileSize"));
    const QAbstractItemModel* model = b.DBGrid1->model();
    QCOMPARE(model->data(model->index(0, size), Qt::ToolTipRole), QStringLiteral("1.5 KB"));
    // Row 1 is ID 2 with size 2, shown in bytes.
    QCOMPARE(model->data(model->index(1, size), Qt::ToolTipRole), QStringLiteral("2 B"));
    // Columns other than the size have no tooltip.
    QCOMPARE(model->data(model->index(1, 0), Qt::ToolTipRole), QVariant());

    b.DBEdit4->selectAll();
    // Text that is not a number hides the units label.
    QTest::keyClicks(b.DBEdit4, QStringLiteral("abc"));
    QVERIFY(!b.lblHumanSize->isVisibleTo(&b));
    // Cancel restores 1536, and the label shows 1.5 KB again.
    press(b, DBNavigator::Cancel);
    QCOMPARE(b.lblHumanSize->text(), QStringLiteral("1.5 KB"));
}

// A file row's menu: open and open folder act as the double-click does (the
// file on the volume chosen for the disk); the copies take the path and the
// name as the record panel shows them. The menu key opens it on the current row.
void TestGrid::fileRowMenuOpensAndCopies() {
    QTemporaryDir mount;
    QVERIFY(QDir(mount.path()).mkpath(QStringLiteral("写真")));
    // The name has a quote, a comma and double quotes, and sits in a non-ASCII folder, so the
    // copies and opens must pass it unchanged.
    const QString name = QStringLiteral("O'Neil, \"1\".jpg");
    QFile file(mount.filePath(QStringLiteral("写真/") + name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Stored under /media/u/OLD/; the test directory stands for the volume chosen in the drive
    // combo.
    const QString stored = QStringLiteral("/media/u/OLD/写真/") + name;
    startWith([&](CatalogFiller& f) {
        f.disk(QStringLiteral("Cam"),
               {{"/media/u/OLD/", "/media/u/OLD/x.jpg", "1"}, {"/media/u/OLD/", stored, "2"}});
    });
    TformHDD& b = browser();
    const QString root = mount.path() + u'/';
    // Adds the temporary directory as a drive choice and selects it, so opening maps the stored
    // path onto it.
    b.DriveCombo->addItem(root, root);
    b.DriveCombo->setCurrentIndex(b.DriveCombo->count() - 1);
    // Records message box texts; the end of the test requires that none was shown.
    MessageBoxAnswerer boxes;

    QMenu* menu = rightClick(b.DBGrid1, 1);
    QVERIFY(menu != nullptr);
    QCOMPARE(actionTexts(menu),
             (QStringList{"開く", "フォルダーを開く", "パスをコピー", "ファイル名をコピー",
                          QString::fromUtf8(RowMenu::ExportText)}));
    QCOMPARE(b.DBEdit2->text(), QStringLiteral("2")); // the row clicked is current
    choose(menu, RowMenu::CopyPathText);
    QCOMPARE(QGuiApplication::clipboard()->text(), stored);

    clickCell(b.DBGrid1, 0, 0);
    // Clicks row 0 and then row 1, so the menu key must use the current row, 1.
    clickCell(b.DBGrid1, 1, 0);
    QTest::keyClick(b.DBGrid1, Qt::Key_F10, Qt::ShiftModifier);
    // A menu opened from the keyboard is found as the active popup too.
    choose(qobject_cast<QMenu*>(QApplication::activePopupWidget()), RowMenu::CopyFileNameText);
    QCOMPARE(QGuiApplication::clipboard()->text(), name);

    choose(rightClick(b.DBGrid1, 1), RowMenu::OpenText);
    choose(rightClick(b.DBGrid1, 1), RowMenu::OpenFolderText);
    // Both opens resolve under the temporary mount: the file itself, then its folder.
    QCOMPARE(m_opened.opened, (QStringList{mount.filePath(QStringLiteral("写真/") + name),
                                           mount.filePath(QStringLiteral("写真"))}));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'|')));
}

// The menu's export writes the rows the page shows, in its order: here a
// search's matches sorted by size, descending. A folder that cannot be
// written is said so, and leaves nothing.
void TestGrid::exportWritesTheRowsShown() {
    QTemporaryDir out;
    QString target = out.filePath(QStringLiteral("matches.csv"));
    QStringList suggested;
    // Replaces the save dialog: records the suggested path and returns target. target is captured
    // by reference, so later assignments redirect the export.
    m_app->chooseExportFile = [&](const QString& s) {
        suggested.append(s);
        return target;
    };
    startWith([](CatalogFiller& f) {
        f.disk(QStringLiteral("D"), {{"/", "/x/keep1.txt", "300"},
                                     {"/", "/x/drop.txt", "5"},
                                     {"/", "/x/keep, \"2\".txt", "20"},
                                     {"/", "/x/keep3.txt", "1000"}});
    });
    TMainForm& m = *m_app->main;
    MessageBoxAnswerer boxes;
    m.guard([&] { m.searchFile(QStringLiteral("D"), QStringLiteral("keep")); });
    TformHDD& b = browser();
    const int size = b.dataset()->fieldIndex(QStringLiteral("FileSize"));
    clickHeader(b.DBGrid1, size);
    // The second click sorts descending by size: 4 (1000), 1 (300), 3 (20).
    clickHeader(b.DBGrid1, size);
    choose(rightClick(b.DBGrid1, 0), RowMenu::ExportText);
    QCOMPARE(suggested.size(), 1);
    // The suggested name is the disk's name, D, with .csv.
    QVERIFY(suggested.constFirst().endsWith(QStringLiteral("/D.csv")));
    QFile csv(target);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The file ends with a newline, so the split yields an empty last element.
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QCOMPARE(lines.size(), 5); // a header, three rows, the last line end
    QVERIFY(lines.at(0).startsWith("ID,HDDName,DRIVEName,Path,FileName,FileSize,EX"));
    QVERIFY(lines.at(1).startsWith("4,"));
    QVERIFY(lines.at(2).startsWith("1,"));
    QVERIFY(lines.at(3).startsWith("3,"));
    // A field with a comma and quotes is wrapped in quotes, with each inner quote doubled.
    QVERIFY(lines.at(3).contains("\"/x/keep, \"\"2\"\".txt\""));
    QVERIFY(!m.operationRunning());

    // Cancel in the status bar, clicked while the rows are written: no file.
    auto* cancel = m.findChild<QToolButton*>(QStringLiteral("btnStatusCancel"));
    // The cancel button is hidden while no operation runs.
    QVERIFY(cancel != nullptr && !cancel->isVisible());
    target = out.filePath(QStringLiteral("cancelled.csv"));
    // When the progress panel changes page the export has started; the button must be visible and
    // is clicked then.
    onceOn(progressPanel(m), &QStackedWidget::currentChanged, [cancel] {
        QVERIFY(cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    choose(rightClick(b.DBGrid1, 0), RowMenu::ExportText);
    QVERIFY(!QFile::exists(target));
    QCOMPARE(boxes.texts.constLast(), QStringLiteral("CSV出力がキャンセルされました"));
    QVERIFY(!cancel->isVisible());

    const ReadOnlyFolder locked(out.filePath(QStringLiteral("locked")));
    // The test stops here when a folder that this process cannot write to could not be made.
    if (!locked.ok())
        QSKIP("no folder this process cannot write in");
    target = QDir(locked.path()).filePath(QStringLiteral("refused.csv"));
    const qsizetype shown = boxes.texts.size();
    choose(rightClick(b.DBGrid1, 0), RowMenu::ExportText);
    // Exactly one new message, naming the refused file.
    QCOMPARE(boxes.texts.size(), shown + 1);
    QVERIFY2(boxes.texts.constLast().contains(QStringLiteral("refused.csv")),
             qPrintable(boxes.texts.constLast()));
    // The refused export leaves no file behind in the folder.
    QVERIFY(QDir(locked.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    QVERIFY(!m.operationRunning());
}

// Folder and model rows are no files: their menus copy, and open nothing.
void TestGrid::copyOnlyMenus_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("copied");
    // Every menu here ends with the export item; only the first item differs.
    const QString exportItem = QString::fromUtf8(RowMenu::ExportText);
    QTest::newRow("folder result page")
        << "folders" << QStringList{"パスをコピー", exportItem} << "/media/u/D/写真";
    QTest::newRow("folder table in the browser")
        << "DFolders" << QStringList{"パスをコピー", exportItem} << "/media/u/D/写真";
    QTest::newRow("model page") << "models" << QStringList{"モデル名をコピー", exportItem}
                                << "QX-123";
    QTest::newRow("model table in the browser")
        << "DModel" << QStringList{"モデル名をコピー", exportItem} << "QX-123";
}

void TestGrid::copyOnlyMenus() {
    QFETCH(QString, page);
    QFETCH(QStringList, items);
    QFETCH(QString, copied);
    startWith([](CatalogFiller& f) {
        // One file row on disk D; the folder and model tables get one row each below.
        f.disk(QStringLiteral("D"), 1);
        f.folderTable(QStringLiteral("DFolders"));
        f.modelTable(QStringLiteral("DModel"));
        f.catalog().exec(QStringLiteral("INSERT INTO \"DFolders\" (\"ID\", \"HDDName\", "
                                        "\"DRIVEName\", \"Folder1\", \"Path\") VALUES "
                                        "(1, 'D', '/media/u/D/', '写真', ?)"),
                         {QStringLiteral("/media/u/D/写真")});
        f.catalog().exec(QStringLiteral("INSERT INTO \"DModel\" VALUES (1, 'D', 'QX-123')"));
    });
    TMainForm& m = *m_app->main;
    QTableView* grid = nullptr;
    if (page == QStringLiteral("folders")) {
        // The folder result page gets its own table, pointed at DFolders before it is attached to
        // the page.
        m.openFolderPage(QStringLiteral("DFolders"));
        TfrmDispAnal* p = m.folderResultPage();
        PageTable& t = p->ownTable(m.catalog());
        t.dataset().setTableName(QStringLiteral("DFolders"));
        p->setTable(&t.dataset(), t.source());
        grid = p->Grid2;
    } else if (page == QStringLiteral("models")) {
        m.QXModelCreate(QStringLiteral("D"));
        grid = m.modelPage()->Grid1;
    } else {
        // Other page names are tables that open in the browser page.
        m.guard([&] { m.HDDTableCreate(page); });
        grid = browser().DBGrid1;
    }
    QMenu* menu = rightClick(grid, 0);
    QVERIFY(menu != nullptr);
    QCOMPARE(actionTexts(menu), items);
    // The first item is the copy item in every row of the data.
    choose(menu, items.constFirst().toUtf8().constData());
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // Copy-only menus must open nothing, so the recorder stays empty.
    QVERIFY(m_opened.opened.isEmpty());
}

// Builds the test program's main, which runs every TestGrid slot.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
