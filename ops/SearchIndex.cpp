#include "ops/SearchIndex.h"

#include "ops/ServerSearchIndex.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/KeyCollector.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "ops/DiscardedTables.h"

#include <sqlite3.h>

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

QString stateTable() {
    return quotedIdentifier(QString::fromLatin1(SearchIndex::StateTable));
}

// The keyword as the tokenizer sees it: whole characters, not UTF-16 units.
QList<uint> codePoints(const QString& text) {
    return text.toUcs4();
}

// A keyword that matches most rows is found quicker by reading them all than
// by looking each candidate up: checking one candidate costs about as much as
// reading four rows in order.
constexpr qint64 CandidateCostInRows = 4;

// Whether the tokenizer's case folding of this character agrees with the
// scan's, which folds ASCII letters only. The Kelvin sign and the long s fold
// onto k and s; letters with case beyond ASCII fold onto each other; the
// tokenizer reads U+FFFE and U+FFFF as U+FFFD.
bool foldsAsScan(char32_t c, bool rowsFoldPlainly) {
    if (c < 0x80) {
        const char32_t lower = c | 0x20;
        return rowsFoldPlainly || (lower != U'k' && lower != U's');
    }
    if (c >= 0xFFFD && c <= 0xFFFF)
        return false;
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return false;
    switch (QChar::category(c)) {
    case QChar::Letter_Lowercase:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Titlecase:
        return false;
    default:
        break;
    }
    return QChar::toLower(c) == c && QChar::toUpper(c) == c && QChar::toTitleCase(c) == c &&
           QChar::toCaseFolded(c) == c;
}

int columnIndex(const QStringList& columns, const QString& name) {
    for (int i = 0; i < columns.size(); ++i) {
        if (sameTableName(columns.at(i), name))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

QString SearchIndex::indexTableName(const QString& disk) {
    // The brackets keep the engine's own tables of the index ("…)_data")
    // apart from another disk's index, whatever the disk names.
    return QStringLiteral("tobrel_fts(%1)").arg(disk);
}

QStringList SearchIndex::triggerNames(const QString& disk) {
    const QString base = indexTableName(disk);
    return {base + QStringLiteral(" insert"), base + QStringLiteral(" delete"),
            base + QStringLiteral(" update")};
}

QString SearchIndex::substringLike(const QString& keyword) {
    QString out;
    out.reserve(keyword.size() + 8);
    out += u'%';
    for (const QChar c : keyword) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'%';
    return out;
}

bool SearchIndex::servesKeyword(const QString& keyword) {
    return codePoints(keyword).size() >= 3;
}

QString SearchIndex::matchExpression(const QString& keyword) {
    const QList<uint> cps = codePoints(keyword);
    QStringList terms;
    QSet<QString> seen;
    for (qsizetype i = 0; i + 3 <= cps.size(); ++i) {
        const QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cps[i]), 3);
        if (seen.contains(trigram))
            continue;
        seen.insert(trigram);
        terms.append(quotedIdentifier(trigram));
    }
    return terms.join(QLatin1String(" AND "));
}

bool SearchIndex::exactKeyword(const QString& keyword, bool rowsFoldPlainly) {
    const QList<uint> cps = codePoints(keyword);
    return cps.size() == 3 && std::all_of(cps.begin(), cps.end(), [&](uint c) {
               return foldsAsScan(static_cast<char32_t>(c), rowsFoldPlainly);
           });
}

bool SearchIndex::hasStateTable() {
    return schemaHas(QString::fromLatin1(StateTable));
}

bool SearchIndex::indexTablesPresent(const QString& disk) {
    // The index's own tables as well: without one of them every write
    // through the triggers fails.
    const QString index = indexTableName(disk);
    return m_catalog
               .scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                      "AND name COLLATE NOCASE IN (?1, ?2, ?3, ?4)"),
                       {index, index + QStringLiteral("_data"), index + QStringLiteral("_idx"),
                        index + QStringLiteral("_config")})
               .toInt() == 4;
}

