/*
 * Builds a bar with one tool button per Button value. Each click goes through click, which runs
 * the action on the data source's dataset under the error display and then brings the grid and the
 * buttons' enabled state up to date. setDataSource and setGrid wire the signals. A model reset
 * re-hooks the dataset's currentRowChanged, inserts and removals refresh the buttons, and the
 * grid's selection model moves the dataset through followGrid. m_syncing stops the two directions
 * of row syncing from feeding each other. Moving off a record being edited posts it first, and any
 * action that writes runs under guardWrite instead of guard.
 */
#include "views/DBNavigator.h"

#include "db/TableDataset.h"
#include "db/TableModel.h"
#include "ops/EventPump.h"
#include "views/ErrorDisplay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

struct ButtonFace {
    const char* objectName;
    const char* glyph; // drawn as text: scales with the font, needs no images
    const char* name;  // tool tip and accessible name
};

// Indexed by Button, so the entries must stay in the enum's order. The search button alone shows a
// word instead of a symbol, which is why its glyph is marked for translation as well.
constexpr ButtonFace Faces[DBNavigator::ButtonCount] = {
    {"nbFirst", "|◀", QT_TRANSLATE_NOOP("DBNavigator", "先頭")},
    {"nbPrior", "◀", QT_TRANSLATE_NOOP("DBNavigator", "前へ")},
    {"nbNext", "▶", QT_TRANSLATE_NOOP("DBNavigator", "次へ")},
    {"nbLast", "▶|", QT_TRANSLATE_NOOP("DBNavigator", "最後")},
    {"nbInsert", "+", QT_TRANSLATE_NOOP("DBNavigator", "挿入")},
    {"nbDelete", "−", QT_TRANSLATE_NOOP("DBNavigator", "削除")},
    {"nbEdit", "▲", QT_TRANSLATE_NOOP("DBNavigator", "編集")},
    {"nbPost", "✓", QT_TRANSLATE_NOOP("DBNavigator", "保存")},
    {"nbCancel", "✕", QT_TRANSLATE_NOOP("DBNavigator", "キャンセル")},
    {"nbRefresh", "↻", QT_TRANSLATE_NOOP("DBNavigator", "再表示")},
    {"nbSearch", QT_TRANSLATE_NOOP("DBNavigator", "検索"),
     QT_TRANSLATE_NOOP("DBNavigator", "検索")},
};

constexpr int BarHeight = 36;

bool isEditing(const TableDataset& ds) {
    return ds.state() == TableDataset::State::Edit || ds.state() == TableDataset::State::Insert;
}

} // namespace

DBNavigator::DBNavigator(ErrorDisplay& display, QWidget* parent)
    : QWidget(parent), m_display(display) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    for (int i = 0; i < ButtonCount; ++i) {
        const ButtonFace& f = Faces[i];
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(f.objectName));
        // tr looks the strings up in the DBNavigator context, the same one the QT_TRANSLATE_NOOP
        // markers above use.
        b->setText(tr(f.glyph));
        b->setToolTip(tr(f.name));
        b->setAccessibleName(tr(f.name));
        // Never narrower than its glyph ("検索" is two characters wide).
        b->setMinimumSize(std::max(32, b->sizeHint().width()), 28);
        const auto which = static_cast<Button>(i);
        connect(b, &QToolButton::clicked, this, [this, which] { click(which); });
        layout->addWidget(b);
        m_buttons.at(static_cast<size_t>(i)) = b;
    }
    layout->addStretch(1);
    setFixedHeight(BarHeight);
    // With no source yet, this leaves every button disabled.
    updateButtons();
}

TableDataset* DBNavigator::dataset() const {
    return m_source != nullptr ? m_source->dataset() : nullptr;
}

bool DBNavigator::gridShowsSource() const {
    return m_grid != nullptr && m_source != nullptr && m_grid->model() == m_source;
}

