#pragma once

#include "ops/FileSizeReader.h"

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <thread>

class DetectionList;

// Looks up the sizes of a list's files on a thread of its own, a little
// ahead of the writer: a size look-up is a system call of its own per file,
// about a third of a registration's time, and the writer meanwhile keeps the
// catalogue busy. The list must not change while this lives.
class SizeLookahead {
public:
    // The sizes of items first .. list.count()-1, looked up in that order.
    SizeLookahead(const DetectionList& list, int first);
    ~SizeLookahead();
    SizeLookahead(const SizeLookahead&) = delete;
    SizeLookahead& operator=(const SizeLookahead&) = delete;

    // The size of item i, as FileSizeReader gives it. Items taken in order
    // come from the thread; any other (a record written again after a
    // rollback) is looked up here.
    [[nodiscard]] qint64 sizeOf(int i);

private:
    static constexpr int Capacity = 1 << 14;
    static constexpr int Batch = 256; // a divisor of Capacity

    void run();

    const DetectionList& m_list;
    const int m_total;
    int m_next;              // the next item in order, as taken
    std::atomic_int m_ready; // items looked up so far (an item index)
    std::atomic_int m_taken; // items taken so far
    std::atomic_bool m_stop{false};
    std::unique_ptr<qint64[]> m_ring;
    FileSizeReader m_here; // for items taken out of order
    std::thread m_thread;
};
