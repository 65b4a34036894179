// `Tobrel copy`: one disk from one catalogue into another, a file or a
// server on either side, with the search index the target's searches use.
#include "app/CommandLine.h"

#include "app/TerminalHost.h"
#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/PgConnection.h"
#include "db/mbd.h"
#include "ops/DiscardedTables.h"
#include "ops/DiskCopy.h"
#include "ops/InstanceLock.h"

#include <QFile>
#include <QFileInfo>

int CommandLine::copyDisk() {
    const QString name = m_args.positional.value(0);
    const QString to = m_args.values.value(QStringLiteral("to"));
    if (to.isEmpty())
        return usageError(tr("--to でコピー先のカタログを指定してください。"));
    // From the catalogue the other commands use, unless --from names one.
    const QString source = locationOf(m_args.values.value(
        QStringLiteral("from"), m_args.values.value(QStringLiteral("catalogue"))));
    const QString target = locationOf(to);
    if (DiskCopy::sameLocation(source, target))
        return usageError(tr("コピー元とコピー先が同じカタログです。"));

    m_catalog = openAt(source, false, m_lock);
    if (m_catalog == nullptr)
        return Failed;
    // A copy may begin a new local catalogue; one that got no disk goes again.
    const QString targetFile =
        PgConnection::isServerAddress(target) ? QString() : catalogueFileOf(target);
    const bool made = !targetFile.isEmpty() && !QFileInfo::exists(targetFile);
    m_target = openAt(target, true, m_targetLock);
    if (m_target == nullptr)
        return Failed;

    DiskCopy copy(*m_catalog, *m_target, *m_host);
    if (copy.copy(name) != DiskCopy::Outcome::Finished) {
        if (made) {
            m_target.reset();
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(targetFile + QLatin1String(suffix));
        }
        return Failed;
    }

    // A disk this replaced was renamed aside; it goes before the command
    // ends, as after a scan.
    try {
        (void)DiscardedTables::dropAll(*m_target, [this] { return !m_host->cancelFlag().load(); });
    } catch (const DbError&) {
        // Dropped by the window or the next command.
    }
    try {
        m_host->say(tr("検索用の索引を作成中..."));
        if (!copy.buildSearchIndex(m_host->cancelFlag())) {
            m_host->say(tr("索引の作成を中断しました。次の検索で作り直します。"));
            return Failed;
        }
    } catch (const DbError& e) {
        m_host->say(tr("索引を作れませんでした。次の検索で作り直します。\n") + e.text());
    }
    return Done;
}
