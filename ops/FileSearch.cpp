#include "ops/FileSearch.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/TableKinds.h"
#include "db/Transaction.h"

#include <sqlite3.h>

namespace {

// The LIKE pattern of a substring search: the keyword's own '%', '_' and the
// escape character are escaped, so only the enclosing '%' are wildcards.
QString substringLike(const QString& keyword) {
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

} // namespace

QString FileSearch::filterPattern(const QString& keyword) {
    return u'*' + keyword + u'*';
}

void FileSearch::filterDisk(TableDataset& dataset, const QString& table, const QString& keyword) {
    dataset.close();
    dataset.setFiltered(false);
    dataset.setFilter(QStringLiteral("path"), filterPattern(keyword));
    dataset.setFiltered(true);
    dataset.setTableName(table);
    dataset.open();
}

void FileSearch::filterDisk(TableDataset& dataset, const QString& table, const QString& keyword,
                            std::vector<qint64> rowKeys) {
    dataset.close();
    dataset.setFiltered(false);
    dataset.setFilter(QStringLiteral("path"), filterPattern(keyword));
    dataset.setFiltered(true);
    dataset.setTableName(table);
    dataset.openWithRowKeys(std::move(rowKeys));
}

int FileSearch::copyMatches(const QString& table, const QString& keyword, int& fid) {
    if (!isPlainIdentifier(table) || !m_catalog.hasTable(table))
        throw DbError(QStringLiteral("テーブル %1 が見つかりません。").arg(table));
    const QString target = QString::fromLatin1(AllHDDSearchTable);
    // Rows are copied by the engine in one statement: numbered in stored
    // order from ?1, consecutively.
    const QString sql =
        QStringLiteral("INSERT INTO %1 (ID, HDDName, DRIVEName, Path, FileName, FileSize, EX) "
                       "SELECT ?1 + row_number() OVER (ORDER BY rowid) - 1, HDDName, DRIVEName, "
                       "Path, FileName, FileSize, EX FROM %2 NOT INDEXED "
                       "WHERE Path LIKE ?2 ESCAPE '\\' ORDER BY rowid")
            .arg(target, table);
    Transaction transaction(m_catalog);
    SqlStatement insert(m_catalog.handle(), sql);
    insert.bindInt(1, fid);
    insert.bindText(2, substringLike(keyword));
    insert.run();
    const int copied = sqlite3_changes(m_catalog.handle());
    transaction.commit();
    fid += copied;
    return copied;
}

int FileSearch::nextResultId() {
    return m_catalog
        .scalar(QStringLiteral("SELECT coalesce(max(ID) + 1, 0) FROM ") +
                QString::fromLatin1(AllHDDSearchTable))
        .toInt();
}
