#include "ops/ServerSearchIndex.h"

#include "db/Catalog.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"

namespace {

// The table's number; 0 when there is no such table. `disk` is the name
// as stored (Catalog::storedName).
qint64 tableNumber(Catalog& catalog, const QString& disk) {
    if (disk.isEmpty())
        return 0;
    SqlStatement st(catalog, QStringLiteral("SELECT c.oid FROM pg_class c JOIN pg_namespace n ON "
                                            "n.oid = c.relnamespace WHERE n.nspname = ?1 AND "
                                            "c.relname = ?2 AND c.relkind = 'r'"));
    st.bindText(1, QString::fromLatin1(Catalog::ServerSchema));
    st.bindText(2, disk);
    return st.step() ? st.intValue(0) : 0;
}

QString indexName(qint64 table) {
    return QStringLiteral("tobrel_trgm_%1").arg(table);
}

} // namespace

bool ServerSearchIndex::exists(Catalog& catalog, const QString& disk) {
    const qint64 table = tableNumber(catalog, catalog.storedName(disk));
    if (table == 0)
        return false;
    // One on the bare column, as made before the filter folded ASCII letters
    // itself, serves no search: it is made again.
    SqlStatement st(catalog, QStringLiteral("SELECT 1 FROM pg_index i JOIN pg_class c ON c.oid = "
                                            "i.indexrelid WHERE i.indrelid = ?1 AND c.relname = "
                                            "?2 AND i.indisvalid AND "
                                            "pg_get_indexdef(i.indexrelid) LIKE '%lower(%'"));
    st.bindInt(1, table);
    st.bindText(2, indexName(table));
    return st.step();
}

void ServerSearchIndex::build(Catalog& catalog, const QString& disk) {
    const QString stored = catalog.storedName(disk);
    const qint64 table = tableNumber(catalog, stored);
    if (table == 0 || exists(catalog, stored))
        return;
    // One left invalid by a build that was stopped is made again.
    catalog.exec(QStringLiteral("DROP INDEX IF EXISTS ") + quotedIdentifier(indexName(table)));
    // On the filter's own expression (Catalog::likeIgnoringAsciiCase).
    catalog.exec(QStringLiteral("CREATE INDEX %1 ON %2 USING gin (lower(\"Path\" COLLATE \"C\") "
                                "gin_trgm_ops)")
                     .arg(quotedIdentifier(indexName(table)), quotedIdentifier(stored)));
    // The server's figures about a table just filled come only later on
    // their own; without them it may read every row rather than use the index.
    catalog.exec(QStringLiteral("ANALYZE ") + quotedIdentifier(stored));
}
