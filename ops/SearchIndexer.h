#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Builds search indexes, and then drops the tables renamed aside, in the background, one disk
// after another, on a thread with its own connection to the catalogue. Each build step is a short
// transaction, so the window and other operations write in between. A build that fails (the
// catalogue held too long by another program, the disk dropped meanwhile) is dropped: the next
// search that finds the index missing asks for it again.
class SearchIndexer {
public:
    explicit SearchIndexer(QString catalogPath);
    // Stops after the step under way.
    ~SearchIndexer();
    SearchIndexer(const SearchIndexer&) = delete;
    SearchIndexer& operator=(const SearchIndexer&) = delete;

    // Queues the disks not already queued; starts the thread when needed.
    void request(const QStringList& disks);
    // Drops the tables renamed aside (DiscardedTables) before the next build.
    void requestSweep();
    // While held (counted), no build step or drop begins: an operation of
    // the window has the catalogue's write lock to itself.
    void hold();
    void release();
    // Blocks until the queue is empty and no build runs.
    void waitUntilIdle();
    // Ends the thread: the build under way stops after its step.
    void stop();

private:
    void run();
    // Starts the thread unless it runs; m_mutex held.
    void startLocked();
    // Whether the disk waits in the queue; m_mutex held.
    [[nodiscard]] bool queuedLocked(const QString& disk) const;
    // Waits while held; false when stopping.
    bool waitWhileHeld();

    QString m_path;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QString> m_queue;
    bool m_busy = false;
    bool m_sweep = false;
    int m_holds = 0;
    std::atomic_bool m_stop{false};
};
