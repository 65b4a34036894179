/*
 * Keeps a flat list of named entries, each with a tick, in a vector whose index is the model row.
 * Views read the name through the display and edit roles and the tick through the check-state
 * role. setData changes only the tick and goes through setChecked, which emits dataChanged only
 * when the value really changes. Row changes are wrapped in the matching begin and end calls so
 * attached views stay in step: append adds at the end, removeRows erases a range and clear resets
 * the whole model.
 */
#include "views/CandidateList.h"

int CandidateList::rowCount(const QModelIndex& parent) const {
    // A list has no children, so any valid parent yields zero rows.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant CandidateList::data(const QModelIndex& index, int role) const {
    // Rejects invalid indexes, indexes from another model and indexes with a parent, so the row
    // used below lies inside the vector.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry& e = m_entries[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return e.name;
    case Qt::CheckStateRole:
        return e.checked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool CandidateList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Any state other than Qt::Checked, PartiallyChecked included, clears the tick.
    setChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags CandidateList::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The names themselves are not edited: only the tick.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

bool CandidateList::removeRows(int row, int count, const QModelIndex& parent) {
    // Example: with 5 rows, removeRows(3, 2) erases rows 3 and 4, while removeRows(4, 2) is
    // refused because 4 + 2 > 5.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_entries.erase(m_entries.begin() + row, m_entries.begin() + row + count);
    endRemoveRows();
    return true;
}

void CandidateList::clear() {
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

void CandidateList::append(const QString& name) {
    append(QStringList{name});
}

void CandidateList::append(const QStringList& names) {
    if (names.isEmpty())
        return;
    const int first = rowCount();
    // With 3 rows and two names, rows 3 to 4 are announced before the entries are pushed.
    beginInsertRows({}, first, first + static_cast<int>(names.size()) - 1);
    for (const QString& n : names)
        m_entries.push_back({n, false});
    endInsertRows();
}

QStringList CandidateList::names() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_entries.size()));
    for (const Entry& e : m_entries)
        out.append(e.name);
    return out;
}

bool CandidateList::isChecked(int row) const {
    return row >= 0 && row < rowCount() && m_entries[static_cast<size_t>(row)].checked;
}

void CandidateList::setChecked(int row, bool on) {
    if (row < 0 || row >= rowCount() || m_entries[static_cast<size_t>(row)].checked == on)
        return;
    m_entries[static_cast<size_t>(row)].checked = on;
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
}

void CandidateList::removeChecked() {
    // Walking backwards keeps the rows still to visit at their indexes when a later one goes.
    // removeRow goes through removeRows, so each removal is signalled to the views.
    for (int r = rowCount() - 1; r >= 0; --r) {
        if (m_entries[static_cast<size_t>(r)].checked)
            removeRow(r);
    }
}
