#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The folder analysis work table: a header row and rows of strings, never
// shown. Cells are kept end to end in one buffer so a million rows stay
// compact (a list of lists would cost several hundred bytes per row).
class WorkTable {
public:
    void clear();
    // Room for about `rows` rows of `chars` characters in all.
    void reserve(qsizetype rows, qsizetype chars);

    // Row 0. Columns only ever get added.
    void setHeader(const QStringList& header) { m_header = header; }
    void appendHeaderColumn(const QString& text) { m_header.append(text); }
    [[nodiscard]] const QStringList& header() const { return m_header; }

    // Appends a data row: its label and then its cells, which may be fewer
    // than the header's columns.
    void appendRow(QStringView label, const QStringView* cells, qsizetype count);
    void appendRow(const QString& label, const QStringList& cells);

    // Rows including the header row, as a grid counts them.
    [[nodiscard]] int rowCount() const { return static_cast<int>(m_rowStart.size()) + 1; }
    [[nodiscard]] int columnCount() const { return static_cast<int>(m_header.size()); }
    // Number of cells written in data row `row` (label included).
    [[nodiscard]] int cellCount(int row) const;
    // Row 0 is the header; cells past a row's end are empty. A view stays
    // valid until the next row is appended.
    [[nodiscard]] QStringView cellView(int row, int column) const;
    [[nodiscard]] QString cell(int row, int column) const {
        return cellView(row, column).toString();
    }

private:
    QStringList m_header;
    QString m_text;                     // every data cell, end to end
    std::vector<qint64> m_rowStart;     // where each data row's text begins
    std::vector<qint64> m_rowFirstCell; // index of each data row's first cell end
    std::vector<quint32> m_cellEnd;     // end of each cell, from its row's start
};
