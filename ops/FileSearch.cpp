/*
 * Finds a keyword in the Path column of disk tables, either by opening a filtered TableDataset or
 * by collecting the keys of matching rows, and copies the matches into the AllHDDSearch table.
 * Where SearchIndex serves the keyword, its answer is tried first. A DbError from the index, or an
 * index that gives no answer, falls back to reading the table through the dataset filter.
 * copyMatches numbers the copied rows from the caller's fid in one INSERT … SELECT inside a
 * transaction, and notes in m_withoutIndex each table it had to read in full.
 */
#include "ops/FileSearch.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/TableKinds.h"
#include "db/Transaction.h"
#include "ops/SearchIndex.h"

#include <sqlite3.h>

QString FileSearch::filterPattern(const QString& keyword) {
    // The asterisks let the dataset filter match the keyword anywhere in the path: "abc" becomes
    // "*abc*".
    return u'*' + keyword + u'*';
}

void FileSearch::filterDisk(TableDataset& dataset, const QString& table, const QString& keyword) {
    // Closing first lets the sort, the filter and the table be set before the single read that
    // open() starts.
    dataset.close();
    dataset.setSort(QString(), false); // matches come in the own order; a header sorts them
    dataset.setFiltered(false);
    dataset.setFilter(QStringLiteral("path"), filterPattern(keyword));
    dataset.setFiltered(true);
    dataset.setTableName(table);
    dataset.open();
}

void FileSearch::filterDisk(TableDataset& dataset, const QString& table, const QString& keyword,
                            std::vector<qint64> rowKeys) {
    // The same set-up as above, but openWithRowKeys takes keys found elsewhere instead of having
    // the dataset search for them.
    dataset.close();
    dataset.setSort(QString(), false);
    dataset.setFiltered(false);
    dataset.setFilter(QStringLiteral("path"), filterPattern(keyword));
    dataset.setFiltered(true);
    dataset.setTableName(table);
    dataset.openWithRowKeys(std::move(rowKeys));
}

std::vector<qint64> FileSearch::rowKeys(Catalog& catalog, const QString& table,
                                        const QString& keyword, bool byId, bool* indexWanted) {
    // Cleared first, so every return reports false unless a branch below sets it.
    if (indexWanted != nullptr)
        *indexWanted = false;
    if (SearchIndex::servesKeyword(keyword)) {
        SearchIndex index(catalog);
        try {
            if (auto keys = index.rowKeys(table, keyword, byId))
                return std::move(*keys);
            // No keys from the index means it cannot answer for this table; a build is asked for
            // only when its state is not Ready.
            if (indexWanted != nullptr)
                *indexWanted = index.state(table) != SearchIndex::State::Ready;
        } catch (const DbError&) {
            // An index another program broke: read the table, build anew.
            if (indexWanted != nullptr)
                *indexWanted = true;
        }
    }
    // Fallback: a dataset on this connection, sorted as the caller's will be, filters the table,
    // and its row keys are taken.
    TableDataset found(catalog);
    found.setSortById(byId);
    filterDisk(found, table, keyword);
    return found.takeRowKeys();
}

std::optional<std::vector<qint64>> FileSearch::firstRowKeys(Catalog& catalog, const QString& table,
                                                            const QString& keyword, bool byId,
                                                            int count) {
    // A server takes a while to gather every match of a common keyword in a
    // big disk: its first rows come sooner by themselves.
    if (catalog.isServer()) {
        // The view repeats filterDisk's settings (Path column, "*keyword*", ID sort), so the first
        // keys come in the same order as the full answer.
        TableDataset::View view;
        view.sortById = byId;
        view.filtered = true;
        view.filterColumn = QStringLiteral("path");
        view.filterPattern = filterPattern(keyword);
        return TableDataset::firstRowKeysOf(catalog, table, view, count);
    }
    // On a file whose index cannot serve this keyword there is no quick answer; nullopt sends the
    // caller to rowKeys.
    if (!SearchIndex::servesKeyword(keyword))
        return std::nullopt;
    try {
        return SearchIndex(catalog).firstRowKeys(table, keyword, byId, count);
    } catch (const DbError&) {
        // The whole answer reads the table, and has the index built anew.
        return std::nullopt;
    }
}

int FileSearch::copyMatches(const QString& table, const QString& keyword, int& fid) {
    // A server finds a table only under its stored letter case.
    const QString stored = isPlainIdentifier(table) ? m_catalog.storedName(table) : QString();
    // A name that is not a plain identifier is treated like an unknown table and gets the same
    // error.
    if (stored.isEmpty())
        throw DbError(tr("テーブル %1 が見つかりません。").arg(table));
    const QString target = QString::fromLatin1(AllHDDSearchTable);
    QString candidates;
    if (SearchIndex::servesKeyword(keyword)) {
        SearchIndex index(m_catalog);
        try {
            // A non-empty result is an SQL condition that uses parameter ?3, bound below with the
            // match expression; an empty one with the index not Ready marks the table as read in
            // full.
            candidates = index.candidateCondition(stored, keyword, 3);
            if (candidates.isEmpty() && index.state(stored) != SearchIndex::State::Ready)
                m_withoutIndex.append(table);
        } catch (const DbError&) {
            m_withoutIndex.append(table);
        }
    }
    // Rows are copied by the engine in one statement: numbered in stored
    // order from ?1, consecutively.
    const QString order = m_catalog.isServer() ? QStringLiteral("ctid") : QStringLiteral("rowid");
    // With fid 10 and three matching rows, row_number() gives 1, 2, 3, so the IDs are 10, 11, 12
    // in rowid or ctid order. The not-indexed clause is added only when no index condition
    // applies, and the Path LIKE test on ?2 always runs, so index candidates are checked against
    // the keyword.
    const QString sql =
        QStringLiteral("INSERT INTO %1 (\"ID\", \"HDDName\", \"DRIVEName\", \"Path\", "
                       "\"FileName\", \"FileSize\", \"EX\") "
                       "SELECT ?1 + row_number() OVER (ORDER BY %5) - 1, \"HDDName\", "
                       "\"DRIVEName\", \"Path\", \"FileName\", \"FileSize\", \"EX\" FROM %2%3 "
                       "WHERE %4 ORDER BY %5")
            .arg(quotedIdentifier(target), quotedIdentifier(stored),
                 candidates.isEmpty() ? m_catalog.notIndexed() : QString(),
                 (candidates.isEmpty() ? QString() : candidates + QStringLiteral(" AND ")) +
                     m_catalog.likeIgnoringAsciiCase(QStringLiteral("\"Path\""),
                                                     QStringLiteral("?2")),
                 order);
    Transaction transaction(m_catalog);
    SqlStatement insert(m_catalog, sql);
    insert.bindInt(1, fid);
    insert.bindText(2, SearchIndex::substringLike(keyword));
    if (!candidates.isEmpty())
        insert.bindText(3, SearchIndex::matchExpression(keyword));
    insert.run();
    const int copied = static_cast<int>(insert.changes());
    transaction.commit();
    // fid moves only after the commit, so a throw leaves the caller's fid where it was.
    fid += copied;
    return copied;
}

int FileSearch::nextResultId() {
    // coalesce turns the NULL max of an empty table into 0; a highest ID of 41 gives 42.
    return m_catalog
        .scalar(QStringLiteral("SELECT coalesce(max(\"ID\") + 1, 0) FROM ") +
                quotedIdentifier(QString::fromLatin1(AllHDDSearchTable)))
        .toInt();
}
