/*
 * Drives status panels 0 and 1 of an OperationHost through one operation. start resets the clock
 * and the last percent, progress sends only changed truncated percentages, and cancelled or
 * finished return panel 1 to text with the elapsed seconds appended.
 */
#include "ops/OperationStatus.h"

void OperationStatus::start(const QString& runningText) {
    m_host.setStatusText(0, runningText);
    m_host.setProgressMode(true);
    m_host.setProgress(0);
    // Matches the 0 just shown, so a first progress call at 0 % sends nothing.
    m_lastPercent = 0;
    m_clock.start();
}

int OperationStatus::percent(qint64 done, qint64 total) {
    if (total <= 0 || done <= 0)
        return 0;
    // For example, 1 of 3 gives 33.
    return static_cast<int>(done * 100 / total);
}

void OperationStatus::progress(qint64 done, qint64 total) {
    const int p = percent(done, total);
    if (p == m_lastPercent)
        return; // a million items, a hundred repaints
    m_lastPercent = p;
    m_host.setProgress(p);
}

void OperationStatus::cancelled(const QString& cancelText, const QString& message) {
    const QString seconds = m_clock.secondsText();
    m_host.clearCancel();
    if (!message.isEmpty())
        m_host.information(message);
    m_host.setProgressMode(false);
    m_host.setStatusText(0, cancelText + seconds);
}

void OperationStatus::finished(const QString& completionText, const QString& message) {
    m_host.setProgress(0);
    m_host.setProgressMode(false);
    m_host.setStatusText(0, completionText + m_clock.secondsText());
    if (!message.isEmpty())
        m_host.information(message);
}
