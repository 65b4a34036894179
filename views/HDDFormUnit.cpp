#include "views/HDDFormUnit.h"

#include "app/Main.h"
#include "app/ops/EventPump.h"
#include "db/TableDataset.h"
#include "db/TableModel.h"
#include "scan/FileNameCodec.h"
#include "scan/Volumes.h"
#include "views/RecordBinder.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace {

// In-place edits of the grid write to the catalogue at once; a failing write
// must reach the error display instead of unwinding through the view.
class GuardedDelegate : public QStyledItemDelegate {
public:
    GuardedDelegate(TMainForm& main, QObject* parent) : QStyledItemDelegate(parent), m_main(main) {}
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        m_main.guard([&] { QStyledItemDelegate::setModelData(editor, model, index); });
    }

private:
    TMainForm& m_main;
};

// A label that names its edit for assistive technology.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

constexpr int EmptyColumnWidth = 150;
constexpr int ColumnPadding = 95;
constexpr int UpperPanelHeight = 320;

} // namespace

TformHDD::TformHDD(TMainForm& main, QWidget* parent) : QWidget(parent), m_main(main) {
    setObjectName(QStringLiteral("formHDD"));
    setWindowTitle(QStringLiteral("formHDD"));
    m_binder = new RecordBinder(this);
    m_binder->setGuard([this](const std::function<void()>& f) { m_main.guard(f); });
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
    grid->addWidget(buddyLabel(QStringLiteral("HDD Name:"), DBEdit1, UpperPanel), 0, 0);
    grid->addWidget(DBEdit1, 0, 1, 1, 3);
    grid->addWidget(buddyLabel(QStringLiteral("ID:"), DBEdit2, UpperPanel), 0, 4);
    grid->addWidget(DBEdit2, 0, 5);
    grid->addWidget(buddyLabel(QStringLiteral("Drive Name:"), DBEdit3, UpperPanel), 1, 0);
    grid->addWidget(DBEdit3, 1, 1);
    grid->addWidget(buddyLabel(QStringLiteral("File Size:"), DBEdit4, UpperPanel), 1, 2);
    grid->addWidget(DBEdit4, 1, 3);
    grid->addWidget(buddyLabel(QStringLiteral("File Type:"), DBEdit5, UpperPanel), 1, 4);
    grid->addWidget(DBEdit5, 1, 5);
    grid->addWidget(buddyLabel(QStringLiteral("Path:"), DBMemo1, UpperPanel), 2, 0, Qt::AlignTop);
    grid->addWidget(DBMemo1, 2, 1, 1, 5);
    grid->addWidget(buddyLabel(QStringLiteral("File Name:"), DBMemo2, UpperPanel), 3, 0,
                    Qt::AlignTop);
    grid->addWidget(DBMemo2, 3, 1, 1, 5);
    lblrecord = new QLabel(QStringLiteral("レコード数:"), UpperPanel);
    lblrecord->setObjectName(QStringLiteral("lblrecord"));
    DriveCombo = new QComboBox(UpperPanel);
    DriveCombo->setObjectName(QStringLiteral("DriveCombo"));
    DriveCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    DriveCombo->setAccessibleDescription(QStringLiteral("実際に接続しているドライブ"));
    auto* driveLabel = new QLabel(QStringLiteral("実際に接続しているドライブ:"), UpperPanel);
    driveLabel->setBuddy(DriveCombo);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(lblrecord);
    bottomRow->addStretch(1);
    bottomRow->addWidget(driveLabel);
    bottomRow->addWidget(DriveCombo);
    grid->addLayout(bottomRow, 4, 0, 1, 6);
    grid->setRowStretch(5, 1);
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
    DBGrid1->setAccessibleName(QStringLiteral("レコード一覧"));
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    DBGrid1->setWordWrap(false);
    DBGrid1->setItemDelegate(new GuardedDelegate(m_main, DBGrid1));
    // Fixed row heights: a million rows cost nothing to lay out.
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBNavigator1 = new RecordNavigator(LowerPanel);
    lower->addWidget(DBGrid1, 1);
    lower->addWidget(DBNavigator1);
    outer->addWidget(LowerPanel);

    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            onGridRow(index.row());
        DBGrid1DblClick();
    });
    connect(DriveCombo, &QComboBox::activated, this, &TformHDD::DriveComboChange);
    connect(DBNavigator1, &RecordNavigator::clicked, this, &TformHDD::onNavigator);
    connect(m_binder, &RecordBinder::edited, this, &TformHDD::updateNavigator);
    // Names match the columns without regard to letter case (DRIVEName, FileName).
    m_binder->bind(DBEdit1, QStringLiteral("HDDName"));
    m_binder->bind(DBEdit2, QStringLiteral("ID"));
    m_binder->bind(DBEdit3, QStringLiteral("DriveName"));
    m_binder->bind(DBEdit4, QStringLiteral("FileSize"));
    m_binder->bind(DBEdit5, QStringLiteral("EX"));
    m_binder->bind(DBMemo1, QStringLiteral("Path"), true);
    m_binder->bind(DBMemo2, QStringLiteral("Filename"), true);
}

