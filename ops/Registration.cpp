#include "ops/Registration.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/Transaction.h"
#include "ops/DetectionList.h"
#include "ops/EventPump.h"
#include "ops/OperationHost.h"
#include "ops/SizeLookahead.h"
#include "ops/TableCreator.h"
#include "scan/Volumes.h"

#include <QElapsedTimer>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <sqlite3.h>

namespace {

// Transactions are committed this often, and before anything is reported.
constexpr int CommitMs = 100;
// Records between two readings of the clock (a few microseconds of work).
constexpr int ClockEvery = 16;

// Groups writes into transactions; whatever way the loop ends, what was
// written is committed. The first transaction begins with the first record
// (commitIfDue), so a catalogue locked from the start is a failed write too.
class WriteBatch {
public:
    explicit WriteBatch(Catalog& catalog) : m_catalog(catalog) { relaxSync(); }
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;
    ~WriteBatch() {
        (void)end();
        restoreSync();
    }
    void added() { ++m_pending; }
    void commitIfDue() {
        if (m_transaction && m_timer.elapsed() < CommitMs)
            return;
        commit();
        m_transaction = std::make_unique<Transaction>(m_catalog);
        m_timer.start();
    }
    // A refused commit is not tried again: its records count as lost.
    void commit() {
        if (!m_transaction)
            return;
        const std::unique_ptr<Transaction> transaction = std::move(m_transaction);
        try {
            transaction->commit();
        } catch (const DbError&) {
            m_rolledBack = transaction->endedByEngine();
            throw;
        }
        m_pending = 0;
    }
    // Ends the transaction after a failure, keeping what the engine still
    // holds; returns how many records written since the last commit are gone
    // (a full disk or an I/O error makes the engine roll back the whole
    // transaction, not just the failed record).
    [[nodiscard]] qint64 end() noexcept {
        if (m_transaction) {
            if (m_transaction->endedByEngine()) {
                m_rolledBack = true;
                m_transaction.reset();
            } else {
                try {
                    commit();
                } catch (const DbError&) {
                    // Counted as lost below.
                }
            }
        }
        const qint64 lost = m_pending;
        m_pending = 0;
        return lost;
    }
    // Whether the engine itself rolled the transaction back; otherwise a
    // COMMIT failed (the catalogue locked by another program) and trying
    // again would only wait for the lock once more.
    [[nodiscard]] bool rolledBack() const { return m_rolledBack; }

private:
    // With a write-ahead log, the commits of a bulk write need not each wait
    // for the disk: they survive a crash of the program, and the log is made
    // durable once, when the batch ends (the checkpoint syncs it first). A
    // power failure mid-way can only take the last commits of a write that
    // was not reported finished yet. Checkpoints are also made less often.
    void relaxSync() {
        if (m_catalog.journal() != Catalog::Journal::WriteAheadLog)
            return;
        try {
            m_catalog.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            (void)m_catalog.scalar(QStringLiteral("PRAGMA wal_autocheckpoint = 16384"));
            m_relaxed = true;
        } catch (const DbError&) {
        }
    }
    void restoreSync() noexcept {
        if (!m_relaxed)
            return;
        try {
            m_catalog.exec(QStringLiteral("PRAGMA synchronous = FULL"));
            (void)m_catalog.scalar(QStringLiteral("PRAGMA wal_autocheckpoint = 1000"));
            (void)m_catalog.scalar(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        } catch (const DbError&) {
            // What was committed stays committed; it reaches the disk with the next sync.
        }
    }

    Catalog& m_catalog;
    std::unique_ptr<Transaction> m_transaction;
    QElapsedTimer m_timer;
    bool m_rolledBack = false;
    bool m_relaxed = false;
    qint64 m_pending = 0;
};

// Ends the batch after a stop at item `stop` and writes again the records a
// rolled-back transaction took with it, in transactions halved after each
// failure, so that exactly the records before the first that cannot be
// written remain, as with one commit per record. Returns how many are lost.
template <class Write>
qint64 keepWritten(Catalog& catalog, WriteBatch& batch, int stop, const Write& write) {
    const qint64 lost = batch.end();
    if (!batch.rolledBack())
        return lost;
    int k = stop - static_cast<int>(lost);
    int chunk = static_cast<int>(lost);
    while (k < stop && chunk > 0) {
        const int end = std::min(k + chunk, stop);
        int j = k;
        try {
            Transaction transaction(catalog);
            try {
                for (; j < end; ++j)
                    write(j);
                transaction.commit();
                k = end;
                continue;
            } catch (const DbError&) {
                if (transaction.endedByEngine()) {
                    chunk /= 2;
                    continue;
                }
                // A record refused on its own: the ones before it stay.
                if (transaction.isActive()) {
                    transaction.commit();
                    k = j;
                }
            }
        } catch (const DbError&) {
            // The catalogue is locked or failing: trying again would not help.
        }
        break;
    }
    return stop - k;
}

// Grid notifications wait until the append is over.
class SuspendNotifications {
public:
    explicit SuspendNotifications(TableDataset& table) : m_table(table) {
        m_table.setNotificationsSuspended(true);
    }
    SuspendNotifications(const SuspendNotifications&) = delete;
    SuspendNotifications& operator=(const SuspendNotifications&) = delete;
    ~SuspendNotifications() {
        // Resuming may read the keys again; a failure there is not thrown out
        // of a destructor: the dataset reads them at its next use.
        try {
            m_table.setNotificationsSuspended(false);
        } catch (const DbError&) {
        }
    }

private:
    TableDataset& m_table;
};

qsizetype lastIndexOf(QByteArrayView s, char c) {
    const void* hit = ::memrchr(s.data(), c, size_t(s.size()));
    return hit == nullptr ? -1 : static_cast<const char*>(hit) - s.data();
}

void bindBytes(sqlite3* db, sqlite3_stmt* st, int index, QByteArrayView bytes) {
    // The bytes outlive the step that reads them. An empty view may have no
    // data at all, which the engine would store as NULL: every value here is
    // text, the empty one included (EX of a name without a full stop).
    const char* data = bytes.isNull() ? "" : bytes.data();
    if (sqlite3_bind_text(st, index, data, int(bytes.size()), SQLITE_STATIC) != SQLITE_OK)
        throw DbError::fromSqlite(db);
}

QString text(QByteArrayView utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// ---- RecordFacts -----------------------------------------------------------------

void RecordFacts::load(QByteArrayView pathUtf8) {
    load(pathUtf8, m_sizes.sizeOf(pathUtf8));
}

void RecordFacts::load(QByteArrayView pathUtf8, qint64 fileSize) {
    path = pathUtf8;
    const qsizetype slash = lastIndexOf(pathUtf8, '/');
    fileName = pathUtf8.sliced(slash + 1);
    const qsizetype dot = lastIndexOf(fileName, '.');
    ex = dot < 0 ? QByteArrayView() : fileName.sliced(dot);

    // Files arrive folder by folder: the volume is looked up once per folder.
    const QByteArrayView folder = pathUtf8.first(slash + 1);
    if (m_drive.isEmpty() || folder != QByteArrayView(m_folder)) {
        m_folder = folder.toByteArray();
        m_drive = m_volumes.rootOf(text(pathUtf8)).toUtf8();
    }
    drive = m_drive;
    const auto r = std::to_chars(m_size, m_size + sizeof m_size, fileSize);
    size = QByteArrayView(m_size, r.ptr - m_size);
}

// ---- Registration ----------------------------------------------------------------

Registration::Registration(Catalog& catalog, OperationHost& host, const DetectionList& list,
                           TableDataset& table)
    : m_catalog(catalog), m_host(host), m_list(list), m_table(table) {}

QString Registration::insertStatement(const QString& HDDName) {
    return QStringLiteral("INSERT INTO ") + quotedIdentifier(HDDName) + QLatin1Char(' ') +
           QStringLiteral("(ID,HDDName,DRIVEName,Path,FileName,FileSize,EX) ") +
           QStringLiteral("VALUES (?1,?2,?3,?4,?5,?6,?7)");
}

void Registration::selectTab() {
    if (m_selectTab)
        m_selectTab();
}

void Registration::startStatus() {
    m_status.start(tr("登録中...."));
    // Show the running status at once; a Cancel clicked meanwhile stops before the first file.
    m_host.processEvents();
}

Registration::Outcome Registration::cancelled() {
    m_status.cancelled(tr(" 登録中断：... Errusped Time(sec) = "),
                       tr("HDDの登録がキャンセルされました"));
    selectTab();
    return Outcome::Cancelled;
}

Registration::Outcome Registration::failedAt(qint64 lost, const QString& error) {
    m_written -= lost;
    m_host.setProgress(0);
    m_host.setProgressMode(false);
    m_host.setStatusText(0, tr(" 登録中断：... Errusped Time(sec) = ") +
                                m_status.clock().secondsText());
    m_host.warning(
        tr("登録中にエラーが発生しました。\n%1\n登録できたファイル: %2").arg(error).arg(m_written));
    selectTab();
    return Outcome::Failed;
}

void Registration::finished(const QString& message) {
    m_status.finished(tr(" 登録終了：... Errusped Time(sec) = "), message);
    selectTab();
}

Registration::Outcome Registration::registNew(const QString& HDDName) {
    // A Cancel pressed while nothing ran must not stop this run.
    m_host.clearCancel();
    m_written = 0;
    m_tableCount = static_cast<int>(m_catalog.tableNames().size());
    // The creation failure has been reported; with no table there is nothing to write.
    TableCreator creator(m_catalog, m_host);
    if (m_replaceable)
        creator.setReplaceable(*m_replaceable);
    if (!creator.CreateTable(HDDName))
        return Outcome::NotStarted;
    const int total = m_list.count();
    m_table.close();
    m_table.setTableName(HDDName);
    m_table.open();
    qint64 id = m_table.recordCount();
    if (m_started)
        m_started();
    startStatus();
    selectTab();
    if (m_catalog.isServer())
        return copyToServer(HDDName, HDDName, id, false);

    SqlStatement insert(m_catalog, insertStatement(HDDName));
    sqlite3* db = m_catalog.handle();
    sqlite3_stmt* st = insert.handle();
    const QByteArray hdd = HDDName.toUtf8();
    const VolumeResolver volumes;
    RecordFacts facts(volumes);
    SizeLookahead sizes(m_list, 0);
    const qint64 firstId = id;
    const auto write = [&](int i) {
        facts.load(m_list.utf8At(i), sizes.sizeOf(i));
        if (sqlite3_bind_int64(st, 1, firstId + i) != SQLITE_OK)
            throw DbError::fromSqlite(db);
        bindBytes(db, st, 2, hdd);
        bindBytes(db, st, 3, facts.drive);
        bindBytes(db, st, 4, facts.path);
        bindBytes(db, st, 5, facts.fileName);
        bindBytes(db, st, 6, facts.size);
        bindBytes(db, st, 7, facts.ex);
        insert.run();
        insert.reset();
    };
    EventPump pump(m_host);
    WriteBatch batch(m_catalog);
    for (int i = 0; i < total; ++i) {
        // The clock is read every few records; the flag on every one.
        const bool due = (i % ClockEvery) == 0;
        const bool cancel = due ? pump.pumpAndCheckCancel() : m_host.cancelRequested();
        try {
            if (cancel) {
                batch.commit();
                return cancelled();
            }
            m_status.progress(i, total);
            if (due)
                batch.commitIfDue();
            write(i);
        } catch (const DbError& e) {
            return failedAt(keepWritten(m_catalog, batch, i, write), e.text());
        }
        batch.added();
        ++m_written;
    }
    try {
        batch.commit();
    } catch (const DbError& e) {
        return failedAt(keepWritten(m_catalog, batch, total, write), e.text());
    }
    return Outcome::Finished;
}

void Registration::completeNew() {
    finished(tr("登録終了。"));
}

Registration::Outcome Registration::append(const QString& HDDName) {
    m_host.clearCancel();
    m_written = 0;
    m_table.close();
    m_table.setTableName(HDDName);
    m_table.open();
    const int total = m_list.count();
    // A server finds the table under its stored letter case only.
    const QString stored = m_catalog.isServer() ? m_catalog.storedName(HDDName) : HDDName;
    // After the largest ID, so that a table with a deleted row can still grow.
    const QVariant largest =
        m_catalog.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM ") + quotedIdentifier(stored));
    qint64 id = largest.isNull() ? 0 : largest.toLongLong() + 1;
    if (m_started)
        m_started();
    startStatus();

    if (m_catalog.isServer()) {
        const Outcome outcome = copyToServer(stored, HDDName, id, true);
        m_table.close();
        m_table.setTableName(HDDName);
        try {
            m_table.open();
        } catch (const DbError&) {
            // A stop has been reported with its count; a server gone away
            // cannot show the table now.
            if (outcome == Outcome::Finished)
                throw;
        }
        if (outcome == Outcome::Finished)
            finished(tr("追加登録終了。"));
        return outcome;
    }
    // The records go through a dataset of this run's own: the browser's
    // dataset may be switched to another disk while the append runs.
    TableDataset target(m_catalog);
    target.setTableName(HDDName);
    target.open();
    // Afterwards the browser's dataset shows the disk with its new records.
    const auto showTable = [&] {
        if (m_table.isOpen() && sameTableName(m_table.tableName(), HDDName)) {
            m_table.refresh();
            return;
        }
        m_table.close();
        m_table.setTableName(HDDName);
        m_table.open();
    };
    const VolumeResolver volumes;
    RecordFacts facts(volumes);
    SizeLookahead sizes(m_list, 0);
    const qint64 firstId = id;
    const auto write = [&](int i) {
        facts.load(m_list.utf8At(i), sizes.sizeOf(i));
        target.append();
        try {
            target.setFieldValue(QStringLiteral("ID"), firstId + i);
            target.setFieldValue(QStringLiteral("HDDName"), HDDName);
            target.setFieldValue(QStringLiteral("DRIVEName"), text(facts.drive));
            target.setFieldValue(QStringLiteral("Path"), text(facts.path));
            target.setFieldValue(QStringLiteral("FileName"), text(facts.fileName));
            target.setFieldValue(QStringLiteral("FileSize"), text(facts.size));
            target.setFieldValue(QStringLiteral("EX"), text(facts.ex));
            target.post();
        } catch (const DbError&) {
            target.cancel();
            throw;
        }
    };
    // After a rolled-back transaction the dataset's keys are read again.
    const auto keep = [&](WriteBatch& batch, int stop) {
        target.refresh();
        const qint64 lost = keepWritten(m_catalog, batch, stop, write);
        target.refresh();
        showTable();
        return lost;
    };
    EventPump pump(m_host);
    {
        const SuspendNotifications quiet(target);
        WriteBatch batch(m_catalog);
        for (int i = 0; i < total; ++i) {
            const bool showId = pump.sliceDue() || i == 0 || i == total - 1;
            const bool cancel = pump.pumpAndCheckCancel();
            try {
                if (cancel) {
                    batch.commit();
                    showTable();
                    return cancelled();
                }
                m_status.progress(i, total);
                if (showId)
                    m_host.setStatusText(2, QStringLiteral("ID = ") + QString::number(id));
                batch.commitIfDue();
                write(i);
            } catch (const DbError& e) {
                return failedAt(keep(batch, i), e.text());
            }
            batch.added();
            ++id;
            ++m_written;
        }
        try {
            batch.commit();
            showTable();
        } catch (const DbError& e) {
            return failedAt(keep(batch, total), e.text());
        }
    }
    finished(tr("追加登録終了。"));
    return Outcome::Finished;
}
