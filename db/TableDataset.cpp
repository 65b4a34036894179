/*
 * Presents one table of a Catalog, SQLite or server, as a scrollable record set with a current
 * row. Opening reads only the list of row keys (SQLite rowids, or server row places as numbers) in
 * the order shown: stored order, ID order or a sort column, narrowed by an optional LIKE filter.
 * Row values are fetched on demand a page at a time into m_pages, with m_pageOrder giving the
 * order of eviction. Edits pass through a buffer: append() or edit(), then setFieldValue(), then
 * post() or cancel(), with m_state telling which. After a write the key list is either patched in
 * place or marked stale, and ensureFresh() rereads a stale list before any read that needs it.
 * Changes are announced by signals; while suspended they are held back and replaced by a single
 * reset.
 */
#include "db/TableDataset.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/KeyCollector.h"
#include "db/SqlStatement.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <sqlite3.h>

#include <limits>

#include <algorithm>
#include <unordered_set>

// '*' at either end of a pattern is the wildcard; everything else is literal.
QString TableDataset::likePattern(const QString& pattern) {
    QString body = pattern;
    const bool lead = body.startsWith(u'*');
    if (lead)
        body.remove(0, 1);
    // Tested after the leading star is gone, so "*" alone gives just "%".
    const bool trail = body.endsWith(u'*');
    if (trail)
        body.chop(1);
    QString out;
    out.reserve(body.size() + 4);
    if (lead)
        out += u'%';
    for (const QChar c : std::as_const(body)) {
        // Literal %, _ and backslash get a backslash before them, the escape the SQLite filter
        // names; e.g. "*ab_c*" becomes "%ab\_c%".
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    if (trail)
        out += u'%';
    return out;
}

TableDataset::TableDataset(Catalog& catalog, QObject* parent)
    : QObject(parent), m_catalog(&catalog) {
    // Registers with the catalogue; the destructor detaches again unless detachFromCatalog() has
    // already cleared m_catalog.
    m_catalog->attach(this);
}

TableDataset::~TableDataset() {
    // The statements go before the catalogue is told, as detachFromCatalog() also drops them.
    m_rowStatement.reset();
    m_insertStatement.reset();
    if (m_catalog != nullptr)
        m_catalog->detach(this);
}

void TableDataset::detachFromCatalog() {
    m_rowStatement.reset();
    m_insertStatement.reset();
    m_state = State::Inactive;
    // From here open() throws and the destructor skips detach.
    m_catalog = nullptr;
}

void TableDataset::setTableName(const QString& name) {
    // Only a change of the text closes an open dataset. sameTableName decides whether the sort
    // column still applies, and any textual change forgets the stored name, which open() looks up
    // again.
    if (isOpen() && name != m_table)
        close();
    if (!sameTableName(name, m_table))
        m_sortColumn.clear(); // a column of another table means nothing here
    if (name != m_table)
        m_stored.clear();
    m_table = name;
}

QString TableDataset::quotedTable() const {
    // After open() on a server, m_stored is the name as the server stores it; before that, or on
    // SQLite, the name as given.
    return quotedIdentifier(m_stored.isEmpty() ? m_table : m_stored);
}

QString TableDataset::quotedField(int field) const {
    return quotedIdentifier(m_fields.at(field));
}

QString TableDataset::numberOf(int field) const {
    // A column of integers by its type is its own number, and the server
    // can use its index; the reading of a text costs it a pattern per row.
    if (m_integerIds && sameTableName(m_fields.at(field), QStringLiteral("ID")))
        return quotedField(field);
    // Otherwise the catalogue's expression for the field's leading integer.
    return m_catalog->leadingInteger(quotedField(field));
}

void TableDataset::open() {
    if (isOpen())
        return;
    if (m_catalog == nullptr)
        throw DbError(
            QCoreApplication::translate("TableDataset", "データベースに接続されていません。"));
    // The name is checked before it is written into SQL text.
    if (!isPlainIdentifier(m_table))
        throw DbError(
            QCoreApplication::translate("TableDataset", "テーブル名 \"%1\" は使えません。")
                .arg(m_table));
    m_catalog->ensureConnected();
    // A server finds a table only under its stored letter case.
    m_stored = m_catalog->isServer() ? m_catalog->storedName(m_table) : m_table;
    // An empty stored name gives no fields and so the not-found error below.
    const QStringList fields =
        m_stored.isEmpty() ? QStringList() : m_catalog->columnNames(m_stored);
    if (fields.isEmpty())
        throw DbError(QCoreApplication::translate("TableDataset", "テーブル %1 が見つかりません。")
                          .arg(m_table));
    m_fields = fields;
    const int idField = fieldIndex(QStringLiteral("ID"));
    // Decides whether numberOf() may use the ID column as it is.
    m_integerIds = idField >= 0 && m_catalog->isIntegerColumn(m_stored, m_fields.at(idField));
    // Prepared once per open; on SQLite rowAt() binds one key to it for each row it reads.
    m_rowStatement = std::make_unique<SqlStatement>(
        *m_catalog, QStringLiteral("SELECT * FROM %1 WHERE %2")
                        .arg(quotedTable(), m_catalog->rowKeyIs(QStringLiteral("?1"))));
    m_insertStatement.reset();
    if (m_filtered && !m_filterColumn.isEmpty() && fieldIndex(m_filterColumn) < 0) {
        // Dropped so the dataset stays closed: m_state is not yet Browse.
        m_rowStatement.reset();
        throw DbError(
            QCoreApplication::translate("TableDataset", "列 %1 がテーブル %2 にありません。")
                .arg(m_filterColumn, m_table));
    }
    if (fieldIndex(m_sortColumn) < 0)
        m_sortColumn.clear(); // the table was made again without it
    m_state = State::Browse;
    // Keys from openWithRowKeys() are used as given, in their order, with no read of the table.
    if (m_givenKeys) {
        dropCache();
        m_stale = false;
        m_rowids = std::move(*m_givenKeys);
        m_givenKeys.reset();
    } else {
        loadRowKeys();
    }
    // The first row becomes current; m_eof holds only for an empty list.
    m_current = m_rowids.empty() ? -1 : 0;
    m_eof = m_rowids.empty();
    emitReset();
}

void TableDataset::openWithRowKeys(std::vector<qint64> rowids) {
    // Closing first makes open() read again instead of returning at once; the keys are forgotten
    // on failure, so a later open() reads them from the table.
    close();
    m_givenKeys = std::move(rowids);
    try {
        open();
    } catch (...) {
        m_givenKeys.reset();
        throw;
    }
}

bool TableDataset::extendRowKeys(const std::vector<qint64>& rowids) {
    const size_t shown = m_rowids.size();
    // Accepts only a list that begins with the keys shown: e.g. shown {5, 9} and given {5, 9, 12,
    // 14} appends 12 and 14 and emits rowsAppended(2, 3). Any other list, a stale list or an edit
    // in progress gives false and changes nothing.
    if (m_state != State::Browse || m_stale || rowids.size() < shown ||
        !std::equal(m_rowids.begin(), m_rowids.end(), rowids.begin())) {
        return false;
    }
    // The same list: nothing to announce.
    if (rowids.size() == shown)
        return true;
    m_rowids.insert(m_rowids.end(), rowids.begin() + static_cast<std::ptrdiff_t>(shown),
                    rowids.end());
    if (m_current < 0)
        m_current = 0;
    m_eof = false;
    if (m_suspended) {
        m_changedWhileSuspended = true;
    } else {
        Q_EMIT rowsAppended(static_cast<int>(shown), static_cast<int>(m_rowids.size()) - 1);
        // A first row appeared, so the current row moved from -1 to 0.
        if (shown == 0)
            Q_EMIT currentRowChanged(m_current);
    }
    return true;
}

std::vector<qint64> TableDataset::rowKeysOf(Catalog& catalog, const QString& table,
                                            const View& view) {
    return firstRowKeysOf(catalog, table, view, -1);
}

std::vector<qint64> TableDataset::firstRowKeysOf(Catalog& catalog, const QString& table,
                                                 const View& view, int count) {
    // A dataset made only to read keys: opened with the view's settings and closed again by
    // takeRowKeys().
    TableDataset found(catalog);
    found.m_sortById = view.sortById;
    found.m_filtered = view.filtered;
    found.m_filterColumn = view.filterColumn;
    found.m_filterPattern = view.filterPattern;
    found.setTableName(table); // clears the sort: set after it
    found.m_sortColumn = view.sortColumn;
    found.m_sortDescending = view.sortDescending;
    found.m_keyLimit = count; // negative: every key
    found.open();
    return found.takeRowKeys();
}

std::vector<qint64> TableDataset::takeRowKeys() {
    // Moved out before close(), which would clear them; clear() leaves the moved-from vector in a
    // known empty state.
    std::vector<qint64> keys = std::move(m_rowids);
    m_rowids.clear();
    close();
    return keys;
}

void TableDataset::close() {
    if (!isOpen())
        return;
    m_state = State::Inactive;
    m_rowStatement.reset();
    m_insertStatement.reset();
    m_rowids.clear();
    // Gives back the memory of a long key list.
    m_rowids.shrink_to_fit();
    dropCache();
    m_current = -1;
    m_eof = true;
    m_stale = false;
    // Views learn of the empty list through a reset and a current row of -1.
    emitReset();
}

void TableDataset::refresh() {
    if (!isOpen())
        return;
    if (m_state != State::Browse)
        cancel();
    // The position, not the key, is kept: e.g. row 40 of a list now 30 long becomes row 29.
    const int keep = m_current;
    loadRowKeys();
    m_current = m_rowids.empty() ? -1 : std::clamp(keep, 0, static_cast<int>(m_rowids.size()) - 1);
    emitReset();
}

void TableDataset::loadRowKeys() {
    // Every reading starts from an empty list and no cache, so callers need not clear them.
    dropCache();
    m_stale = false;
    m_rowids.clear();
    const int idField = fieldIndex(QStringLiteral("ID"));
    const bool ordered = m_sortById && idField >= 0;
    const int filterField = m_filtered ? fieldIndex(m_filterColumn) : -1;
    const int sortField = fieldIndex(m_sortColumn);
    // By ID where the own order is by ID: that order, read in one pass.
    const bool byOwnIds = sortField >= 0 && sortField == idField && ordered;
    // A sort on any column other than ID under the own order goes to the engine's sorter.
    if (sortField >= 0 && !byOwnIds) {
        loadSortedRowKeys(sortField, filterField);
        return;
    }

    // With a limit the server is asked only for the first rows, except when descending by own IDs:
    // those are the last of the ID order, so the whole list is read and finishRowKeys() cuts it.
    if (m_catalog->isServer() && m_keyLimit >= 0 && !(byOwnIds && m_sortDescending)) {
        loadFirstServerRowKeys(ordered ? idField : -1, filterField);
    } else if (m_catalog->isServer()) {
        loadServerRowKeys(ordered ? idField : -1, filterField);
    } else {
        loadSqliteRowKeys(ordered ? idField : -1, filterField);
    }
    // Runs after each of the three readings; with ordered false there are no IDs and only the
    // limit applies.
    finishRowKeys(ordered, byOwnIds);
}

void TableDataset::loadServerRowKeys(int idField, int filterField) {
    // Stored order is the order of the keys. A plain scan gives the rows in
    // it (it starts at the first block, see Catalog); the index's and a
    // scan shared by several server processes may not, so they are sorted.
    QString sql = QStringLiteral("SELECT %1%2 FROM %3")
                      .arg(m_catalog->rowKey(),
                           idField >= 0 ? QStringLiteral(", ") + numberOf(idField) : QString(),
                           quotedTable());
    // The pattern is bound as ?1, which SqlStatement turns into $1 on a server.
    sql += serverFilter(filterField);
    SqlStatement st(*m_catalog, sql);
    if (filterField >= 0)
        st.bindText(1, likePattern(m_filterPattern));
    readServerKeys(st, idField >= 0);
    if (std::is_sorted(m_rowids.begin(), m_rowids.end()))
        return;
    if (idField < 0) {
        std::sort(m_rowids.begin(), m_rowids.end());
        return;
    }
    // Sorting by key keeps each ID beside its own row, as finishRowKeys() reads the two lists in
    // step.
    std::vector<std::pair<qint64, qint64>> pairs; // key, ID
    pairs.reserve(m_rowids.size());
    for (size_t i = 0; i < m_rowids.size(); ++i)
        pairs.emplace_back(m_rowids[i], m_rowIdsRead[i]);
    std::sort(pairs.begin(), pairs.end());
    for (size_t i = 0; i < pairs.size(); ++i) {
        m_rowids[i] = pairs[i].first;
        m_rowIdsRead[i] = pairs[i].second;
    }
}

QString TableDataset::serverFilter(int filterField) const {
    if (filterField < 0)
        return {};
    return QStringLiteral(" WHERE ") +
           m_catalog->likeIgnoringAsciiCase(quotedField(filterField), QStringLiteral("?1"));
}

void TableDataset::loadFirstServerRowKeys(int idField, int filterField) {
    QString sql = QStringLiteral("SELECT %1%2 FROM %3%4")
                      .arg(m_catalog->rowKey(),
                           idField >= 0 ? QStringLiteral(", ") + numberOf(idField) : QString(),
                           quotedTable(), serverFilter(filterField));
    // In ID order the server walks the key's index and stops at the last row
    // wanted. Rows of no ID come first, as the whole list has them.
    if (idField >= 0)
        sql +=
            QStringLiteral(" ORDER BY %1%2, ctid")
                .arg(numberOf(idField), m_integerIds ? QString() : QStringLiteral(" NULLS FIRST"));
    // m_keyLimit is not negative here: loadRowKeys() comes here only with a limit.
    sql += QStringLiteral(" LIMIT %1").arg(m_keyLimit);
    // In stored order a plain scan stops there too; one shared by several
    // server processes would not give the first rows.
    const bool shared = idField < 0;
    // The setting holds for the connection, so the guard below resets it on every way out, a throw
    // included.
    if (shared)
        m_catalog->exec(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
    const auto unshared = qScopeGuard([&] {
        if (!shared)
            return;
        try {
            m_catalog->exec(QStringLiteral("RESET max_parallel_workers_per_gather"));
        } catch (const DbError&) {
            // A connection lost: the next one starts with the setting as it was.
        }
    });
    SqlStatement st(*m_catalog, sql);
    if (filterField >= 0)
        st.bindText(1, likePattern(m_filterPattern));
    readServerKeys(st, idField >= 0);
    // Only the stored order needs sorting by key; in ID order the ORDER BY already gives the order
    // wanted.
    if (idField < 0)
        std::sort(m_rowids.begin(), m_rowids.end());
}

void TableDataset::loadSqliteRowKeys(int idField, int filterField) {
    const bool ordered = idField >= 0;
    // NOT INDEXED: one sequential pass in stored order, whatever indexes exist.
    QString sql =
        QStringLiteral("SELECT tobrel_collect(?1, rowid%1) FROM %2 NOT INDEXED")
            .arg(ordered ? QStringLiteral(", ") + quotedField(idField) : QString(), quotedTable());
    if (filterField >= 0)
        sql += QStringLiteral(" WHERE %1 LIKE ?2 ESCAPE '\\'").arg(quotedField(filterField));

    sqlite3* db = m_catalog->handle();
    // The keys reach m_rowids and m_rowIdsRead through the collector, which holds pointers to both
    // and is passed to tobrel_collect as a pointer bound to ?1 with its type tag. No destructor is
    // given, as the collector lives on the stack until run() returns.
    KeyCollector collector;
    collector.rowids = &m_rowids;
    collector.ids = &m_rowIdsRead;
    SqlStatement st(db, sql);
    if (sqlite3_bind_pointer(st.handle(), 1, &collector, KeyCollector::PointerType, nullptr) !=
        SQLITE_OK) {
        throw DbError::fromSqlite(db);
    }
    if (filterField >= 0)
        st.bindText(2, likePattern(m_filterPattern));
    st.run();
}

void TableDataset::finishRowKeys(bool ordered, bool byOwnIds) {
    // The IDs read beside the keys are taken, leaving m_rowIdsRead empty for the next reading.
    std::vector<qint64> ids = std::move(m_rowIdsRead);
    m_rowIdsRead.clear();
    // Tables are written in ID order, so this is usually a single check.
    if (ordered && !std::is_sorted(ids.begin(), ids.end())) {
        // Pairs sort by ID, then by key, so rows sharing an ID stay in stored order.
        std::vector<std::pair<qint64, qint64>> pairs;
        pairs.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            pairs.emplace_back(ids[i], m_rowids[i]);
        std::sort(pairs.begin(), pairs.end());
        for (size_t i = 0; i < pairs.size(); ++i) {
            ids[i] = pairs[i].first;
            m_rowids[i] = pairs[i].second;
        }
    }
    if (byOwnIds && m_sortDescending) {
        // E.g. IDs {1, 2, 2, 3} with keys {a, b, c, d} reverse to {3, 2, 2, 1} and {d, c, b, a};
        // turning the run of 2s back gives {d, b, c, a}.
        std::reverse(ids.begin(), ids.end());
        std::reverse(m_rowids.begin(), m_rowids.end());
        // Rows of one ID stay in their own order.
        for (size_t i = 0; i < ids.size();) {
            size_t end = i + 1;
            while (end < ids.size() && ids[end] == ids[i])
                ++end;
            std::reverse(m_rowids.begin() + static_cast<std::ptrdiff_t>(i),
                         m_rowids.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
    // The limit applies after ordering, so a descending list keeps its own first rows.
    if (m_keyLimit >= 0 && m_rowids.size() > static_cast<size_t>(m_keyLimit))
        m_rowids.resize(static_cast<size_t>(m_keyLimit));
}

bool TableDataset::sortReadsInOnePass(const QString& column) const {
    // True for no sort or an ID sort under the own order: the cases loadRowKeys() reads without
    // loadSortedRowKeys().
    return column.isEmpty() ||
           (m_sortById && sameTableName(column, QStringLiteral("ID")) && fieldIndex(column) >= 0);
}

void TableDataset::loadSortedRowKeys(int sortField, int filterField) {
    const QString column = quotedField(sortField);
    // ID and FileSize sort by their leading integer, other columns by their value.
    QString key = sortsNumerically(m_fields.at(sortField)) ? numberOf(sortField) : column;
    if (m_sortDescending)
        key += QStringLiteral(" DESC");
    // Ties keep the own order: by ID where that is the order, then as stored.
    const int idField = fieldIndex(QStringLiteral("ID"));
    if (m_sortById && idField >= 0 && idField != sortField)
        key += QStringLiteral(", ") + quotedField(idField);
    // NOT INDEXED: one sequential pass, then the engine's sorter; no index is
    // kept for a sort (a table's layout stays as registered).
    QString sql = QStringLiteral("SELECT %1 FROM %2%3")
                      .arg(m_catalog->rowKey(), quotedTable(), m_catalog->notIndexed());
    if (filterField >= 0)
        sql += QStringLiteral(" WHERE ") +
               m_catalog->likeIgnoringAsciiCase(quotedField(filterField), QStringLiteral("?1"));
    // The server compares text as stored bytes, as SQLite does.
    if (m_catalog->isServer() && !sortsNumerically(m_fields.at(sortField)))
        key.replace(column, column + QStringLiteral(" COLLATE \"C\""));
    // The row key last makes the order total, so rows of equal value keep stored order.
    sql += QStringLiteral(" ORDER BY %1, %2")
               .arg(key, m_catalog->isServer() ? QStringLiteral("ctid") : QStringLiteral("rowid"));
    if (m_keyLimit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(m_keyLimit);
    SqlStatement st(*m_catalog, sql);
    if (filterField >= 0)
        st.bindText(1, likePattern(m_filterPattern));
    while (st.step())
        m_rowids.push_back(st.intValue(0));
}

bool TableDataset::sortsNumerically(const QString& column) {
    // So that "10" sorts after "9" in these columns.
    return sameTableName(column, QStringLiteral("ID")) ||
           sameTableName(column, QStringLiteral("FileSize"));
}

void TableDataset::setSort(const QString& column, bool descending) {
    // Closed: the sort is only remembered for the next open().
    if (!isOpen()) {
        m_sortColumn = column;
        m_sortDescending = descending;
        return;
    }
    // An unknown column throws before anything changes.
    if (!column.isEmpty())
        (void)requireField(column);
    if (m_state != State::Browse)
        cancel();
    ensureFresh();
    const QString oldColumn = m_sortColumn;
    const bool oldDescending = m_sortDescending;
    m_sortColumn = column;
    m_sortDescending = descending;
    try {
        loadRowKeys();
    } catch (...) {
        // The old sort is restored, so the list read again on its next use matches the sort the
        // dataset reports.
        m_sortColumn = oldColumn;
        m_sortDescending = oldDescending;
        m_stale = true; // half read: read again on the next use
        throw;
    }
    m_current = m_rowids.empty() ? -1 : 0;
    m_eof = m_rowids.empty();
    emitReset();
}

void TableDataset::setSortFirstRows(const QString& column, bool descending,
                                    const std::vector<qint64>& firstRowids) {
    // Closed: nothing is remembered, unlike setSort().
    if (!isOpen())
        return;
    if (m_state != State::Browse)
        cancel();
    ensureFresh();
    m_sortColumn = column;
    m_sortDescending = descending;
    // firstRowids is the first part of the new order, read elsewhere. Those of its keys this
    // dataset shows go in front in its order, and the rest follow in their present order: e.g.
    // shown {1, 2, 3, 4} and first {3, 9, 1} give {3, 1, 2, 4}, with 9 left out. The list is only
    // partly sorted until a whole order is given, e.g. by setSortWithRowKeys() or
    // completeRowKeys().
    const std::unordered_set<qint64> first(firstRowids.begin(), firstRowids.end());
    // Only rows this dataset shows go in front: one added elsewhere
    // meanwhile waits for the whole order.
    std::unordered_set<qint64> shown;
    for (const qint64 k : m_rowids) {
        if (first.contains(k))
            shown.insert(k);
    }
    std::vector<qint64> keys;
    keys.reserve(m_rowids.size());
    for (const qint64 k : firstRowids) {
        if (shown.contains(k))
            keys.push_back(k);
    }
    for (const qint64 k : m_rowids) {
        if (!first.contains(k))
            keys.push_back(k);
    }
    dropCache();
    m_rowids = std::move(keys);
    m_current = m_rowids.empty() ? -1 : 0;
    m_eof = m_rowids.empty();
    emitReset();
}

void TableDataset::setSortWithRowKeys(const QString& column, bool descending,
                                      std::vector<qint64> rowids) {
    if (!isOpen())
        return;
    if (m_state != State::Browse)
        cancel();
    ensureFresh();
    // The current row is kept by key; a key missing from the new list makes the first row current.
    const qint64 current = currentKey();
    m_sortColumn = column;
    m_sortDescending = descending;
    dropCache();
    m_stale = false;
    m_rowids = std::move(rowids);
    keepCurrent(current);
}

void TableDataset::completeRowKeys(std::vector<qint64> rowids) {
    if (!isOpen())
        return;
    const size_t had = m_rowids.size();
    // When the full list begins with the one shown, it is taken and only the new rows announced;
    // e.g. 100 keys shown and 250 given announce rows 100 to 249.
    if (m_state == State::Browse && !m_stale && rowids.size() >= had &&
        std::equal(m_rowids.begin(), m_rowids.end(), rowids.begin())) {
        m_rowids = std::move(rowids);
        if (m_rowids.size() == had)
            return;
        // The last page read may have ended with the first keys.
        const int lastPage = had == 0 ? 0 : static_cast<int>((had - 1) / PageSize);
        m_pages.remove(lastPage);
        m_pageOrder.removeOne(lastPage);
        // An empty list had no current row; the first row becomes current through a reset.
        if (had == 0) {
            m_current = 0;
            m_eof = false;
            emitReset();
        } else if (!m_suspended) {
            Q_EMIT rowsAppended(static_cast<int>(had), static_cast<int>(m_rowids.size()) - 1);
        } else {
            m_changedWhileSuspended = true;
        }
        return;
    }
    // Written to meanwhile: the whole list as read.
    if (m_state != State::Browse)
        cancel();
    const qint64 current = currentKey();
    dropCache();
    m_stale = false;
    m_rowids = std::move(rowids);
    keepCurrent(current);
}

qint64 TableDataset::currentKey() const {
    // -1 when no row is current.
    return m_current >= 0 && m_current < static_cast<int>(m_rowids.size())
               ? m_rowids[static_cast<size_t>(m_current)]
               : -1;
}

void TableDataset::keepCurrent(qint64 rowid) {
    // A linear search; a key not in the list makes the first row current, or none on an empty
    // list.
    const auto it = std::find(m_rowids.begin(), m_rowids.end(), rowid);
    m_current = it != m_rowids.end() ? static_cast<int>(it - m_rowids.begin())
                                     : (m_rowids.empty() ? -1 : 0);
    m_eof = m_rowids.empty();
    emitReset();
}

void TableDataset::ensureFresh() const {
    // const so that counting and reading can bring a stale list up to date; a closed dataset is
    // left alone.
    if (m_stale && m_state != State::Inactive)
        const_cast<TableDataset*>(this)->loadRowKeys();
}

void TableDataset::setSortById(bool on) {
    if (m_sortById == on)
        return;
    m_sortById = on;
    if (isOpen())
        refresh();
}

void TableDataset::setFilter(const QString& column, const QString& pattern) {
    // The column is not checked here: open() and setFiltered(true) check it.
    m_filterColumn = column;
    m_filterPattern = pattern;
    if (m_filtered && isOpen())
        refresh();
}

void TableDataset::setFiltered(bool on) {
    if (m_filtered == on)
        return;
    // Checked before m_filtered changes, so a failure leaves the filter off.
    if (on && isOpen() && fieldIndex(m_filterColumn) < 0)
        throw DbError(
            QCoreApplication::translate("TableDataset", "列 %1 がテーブル %2 にありません。")
                .arg(m_filterColumn, m_table));
    m_filtered = on;
    if (isOpen()) {
        loadRowKeys();
        // Filtering on or off starts again at the first row.
        m_current = m_rowids.empty() ? -1 : 0;
        m_eof = m_rowids.empty();
        emitReset();
    }
}

QString TableDataset::filterText() const {
    QString pattern = m_filterPattern;
    // Quotes are doubled for an SQL literal: e.g. column Name and pattern O'Neil* give Name like
    // 'O''Neil*'; the stars stay as given.
    pattern.replace(u'\'', QLatin1String("''"));
    return QStringLiteral("%1 like '%2'").arg(m_filterColumn, pattern);
}

int TableDataset::recordCount() const {
    ensureFresh();
    return static_cast<int>(m_rowids.size());
}

void TableDataset::moveTo(int row) {
    ensureFresh();
    const int count = static_cast<int>(m_rowids.size());
    // Clamped: e.g. row 99 of 10 rows moves to row 9; an empty list gives -1.
    const int target = count == 0 ? -1 : std::clamp(row, 0, count - 1);
    // currentRowChanged is sent only on a real move.
    if (target != m_current) {
        m_current = target;
        Q_EMIT currentRowChanged(m_current);
    }
}

void TableDataset::first() {
    moveTo(0);
    m_eof = m_rowids.empty();
}

void TableDataset::next() {
    ensureFresh();
    // At the last row the position stays and only m_eof is set.
    if (m_current + 1 >= static_cast<int>(m_rowids.size())) {
        m_eof = true;
        return;
    }
    moveTo(m_current + 1);
    m_eof = false;
}

void TableDataset::prior() {
    moveTo(m_current - 1);
    // m_eof marks only an empty list here; there is no flag for moving before the first row.
    m_eof = m_rowids.empty();
}

void TableDataset::last() {
    ensureFresh();
    moveTo(static_cast<int>(m_rowids.size()) - 1);
    m_eof = m_rowids.empty();
}

int TableDataset::rowOfKey(qint64 rowid) const {
    ensureFresh();
    const auto at = std::find(m_rowids.cbegin(), m_rowids.cend(), rowid);
    return at == m_rowids.cend() ? -1 : static_cast<int>(at - m_rowids.cbegin());
}

void TableDataset::setCurrentRow(int row) {
    moveTo(row);
    m_eof = m_rowids.empty();
}

int TableDataset::fieldIndex(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i) {
        // Fields compare by sameTableName, the rule used for table names.
        if (sameTableName(m_fields.at(i), name))
            return i;
    }
    return -1;
}

int TableDataset::requireField(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(
            QCoreApplication::translate("TableDataset", "フィールド %1 が見つかりません。")
                .arg(name));
    return i;
}

QVariant TableDataset::fieldValue(const QString& name) const {
    const int f = requireField(name);
    // While editing or inserting, the value being entered rather than the stored one.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(f);
    if (m_current < 0)
        return {};
    return valueAt(m_current, f);
}

QString TableDataset::fieldText(const QString& name) const {
    return fieldValue(name).toString();
}

void TableDataset::dropCache() const {
    m_pages.clear();
    m_pageOrder.clear();
}

const TableDataset::Row& TableDataset::rowAt(int row) const {
    // Rows are cached in pages of PageSize keys, at most MaxPages of them; m_pageOrder runs from
    // least to most recently used, so the page at its front goes first.
    const int page = row / PageSize;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        if (m_pages.size() >= MaxPages) {
            m_pages.remove(m_pageOrder.takeFirst());
        }
        QVector<Row> rows;
        const int begin = page * PageSize;
        const int end = std::min(begin + PageSize, static_cast<int>(m_rowids.size()));
        rows.reserve(end - begin);
        // On a server the whole page comes from one statement and the loop below starts at end,
        // reading nothing; on SQLite each row is looked up by key with m_rowStatement.
        if (m_catalog->isServer())
            rows = serverRows(begin, end);
        for (int r = m_catalog->isServer() ? end : begin; r < end; ++r) {
            m_rowStatement->reset();
            m_rowStatement->bindInt(1, m_rowids[static_cast<size_t>(r)]);
            Row values;
            if (m_rowStatement->step()) {
                const int n = m_rowStatement->columnCount();
                values.reserve(n);
                for (int c = 0; c < n; ++c)
                    values.append(m_rowStatement->value(c));
            } else {
                values.resize(m_fields.size()); // deleted behind our back: show it empty
            }
            rows.append(std::move(values));
        }
        // The statement holds no row between pages.
        m_rowStatement->reset();
        it = m_pages.insert(page, std::move(rows));
    } else {
        m_pageOrder.removeOne(page);
    }
    m_pageOrder.append(page);
    // The reference points into m_pages: hold it only until the next call that can add or drop
    // pages.
    return it.value()[row - page * PageSize];
}

QVariant TableDataset::valueAt(int row, int field) const {
    ensureFresh();
    // Out of range, closed or an unknown field gives an invalid value, not an error.
    if (!isOpen() || row < 0 || row >= static_cast<int>(m_rowids.size()) || field < 0 ||
        field >= m_fields.size()) {
        return {};
    }
    return rowAt(row).value(field);
}

void TableDataset::append() {
    if (!isOpen())
        throw DbError(QCoreApplication::translate("TableDataset", "テーブルが開いていません。"));
    // A pending edit is dropped without being written.
    if (m_state != State::Browse)
        cancel();
    m_state = State::Insert;
    // Every field starts null; post() writes them all, so fields never set go as NULL.
    m_buffer = Row(m_fields.size());
    m_bufferSet = QVector<bool>(m_fields.size(), false);
}

void TableDataset::edit() {
    if (!isOpen())
        throw DbError(QCoreApplication::translate("TableDataset", "テーブルが開いていません。"));
    // Already editing or inserting: the buffer stays as it is.
    if (m_state != State::Browse)
        return;
    // No current row: an insert starts instead.
    if (m_current < 0) {
        append();
        return;
    }
    m_buffer = rowAt(m_current);
    m_bufferSet = QVector<bool>(m_fields.size(), false);
    // The key is kept so post() writes to this row even if the current row moves meanwhile.
    m_editRowid = m_rowids[static_cast<size_t>(m_current)];
    m_state = State::Edit;
}

void TableDataset::setFieldValue(const QString& name, const QVariant& value) {
    // A value set while browsing starts an edit of the current row, or an insert when none is
    // current.
    if (m_state == State::Browse)
        edit();
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QCoreApplication::translate("TableDataset", "テーブルが開いていません。"));
    const int f = requireField(name);
    m_buffer[f] = value;
    // Marks the field for post(), which writes only marked fields of an edit.
    m_bufferSet[f] = true;
}

void TableDataset::insertBuffer() {
    // Prepared once per open and reused; it names every field in table order as ?1 to ?n.
    if (!m_insertStatement) {
        QStringList cols;
        QStringList params;
        for (int i = 0; i < m_fields.size(); ++i) {
            cols.append(quotedField(i));
            params.append(QStringLiteral("?%1").arg(i + 1));
        }
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quotedTable(), cols.join(u','), params.join(u','));
        if (m_catalog->isServer())
            sql += QStringLiteral(" RETURNING ") + m_catalog->rowKey();
        m_insertStatement = std::make_unique<SqlStatement>(*m_catalog, sql);
    }
    m_insertStatement->reset();
    for (int i = 0; i < m_fields.size(); ++i)
        m_insertStatement->bind(i + 1, m_buffer.at(i));
    qint64 rowid = 0;
    // The new row's key: returned by the insert on a server, the connection's last inserted rowid
    // on SQLite.
    if (m_catalog->isServer()) {
        if (m_insertStatement->step())
            rowid = m_insertStatement->intValue(0);
    } else {
        m_insertStatement->run();
        rowid = sqlite3_last_insert_rowid(m_catalog->handle());
    }
    m_insertStatement->reset();

    // Keep the key list in step without reading it again where order allows.
    bool inOrder = !m_filtered && !m_stale && m_sortColumn.isEmpty();
    // Under the own ID order the new row belongs at the end only with an ID above the last row's:
    // e.g. last ID 41 and new ID 42 append, new ID 7 rereads. rowAt() may read the last page to
    // learn that ID.
    if (inOrder && m_sortById && !m_rowids.empty()) {
        const int idField = fieldIndex(QStringLiteral("ID"));
        const QVariant lastId = rowAt(static_cast<int>(m_rowids.size()) - 1).value(idField);
        const QVariant newId = m_buffer.value(idField);
        inOrder = idField >= 0 && !newId.isNull() && newId.toLongLong() > lastId.toLongLong();
    }
    if (inOrder) {
        // The page the new row falls in may be cached short, so it is read again on demand.
        m_pages.remove(static_cast<int>(m_rowids.size()) / PageSize);
        m_pageOrder.removeOne(static_cast<int>(m_rowids.size()) / PageSize);
        m_rowids.push_back(rowid);
        m_current = static_cast<int>(m_rowids.size()) - 1;
        if (m_suspended) {
            m_changedWhileSuspended = true;
        } else {
            Q_EMIT rowsAppended(m_current, m_current);
            Q_EMIT currentRowChanged(m_current);
        }
    } else {
        // Elsewhere in the order: the list is reread now, or on resuming while notifications are
        // suspended, and the new row is made current when found.
        m_stale = true;
        if (m_suspended) {
            m_changedWhileSuspended = true;
        } else {
            loadRowKeys();
            const auto it = std::find(m_rowids.begin(), m_rowids.end(), rowid);
            m_current = it != m_rowids.end() ? static_cast<int>(it - m_rowids.begin())
                                             : (m_rowids.empty() ? -1 : 0);
            emitReset();
        }
    }
}

void TableDataset::updateRow(qint64 rowid, const QVector<int>& fields, const Row& values) {
    if (fields.isEmpty())
        return;
    QStringList sets;
    // Values are ?1 to ?n in field order and the key is ?n+1; e.g. fields {2, 5} set field 2 from
    // ?1 and field 5 from ?2 and take the key as ?3.
    for (int i = 0; i < fields.size(); ++i)
        sets.append(QStringLiteral("%1 = ?%2").arg(quotedField(fields.at(i))).arg(i + 1));
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(quotedTable(), sets.join(QLatin1String(", ")),
                           m_catalog->rowKeyIs(QStringLiteral("?%1").arg(fields.size() + 1)));
    // On a server an updated row moves: its key follows it.
    if (m_catalog->isServer())
        sql += QStringLiteral(" RETURNING ") + m_catalog->rowKey();
    SqlStatement st(*m_catalog, sql);
    for (int i = 0; i < fields.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.bindInt(static_cast<int>(fields.size()) + 1, rowid);
    if (!m_catalog->isServer()) {
        st.run();
        return;
    }
    // No row returned: none had the key, so no key moves.
    if (!st.step())
        return;
    const qint64 moved = st.intValue(0);
    // The key list and the edit key follow the row to its new place.
    std::replace(m_rowids.begin(), m_rowids.end(), rowid, moved);
    if (m_editRowid == rowid)
        m_editRowid = moved;
}

void TableDataset::post() {
    if (m_state == State::Insert) {
        m_state = State::Browse; // a failed insert leaves no half-open record behind
        insertBuffer();
    } else if (m_state == State::Edit) {
        m_state = State::Browse;
        QVector<int> fields;
        Row values;
        for (int i = 0; i < m_fields.size(); ++i) {
            // Only fields set since edit() are written; the others keep what the table holds.
            if (m_bufferSet.at(i)) {
                fields.append(i);
                values.append(m_buffer.at(i));
            }
        }
        // A search or a move since edit() must not send the values elsewhere.
        updateRow(m_editRowid, fields, values);
        // Cached values are now out of date; pages are read again on demand.
        dropCache();
        // Only a changed ID can move the row, or a filter drop it.
        const int idField = fieldIndex(QStringLiteral("ID"));
        if (m_filtered || (m_sortById && idField >= 0 && fields.contains(idField))) {
            refresh();
        } else if (m_current >= 0 && m_rowids[static_cast<size_t>(m_current)] == m_editRowid) {
            Q_EMIT rowChanged(m_current);
        } else {
            emitReset(); // the edited record is elsewhere in view: show it afresh
        }
    }
    m_buffer.clear();
    m_bufferSet.clear();
}

void TableDataset::cancel() {
    // Nothing reaches the table; a closed dataset stays closed.
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_buffer.clear();
    m_bufferSet.clear();
}

void TableDataset::deleteCurrent() {
    if (!isOpen() || m_current < 0)
        return;
    cancel();
    ensureFresh();
    const int row = m_current;
    // The current row is deleted by key, then the list changed the same way without a reread.
    SqlStatement st(*m_catalog, QStringLiteral("DELETE FROM %1 WHERE %2")
                                    .arg(quotedTable(), m_catalog->rowKeyIs(QStringLiteral("?1"))));
    st.bindInt(1, m_rowids[static_cast<size_t>(row)]);
    st.run();
    m_rowids.erase(m_rowids.begin() + row);
    dropCache();
    // The next row takes the deleted one's place; after the last row, the new last row becomes
    // current.
    m_current = m_rowids.empty() ? -1 : std::min(row, static_cast<int>(m_rowids.size()) - 1);
    Q_EMIT rowRemoved(row);
    Q_EMIT currentRowChanged(m_current);
}

void TableDataset::setValueAt(int row, int field, const QVariant& value) {
    ensureFresh();
    if (!isOpen() || row < 0 || row >= static_cast<int>(m_rowids.size()) || field < 0 ||
        field >= m_fields.size()) {
        return;
    }
    // One field goes straight to the table, bypassing the edit buffer and m_state.
    updateRow(m_rowids[static_cast<size_t>(row)], {field}, {value});
    dropCache();
    // Only a filter, or a changed ID under the own order, can move or hide the row, so only those
    // reread.
    if (m_filtered || (m_sortById && sameTableName(m_fields.at(field), QStringLiteral("ID")))) {
        refresh();
    } else {
        Q_EMIT rowChanged(row);
    }
}

void TableDataset::setNotificationsSuspended(bool on) {
    if (m_suspended == on)
        return;
    m_suspended = on;
    // Resuming after held changes: a stale list is read once, and one reset replaces the signals
    // held back.
    if (!on && m_changedWhileSuspended) {
        m_changedWhileSuspended = false;
        if (m_stale)
            loadRowKeys();
        if (m_current < 0 && !m_rowids.empty())
            m_current = 0;
        emitReset();
    }
}

void TableDataset::emitReset() {
    // Held back while suspended; setNotificationsSuspended(false) sends it.
    if (m_suspended) {
        m_changedWhileSuspended = true;
        return;
    }
    Q_EMIT reset();
    Q_EMIT currentRowChanged(m_current);
}

QVector<TableDataset::Row> TableDataset::serverRows(int begin, int end) const {
    // One statement for the page: a look-up per row would cross the
    // network once per row.
    QByteArray keys("{");
    // Builds a PostgreSQL array of tid literals, splitting each key as tidNumber() built it: keys
    // 1 and 65538 give {"(0,1)","(1,2)"}.
    for (int r = begin; r < end; ++r) {
        const qint64 k = m_rowids[static_cast<size_t>(r)];
        if (r > begin)
            keys.append(',');
        keys.append("\"(").append(QByteArray::number(k / 65536)).append(',');
        keys.append(QByteArray::number(k % 65536)).append(")\"");
    }
    keys.append('}');
    // The key column comes first so each row returned can be matched to its key, whatever order
    // the server returns them in.
    SqlStatement st(*m_catalog, QStringLiteral("SELECT %1, * FROM %2 WHERE ctid = ANY(?1::tid[])")
                                    .arg(m_catalog->rowKey(), quotedTable()));
    st.bindText(1, QString::fromLatin1(keys));
    QHash<qint64, Row> found;
    while (st.step()) {
        Row values;
        const int n = st.columnCount();
        values.reserve(n - 1);
        for (int c = 1; c < n; ++c)
            values.append(st.value(c));
        found.insert(st.intValue(0), std::move(values));
    }
    QVector<Row> rows;
    rows.reserve(end - begin);
    for (int r = begin; r < end; ++r) {
        // A key with no row gives an empty Row, which is then filled with nulls to the field
        // count.
        Row values = found.value(m_rowids[static_cast<size_t>(r)]);
        if (values.isEmpty())
            values.resize(m_fields.size()); // deleted behind our back: show it empty
        rows.append(std::move(values));
    }
    return rows;
}

void TableDataset::readServerKeys(SqlStatement& st, bool withIds) {
    while (st.step()) {
        m_rowids.push_back(st.intValue(0));
        if (withIds)
            m_rowIdsRead.push_back(st.isNull(1) ? std::numeric_limits<qint64>::min()
                                                : st.intValue(1));
    }
}
