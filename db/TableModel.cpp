/*
 * Adapts a TableDataset to Qt's item-model interface, keeping only the row and column counts in
 * m_rows and m_columns and reading each cell from the dataset when a view asks for it. setDataset
 * replaces the signal connections and resets the model. After that, the dataset's reset, append,
 * remove and change signals drive the four slots. Each slot re-counts through count() and either
 * announces the exact change or falls back to a full reset when the new counts do not match the
 * announcement. A failure to read the dataset leaves both counts at zero and is reported through
 * failed() only after the matching end call.
 */
#include "db/TableModel.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SizeText.h"

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TableModel::setDataset(TableDataset* dataset) {
    // The reset brackets the whole swap, so no view reads the old counts against the new dataset.
    beginResetModel();
    // Old connections are dropped first, so signals from a previous dataset can no longer reach
    // this model.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset != nullptr) {
        // The destroyed connection detaches the model when the dataset is deleted, so the grid
        // falls to zero rows instead of keeping counts for an object that is gone.
        m_connections = {
            connect(dataset, &TableDataset::reset, this, &TableModel::onReset),
            connect(dataset, &TableDataset::rowsAppended, this, &TableModel::onRowsAppended),
            connect(dataset, &TableDataset::rowRemoved, this, &TableModel::onRowRemoved),
            connect(dataset, &TableDataset::rowChanged, this, &TableModel::onRowChanged),
            connect(dataset, &QObject::destroyed, this, [this] { setDataset(nullptr); }),
        };
    }
    // count writes into the members while the reset is still open; any error text is emitted only
    // after endResetModel, when the model is consistent.
    const QString error = count(m_rows, m_columns);
    endResetModel();
    if (!error.isEmpty())
        Q_EMIT failed(error);
}

// Every exception from the dataset is caught here, so the slots reached from signals never unwind.
// A missing or closed dataset counts as 0 by 0 with no error.
QString TableModel::count(int& rows, int& columns) const {
    rows = 0;
    columns = 0;
    try {
        if (m_dataset != nullptr && m_dataset->isOpen()) {
            rows = m_dataset->recordCount();
            columns = m_dataset->fieldCount();
        }
        return {};
    } catch (...) {
        // Zeroed again because recordCount may have succeeded before fieldCount threw.
        rows = 0;
        columns = 0;
        return currentExceptionText();
    }
}

// The slots below are called by the dataset's signals: nothing may be thrown
// out of them, and the view must never be left between a begin and an end.
void TableModel::onReset() {
    int rows = 0;
    int columns = 0;
    // Counted before beginResetModel, so the members change only inside the begin/end pair.
    const QString error = count(rows, columns);
    beginResetModel();
    m_rows = rows;
    m_columns = columns;
    endResetModel();
    if (!error.isEmpty())
        Q_EMIT failed(error);
}

void TableModel::resetAfterFailure(const QString& text) {
    beginResetModel();
    m_rows = 0;
    m_columns = 0;
    endResetModel();
    Q_EMIT failed(text);
}

void TableModel::onRowsAppended(int first, int last) {
    int rows = 0;
    int columns = 0;
    if (const QString error = count(rows, columns); !error.isEmpty()) {
        resetAfterFailure(error);
        return;
    }
    // Example: with m_rows 10 and a signal for rows 10..12, the dataset must now hold 13 rows and
    // the same columns. Any other shape means the signal does not describe the change, so a full
    // reset is done instead of an insert.
    if (first != m_rows || rows != m_rows + (last - first + 1) || columns != m_columns) {
        onReset(); // not the rows announced: show the dataset afresh
        return;
    }
    beginInsertRows({}, first, last);
    m_rows = rows;
    endInsertRows();
}

void TableModel::onRowRemoved(int row) {
    int rows = 0;
    int columns = 0;
    if (const QString error = count(rows, columns); !error.isEmpty()) {
        resetAfterFailure(error);
        return;
    }
    // Example: removing row 4 of 10 requires the dataset to report 9 rows and unchanged columns.
    // An out-of-range row or any other count falls back to a full reset.
    if (row < 0 || row >= m_rows || rows != m_rows - 1 || columns != m_columns) {
        onReset();
        return;
    }
    beginRemoveRows({}, row, row);
    m_rows = rows;
    endRemoveRows();
}

void TableModel::onRowChanged(int row) {
    // A row outside the known rows, or a model with no columns, has nothing visible to repaint,
    // and index() would give invalid ends.
    if (row < 0 || row >= m_rows || m_columns == 0)
        return;
    Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1));
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    // Rows at or past the cached count are never read from the dataset.
    if (m_dataset == nullptr || !index.isValid() || index.row() >= m_rows)
        return {};
    // Tooltips are given only for the FileSize column, as humanSize of the stored value; other
    // tooltip requests fall through to an empty variant.
    const bool sizeTip =
        role == Qt::ToolTipRole &&
        sameTableName(m_dataset->fieldNames().value(index.column()), QStringLiteral("FileSize"));
    if (role != Qt::DisplayRole && role != Qt::EditRole && !sizeTip)
        return {};
    try {
        const QVariant v = m_dataset->valueAt(index.row(), index.column());
        if (sizeTip) {
            const QString text = humanSize(v.toString());
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        // The transform affects display only, so editing starts from the stored value rather than
        // the shown text.
        if (role == Qt::DisplayRole && m_transform)
            return m_transform(v);
        return v;
    } catch (...) {
        // A table dropped by another program must not throw out of a repaint;
        // the next action on the dataset reports the error.
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (m_dataset == nullptr)
        return {};
    const QString name = m_dataset->fieldNames().value(section);
    if (role == Qt::DisplayRole)
        return name;
    // The sort indicator is drawn only: its order is said in words as well.
    if ((role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) && !name.isEmpty() &&
        sameTableName(name, m_dataset->sortColumn())) {
        return m_dataset->sortDescending() ? tr("降順に並べ替え中") : tr("昇順に並べ替え中");
    }
    return {};
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell reports itself as editable; whether a write is accepted is decided by the
    // dataset in setData.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (m_dataset == nullptr || role != Qt::EditRole || !index.isValid())
        return false;
    // Called from inside the view's own event handling: a failing write must
    // not unwind through it.
    bool written = false;
    // written becomes true only after setValueAt returns, so a throw leaves it false and the edit
    // is reported as refused.
    const auto write = [&] {
        m_dataset->setValueAt(index.row(), index.column(), value);
        written = true;
    };
    // A guard decides how a failure is handled. Without a guard, only DbError is swallowed; any
    // other exception still propagates.
    if (m_guard) {
        m_guard(write);
    } else {
        try {
            write();
        } catch (const DbError&) {
        }
    }
    return written;
}