void DBNavigator::setDataSource(TableModel* source) {
    // The previous source's connections are dropped first, so an old model no longer drives this
    // navigator.
    for (const auto& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    m_source = source;
    if (source != nullptr) {
        // A reset may mean the source was given another dataset.
        m_sourceConnections = {
            connect(source, &QAbstractItemModel::modelReset, this,
                    [this] {
                        hookDataset();
                        updateButtons();
                    }),
            connect(source, &QAbstractItemModel::rowsInserted, this, &DBNavigator::updateButtons),
            connect(source, &QAbstractItemModel::rowsRemoved, this, &DBNavigator::updateButtons),
        };
    }
    // Also runs for nullptr, so a navigator cut off from its source lets go of the old dataset
    // too.
    hookDataset();
    syncGridFromDataset();
    updateButtons();
}

void DBNavigator::hookDataset() {
    TableDataset* ds = dataset();
    // Nothing to do when the same dataset is already hooked. A non-null dataset whose connection
    // is no longer valid is hooked again.
    if (ds == m_dataset && (ds == nullptr || m_datasetConnection))
        return;
    disconnect(m_datasetConnection);
    m_datasetConnection = {};
    m_dataset = ds;
    if (ds != nullptr)
        m_datasetConnection =
            connect(ds, &TableDataset::currentRowChanged, this, &DBNavigator::onDatasetRow);
}

void DBNavigator::setGrid(QTableView* grid) {
    disconnect(m_gridConnection);
    m_gridConnection = {};
    m_grid = grid;
    // A grid without a selection model gets no connection, which is why setGrid must be called
    // again once the grid has a model.
    if (grid != nullptr && grid->selectionModel() != nullptr) {
        m_gridConnection = connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged,
                                   this, [this](const QModelIndex& current) {
                                       // Rows are followed only while the grid shows this source,
                                       // so a grid showing another model cannot move the dataset.
                                       if (current.isValid() && gridShowsSource())
                                           followGrid(current.row());
                                   });
    }
    syncGridFromDataset();
    updateButtons();
}

// The dataset moved: the grid follows.
void DBNavigator::onDatasetRow() {
    syncGridFromDataset();
    updateButtons();
}

void DBNavigator::syncGridFromDataset() {
    const TableDataset* ds = dataset();
    // The flag blocks the echo: setCurrentIndex emits the grid's currentRowChanged, which reaches
    // followGrid, and followGrid returns at once while the flag is set.
    if (m_syncing || ds == nullptr || !gridShowsSource())
        return;
    const int row = ds->currentRow();
    // No current record (-1), or a row the model does not have, leaves the grid where it is.
    if (row < 0 || row >= m_source->rowCount())
        return;
    m_syncing = true;
    // Keeps the grid's current column, falling back to column 0 when there is none (-1).
    const QModelIndex index = m_source->index(row, std::max(m_grid->currentIndex().column(), 0));
    if (m_grid->currentIndex() != index)
        m_grid->setCurrentIndex(index);
    m_grid->scrollTo(index);
    m_syncing = false;
}

// The user moved in the grid: the dataset follows.
void DBNavigator::followGrid(int row) {
    TableDataset* ds = dataset();
    // Returns when the dataset is already on that row, so a move that the grid echoes back is not
    // repeated.
    if (m_syncing || ds == nullptr || !ds->isOpen() || row == ds->currentRow())
        return;
    if (!isEditing(*ds)) {
        m_display.guard([&] { ds->setCurrentRow(row); });
        return;
    }
    // Posting may re-read the table and reset the grid's model: not inside
    // the view's own mouse handling, but right after it.
    QTimer::singleShot(0, this, [this, row] {
        // The dataset is fetched again, because the source may have been given another one while
        // the timer waited.
        TableDataset* ds = dataset();
        if (ds == nullptr || !ds->isOpen())
            return;
        m_display.guardWrite([&] {
            // Post is signalled only when an edit was actually pending.
            if (postPending(*ds))
                Q_EMIT actionDone(Post);
            ds->setCurrentRow(row);
        });
        updateButtons();
    });
}

bool DBNavigator::postPending(TableDataset& ds) {
    if (!isEditing(ds))
        return false;
    ds.post();
    return true;
}

void DBNavigator::updateButtons() {
    const TableDataset* ds = dataset();
    bool open = ds != nullptr && ds->isOpen();
    int count = 0;
    // A slot of the model's signals: a dataset that cannot be counted (its
    // grid reports why) leaves every button off instead of throwing.
    try {
        count = open ? ds->recordCount() : 0;
    } catch (...) {
        open = false;
    }
    const bool editing = open && isEditing(*ds);
    const bool browsing = open && !editing;
    const int row = open ? ds->currentRow() : -1;
    // Moving while editing posts first, so the moves stay enabled.
    const bool notFirst = open && row > 0;
    // Example: with 5 records on row 4, notLast is false because 4 < 4 fails. With row -1 (no
    // current record) both notFirst and notLast are false.
    const bool notLast = open && row >= 0 && row < count - 1;
    m_buttons[First]->setEnabled(notFirst);
    m_buttons[Prior]->setEnabled(notFirst);
    m_buttons[Next]->setEnabled(notLast);
    m_buttons[Last]->setEnabled(notLast);
    m_buttons[Insert]->setEnabled(browsing);
    m_buttons[Delete]->setEnabled(browsing && row >= 0);
    m_buttons[Edit]->setEnabled(browsing && row >= 0);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(browsing);
    // Search also needs at least one record.
    m_buttons[Search]->setEnabled(browsing && count > 0);
}

