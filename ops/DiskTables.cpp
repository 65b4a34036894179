#include "ops/DiskTables.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/Transaction.h"
#include "ops/DiskFacts.h"
#include "ops/OperationHost.h"
#include "ops/SearchIndex.h"

DiskTables::DropResult DiskTables::drop(const QString& HDD,
                                        const std::function<void()>& beforeDrop) {
    bool present = false;
    try {
        present = m_catalog.hasTable(HDD);
    } catch (const DbError&) {
        m_host.warning(tr(FailureText));
        return DropResult::Failed;
    }
    if (!present) {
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
        m_catalog.exec(QStringLiteral("DROP TABLE ") + quotedIdentifier(HDD));
        SearchIndex(m_catalog).drop(HDD);
        transaction.commit();
        // Apart from the drop: facts that cannot be cleared must not keep the disk.
        DiskFactsTable(m_catalog).forget(HDD);
        return DropResult::Dropped;
    } catch (const DbError&) {
        m_host.warning(tr(FailureText));
        return DropResult::Failed;
    }
}
