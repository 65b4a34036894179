#include "ops/DiskCopy.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/PgConnection.h"
#include "db/TableKinds.h"
#include "db/Transaction.h"
#include "ops/DiskFacts.h"
#include "ops/DiskNameCheck.h"
#include "ops/DiskRowSource.h"
#include "ops/DiskRowTarget.h"
#include "ops/EventPump.h"
#include "ops/OperationHost.h"
#include "ops/SearchIndex.h"
#include "ops/ServerSearchIndex.h"
#include "ops/TableCreator.h"

#include <QFileInfo>
#include <QUuid>

namespace {

// Rows between two readings of the clock; the cancel flag is read on every one.
constexpr int ClockEvery = 16;
// The longest name a server keeps whole, in bytes; a longer one it would cut short.
constexpr int ServerNameBytes = 63;

constexpr auto StopText = QT_TRANSLATE_NOOP("DiskCopy", " コピー中断：... Errusped Time(sec) = ");

// The stored name of the table `name` denotes: the same spelling first, else
// one that differs in ASCII letter case only, as the catalogue compares names.
QString storedName(Catalog& catalog, const QString& name) {
    const QStringList tables = catalog.tableNames();
    if (tables.contains(name))
        return name;
    for (const QString& table : tables) {
        if (sameTableName(table, name))
            return table;
    }
    return {};
}

bool hasDiskColumns(Catalog& catalog, const QString& table) {
    const QStringList columns = catalog.columnNames(table);
    const QStringList wanted = DiskRowSource::columns();
    if (columns.size() != wanted.size())
        return false;
    for (int i = 0; i < columns.size(); ++i) {
        if (!sameTableName(columns.at(i), wanted.at(i)))
            return false;
    }
    return true;
}

} // namespace

bool DiskCopy::sameLocation(const QString& a, const QString& b) {
    const bool server = PgConnection::isServerAddress(a);
    if (server != PgConnection::isServerAddress(b))
        return false;
    if (server)
        return PgConnection::displayAddress(a) == PgConnection::displayAddress(b);
    // Through links too; a file not made yet by its absolute path.
    const auto file = [](const QString& path) {
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    };
    return file(a) == file(b);
}

bool DiskCopy::sameCatalogue(const Catalog& a, const Catalog& b) {
    return a.isServer() == b.isServer() && sameLocation(a.path(), b.path());
}

std::optional<DiskCopy::Outcome> DiskCopy::check(const QString& disk) {
    if (!isPlainIdentifier(disk) || !isDiskTableName(disk)) {
        m_host.warning(tr("「%1」はHDDの表ではありません。").arg(disk));
        return Outcome::Failed;
    }
    if (sameCatalogue(m_from, m_to)) {
        m_host.warning(tr("コピー元とコピー先が同じカタログです。"));
        return Outcome::Failed;
    }
    m_disk = storedName(m_from, disk);
    if (m_disk.isEmpty()) {
        m_host.warning(tr("テーブル %1 が見つかりません。").arg(disk));
        return Outcome::Missing;
    }
    if (!isDiskTableName(m_disk) || !hasDiskColumns(m_from, m_disk)) {
        m_host.warning(tr("「%1」はHDDの表ではありません。").arg(m_disk));
        return Outcome::Failed;
    }
    if (m_to.isServer() && m_disk.toUtf8().size() > ServerNameBytes) {
        m_host.warning(tr("「%1」はサーバーのカタログには長すぎる名前です（UTF-8で%2バイトまで）。")
                           .arg(m_disk)
                           .arg(ServerNameBytes));
        return Outcome::Failed;
    }
    // A table of another kind under that name is never replaced.
    if (!TableCreator(m_to, m_host).mayTake(m_disk))
        return Outcome::Failed;
    m_replaced = storedName(m_to, m_disk);
    if (!m_replaced.isEmpty() && !DiskNameCheck(m_to, m_host).confirmReplace(m_replaced))
        return Outcome::Refused;
    return std::nullopt;
}