void TformHDD::fillDrives() {
    const QString previous = DriveCombo->currentData().toString();
    DriveCombo->clear();
    QSet<QString> seen;
    for (const VolumeInfo& v : mountedVolumes()) {
        if (!v.driveType.has_value() || seen.contains(v.root))
            continue;
        seen.insert(v.root);
        QString text = displayFileName(v.root);
        if (!v.label.isEmpty())
            text += QStringLiteral("  [%1]").arg(v.label);
        text += QStringLiteral("  (%1)").arg(v.fsType);
        DriveCombo->addItem(text, v.root);
    }
    // Start on the volume of the current folder, as a drive box starts on
    // the current drive.
    const QString start = previous.isEmpty() ? volumeRootOf(QDir::currentPath()) : previous;
    const int i = DriveCombo->findData(start);
    DriveCombo->setCurrentIndex(i >= 0 ? i : 0);
}

void TformHDD::setTable(TableDataset* D, TableModel* S) {
    for (const auto& c : std::as_const(m_datasetConnections))
        disconnect(c);
    m_datasetConnections.clear();
    FADOTbl = D;
    FDSource = S;
    // Names that were not UTF-8 on their volume are shown readably.
    S->setDisplayTransform([](const QVariant& v) {
        return v.typeId() == QMetaType::QString ? displayFileName(v.toString()) : v.toString();
    });
    if (S->dataset() != D)
        S->setDataset(D);
    D->open();
    attachGrid(S);
    m_datasetConnections = {
        connect(D, &TableDataset::currentRowChanged, this, &TformHDD::onDatasetRow),
        connect(D, &TableDataset::reset, this, &TformHDD::updateNavigator),
        connect(D, &TableDataset::rowRemoved, this, &TformHDD::updateNavigator),
        connect(D, &TableDataset::rowsAppended, this, &TformHDD::updateNavigator),
    };
    m_binder->setDataset(D);
    D->setSortById(true);
    D->first();
    onDatasetRow(D->currentRow());
    setRecoreCount(D->recordCount());
    SGridAutoFit(DBGrid1, D);
}

void TformHDD::attachGrid(TableModel* S) {
    if (DBGrid1->model() == S)
        return;
    disconnect(m_selectionConnection);
    DBGrid1->setModel(S);
    m_selectionConnection =
        connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) {
                    if (current.isValid())
                        onGridRow(current.row());
                });
}

// The dataset moved: the grid follows.
void TformHDD::onDatasetRow(int row) {
    if (m_syncing)
        return;
    m_syncing = true;
    if (row >= 0 && FDSource != nullptr && row < FDSource->rowCount()) {
        const int column = std::max(DBGrid1->currentIndex().column(), 0);
        const QModelIndex index = FDSource->index(row, column);
        if (DBGrid1->currentIndex() != index)
            DBGrid1->setCurrentIndex(index);
    }
    m_syncing = false;
    updateNavigator();
}

// The user moved in the grid: the dataset follows.
void TformHDD::onGridRow(int row) {
    if (m_syncing || FADOTbl == nullptr || !FADOTbl->isOpen() || row == FADOTbl->currentRow())
        return;
    const auto state = FADOTbl->state();
    if (state != TableDataset::State::Edit && state != TableDataset::State::Insert) {
        m_main.guard([&] { FADOTbl->setCurrentRow(row); });
        return;
    }
    // Posting may re-read the table and reset the grid's model: not inside
    // the view's own mouse handling, but right after it.
    QTimer::singleShot(0, this, [this, row] {
        if (FADOTbl == nullptr || !FADOTbl->isOpen())
            return;
        m_main.guard([&] {
            postPendingEdit();
            FADOTbl->setCurrentRow(row);
        });
    });
}

void TformHDD::postPendingEdit() {
    if (FADOTbl == nullptr)
        return;
    const auto state = FADOTbl->state();
    if (state == TableDataset::State::Edit || state == TableDataset::State::Insert) {
        FADOTbl->post();
        setRecoreCount(FADOTbl->recordCount());
    }
}

void TformHDD::updateNavigator() {
    DBNavigator1->updateButtons(FADOTbl);
}

