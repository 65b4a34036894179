/*
 * Stored paths stay hidden until flush announces them in one insertion: with 3 rows shown and 10
 * stored, rows 3 to 9 appear at once.
 */
#include "app/ops/DetectionList.h"

void DetectionList::flush() {
    const int total = count();
    if (total == m_shown)
        return;
    beginInsertRows({}, m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

void DetectionList::clear() {
    beginResetModel();
    m_paths.clear();
    // Hands back the memory of a large scan.
    m_paths.shrink_to_fit();
    m_shown = 0;
    endResetModel();
}

int DetectionList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shown;
}

QVariant DetectionList::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_shown)
        return {};
    return at(index.row());
}
