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

    // Row 0. Columns only ever get added.
    void setHeader(const QStringList& header) { m_header = header; }
    void appendHeaderColumn(const QString& text) { m_header.append(text); }
    [[nodiscard]] const QStringList& header() const { return m_header; }

    // Room for about `rows` rows of `chars` characters in all.
    void reserve(qsizetype rows, qsizetype chars);
    // Appends a data row; `cells` may be shorter than the header.
    void appendRow(const QString& label, const QStringList& cells);

    // Rows including the header row, as a grid counts them.
    [[nodiscard]] int rowCount() const { return static_cast<int>(m_rowFirstCell.size()); }
    [[nodiscard]] int columnCount() const { return static_cast<int>(m_header.size()); }
    // Row 0 is the header; cells past a row's end are empty.
    [[nodiscard]] QString cell(int row, int column) const;
    // Number of cells written in data row `row` (label included).
    [[nodiscard]] int cellCount(int row) const;
    [[nodiscard]] QStringView cellView(int row, int column) const;

private:
    void appendCell(QStringView text);

    QStringList m_header;
    QString m_text;                     // every data cell, end to end
    std::vector<qint64> m_cellEnd;      // end of each cell in m_text
    std::vector<qint64> m_rowFirstCell; // first cell of each data row; [0] unused (header)
};
