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
    QString stored;
    try {
        stored = m_catalog.storedName(HDD);
    } catch (const DbError&) {
        m_host.warning(tr(FailureText));
        return DropResult::Failed;
    }
    bool released = false;
    const auto release = [&] {
        if (beforeDrop && !released)
            beforeDrop();
        released = true;
    };
    const auto missing = [&] {
        release();
        DiskFactsTable(m_catalog).forget(HDD);
        m_host.information(HDD + tr(MissingText));
        return DropResult::Missing;
    };
    if (stored.isEmpty())
        return missing();
    // Asked before the transaction begins: no lock is held while the box is open.
    if (!m_host.confirm(HDD + tr(ConfirmText)))
        return DropResult::Cancelled;
    // Only the program's own names: a table another program made under a
    // name that is no plain identifier is refused.
    if (!isPlainIdentifier(HDD)) {
        m_host.warning(tr(FailureText));
        return DropResult::Failed;
    }
    release();
    try {
        Transaction transaction(m_catalog);
        // Another instance may have dropped it while the box was open.
        stored = m_catalog.storedName(HDD);
        if (stored.isEmpty()) {
            transaction.commit();
            return missing();
        }
        m_catalog.exec(QStringLiteral("DROP TABLE ") + quotedIdentifier(stored));
        SearchIndex(m_catalog).drop(stored);
        transaction.commit();
        // Apart from the drop: facts that cannot be cleared must not keep the disk.
        DiskFactsTable(m_catalog).forget(HDD);
        return DropResult::Dropped;
    } catch (const DbError& e) {
        // Dropped by another instance between the look and the drop.
        if (e.sqlState() == "42P01")
            return missing();
        m_host.warning(tr(FailureText));
        return DropResult::Failed;
    }
}