bool SearchIndex::schemaHas(const QString& name) {
    return m_catalog
               .scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?1 "
                                      "COLLATE NOCASE"),
                       {name})
               .toInt() > 0;
}

SearchIndex::State SearchIndex::state(const QString& disk) {
    if (m_catalog.isServer())
        return ServerSearchIndex::exists(m_catalog, disk) ? State::Ready : State::Missing;
    if (!isPlainIdentifier(disk) || !hasStateTable())
        return State::Missing;
    const QVariant ready = m_catalog.scalar(
        QStringLiteral("SELECT ready FROM %1 WHERE disk = ?1").arg(stateTable()), {disk});
    if (ready.isNull())
        return State::Missing;
    // A disk table made again by another program has lost the triggers; an
    // index table dropped by one leaves them without their target.
    const QStringList triggers = triggerNames(disk);
    const int present =
        m_catalog
            .scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                   "type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE AND "
                                   "name COLLATE NOCASE IN (?2, ?3, ?4)"),
                    {disk, triggers.at(0), triggers.at(1), triggers.at(2)})
            .toInt();
    if (present != 3 || !indexTablesPresent(disk))
        return State::Missing;
    return ready.toInt() != 0 ? State::Ready : State::Building;
}

bool SearchIndex::fewCandidates(const QString& disk, const QString& keyword) {
    const QString index = quotedIdentifier(indexTableName(disk));
    const QVariant high =
        m_catalog.scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(quotedIdentifier(disk)));
    const QVariant low =
        m_catalog.scalar(QStringLiteral("SELECT min(rowid) FROM %1").arg(quotedIdentifier(disk)));
    const qint64 span = high.isNull() ? 0 : high.toLongLong() - low.toLongLong() + 1;
    // Counted only as far as it takes to know the scan is quicker.
    const qint64 candidates =
        m_catalog
            .scalar(QStringLiteral("SELECT count(*) FROM (SELECT rowid FROM %1 WHERE %1 MATCH ?1 "
                                   "LIMIT ?2)")
                        .arg(index),
                    {matchExpression(keyword), span / CandidateCostInRows + 1})
            .toLongLong();
    return candidates * CandidateCostInRows <= span;
}

QString SearchIndex::candidateCondition(const QString& disk, const QString& keyword, int param) {
    if (m_catalog.isServer())
        return {}; // the server's filter finds its index by itself
    if (!servesKeyword(keyword) || state(disk) != State::Ready || !fewCandidates(disk, keyword))
        return {};
    return QStringLiteral("rowid IN (SELECT rowid FROM %1 WHERE %1 MATCH ?%2)")
        .arg(quotedIdentifier(indexTableName(disk)))
        .arg(param);
}

bool SearchIndex::flag(const QString& disk, const char* column) {
    try {
        return m_catalog
                   .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE disk = ?1")
                               .arg(QLatin1String(column), stateTable()),
                           {disk})
                   .toInt() == 1;
    } catch (const DbError&) {
        // A list written before the flag was kept.
        return false;
    }
}

std::optional<std::vector<qint64>> SearchIndex::exactRowKeys(const QString& disk,
                                                             const QString& keyword) {
    std::vector<qint64> rowids;
    KeyCollector collector;
    collector.rowids = &rowids;
    sqlite3* db = m_catalog.handle();
    const QString index = quotedIdentifier(indexTableName(disk));
    SqlStatement st(
        db,
        QStringLiteral("SELECT tobrel_collect(?1, rowid) FROM %1 WHERE %1 MATCH ?2").arg(index));
    if (sqlite3_bind_pointer(st.handle(), 1, &collector, KeyCollector::PointerType, nullptr) !=
        SQLITE_OK) {
        throw DbError::fromSqlite(db);
    }
    st.bindText(2, matchExpression(keyword));
    st.run();
    if (!std::is_sorted(rowids.begin(), rowids.end()))
        std::sort(rowids.begin(), rowids.end());
    return rowids;
}

