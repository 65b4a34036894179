#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Catalog;
class TableDataset;

// The keyword search over the stored paths of disk tables. A keyword matches
// as a substring of Path, ASCII letter case ignored; every character of it,
// '*', '%', '_' and '?' included, stands for itself.
class FileSearch {
    Q_DECLARE_TR_FUNCTIONS(FileSearch)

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

    // The keys of `table`'s rows holding the keyword, as filterDisk finds
    // them on a dataset of the given order: through the table's search index
    // where it serves the keyword, by reading the table otherwise.
    // `indexWanted` tells whether the index is missing or not yet complete.
    [[nodiscard]] static std::vector<qint64> rowKeys(Catalog& catalog, const QString& table,
                                                     const QString& keyword, bool byId,
                                                     bool* indexWanted = nullptr);

    // The first `count` of those keys, where the table's search index (or a
    // server) finds them sooner than the whole (fewer than `count`: they are
    // the whole); none where only the whole answer gives them.
    [[nodiscard]] static std::optional<std::vector<qint64>> firstRowKeys(Catalog& catalog,
                                                                         const QString& table,
                                                                         const QString& keyword,
                                                                         bool byId, int count);

    // Copies the records of disk table `table` whose path holds the keyword
    // into "AllHDDSearch", in stored order, numbering them fid, fid+1, ...;
    // fid ends one past the last number given. One transaction: on an error
    // nothing of this table is copied and DbError is thrown. Returns the count.
    int copyMatches(const QString& table, const QString& keyword, int& fid);

    // The number the next copied row gets: 0 in a fresh "AllHDDSearch", one
    // past the highest ID otherwise.
    [[nodiscard]] int nextResultId();

    // The tables copyMatches read in full for want of a complete search index.
    [[nodiscard]] QStringList tablesWithoutIndex() const { return m_withoutIndex; }

private:
    Catalog& m_catalog;
    QStringList m_withoutIndex;
};
