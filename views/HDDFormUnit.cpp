/*
 * Implements the page that shows one catalogue table: a record panel of edits bound to the current
 * row, a grid with sorter, row menu and navigator, a record count with a no-match notice, and a
 * summary of the disk's stored facts. setTable must be called before the page shows data; it opens
 * the dataset, gives the model to the grid, navigator and binder, and fits the columns. Opening a
 * file or folder maps the stored path onto the volume where the disk is mounted now, or onto the
 * drive the user chose for this table. m_driveChosenFor and m_factsShownFor tie that choice to one
 * table name.
 */
#include "views/HDDFormUnit.h"

#include "views/DriveComboBox.h"
#include "views/ErrorDisplay.h"
#include "views/PageControl.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SizeText.h"
#include "db/TableDataset.h"
#include "db/TableKinds.h"
#include "db/TableModel.h"
#include "ops/DiskFacts.h"
#include "scan/FileNameCodec.h"
#include "scan/Volumes.h"
#include "views/DiskFactsText.h"
#include "views/DiskSource.h"
#include "views/FileOpener.h"
#include "views/GridSorter.h"
#include "views/RecordBinder.h"
#include "views/RowMenu.h"
#include "views/ValueLabel.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// In-place edits of the grid write to the catalogue at once; a failing write
// must reach the error display instead of unwinding through the view.
class GuardedDelegate : public QStyledItemDelegate {
public:
    GuardedDelegate(ErrorDisplay& display, QObject* parent)
        : QStyledItemDelegate(parent), m_display(display) {}
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        m_display.guard([&] { QStyledItemDelegate::setModelData(editor, model, index); });
    }

private:
    ErrorDisplay& m_display;
};

// A label that names its edit for assistive technology.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    // The label's text doubles as the edit's accessible name.
    buddy->setAccessibleName(text);
    return label;
}

// The width of every column when the table has no rows.
constexpr int EmptyColumnWidth = 150;
// Added to the widest text sampled in a column.
constexpr int ColumnPadding = 95;
// The record panel's share of the page; the lower panel gets the rest.
constexpr int UpperPanelHeight = 320;

} // namespace

TformHDD::TformHDD(ErrorDisplay& display, PageControl& pages, DiskSource& disks,
                   const QString& fileLauncher, const QString& deviceLinks, QWidget* parent)
    : QWidget(parent), m_display(display), m_pages(pages), m_disks(disks),
      m_deviceLinks(deviceLinks) {
    setObjectName(QStringLiteral("formHDD"));
    setWindowTitle(QStringLiteral("formHDD"));
    m_binder = new RecordBinder(this);
    // Writes from the bound edits go through guardWrite, so a failed write is shown instead of
    // thrown.
    m_binder->setGuard([this](const std::function<void()>& f) { m_display.guardWrite(f); });
    m_opener = new FileOpener(this);
    m_opener->setLauncher(fileLauncher);
    connect(m_opener, &FileOpener::failed, this,
            [this](const QString& text) { m_display.warning(text); });
    // Shown once the signal that found the record unreadable has returned.
    connect(
        m_binder, &RecordBinder::failed, this,
        [this](const QString& text) { m_display.showError(DbError(text)); }, Qt::QueuedConnection);
    // buildLayout must run first: fillDrives uses DriveCombo, which it creates.
    buildLayout();
    fillDrives();
}

