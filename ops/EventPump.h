#pragma once

#include "ops/OperationHost.h"

#include <QElapsedTimer>

// Pumps window events on a time slice instead of per item, so a loop over a
// million files stays fast while a Cancel click still lands within ~0.1 s.
class EventPump {
public:
    explicit EventPump(OperationHost& host, int sliceMs = 25) : m_host(host), m_sliceMs(sliceMs) {
        m_timer.start();
    }

    // Processes pending events when the slice is over, then reports the cancel flag.
    [[nodiscard]] bool pumpAndCheckCancel() {
        if (m_timer.elapsed() >= m_sliceMs) {
            m_host.processEvents();
            m_timer.restart();
        }
        return m_host.cancelRequested();
    }

    // True once per slice: for refreshing captions and progress a few times a second.
    [[nodiscard]] bool sliceDue() const { return m_timer.elapsed() >= m_sliceMs; }

private:
    OperationHost& m_host;
    int m_sliceMs;
    QElapsedTimer m_timer;
};