DiskCopy::Outcome DiskCopy::copy(const QString& disk) {
    // A Cancel pressed while nothing ran must not stop this run.
    m_host.clearCancel();
    m_copied = 0;
    m_disk.clear();
    m_replaced.clear();
    try {
        if (const std::optional<Outcome> refused = check(disk))
            return *refused;
    } catch (const DbError& e) {
        m_host.warning(e.text());
        return Outcome::Failed;
    }
    m_status.start(tr("コピー中...."));
    // Show the running status at once; a Cancel clicked meanwhile stops before the first row.
    m_host.processEvents();
    const QString prepared =
        QString::fromLatin1(PreparedPrefix) + QUuid::createUuid().toString(QUuid::Id128);
    Outcome outcome = Outcome::Failed;
    try {
        outcome = write(prepared);
    } catch (const DbError& e) {
        stopped();
        m_host.warning(
            tr("コピー中にエラーが発生しました。\n%1\nコピー先のカタログは元のままです。")
                .arg(e.text()));
        return Outcome::Failed;
    }
    switch (outcome) {
    case Outcome::Finished:
        m_status.finished(tr(" コピー終了：... Errusped Time(sec) = "),
                          tr("「%1」をコピーしました（%2件）").arg(m_disk).arg(m_copied));
        break;
    case Outcome::Cancelled:
        m_status.cancelled(tr(StopText), tr("HDDのコピーがキャンセルされました"));
        break;
    default:
        stopped();
        break;
    }
    return outcome;
}

DiskCopy::Outcome DiskCopy::write(const QString& prepared) {
    const std::optional<DiskFacts> facts = DiskFactsTable(m_from).read(m_disk);
    const qint64 total =
        m_from.scalar(QStringLiteral("SELECT count(*) FROM ") + quotedIdentifier(m_disk))
            .toLongLong();

    // Everything up to the commit is undone together, whatever way it stops.
    Transaction transaction(m_to);
    m_to.exec(TableCreator::createStatementFor(
        m_to, m_to.isServer() ? prepared : quotedIdentifier(prepared),
        TableCreator::diskColumnLines()));
    {
        const std::unique_ptr<DiskRowTarget> target = DiskRowTarget::open(m_to, prepared);
        const std::unique_ptr<DiskRowSource> source = DiskRowSource::open(m_from, m_disk);
        EventPump pump(m_host);
        DiskRow row;
        for (qint64 i = 0;; ++i) {
            const bool cancel =
                (i % ClockEvery) == 0 ? pump.pumpAndCheckCancel() : m_host.cancelRequested();
            if (cancel) {
                source->stop();
                return Outcome::Cancelled;
            }
            if (!source->next(row))
                break;
            target->add(row);
            ++m_copied;
            m_status.progress(m_copied, total);
        }
        target->finish();
    }
    // Told to the user by the creator; the rows go with the transaction.
    if (!TableCreator(m_to, m_host).renameInto(prepared, m_disk))
        return Outcome::Failed;
    DiskFactsTable targetFacts(m_to);
    if (!m_replaced.isEmpty() && m_replaced != m_disk)
        targetFacts.forget(m_replaced);
    if (facts) {
        DiskFacts copied = *facts;
        copied.disk = m_disk;
        targetFacts.store(copied);
    } else {
        targetFacts.forget(m_disk);
    }
    transaction.commit();
    return Outcome::Finished;
}

void DiskCopy::stopped() {
    m_host.setProgress(0);
    m_host.setProgressMode(false);
    m_host.setStatusText(0, tr(StopText) + m_status.clock().secondsText());
}

bool DiskCopy::buildSearchIndex(const std::atomic_bool& stop) {
    if (m_to.isServer()) {
        ServerSearchIndex::build(m_to, m_disk);
        return true;
    }
    return SearchIndex(m_to).build(m_disk, stop);
}
