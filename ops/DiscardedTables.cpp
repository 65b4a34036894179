#include "ops/DiscardedTables.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <limits>

namespace {

// Rows deleted per transaction while a table is emptied before its drop.
constexpr int SliceRows = 20000;

// The tables themselves: a discarded search index's own tables ("…_data")
// go with it.
QStringList discardedNames(Catalog& catalog) {
    QStringList names;
    SqlStatement st(catalog,
                    catalog.isServer()
                        ? QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON "
                                         "n.oid = c.relnamespace WHERE n.nspname = ?2 AND "
                                         "c.relkind = 'r' AND left(c.relname, length(?1)) = ?1")
                        : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                         "substr(name, 1, length(?1)) = ?1 AND instr(name, '_') = "
                                         "0 AND ?2 IS NOT NULL"));
    st.bindText(1, QString::fromLatin1(DiscardedTables::Prefix));
    st.bindText(2, QString::fromLatin1(Catalog::ServerSchema));
    while (st.step())
        names.append(st.textValue(0));
    return names;
}

} // namespace

QString DiscardedTables::discard(Catalog& catalog, const QString& table) {
    // A server renames a view as it renames a table; a view is no table to
    // replace, as the file catalogue refuses it too.
    if (catalog.isServer() &&
        catalog.scalar(QStringLiteral("SELECT c.relkind FROM pg_class c JOIN pg_namespace n ON "
                                      "n.oid = c.relnamespace WHERE n.nspname = ?1 AND "
                                      "c.relname = ?2"),
                       {QString::fromLatin1(Catalog::ServerSchema), table})
                .toString() != QLatin1String("r"))
        throw DbError(
            QCoreApplication::translate("DiscardedTables", "%1 は表ではありません。").arg(table));
    qint64 next = 1;
    for (const QString& name : discardedNames(catalog))
        next = std::max(next, name.mid(int(qstrlen(Prefix))).toLongLong() + 1);
    const QString target = QString::fromLatin1(Prefix) + QString::number(next);
    catalog.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                     .arg(quotedIdentifier(table), quotedIdentifier(target)));
    return target;
}

QStringList DiscardedTables::names(Catalog& catalog) {
    return discardedNames(catalog);
}

int DiscardedTables::dropAll(Catalog& catalog, const std::function<bool()>& mayGoOn) {
    const auto goOn = [&] { return !mayGoOn || mayGoOn(); };
    int dropped = 0;
    for (const QString& name : discardedNames(catalog)) {
        // A server drops a table at once, whatever its size.
        if (!mayGoOn || catalog.isServer()) {
            // Nobody to make way for: one statement is quickest.
            Transaction transaction(catalog);
            catalog.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quotedIdentifier(name));
            transaction.commit();
            ++dropped;
            continue;
        }
        // A search index keeps its rows in a table of its own; a table's
        // rows are deleted a slice at a time, each slice a short write.
        const bool index =
            !catalog.columnNames(name + QStringLiteral("_data")).isEmpty() &&
            catalog
                .scalar(QStringLiteral("SELECT sql LIKE 'CREATE VIRTUAL%' FROM sqlite_master "
                                       "WHERE name = ?1"),
                        {name})
                .toBool();
        // The index's own records (its structure, rowid 10 and below) stay
        // until the drop, which needs them.
        const QString rows = quotedIdentifier(index ? name + QStringLiteral("_data") : name);
        const QString slice = QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT rowid FROM %1 "
                                             "WHERE rowid > %2 LIMIT %3)")
                                  .arg(rows)
                                  .arg(index ? 10 : std::numeric_limits<qint64>::min())
                                  .arg(SliceRows);
        for (;;) {
            if (!goOn())
                return dropped;
            Transaction transaction(catalog);
            catalog.exec(slice);
            const bool empty = sqlite3_changes(catalog.handle()) == 0;
            transaction.commit();
            if (empty)
                break;
        }
        if (!goOn())
            return dropped;
        Transaction transaction(catalog);
        catalog.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quotedIdentifier(name));
        transaction.commit();
        ++dropped;
    }
    return dropped;
}

void DiscardedTables::dropAllIn(const QString& path) noexcept {
    try {
        Catalog catalog;
        if (catalog.open(path) == Catalog::OpenResult::Opened)
            (void)dropAll(catalog);
    } catch (const std::exception&) {
    }
}