std::optional<std::vector<qint64>> SearchIndex::rowKeys(const QString& disk, const QString& keyword,
                                                        bool byId) {
    if (m_catalog.isServer())
        return std::nullopt;
    if (!servesKeyword(keyword) || state(disk) != State::Ready)
        return std::nullopt;
    const QStringList columns = m_catalog.columnNames(disk);
    const int idField = columnIndex(columns, QStringLiteral("ID"));
    const int pathField = columnIndex(columns, QStringLiteral("Path"));
    if (pathField < 0)
        return std::nullopt;
    const bool ordered = byId && idField >= 0;
    // One trigram whose matching is the scan's: the index's rows are the
    // answer, in stored order, without reading the table.
    if (exactKeyword(keyword, flag(disk, "plainfold")) && (!ordered || flag(disk, "ordered")))
        return exactRowKeys(disk, keyword);

    if (!fewCandidates(disk, keyword))
        return std::nullopt;

    // The scan's own test on every candidate, looked up as the index gives
    // them: in stored order.
    const QString sql =
        QStringLiteral("SELECT tobrel_collect(?1, d.rowid%1) FROM %2 AS f CROSS JOIN %3 AS d ON "
                       "d.rowid = f.rowid WHERE %2 MATCH ?3 AND d.%4 LIKE ?2 ESCAPE '\\'")
            .arg(ordered ? QStringLiteral(", d.") + quotedIdentifier(columns.at(idField))
                         : QString(),
                 quotedIdentifier(indexTableName(disk)), quotedIdentifier(disk),
                 quotedIdentifier(columns.at(pathField)));

    std::vector<qint64> rowids;
    std::vector<qint64> ids;
    KeyCollector collector;
    collector.rowids = &rowids;
    collector.ids = &ids;
    sqlite3* db = m_catalog.handle();
    SqlStatement st(db, sql);
    if (sqlite3_bind_pointer(st.handle(), 1, &collector, KeyCollector::PointerType, nullptr) !=
        SQLITE_OK) {
        throw DbError::fromSqlite(db);
    }
    st.bindText(2, substringLike(keyword));
    st.bindText(3, matchExpression(keyword));
    st.run();

    if (!ordered && !std::is_sorted(rowids.begin(), rowids.end()))
        std::sort(rowids.begin(), rowids.end());
    if (ordered && !std::is_sorted(ids.begin(), ids.end())) {
        std::vector<std::pair<qint64, qint64>> pairs;
        pairs.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            pairs.emplace_back(ids[i], rowids[i]);
        std::sort(pairs.begin(), pairs.end());
        for (size_t i = 0; i < pairs.size(); ++i)
            rowids[i] = pairs[i].second;
    }
    return rowids;
}

std::optional<std::vector<qint64>>
SearchIndex::firstRowKeys(const QString& disk, const QString& keyword, bool byId, int count) {
    if (m_catalog.isServer())
        return std::nullopt;
    if (!servesKeyword(keyword) || state(disk) != State::Ready)
        return std::nullopt;
    const QStringList columns = m_catalog.columnNames(disk);
    const int pathField = columnIndex(columns, QStringLiteral("Path"));
    if (pathField < 0)
        return std::nullopt;
    if (byId && columnIndex(columns, QStringLiteral("ID")) >= 0 && !flag(disk, "ordered"))
        return std::nullopt;
    const QString index = quotedIdentifier(indexTableName(disk));
    // The index's rows come in stored order; each candidate is looked up
    // and tested as the scan tests it, and the engine stops at `count`.
    const bool exact = exactKeyword(keyword, flag(disk, "plainfold"));
    const QString sql =
        exact ? QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?1 ORDER BY rowid LIMIT ?2")
                    .arg(index)
              : QStringLiteral("SELECT f.rowid FROM %1 AS f CROSS JOIN %2 AS d ON d.rowid = "
                               "f.rowid WHERE %1 MATCH ?1 AND d.%3 LIKE ?3 ESCAPE '\\' "
                               "ORDER BY f.rowid LIMIT ?2")
                    .arg(index, quotedIdentifier(disk), quotedIdentifier(columns.at(pathField)));
    SqlStatement st(m_catalog.handle(), sql);
    st.bindText(1, matchExpression(keyword));
    st.bindInt(2, std::max(count, 0));
    if (!exact)
        st.bindText(3, substringLike(keyword));
    std::vector<qint64> keys;
    keys.reserve(static_cast<size_t>(std::max(count, 0)));
    while (st.step())
        keys.push_back(st.intValue(0));
    return keys;
}

