/*
 * All data cells sit end to end in one string: m_cellEnd holds each cell's end offset and
 * m_rowFirstCell the index of each row's first cell. The header is kept in its own list. A cell is
 * found by offset arithmetic, its start being the end of the cell before it.
 */
#include "app/ops/WorkTable.h"

void WorkTable::clear() {
    m_header.clear();
    m_text.clear();
    m_text.squeeze();
    m_cellEnd.clear();
    m_cellEnd.shrink_to_fit();
    m_rowFirstCell.clear();
    m_rowFirstCell.shrink_to_fit();
}

void WorkTable::reserve(qsizetype rows, qsizetype chars) {
    m_text.reserve(chars);
    m_rowFirstCell.reserve(static_cast<size_t>(rows) + 1);
    // Assumes about eight cells per row; this only sets capacity and limits nothing.
    m_cellEnd.reserve(static_cast<size_t>(rows) * 8);
}

void WorkTable::appendCell(QStringView text) {
    m_text.append(text);
    m_cellEnd.push_back(m_text.size());
}

void WorkTable::appendRow(const QString& label, const QStringList& cells) {
    // The first data row adds a placeholder, so index 1 is data row 1, matching the grid's row
    // numbers.
    if (m_rowFirstCell.empty())
        m_rowFirstCell.push_back(0); // the header's slot
    m_rowFirstCell.push_back(static_cast<qint64>(m_cellEnd.size()));
    appendCell(label);
    for (const QString& c : cells)
        appendCell(c);
}

int WorkTable::cellCount(int row) const {
    if (row <= 0 || row >= rowCount())
        return 0;
    const qint64 first = m_rowFirstCell[static_cast<size_t>(row)];
    // A row ends where the next one starts, the last row at the end of all cells: with
    // m_rowFirstCell {0,0,3} and 5 cells, row 2 has 5 − 3 = 2.
    const qint64 end = row + 1 < rowCount() ? m_rowFirstCell[static_cast<size_t>(row) + 1]
                                            : static_cast<qint64>(m_cellEnd.size());
    return static_cast<int>(end - first);
}

QStringView WorkTable::cellView(int row, int column) const {
    if (row == 0)
        return column >= 0 && column < m_header.size() ? QStringView(m_header.at(column))
                                                       : QStringView();
    if (column < 0 || column >= cellCount(row))
        return {};
    const size_t index = static_cast<size_t>(m_rowFirstCell[static_cast<size_t>(row)] + column);
    // Cell 0 starts at offset 0; with ends {4,9}, cell 1 is text[4..9).
    const qint64 begin = index == 0 ? 0 : m_cellEnd[index - 1];
    return QStringView(m_text).mid(begin, m_cellEnd[index] - begin);
}

QString WorkTable::cell(int row, int column) const {
    return cellView(row, column).toString();
}