void TformHDD::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The current record.
    UpperPanel = new QWidget(this);
    UpperPanel->setObjectName(QStringLiteral("UpperPanel"));
    auto* grid = new QGridLayout(UpperPanel);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(UpperPanel);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto memo = [this](const char* name) {
        auto* m = new QPlainTextEdit(UpperPanel);
        m->setObjectName(QString::fromLatin1(name));
        m->setTabChangesFocus(true);
        // Two text lines plus 14 pixels of frame and margin.
        m->setFixedHeight(m->fontMetrics().lineSpacing() * 2 + 14);
        return m;
    };
    DBEdit1 = edit("DBEdit1");
    DBEdit2 = edit("DBEdit2");
    DBEdit3 = edit("DBEdit3");
    DBEdit4 = edit("DBEdit4");
    DBEdit5 = edit("DBEdit5");
    DBMemo1 = memo("DBMemo1");
    DBMemo2 = memo("DBMemo2");
    grid->addWidget(buddyLabel(tr("HDD Name:"), DBEdit1, UpperPanel), 0, 0);
    grid->addWidget(DBEdit1, 0, 1, 1, 3);
    grid->addWidget(buddyLabel(tr("ID:"), DBEdit2, UpperPanel), 0, 4);
    grid->addWidget(DBEdit2, 0, 5);
    grid->addWidget(buddyLabel(tr("Drive Name:"), DBEdit3, UpperPanel), 1, 0);
    grid->addWidget(DBEdit3, 1, 1);
    grid->addWidget(buddyLabel(tr("File Size:"), DBEdit4, UpperPanel), 1, 2);
    // The stored byte count stays editable; the units beside it only read.
    lblHumanSize = new QLabel(UpperPanel);
    lblHumanSize->setObjectName(QStringLiteral("lblHumanSize"));
    lblHumanSize->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(DBEdit4, 1);
    sizeRow->addWidget(lblHumanSize);
    grid->addLayout(sizeRow, 1, 3);
    grid->addWidget(buddyLabel(tr("File Type:"), DBEdit5, UpperPanel), 1, 4);
    grid->addWidget(DBEdit5, 1, 5);
    grid->addWidget(buddyLabel(tr("Path:"), DBMemo1, UpperPanel), 2, 0, Qt::AlignTop);
    grid->addWidget(DBMemo1, 2, 1, 1, 5);
    grid->addWidget(buddyLabel(tr("File Name:"), DBMemo2, UpperPanel), 3, 0, Qt::AlignTop);
    grid->addWidget(DBMemo2, 3, 1, 1, 5);
    lblrecord = new QLabel(tr("レコード数:"), UpperPanel);
    lblrecord->setObjectName(QStringLiteral("lblrecord"));
    DriveCombo = new DriveComboBox(UpperPanel);
    DriveCombo->setObjectName(QStringLiteral("DriveCombo"));
    DriveCombo->setAccessibleDescription(tr("実際に接続しているドライブ"));
    auto* driveLabel = new QLabel(tr("実際に接続しているドライブ:"), UpperPanel);
    driveLabel->setBuddy(DriveCombo);
    lblDiskFacts = new QLabel(UpperPanel);
    lblDiskFacts->setObjectName(QStringLiteral("lblDiskFacts"));
    lblDiskFacts->hide();
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(lblrecord);
    bottomRow->addSpacing(16);
    bottomRow->addWidget(lblDiskFacts);
    bottomRow->addStretch(1);
    // A row of its own, so that the page fits beside the dock on a small screen.
    auto* driveRow = new QHBoxLayout;
    driveRow->addStretch(1);
    driveRow->addWidget(driveLabel);
    driveRow->addWidget(DriveCombo, 1);
    DriveCombo->setMaximumWidth(420);
    grid->addLayout(bottomRow, 4, 0, 1, 6);
    grid->addLayout(driveRow, 5, 0, 1, 6);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    outer->addWidget(UpperPanel, 1);

    // The grid and its navigator.
    LowerPanel = new QWidget(this);
    LowerPanel->setObjectName(QStringLiteral("LowerPanel"));
    auto* lower = new QVBoxLayout(LowerPanel);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->setSpacing(0);
    DBGrid1 = new QTableView(LowerPanel);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(tr("レコード一覧"));
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Editing starts only from a key press; a double click is taken by the connection below to
    // open the file.
    DBGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    DBGrid1->setWordWrap(false);
    DBGrid1->setItemDelegate(new GuardedDelegate(m_display, DBGrid1));
    // Fixed row heights: a million rows cost nothing to lay out.
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    m_sorter = new GridSorter(m_display, DBGrid1);
    RowMenu::Openers openers;
    // The menu's row becomes the current record first, so the opening works on the same record a
    // double click would.
    openers.openFile = [this](int row) {
        DBNavigator1->followGrid(row);
        DBGrid1DblClick();
    };
    openers.openFolder = [this](int row) {
        DBNavigator1->followGrid(row);
        openCurrentFolder();
    };
    m_rowMenu = new RowMenu(DBGrid1, std::move(openers), &m_display);
    lblNoMatch = new QLabel(tr("該当するファイルはありません。"), LowerPanel);
    lblNoMatch->setObjectName(QStringLiteral("lblNoMatch"));
    lblNoMatch->setAlignment(Qt::AlignCenter);
    lblNoMatch->setContentsMargins(0, 6, 0, 6);
    lblNoMatch->hide();
    DBNavigator1 = new DBNavigator(m_display, LowerPanel);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setEditsInPanel(true);
    lower->addWidget(lblNoMatch);
    lower->addWidget(DBGrid1, 1);
    lower->addWidget(DBNavigator1);
    outer->addWidget(LowerPanel);

    // A double click outside the rows gives an invalid index; the current record is opened all the
    // same.
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            DBNavigator1->followGrid(index.row());
        DBGrid1DblClick();
    });
    // Qt calls slots in the order they were connected, so the table the drive was chosen for is
    // recorded before DriveComboChange runs.
    connect(DriveCombo, &QComboBox::activated, this, [this] {
        if (FADOTbl != nullptr)
            m_driveChosenFor = FADOTbl->tableName();
    });
    connect(DriveCombo, &QComboBox::activated, this, &TformHDD::DriveComboChange);
    connect(DBNavigator1, &DBNavigator::actionDone, this, &TformHDD::onNavigated);
    // Typing into a bound edit lets the navigator enable its post and cancel buttons.
    connect(m_binder, &RecordBinder::edited, DBNavigator1, &DBNavigator::updateButtons);
    // Names match the columns without regard to letter case (DRIVEName, FileName).
    m_binder->bind(DBEdit1, QStringLiteral("HDDName"));
    m_binder->bind(DBEdit2, QStringLiteral("ID"));
    m_binder->bind(DBEdit3, QStringLiteral("DriveName"));
    m_binder->bind(DBEdit4, QStringLiteral("FileSize"));
    connect(DBEdit4, &QLineEdit::textChanged, this, &TformHDD::showHumanSize);
    // Called once so the label is hidden or filled before any record loads.
    showHumanSize();
    m_binder->bind(DBEdit5, QStringLiteral("EX"));
    m_binder->bind(DBMemo1, QStringLiteral("Path"), true);
    m_binder->bind(DBMemo2, QStringLiteral("Filename"), true);
}

