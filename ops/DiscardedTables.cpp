#include "ops/DiscardedTables.h"

#include "db/Catalog.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"

namespace {

// The tables themselves: a discarded search index's own tables ("…_data")
// go with it.
QStringList discardedNames(Catalog& catalog) {
    QStringList names;
    SqlStatement st(catalog.handle(),
                    QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                   "substr(name, 1, length(?1)) = ?1 AND instr(name, '_') = 0"));
    st.bindText(1, QString::fromLatin1(DiscardedTables::Prefix));
    while (st.step())
        names.append(st.textValue(0));
    return names;
}

} // namespace

QString DiscardedTables::discard(Catalog& catalog, const QString& table) {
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

int DiscardedTables::dropAll(Catalog& catalog, const std::atomic_bool* stop) {
    int dropped = 0;
    for (const QString& name : discardedNames(catalog)) {
        if (stop != nullptr && stop->load())
            break;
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
