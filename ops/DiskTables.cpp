#include "ops/DiskTables.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/Transaction.h"
#include "ops/DiskFacts.h"
#include "ops/OperationHost.h"
#include "ops/SearchIndex.h"

namespace {

// The table's name as the catalogue holds it. A server keeps names with
// their letter case and a quoted name must match it exactly; SQLite takes
// any case. Empty when there is no such table.
QString storedName(Catalog& catalog, const QString& name) {
    const QStringList names = catalog.tableNames();
    for (const QString& n : names) {
        if (sameTableName(n, name))
            return n;
    }
    return {};
}

} // namespace

DiskTables::DropResult DiskTables::drop(const QString& HDD,
                                        const std::function<void()>& beforeDrop) {
    QString stored;
    try {
        stored = storedName(m_catalog, HDD);
    } catch (const DbError&) {
        m_host.warning(tr(FailureText));
        return DropResult::Failed;
    }
    if (stored.isEmpty()) {
        if (beforeDrop)
            beforeDrop();
        DiskFactsTable(m_catalog).forget(HDD);
        m_host.information(HDD + tr(MissingText));
        return DropResult::Missing;
    }
    // Asked before the transaction begins: no lock is held while the box is open.
    if (!m_host.confirm(HDD + tr(ConfirmText)))
        return DropResult::Cancelled;
    // The name goes into the statement unquoted: anything but a plain
    // identifier (a table made by another program) is refused.
    if (!isPlainIdentifier(HDD)) {
        m_host.warning(tr(FailureText));
        return DropResult::Failed;
    }
    if (beforeDrop)
        beforeDrop();
    try {
        Transaction transaction(m_catalog);
        m_catalog.exec(QStringLiteral("DROP TABLE ") + quotedIdentifier(stored));
        SearchIndex(m_catalog).drop(stored);
        transaction.commit();
        // Apart from the drop: facts that cannot be cleared must not keep the disk.
        DiskFactsTable(m_catalog).forget(HDD);
        return DropResult::Dropped;
    } catch (const DbError&) {
        m_host.warning(tr(FailureText));
        return DropResult::Failed;
    }
}