void TformHDD::fillDrives() {
    // Start on the volume of the current folder, as a drive box starts on
    // the current drive.
    DriveCombo->refresh(volumeRootOf(QDir::currentPath()));
}

void TformHDD::setTable(TableDataset* D, TableModel* S) {
    FADOTbl = D;
    FDSource = S;
    // Names that were not UTF-8 on their volume are shown readably.
    S->setDisplayTransform([](const QVariant& v) {
        return v.typeId() == QMetaType::QString ? displayFileName(v.toString()) : v.toString();
    });
    // Setting the same dataset again is skipped.
    if (S->dataset() != D)
        S->setDataset(D);
    // Pages may share a dataset: each keeps its count with what it shows.
    for (const auto& c : std::as_const(m_countConnections))
        disconnect(c);
    m_countConnections = {
        connect(D, &TableDataset::reset, this, &TformHDD::updateCount),
        connect(D, &TableDataset::rowsAppended, this, &TformHDD::updateCount),
        connect(D, &TableDataset::rowRemoved, this, &TformHDD::updateCount),
        connect(D, &TableDataset::reset, this, &TformHDD::showDiskFacts),
    };
    // Opened before the grid, navigator and binder are pointed at it and before first() moves to
    // its first row.
    D->open();
    if (DBGrid1->model() != S)
        DBGrid1->setModel(S);
    DBNavigator1->setDataSource(S);
    m_binder->setDataset(D);
    D->setSortById(true);
    D->first();
    DBNavigator1->setGrid(DBGrid1);
    // The header's indicator is set only after the dataset's order has been set.
    m_sorter->showOrder();
    updateCount();
    showDiskFacts();
    // Fitting comes last because SGridAutoFit leaves the dataset on its first record.
    SGridAutoFit(DBGrid1, D);
}