void SearchIndex::createTriggers(const QString& disk, std::optional<qint64> upTo, bool none) {
    for (const QString& name : triggerNames(disk))
        m_catalog.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + quotedIdentifier(name));
    const QString index = quotedIdentifier(indexTableName(disk));
    const QString table = quotedIdentifier(disk);
    const QStringList names = triggerNames(disk);
    const QStringList columns = m_catalog.columnNames(disk);
    const int idField = columnIndex(columns, QStringLiteral("ID"));
    const QString id = idField >= 0 ? quotedIdentifier(columns.at(idField)) : QString();
    // While the index is built, only the rows already in it are followed;
    // the build reads the others as they are when it reaches them.
    const auto followed = [&](const QString& row) {
        if (none)
            return QStringLiteral("0");
        if (upTo)
            return QStringLiteral("%1.rowid <= %2").arg(row).arg(*upTo);
        return QStringLiteral("1");
    };
    // A row whose ID is out of step with its stored neighbours ends the
    // equality of ID order and stored order (the disk name is a plain
    // identifier, safe between quotes).
    // A row holding a character the index folds onto an ASCII letter ends
    // the index's answering keywords with that letter alone.
    const QString oddFold =
        QStringLiteral("UPDATE %1 SET plainfold = 0 WHERE disk = '%2' AND plainfold = 1 AND %3 "
                       "AND (instr(new.Path, char(383)) OR instr(new.Path, char(8490))); ")
            .arg(stateTable(), disk, followed(QStringLiteral("new")));
    const QString outOfOrder =
        oddFold +
        (id.isEmpty()
             ? QString()
             : QStringLiteral(
                   "UPDATE %1 SET ordered = 0 WHERE disk = '%2' AND ordered = 1 AND %3 AND "
                   "(typeof(new.%4) <> 'integer' OR "
                   "new.%4 < (SELECT %4 FROM %5 WHERE rowid < new.rowid ORDER BY rowid DESC "
                   "LIMIT 1) OR "
                   "new.%4 > (SELECT %4 FROM %5 WHERE rowid > new.rowid ORDER BY rowid LIMIT 1)); ")
                   .arg(stateTable(), disk, followed(QStringLiteral("new")), id, table));
    m_catalog.exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN "
                                  "INSERT INTO %3 (rowid, Path) SELECT new.rowid, new.Path "
                                  "WHERE %4; %5END")
                       .arg(quotedIdentifier(names.at(0)), table, index,
                            followed(QStringLiteral("new")), outOfOrder));
    m_catalog.exec(
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN "
                       "INSERT INTO %3 (%3, rowid, Path) SELECT 'delete', old.rowid, "
                       "old.Path WHERE %4; END")
            .arg(quotedIdentifier(names.at(1)), table, index, followed(QStringLiteral("old"))));
    m_catalog.exec(
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 WHEN old.Path IS NOT "
                       "new.Path OR old.rowid <> new.rowid%6 BEGIN "
                       "INSERT INTO %3 (%3, rowid, Path) SELECT 'delete', old.rowid, "
                       "old.Path WHERE %4; "
                       "INSERT INTO %3 (rowid, Path) SELECT new.rowid, new.Path WHERE %5; %7END")
            .arg(quotedIdentifier(names.at(2)), table, index, followed(QStringLiteral("old")),
                 followed(QStringLiteral("new")),
                 id.isEmpty() ? QString() : QStringLiteral(" OR old.%1 IS NOT new.%1").arg(id),
                 outOfOrder));
}

