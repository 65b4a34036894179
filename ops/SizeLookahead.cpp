#include "ops/SizeLookahead.h"

#include "ops/DetectionList.h"

SizeLookahead::SizeLookahead(const DetectionList& list, int first)
    : m_list(list), m_total(list.count()), m_next(first), m_ready(first), m_taken(first),
      m_ring(std::make_unique<qint64[]>(Capacity)) {
    if (first < m_total)
        m_thread = std::thread([this] { run(); });
}

SizeLookahead::~SizeLookahead() {
    m_stop.store(true);
    // Wakes the thread if it waits for room.
    m_taken.store(m_total);
    m_taken.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SizeLookahead::run() {
    FileSizeReader reader;
    for (int i = m_ready.load(std::memory_order_relaxed); i < m_total; ++i) {
        for (;;) {
            const int taken = m_taken.load(std::memory_order_acquire);
            if (i - taken < Capacity)
                break;
            // Woken once a batch has been taken.
            m_taken.wait(taken);
        }
        if (m_stop.load(std::memory_order_relaxed))
            return;
        m_ring[size_t(i % Capacity)] = reader.sizeOf(m_list.utf8At(i));
        m_ready.store(i + 1, std::memory_order_release);
        // A waiting writer is woken for a batch, not for every file: each
        // wake-up is a system call.
        if ((i + 1) % Batch == 0 || i + 1 == m_total)
            m_ready.notify_one();
    }
}

qint64 SizeLookahead::sizeOf(int i) {
    if (i != m_next || i >= m_total)
        return m_here.sizeOf(m_list.utf8At(i));
    for (;;) {
        const int ready = m_ready.load(std::memory_order_acquire);
        if (ready > i)
            break;
        m_ready.wait(ready);
    }
    const qint64 size = m_ring[size_t(i % Capacity)];
    ++m_next;
    m_taken.store(m_next, std::memory_order_release);
    if (m_next % Batch == 0)
        m_taken.notify_one();
    return size;
}
