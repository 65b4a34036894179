/*
 * Keeps a table's rows in one shared string: each row records where its text starts, the index of
 * its first entry in m_cellEnd, and each cell's end offset relative to the row start, the label
 * being cell 0. Row 0 reads the separate header list; data row n lives at index n-1.
 */
#include "ops/WorkTable.h"

void WorkTable::clear() {
    m_header.clear();
    m_text = QString();
    m_rowStart = {};
    m_rowFirstCell = {};
    m_cellEnd = {};
}

void WorkTable::reserve(qsizetype rows, qsizetype chars) {
    m_text.reserve(chars);
    m_rowStart.reserve(static_cast<size_t>(rows));
    m_rowFirstCell.reserve(static_cast<size_t>(rows));
    m_cellEnd.reserve(static_cast<size_t>(rows) * 8);
}

// For a label "ab" and cells "c", "de" appended at offset 10, m_rowStart gets 10 and m_cellEnd
// gets 2, 3, 5.
void WorkTable::appendRow(QStringView label, const QStringView* cells, qsizetype count) {
    const qint64 start = m_text.size();
    m_rowStart.push_back(start);
    m_rowFirstCell.push_back(static_cast<qint64>(m_cellEnd.size()));
    m_text.append(label);
    m_cellEnd.push_back(static_cast<quint32>(m_text.size() - start));
    for (qsizetype i = 0; i < count; ++i) {
        m_text.append(cells[i]);
        m_cellEnd.push_back(static_cast<quint32>(m_text.size() - start));
    }
}

void WorkTable::appendRow(const QString& label, const QStringList& cells) {
    std::vector<QStringView> views(cells.begin(), cells.end());
    appendRow(label, views.data(), static_cast<qsizetype>(views.size()));
}

int WorkTable::cellCount(int row) const {
    if (row <= 0 || row >= rowCount())
        return 0;
    const size_t r = static_cast<size_t>(row - 1);
    // A row's cells run up to the next row's first cell, or to the end of m_cellEnd for the last
    // row; the count includes the label.
    const qint64 end = r + 1 < m_rowFirstCell.size() ? m_rowFirstCell[r + 1]
                                                     : static_cast<qint64>(m_cellEnd.size());
    return static_cast<int>(end - m_rowFirstCell[r]);
}

QStringView WorkTable::cellView(int row, int column) const {
    if (row == 0)
        return column >= 0 && column < m_header.size() ? QStringView(m_header.at(column))
                                                       : QStringView();
    if (column < 0 || column >= cellCount(row))
        return {};
    const size_t r = static_cast<size_t>(row - 1);
    const size_t index = static_cast<size_t>(m_rowFirstCell[r] + column);
    // Cell 0 starts at the row start; any other starts where the previous cell ended.
    const qint64 begin = column == 0 ? 0 : m_cellEnd[index - 1];
    return QStringView(m_text).mid(m_rowStart[r] + begin, m_cellEnd[index] - begin);
}