void SearchIndex::restoreIndexTables(const QString& disk) {
    const QString index = indexTableName(disk);
    const QString blank = QStringLiteral("tobrel_fts_blank");
    m_catalog.exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + quotedIdentifier(blank));
    m_catalog.exec(QStringLiteral("CREATE VIRTUAL TABLE temp.%1 USING %2")
                       .arg(quotedIdentifier(blank), QLatin1String(IndexForm)));
    for (const QString& suffix :
         {QStringLiteral("_data"), QStringLiteral("_idx"), QStringLiteral("_config")}) {
        if (schemaHas(index + suffix))
            continue;
        // The blank's own definition, so the table is as this SQLite makes it.
        const QString sql =
            m_catalog
                .scalar(QStringLiteral("SELECT sql FROM sqlite_temp_master WHERE name = ?1"),
                        {blank + suffix})
                .toString();
        const qsizetype columns = sql.indexOf(QLatin1Char('('));
        if (columns < 0)
            throw DbError(QStringLiteral("no definition for ") + blank + suffix);
        m_catalog.exec(QStringLiteral("CREATE TABLE main.") + quotedIdentifier(index + suffix) +
                       sql.mid(columns));
        m_catalog.exec(
            QStringLiteral("INSERT INTO main.%1 SELECT * FROM temp.%2")
                .arg(quotedIdentifier(index + suffix), quotedIdentifier(blank + suffix)));
    }
    m_catalog.exec(QStringLiteral("DROP TABLE temp.") + quotedIdentifier(blank));
}

void SearchIndex::dropUnchecked(const QString& disk, bool aside) {
    // One of the index's own tables gone, SQLite cannot open the index to
    // drop or rename it: the missing ones are made again, empty, first.
    if (schemaHas(indexTableName(disk)) && !indexTablesPresent(disk))
        restoreIndexTables(disk);
    for (const QString& name : triggerNames(disk))
        m_catalog.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + quotedIdentifier(name));
    if (!aside)
        m_catalog.exec(QStringLiteral("DROP TABLE IF EXISTS ") +
                       quotedIdentifier(indexTableName(disk)));
    else if (schemaHas(indexTableName(disk)))
        (void)DiscardedTables::discard(m_catalog, indexTableName(disk));
    if (hasStateTable())
        m_catalog.exec(QStringLiteral("DELETE FROM %1 WHERE disk = ?1").arg(stateTable()), {disk});
}

void SearchIndex::discard(const QString& disk) {
    if (m_catalog.isServer())
        return; // the server's index goes with its table and follows every write
    if (!isPlainIdentifier(disk))
        return;
    Transaction transaction(m_catalog);
    dropUnchecked(disk, true);
    transaction.commit();
}

void SearchIndex::drop(const QString& disk) {
    if (m_catalog.isServer())
        return; // the server's index goes with its table and follows every write
    if (!isPlainIdentifier(disk))
        return;
    Transaction transaction(m_catalog);
    dropUnchecked(disk);
    transaction.commit();
}

void SearchIndex::suspend(const QString& disk) {
    if (m_catalog.isServer())
        return; // the server's index goes with its table and follows every write
    if (state(disk) != State::Ready)
        return;
    Transaction transaction(m_catalog);
    const QVariant high =
        m_catalog.scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(quotedIdentifier(disk)));
    const std::optional<qint64> upTo =
        high.isNull() ? std::nullopt : std::optional<qint64>(high.toLongLong());
    createTriggers(disk, upTo, !upTo.has_value());
    m_catalog.exec(
        QStringLiteral("UPDATE %1 SET ready = 0, upto = ?2 WHERE disk = ?1").arg(stateTable()),
        {disk, high});
    transaction.commit();
}