void TformHDD::onNavigator(RecordNavigator::Button button) {
    if (FADOTbl == nullptr)
        return;
    TableDataset& D = *FADOTbl;
    m_main.guard([&] {
        switch (button) {
        case RecordNavigator::First:
            postPendingEdit();
            D.first();
            break;
        case RecordNavigator::Prior:
            postPendingEdit();
            D.prior();
            break;
        case RecordNavigator::Next:
            postPendingEdit();
            D.next();
            break;
        case RecordNavigator::Last:
            postPendingEdit();
            D.last();
            break;
        case RecordNavigator::Insert:
            D.append();
            m_binder->load();
            DBEdit1->setFocus();
            break;
        case RecordNavigator::Delete:
            if (D.currentRow() >= 0 &&
                m_main.confirm(QStringLiteral("このレコードを削除しますか？"))) {
                D.deleteCurrent();
                setRecoreCount(D.recordCount());
            }
            break;
        case RecordNavigator::Edit:
            D.edit();
            m_binder->load();
            DBEdit1->setFocus();
            break;
        case RecordNavigator::Post:
            postPendingEdit();
            m_binder->load();
            break;
        case RecordNavigator::Cancel:
            D.cancel();
            m_binder->load();
            break;
        case RecordNavigator::Refresh:
            D.refresh();
            setRecoreCount(D.recordCount());
            break;
        case RecordNavigator::Search:
            findInTable();
            break;
        case RecordNavigator::ButtonCount:
            break;
        }
    });
    updateNavigator();
}

// Finds the next record, after the current one and round to it, where some
// shown field contains the text (letter case ignored).
void TformHDD::findInTable() {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, QStringLiteral("検索"), QStringLiteral("検索する文字列:"),
                              QLineEdit::Normal, {}, &ok);
    if (!ok || text.isEmpty() || FDSource == nullptr)
        return;
    const int count = FDSource->rowCount();
    const int columns = FDSource->columnCount();
    const int start = std::max(FADOTbl->currentRow(), 0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    EventPump pump(m_main);
    for (int k = 1; k <= count; ++k) {
        const int row = (start + k) % count;
        for (int c = 0; c < columns; ++c) {
            const QString cell =
                FDSource->data(FDSource->index(row, c), Qt::DisplayRole).toString();
            if (cell.contains(text, Qt::CaseInsensitive)) {
                FADOTbl->setCurrentRow(row);
                return;
            }
        }
        (void)pump.pumpAndCheckCancel();
        if (FADOTbl == nullptr || FDSource->rowCount() != count)
            return; // the table changed under the search
    }
    m_main.information(QStringLiteral("見つかりません: ") + text);
}

void TformHDD::Gridfit() {
    SGridAutoFit(DBGrid1, FADOTbl);
}

void TformHDD::setRecoreCount(int count) {
    lblrecord->setText(QStringLiteral("レコード数: ") + QString::number(count));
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
    const int visible = static_cast<int>(
        std::ceil(static_cast<double>(std::max(gridViewportHeight(G), 0)) / rowHeight));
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
            row = std::min(row + 1, count - 1);
            w = std::max(w, widthAt(row, i));
        }
        G->setColumnWidth(i, w + ColumnPadding);
        start = 0;
    }
    D->first();
}

// A page behind another one is not laid out until it is shown; its grid
// gets the height it will have then: the page's lower panel less the
// navigator, the titles and the frame.
int TformHDD::gridViewportHeight(const QTableView* G) const {
    if (G->isVisible() || G != DBGrid1)
        return G->viewport()->height();
    const QWidget* area = parentWidget() != nullptr ? parentWidget() : this;
    const int lower = std::max(0, area->height() - UpperPanelHeight);
    return lower - DBNavigator1->sizeHint().height() - G->horizontalHeader()->sizeHint().height() -
           2 * G->frameWidth() - G->horizontalScrollBar()->sizeHint().height();
}

void TformHDD::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TformHDD::FormResize() {
    LowerPanel->setFixedHeight(std::max(0, frameGeometry().height() - UpperPanelHeight));
}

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
    if (oldForm)
        rest.replace(u'\\', u'/');
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    return root.endsWith(u'/') ? root + rest : root + u'/' + rest;
}

void TformHDD::DBGrid1DblClick() {
    m_main.guard([this] {
        if (FADOTbl != nullptr && FADOTbl->isOpen() && FADOTbl->currentRow() >= 0) {
            const QString path = FADOTbl->fieldText(QStringLiteral("Path"));
            // Folder and model tables hold no files to open.
            if (!path.contains(QStringLiteral("Model")) &&
                !path.contains(QStringLiteral("Folders"))) {
                const QString drive = FADOTbl->fieldIndex(QStringLiteral("DRIVEName")) >= 0
                                          ? FADOTbl->fieldText(QStringLiteral("DRIVEName"))
                                          : QString();
                openFile(reRootedPath(path, drive, DriveCombo->currentData().toString()));
            }
        }
        m_main.SetDockTab(QStringLiteral("検索"));
    });
}

void TformHDD::openFile(const QString& path) {
    // The bytes of the name as it is on the volume, whatever its encoding.
    const QByteArray bytes = encodeFileName(path);
    struct stat st {};
    const bool exists = !bytes.isEmpty() && ::stat(bytes.constData(), &st) == 0;
    if (!exists || !QDesktopServices::openUrl(fileUrl(path)))
        m_main.warning(QStringLiteral("ファイルを開けません:\n") + displayFileName(path));
}

void TformHDD::DriveComboChange() {
    m_main.SetDockTab(QStringLiteral("検索"));
}