void TformHDD::onNavigated(DBNavigator::Button button) {
    updateCount();
    switch (button) {
    case DBNavigator::Insert:
    case DBNavigator::Edit:
        // Insert and edit reload the panel from the record and put the cursor in the disk name;
        // post and cancel only reload it.
        m_binder->load();
        DBEdit1->setFocus();
        break;
    case DBNavigator::Post:
    case DBNavigator::Cancel:
        m_binder->load();
        break;
    default:
        break;
    }
}

void TformHDD::Gridfit() {
    SGridAutoFit(DBGrid1, FADOTbl);
}

void TformHDD::setRecoreCount(int count) {
    lblrecord->setText(tr("レコード数: ") + QString::number(count));
}

void TformHDD::updateCount() {
    if (FADOTbl == nullptr)
        return;
    const bool open = FADOTbl->isOpen();
    const int count = open ? FADOTbl->recordCount() : 0;
    setRecoreCount(count);
    // A filtered disk or the all-disk result table is what a search found.
    const bool searched =
        FADOTbl->isFiltered() || classifyTableName(FADOTbl->tableName()) == TableKind::AllHDDSearch;
    // The notice shows only for an open, searched, empty table; an unfiltered disk table with no
    // rows shows none.
    lblNoMatch->setVisible(open && searched && count == 0);
}

void TformHDD::SGridAutoFit(QTableView* G, TableDataset* D) {
    if (G == nullptr || D == nullptr || G->model() == nullptr)
        return;
    const QAbstractItemModel* model = G->model();
    const int columns = model->columnCount();
    const int count = D->isOpen() ? D->recordCount() : 0;
    if (count == 0) {
        for (int i = 0; i < columns; ++i)
            G->setColumnWidth(i, EmptyColumnWidth);
        return;
    }
    // The grid's rows: the rows that fit, and the title row.
    const int rowHeight = std::max(1, G->verticalHeader()->defaultSectionSize());
    // A partly visible row counts: a 410 pixel viewport with 20 pixel rows gives 21. A negative
    // height counts as 0, which still gives R = 2.
    const int visible = static_cast<int>(
        std::ceil(static_cast<double>(std::max(gridViewportHeight(G), 0)) / rowHeight));
    // One more row for the title, e.g. 21 + 1 = 22 rows sampled after the start row.
    const int R = std::max(visible, 1) + 1;

    const QFontMetrics metrics(G->font());
    const auto widthAt = [&](int row, int column) {
        const QString text = model->data(model->index(row, column), Qt::DisplayRole).toString();
        return metrics.horizontalAdvance(text.trimmed());
    };
    // The first column starts at the current record; the dataset is back on
    // its first record for every later one.
    int start = std::max(D->currentRow(), 0);
    for (int i = 0; i < columns; ++i) {
        int w = widthAt(start, i);
        int row = start;
        for (int k = 0; k < R; ++k) {
            // Clamped to the last row: with 3 rows, sampling from row 0 reads rows 1, 2, 2, and so
            // on.
            row = std::min(row + 1, count - 1);
            w = std::max(w, widthAt(row, i));
        }
        G->setColumnWidth(i, w + ColumnPadding);
        // Every column after the first is sampled from row 0.
        start = 0;
    }
    // Leaves the dataset on its first record, whatever was current before.
    D->first();
}

// A page behind another one is not laid out until it is shown; its grid
// gets the height it will have then: the page's lower panel less the
// navigator, the titles and the frame.
int TformHDD::gridViewportHeight(const QTableView* G) const {
    // Only DBGrid1 while hidden gets an estimate; any other grid, or a shown one, reports its real
    // viewport.
    if (G->isVisible() || G != DBGrid1)
        return G->viewport()->height();
    const QWidget* area = parentWidget() != nullptr ? parentWidget() : this;
    const int lower = lowerPanelHeight(area->height());
    const int navigator =
        std::max(DBNavigator1->sizeHint().height(), DBNavigator1->minimumHeight());
    // With a 480 pixel lower panel, a 30 pixel navigator, a 24 pixel title row, a 1 pixel frame
    // and a 16 pixel scroll bar, the grid gets 480 - 30 - 24 - 2 - 16 = 408 pixels.
    return lower - navigator - G->horizontalHeader()->sizeHint().height() - 2 * G->frameWidth() -
           G->horizontalScrollBar()->sizeHint().height();
}