bool SearchIndex::buildStep(const QString& disk, int rows) {
    if (m_catalog.isServer()) {
        ServerSearchIndex::build(m_catalog, disk);
        return true;
    }
    if (!isPlainIdentifier(disk))
        throw DbError(tr("テーブル名 \"%1\" は使えません。").arg(disk));
    Transaction transaction(m_catalog);
    if (columnIndex(m_catalog.columnNames(disk), QStringLiteral("Path")) < 0)
        throw DbError(tr("テーブル %1 が見つかりません。").arg(disk));
    m_catalog.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (disk TEXT PRIMARY KEY COLLATE "
                                  "NOCASE, upto INTEGER, ready INTEGER NOT NULL, ordered INTEGER, "
                                  "plainfold INTEGER)")
                       .arg(stateTable()));
    // A list from before these were kept: its indexes check every candidate.
    for (const char* column : {"ordered", "plainfold"}) {
        if (m_catalog
                .scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(?1) WHERE name = "
                                       "?2"),
                        {QString::fromLatin1(StateTable), QString::fromLatin1(column)})
                .toInt() == 0) {
            m_catalog.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 INTEGER")
                               .arg(stateTable(), QLatin1String(column)));
        }
    }
    const QString index = quotedIdentifier(indexTableName(disk));
    const QString table = quotedIdentifier(disk);
    switch (state(disk)) {
    case State::Ready:
        transaction.commit();
        return true;
    case State::Missing:
        dropUnchecked(disk);
        m_catalog.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING %2")
                           .arg(index, QLatin1String(IndexForm)));
        // Each step adds a segment; merging sixteen at a time rather than
        // four rewrites every entry about half as often, and the high crisis
        // mark keeps those merges in pieces of a step each. tidyStep merges
        // what is left afterwards.
        m_catalog.exec(
            QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('automerge', 16)").arg(index));
        m_catalog.exec(
            QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('crisismerge', 64)").arg(index));
        m_catalog.exec(QStringLiteral("INSERT INTO %1 (disk, upto, ready, ordered, plainfold) "
                                      "VALUES (?1, NULL, 0, 1, 1)")
                           .arg(stateTable()),
                       {disk});
        createTriggers(disk, std::nullopt, true);
        break;
    case State::Building:
        break;
    }
    const QVariant done = m_catalog.scalar(
        QStringLiteral("SELECT upto FROM %1 WHERE disk = ?1").arg(stateTable()), {disk});
    const qint64 from = done.isNull() ? std::numeric_limits<qint64>::min() : done.toLongLong();
    const QVariant last = m_catalog.scalar(
        QStringLiteral("SELECT max(rowid) FROM (SELECT rowid FROM %1 WHERE rowid > ?1 "
                       "ORDER BY rowid LIMIT ?2)")
            .arg(table),
        {from, rows});
    qint64 upTo = from;
    if (!last.isNull()) {
        upTo = last.toLongLong();
        m_catalog.exec(QStringLiteral("INSERT INTO %1 (rowid, Path) SELECT rowid, Path FROM %2 "
                                      "WHERE rowid > ?1 AND rowid <= ?2")
                           .arg(index, table),
                       {from, upTo});
        // The new rows read once more, with the last row before them: any
        // character the index folds onto an ASCII letter, and any ID that is
        // not an integer or is lower than the one before it.
        const QStringList columns = m_catalog.columnNames(disk);
        const int idField = columnIndex(columns, QStringLiteral("ID"));
        SqlStatement check(
            m_catalog.handle(),
            QStringLiteral("SELECT instr(Path, char(383)) OR instr(Path, char(8490)), %1 FROM %2 "
                           "WHERE rowid >= coalesce((SELECT max(rowid) FROM %2 WHERE rowid <= "
                           "?1), ?1) AND rowid <= ?2 ORDER BY rowid")
                .arg(idField >= 0 ? quotedIdentifier(columns.at(idField)) : QStringLiteral("0"),
                     table));
        check.bindInt(1, from);
        check.bindInt(2, upTo);
        bool oddFold = false;
        bool outOfOrder = false;
        std::optional<qint64> previous;
        sqlite3_stmt* row = check.handle();
        while (check.step()) {
            oddFold = oddFold || sqlite3_column_int(row, 0) != 0;
            if (idField < 0 || outOfOrder)
                continue;
            if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
                outOfOrder = true;
                continue;
            }
            const qint64 id = sqlite3_column_int64(row, 1);
            outOfOrder = previous && id < *previous;
            previous = id;
        }
        if (oddFold)
            m_catalog.exec(
                QStringLiteral("UPDATE %1 SET plainfold = 0 WHERE disk = ?1").arg(stateTable()),
                {disk});
        if (outOfOrder)
            m_catalog.exec(
                QStringLiteral("UPDATE %1 SET ordered = 0 WHERE disk = ?1").arg(stateTable()),
                {disk});
    }
    const bool ready =
        m_catalog
            .scalar(
                QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM %1 WHERE rowid > ?1)").arg(table),
                {upTo})
            .toBool();
    const bool nothing = done.isNull() && last.isNull();
    if (ready)
        createTriggers(disk, std::nullopt, false);
    else
        createTriggers(disk, upTo, nothing);
    m_catalog.exec(
        QStringLiteral("UPDATE %1 SET upto = ?2, ready = ?3 WHERE disk = ?1").arg(stateTable()),
        {disk, nothing ? QVariant() : QVariant(upTo), ready ? 1 : 0});
    transaction.commit();
    return ready;
}

