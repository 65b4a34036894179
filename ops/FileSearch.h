#pragma once

#include <QString>

#include <vector>

class Catalog;
class TableDataset;

// The keyword search over the stored paths of disk tables. A keyword matches
// as a substring of Path, ASCII letter case ignored; every character of it,
// '*', '%', '_' and '?' included, stands for itself.
class FileSearch {
public:
    explicit FileSearch(Catalog& catalog) : m_catalog(catalog) {}

    // The dataset's filter pattern for a keyword: "*keyword*".
    [[nodiscard]] static QString filterPattern(const QString& keyword);

    // Opens `table` in `dataset` with the keyword filter on. The filter is set
    // before opening, so the table is read once, matching rows only.
    static void filterDisk(TableDataset& dataset, const QString& table, const QString& keyword);
    // The same with the matching rows' keys already found (on a worker's
    // connection, by filterDisk on a dataset of the same order).
    static void filterDisk(TableDataset& dataset, const QString& table, const QString& keyword,
                           std::vector<qint64> rowKeys);

    // Copies the records of disk table `table` whose path holds the keyword
    // into "AllHDDSearch", in stored order, numbering them fid, fid+1, ...;
    // fid ends one past the last number given. One transaction: on an error
    // nothing of this table is copied and DbError is thrown. Returns the count.
    int copyMatches(const QString& table, const QString& keyword, int& fid);

    // The number the next copied row gets: 0 in a fresh "AllHDDSearch", one
    // past the highest ID otherwise.
    [[nodiscard]] int nextResultId();

private:
    Catalog& m_catalog;
};