void TformHDD::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TformHDD::FormResize() {
    // The page's whole height is used, e.g. 800 gives a 480 pixel lower panel.
    LowerPanel->setFixedHeight(lowerPanelHeight(frameGeometry().height()));
}

// On a short page (a small or scaled screen) the navigator and a few rows
// keep their place; the record panel gives way.
int TformHDD::lowerPanelHeight(int pageHeight) const {
    return std::max(LowerPanel->minimumSizeHint().height(), pageHeight - UpperPanelHeight);
}

// A path under the stored drive name keeps what follows it, and an old "X:\" path keeps what
// follows its first three characters, e.g. "/media/old/docs/a.txt" with drive "/media/old" and
// root "/mnt/d" becomes "/mnt/d/docs/a.txt". An empty root, or a path matching neither form, is
// returned unchanged.
QString TformHDD::reRootedPath(const QString& path, const QString& driveName, const QString& root) {
    if (root.isEmpty())
        return path;
    QString rest;
    static const QRegularExpression letterDrive(QStringLiteral("^[A-Za-z]:\\\\"));
    const bool oldForm = letterDrive.match(path).hasMatch();
    if (!driveName.isEmpty() && path.startsWith(driveName))
        rest = path.mid(driveName.size());
    else if (oldForm)
        rest = path.mid(3);
    else
        return path;
    // Old drive-letter paths use backslashes: "D:\docs\a.txt" becomes "docs/a.txt" before the root
    // is joined.
    if (oldForm)
        rest.replace(u'\\', u'/');
    // All leading slashes go, so exactly one separator stands between root and rest.
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    // A root that already ends in a slash, such as "/", gives "/docs/a.txt" rather than
    // "//docs/a.txt".
    return root.endsWith(u'/') ? root + rest : root + u'/' + rest;
}

QString TformHDD::mountedRootOf(const DiskFacts& facts) const {
    // Among clones of the disk, the one mounted where the record was read.
    const QString stored = FADOTbl != nullptr && FADOTbl->isOpen() && FADOTbl->currentRow() >= 0 &&
                                   FADOTbl->fieldIndex(QStringLiteral("DRIVEName")) >= 0
                               ? FADOTbl->fieldText(QStringLiteral("DRIVEName"))
                               : QString();
    return findDiskVolume(facts, mountedIdentities(mountedVolumes(), m_deviceLinks), stored);
}

void TformHDD::showDiskFacts() {
    const bool disk = FADOTbl != nullptr && FADOTbl->isOpen() &&
                      classifyTableName(FADOTbl->tableName()) == TableKind::Disk;
    // The all-disk result holds many disks: each row's is looked up when it is opened.
    lblDiskFacts->setVisible(disk);
    if (!disk)
        return;
    const QString table = FADOTbl->tableName();
    // A different table forgets the drive chosen for the previous one.
    if (!sameTableName(table, m_factsShownFor)) {
        m_factsShownFor = table;
        m_driveChosenFor.clear();
    }
    // With no stored facts the summary and details are still written, from an empty optional.
    const std::optional<DiskFacts> facts = DiskFactsTable(m_disks.catalog()).read(table);
    QString root;
    if (facts) {
        root = mountedRootOf(*facts);
        // The combo follows the disk's mount only while the user has not chosen a drive for this
        // table; refresh first so it lists the volumes mounted now.
        if (!root.isEmpty() && !sameTableName(m_driveChosenFor, table)) {
            DriveCombo->refresh();
            DriveCombo->selectRoot(root);
        }
    }
    lblDiskFacts->setText(DiskFactsText::summary(facts, root));
    const QString details = DiskFactsText::details(facts, root);
    lblDiskFacts->setToolTip(details);
    lblDiskFacts->setAccessibleDescription(details);
}

