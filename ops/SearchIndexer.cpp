#include "ops/SearchIndexer.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "ops/DiscardedTables.h"
#include "ops/SearchIndex.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// Small enough that a window operation waiting for the step under way to
// end hardly notices it.
constexpr int BuildStepRows = 10000;
} // namespace

SearchIndexer::SearchIndexer(QString catalogPath) : m_path(std::move(catalogPath)) {}

SearchIndexer::~SearchIndexer() {
    stop();
}

bool SearchIndexer::queuedLocked(const QString& disk) const {
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [&](const QString& q) { return sameTableName(q, disk); });
}

void SearchIndexer::request(const QStringList& disks) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_stop.load())
            return;
        for (const QString& disk : disks) {
            if (!queuedLocked(disk))
                m_queue.push_back(disk);
        }
        startLocked();
    }
    m_changed.notify_all();
}

void SearchIndexer::startLocked() {
    if (m_thread.joinable())
        return;
    // What an earlier run left renamed aside is dropped too.
    m_sweep = true;
    m_thread = std::thread([this] { run(); });
}

void SearchIndexer::requestSweep() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_stop.load())
            return;
        m_sweep = true;
        startLocked();
    }
    m_changed.notify_all();
}

void SearchIndexer::hold() {
    const std::lock_guard lock(m_mutex);
    ++m_holds;
}

void SearchIndexer::release() {
    {
        const std::lock_guard lock(m_mutex);
        m_holds = std::max(0, m_holds - 1);
    }
    m_changed.notify_all();
}

bool SearchIndexer::waitWhileHeld() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_holds == 0 || m_stop.load(); });
    return !m_stop.load();
}

void SearchIndexer::waitUntilIdle() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock,
                   [this] { return (m_queue.empty() && !m_sweep && !m_busy) || m_stop.load(); });
}

void SearchIndexer::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop.store(true);
        m_queue.clear();
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SearchIndexer::run() {
    Catalog catalog;
    // Another connection's write lock is waited for as long as it takes,
    // unless the program is closing.
    catalog.setBusyCallback([this](int) { return !m_stop.load(); });
    catalog.setBusyTimeout(std::numeric_limits<int>::max());
    if (catalog.open(m_path) != Catalog::OpenResult::Opened) {
        const std::lock_guard lock(m_mutex);
        m_queue.clear();
        m_sweep = false;
        m_changed.notify_all();
        return;
    }
    SearchIndex index(catalog);
    try {
        // Triggers left without their index would make the disk unwritable.
        (void)index.repair();
    } catch (const DbError&) {
    }
    for (;;) {
        QString disk;
        bool sweep = false;
        {
            std::unique_lock lock(m_mutex);
            m_busy = false;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_sweep || m_stop.load(); });
            if (m_stop.load())
                break;
            m_busy = true;
            // Searches wait for the builds, nothing for the tables set
            // aside: after a disk was replaced, its new index comes first.
            sweep = m_queue.empty() && std::exchange(m_sweep, false);
            if (!sweep) {
                disk = m_queue.front();
                m_queue.pop_front();
            }
        }
        if (sweep) {
            // A build asked for meanwhile goes first; the rest of the sweep after it.
            bool yielded = false;
            try {
                (void)DiscardedTables::dropAll(catalog, [this, &yielded] {
                    if (!waitWhileHeld())
                        return false;
                    const std::lock_guard lock(m_mutex);
                    yielded = !m_queue.empty();
                    return !yielded;
                });
            } catch (const DbError&) {
                // Left for the next sweep; nothing lists them meanwhile.
            }
            if (yielded) {
                const std::lock_guard lock(m_mutex);
                m_sweep = true;
            }
            continue;
        }
        try {
            // Step by step, each waiting for the window's operations to end.
            while (waitWhileHeld() && !index.buildStep(disk, BuildStepRows)) {
            }
            // Then its segments merged, in steps too; another disk asked for
            // meanwhile goes first, and this one comes back after it.
            while (waitWhileHeld() && index.tidyStep(disk)) {
                const std::lock_guard lock(m_mutex);
                if (!m_queue.empty()) {
                    if (!queuedLocked(disk))
                        m_queue.push_back(disk);
                    break;
                }
            }
        } catch (const DbError&) {
            // Asked for again by the next search that finds it missing.
        }
    }
    const std::lock_guard lock(m_mutex);
    m_busy = false;
    m_changed.notify_all();
}
