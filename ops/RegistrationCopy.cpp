// A registration on a server catalogue: the records go by the bulk copy
// protocol, in transactions, and a refused record leaves exactly the records
// before it, as on the file catalogue.
#include "ops/Registration.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/ServerCopy.h"
#include "ops/DetectionList.h"
#include "ops/EventPump.h"
#include "ops/OperationHost.h"
#include "ops/SizeLookahead.h"
#include "scan/Volumes.h"

#include <QElapsedTimer>

#include <algorithm>
#include <charconv>

namespace {

// Commits this often, and before anything is reported.
constexpr int CommitMs = 100;
// Records between two readings of the clock.
constexpr int ClockEvery = 16;

QStringList diskColumns() {
    return {QStringLiteral("ID"),   QStringLiteral("HDDName"),  QStringLiteral("DRIVEName"),
            QStringLiteral("Path"), QStringLiteral("FileName"), QStringLiteral("FileSize"),
            QStringLiteral("EX")};
}

// A failure that writing again cannot get past.
bool hopeless(const DbError& e) {
    return e.isConnectionLost() || e.isBusy() || e.sqlState().startsWith("57");
}

} // namespace

Registration::Outcome Registration::copyToServer(const QString& table, const QString& HDDName,
                                                 qint64 firstId, bool showIds) {
    const int total = m_list.count();
    const QByteArray hdd = HDDName.toUtf8();
    const VolumeResolver volumes;
    RecordFacts facts(volumes);
    SizeLookahead sizes(m_list, 0);
    const QStringList columns = diskColumns();
    char id[24];
    const auto add = [&](ServerCopy& copy, int i) {
        facts.load(m_list.utf8At(i), sizes.sizeOf(i));
        const auto r = std::to_chars(id, id + sizeof id, firstId + i);
        copy.add({QByteArrayView(id, r.ptr - id), hdd, facts.drive, facts.path, facts.fileName,
                  facts.size, facts.ex});
    };
    // The server names no record when it refuses one: the records since the
    // last commit are written again in halves until the refused one is
    // found. Returns how many of the list's items are now written.
    const auto keepWritten = [&](int committed, int stop, const DbError& failure) {
        if (hopeless(failure))
            return committed;
        int k = committed;
        int chunk = stop - committed;
        while (k < stop && chunk > 0) {
            const int end = std::min(k + chunk, stop);
            try {
                ServerCopy again(m_catalog, table, columns);
                for (int j = k; j < end; ++j)
                    add(again, j);
                again.commit();
                k = end;
            } catch (const DbError& e) {
                if (hopeless(e))
                    break;
                chunk /= 2;
            }
        }
        return k;
    };

    ServerCopy copy(m_catalog, table, columns);
    EventPump pump(m_host);
    QElapsedTimer sinceCommit;
    sinceCommit.start();
    int committed = 0; // items of the list written and committed
    for (int i = 0; i < total; ++i) {
        const bool due = (i % ClockEvery) == 0;
        // An append shows the ID being written a few times a second.
        const bool showId = showIds && ((due && pump.sliceDue()) || i == 0 || i == total - 1);
        const bool cancel = due ? pump.pumpAndCheckCancel() : m_host.cancelRequested();
        bool adding = false;
        try {
            if (cancel) {
                copy.commit();
                return cancelled();
            }
            m_status.progress(i, total);
            if (showId)
                m_host.setStatusText(2, QStringLiteral("ID = ") + QString::number(firstId + i));
            if (due && sinceCommit.elapsed() >= CommitMs) {
                copy.commit();
                committed = i;
                sinceCommit.restart();
            }
            adding = true;
            add(copy, i);
        } catch (const DbError& e) {
            copy.abandon();
            // Item i was sent when the failure came while adding it.
            const int written = keepWritten(committed, adding ? i + 1 : i, e);
            return failedAt(m_written - written, e.text());
        }
        ++m_written;
    }
    try {
        copy.commit();
    } catch (const DbError& e) {
        return failedAt(m_written - keepWritten(committed, total, e), e.text());
    }
    return Outcome::Finished;
}