bool SearchIndex::tidyStep(const QString& disk) {
    if (m_catalog.isServer() || state(disk) != State::Ready)
        return false;
    sqlite3* db = m_catalog.handle();
    Transaction transaction(m_catalog);
    const int before = sqlite3_total_changes(db);
    m_catalog.exec(QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('merge', %2)")
                       .arg(quotedIdentifier(indexTableName(disk)))
                       .arg(TidyPages));
    // The engine counts a merge that found nothing to do as one change.
    const bool merged = sqlite3_total_changes(db) - before >= 2;
    transaction.commit();
    return merged;
}

bool SearchIndex::build(const QString& disk, const std::atomic_bool& stop, int rowsPerStep) {
    while (!stop.load()) {
        if (buildStep(disk, rowsPerStep)) {
            while (!stop.load() && tidyStep(disk)) {
            }
            return true;
        }
    }
    return false;
}

QStringList SearchIndex::repair() {
    if (m_catalog.isServer())
        return {};
    // Disks with index triggers or an index table.
    QStringList disks;
    {
        SqlStatement st(m_catalog,
                        QStringLiteral("SELECT DISTINCT tbl_name FROM sqlite_master WHERE type = "
                                       "'trigger' AND name LIKE 'tobrel\\_fts(%' ESCAPE '\\' "
                                       "UNION SELECT substr(name, 12, length(name) - 12) FROM "
                                       "sqlite_master WHERE type = 'table' AND name LIKE "
                                       "'tobrel\\_fts(%)' ESCAPE '\\' AND sql LIKE 'CREATE "
                                       "VIRTUAL TABLE %'"));
        while (st.step())
            disks.append(st.textValue(0));
    }
    QStringList broken;
    for (const QString& disk : std::as_const(disks)) {
        // The triggers write to both the index and the list.
        if (!indexTablesPresent(disk) || !hasStateTable())
            broken.append(disk);
    }
    if (broken.isEmpty())
        return broken;
    // While a trigger names an index SQLite cannot open, no table can be
    // renamed; the broken index itself goes too, to be built afresh.
    Transaction transaction(m_catalog);
    for (const QString& disk : std::as_const(broken))
        dropUnchecked(disk);
    transaction.commit();
    return broken;
}
