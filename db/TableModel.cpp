#include "db/TableModel.h"

#include "db/DbError.h"

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TableModel::setDataset(TableDataset* dataset) {
    beginResetModel();
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset != nullptr) {
        m_connections = {
            connect(dataset, &TableDataset::reset, this, &TableModel::onReset),
            connect(dataset, &TableDataset::rowsAppended, this, &TableModel::onRowsAppended),
            connect(dataset, &TableDataset::rowRemoved, this, &TableModel::onRowRemoved),
            connect(dataset, &TableDataset::rowChanged, this, &TableModel::onRowChanged),
            connect(dataset, &QObject::destroyed, this, [this] { setDataset(nullptr); }),
        };
    }
    m_rows = (dataset != nullptr && dataset->isOpen()) ? dataset->recordCount() : 0;
    m_columns = (dataset != nullptr && dataset->isOpen()) ? dataset->fieldCount() : 0;
    endResetModel();
}

void TableModel::onReset() {
    beginResetModel();
    m_rows = m_dataset->isOpen() ? m_dataset->recordCount() : 0;
    m_columns = m_dataset->isOpen() ? m_dataset->fieldCount() : 0;
    endResetModel();
}

void TableModel::onRowsAppended(int first, int last) {
    beginInsertRows({}, first, last);
    m_rows = m_dataset->recordCount();
    endInsertRows();
}

void TableModel::onRowRemoved(int row) {
    beginRemoveRows({}, row, row);
    m_rows = m_dataset->recordCount();
    endRemoveRows();
}

void TableModel::onRowChanged(int row) {
    Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1));
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (m_dataset == nullptr || !index.isValid() || index.row() >= m_rows)
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    QVariant v;
    try {
        v = m_dataset->valueAt(index.row(), index.column());
    } catch (const DbError&) {
        // A table dropped by another program must not throw out of a repaint;
        // the next action on the dataset reports the error.
        return {};
    }
    if (role == Qt::DisplayRole && m_transform)
        return m_transform(v);
    return v;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (m_dataset == nullptr)
        return {};
    return m_dataset->fieldNames().value(section);
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (m_dataset == nullptr || role != Qt::EditRole || !index.isValid())
        return false;
    // Called from inside the view's own event handling: a failing write must
    // not unwind through it.
    bool written = false;
    const auto write = [&] {
        m_dataset->setValueAt(index.row(), index.column(), value);
        written = true;
    };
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