void TformHDD::DBGrid1DblClick() {
    openCurrent(false);
}

void TformHDD::openCurrentFolder() {
    openCurrent(true);
}

void TformHDD::openCurrent(bool folder) {
    m_display.guard([this, folder] {
        if (const std::optional<QString> path = mountedPathOfCurrent()) {
            if (!folder) {
                openFile(*path);
            } else {
                // A path with no folder in it (an old drive-letter path on
                // no chosen volume) goes as it is: the opener says it is not there.
                const qsizetype slash = path->lastIndexOf(u'/');
                // "/a/b/c.txt" opens "/a/b", "/c.txt" opens "/", and "c.txt" is passed on
                // unchanged.
                openFile(slash > 0 ? path->left(slash) : slash == 0 ? QStringLiteral("/") : *path);
            }
        }
        // Reached after each attempt that did not throw, including one that found nothing to open.
        m_pages.SetDockTab(QStringLiteral("検索"));
    });
}

std::optional<QString> TformHDD::mountedPathOfCurrent() {
    if (FADOTbl == nullptr || !FADOTbl->isOpen() || FADOTbl->currentRow() < 0)
        return std::nullopt;
    // Folder and model tables hold no files to open; a disk's own
    // folder named "Models" or "Folders2019" does.
    const QString table = FADOTbl->tableName();
    const TableKind kind = classifyTableName(table);
    if (kind == TableKind::Folder || kind == TableKind::Model)
        return std::nullopt;
    const QString path = FADOTbl->fieldText(QStringLiteral("Path"));
    const QString drive = FADOTbl->fieldIndex(QStringLiteral("DRIVEName")) >= 0
                              ? FADOTbl->fieldText(QStringLiteral("DRIVEName"))
                              : QString();
    // Without identifiable facts, the volume chosen in the drive box is the root.
    QString root = DriveCombo->currentData().toString();
    // The volume that is the disk, wherever it is mounted now;
    // a volume the user chose for the disk is taken as it is.
    const QString disk =
        kind == TableKind::AllHDDSearch && FADOTbl->fieldIndex(QStringLiteral("HDDName")) >= 0
            ? FADOTbl->fieldText(QStringLiteral("HDDName"))
            : table;
    // A drive the user chose for this table skips the facts, so the chosen root is used as it is.
    // In the all-disk result the row's HDDName names the disk; elsewhere the table name does.
    const std::optional<DiskFacts> facts = sameTableName(m_driveChosenFor, table)
                                               ? std::nullopt
                                               : DiskFactsTable(m_disks.catalog()).read(disk);
    // Only facts that identify a volume replace the root; others leave the drive box's choice in
    // force.
    if (facts && facts->identifiable()) {
        root = mountedRootOf(*facts);
        // The label is refreshed, since the mount found here may differ from the one shown.
        if (kind == TableKind::Disk)
            showDiskFacts();
        // The disk is not mounted: the user is asked to connect it and nothing is opened.
        if (root.isEmpty()) {
            m_display.warning(DiskFactsText::connectRequest(*facts));
            return std::nullopt;
        }
    }
    return reRootedPath(path, drive, root);
}

void TformHDD::showHumanSize() {
    const QString text = humanSize(DBEdit4->text());
    // The label is hidden when humanSize gives no text.
    lblHumanSize->setVisible(!text.isEmpty());
    showLabelValue(lblHumanSize, tr("ファイルサイズ"), text);
}

void TformHDD::openFile(const QString& path) {
    m_opener->open(path);
}

void TformHDD::DriveComboChange() {
    m_pages.SetDockTab(QStringLiteral("検索"));
}

PageTable& TformHDD::ownTable(Catalog& catalog) {
    // Made once on first use; later calls return the same table and do not use the catalog
    // argument.
    if (!m_ownTable)
        m_ownTable = std::make_unique<PageTable>(catalog, m_display, this);
    return *m_ownTable;
}