void DBNavigator::click(Button b) {
    TableDataset* ds = dataset();
    // ButtonCount is not a real button and is ignored.
    if (ds == nullptr || !ds->isOpen() || b == ButtonCount)
        return;
    // Anything that writes (a pending edit posted by a move included) waits
    // until no long operation runs.
    const bool writes = isEditing(*ds) || b == Insert || b == Delete || b == Edit || b == Post;
    // The lambda runs at once inside guard or guardWrite. If run throws, actionDone is not
    // emitted.
    const auto action = [&] {
        run(b, *ds);
        Q_EMIT actionDone(b);
    };
    if (writes)
        m_display.guardWrite(action);
    else
        m_display.guard(action);
    // Afterwards the grid moves to the dataset's current record and the buttons are recomputed.
    syncGridFromDataset();
    updateButtons();
}

void DBNavigator::run(Button b, TableDataset& ds) {
    switch (b) {
    case First:
        // Each move posts a pending edit first, so moving does not leave the record in its edit or
        // insert state.
        postPending(ds);
        ds.first();
        break;
    case Prior:
        postPending(ds);
        ds.prior();
        break;
    case Next:
        postPending(ds);
        ds.next();
        break;
    case Last:
        postPending(ds);
        ds.last();
        break;
    case Insert:
        // With a record panel, append opens an empty record to type into; otherwise the record is
        // created and posted at once.
        if (m_editsInPanel)
            ds.append();
        else
            insertNumbered(ds);
        break;
    case Delete:
        // Asks only when there is a current record, and a refused confirmation deletes nothing.
        if (ds.currentRow() >= 0 && m_display.confirm(tr("このレコードを削除しますか？")))
            ds.deleteCurrent();
        break;
    case Edit:
        // The grid's own cell editing is used only without a panel, and only when the grid shows
        // this source and allows editing; otherwise the dataset enters its edit state.
        if (!m_editsInPanel && gridShowsSource() &&
            m_grid->editTriggers() != QAbstractItemView::NoEditTriggers)
            m_grid->edit(m_grid->currentIndex());
        else
            ds.edit();
        break;
    case Post:
        postPending(ds);
        break;
    case Cancel:
        ds.cancel();
        break;
    case Refresh:
        ds.refresh();
        break;
    case Search:
        search(ds);
        break;
    case ButtonCount:
        break;
    }
}

// A new record at the end, numbered after the highest ID, written at once:
// a grid without a record panel has nowhere to type a new record's fields.
void DBNavigator::insertNumbered(TableDataset& ds) {
    qint64 id = 0;
    const int idField = ds.fieldIndex(QStringLiteral("ID"));
    const int rows = ds.recordCount();
    // When sorted by ID, the last row holds the highest ID; otherwise every row is scanned.
    // Example: unsorted IDs 3, 7 and 5 give 8. With no rows the ID stays 0.
    if (idField >= 0 && rows > 0 && ds.sortById()) {
        id = ds.valueAt(rows - 1, idField).toLongLong() + 1;
    } else {
        for (int r = 0; idField >= 0 && r < rows; ++r)
            id = std::max(id, ds.valueAt(r, idField).toLongLong() + 1);
    }
    ds.append();
    // Without an ID field the record is appended and posted with no ID set.
    if (idField >= 0)
        ds.setFieldValue(QStringLiteral("ID"), id);
    ds.post();
    ds.last();
}

// Finds the next record, after the current one and round to it, where some
// shown field contains the text (letter case ignored).
void DBNavigator::search(TableDataset& ds) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, tr("検索"), tr("検索する文字列:"), QLineEdit::Normal, {}, &ok);
    if (!ok || text.isEmpty() || m_source == nullptr)
        return;
    // Guarded pointers, because pumping events below can delete the model or the dataset; both are
    // tested after each row.
    const QPointer<TableModel> source = m_source;
    const QPointer<TableDataset> searched = &ds;
    const int count = source->rowCount();
    const int columns = source->columnCount();
    // Starts after row 0 when there is no current record (-1).
    const int start = std::max(ds.currentRow(), 0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every return, the early ones from inside the loop included.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    EventPump pump(m_display);
    for (int k = 1; k <= count; ++k) {
        // Visits the rows after start and wraps round to start itself last. Example: 4 rows, start
        // 2 gives rows 3, 0, 1 and 2. With 0 rows the loop does not run.
        const int row = (start + k) % count;
        for (int c = 0; c < columns; ++c) {
            const QString cell = source->data(source->index(row, c), Qt::DisplayRole).toString();
            if (cell.contains(text, Qt::CaseInsensitive)) {
                ds.setCurrentRow(row);
                return;
            }
        }
        (void)pump.pumpAndCheckCancel();
        // Stops without a message if the model or dataset went away, the source now has another
        // dataset, or the row count changed.
        if (source == nullptr || searched == nullptr || source->dataset() != searched ||
            source->rowCount() != count)
            return; // the table changed under the search
    }
    // Reached only after every row was checked without a match.
    m_display.information(tr("見つかりません: ") + text);
}
