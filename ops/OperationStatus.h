#pragma once

#include "ops/Elapsed.h"
#include "ops/OperationHost.h"

#include <QString>

// The status protocol every long operation follows: a running text with the
// progress bar in panel 1, a truncated percentage per item, and on the way
// out the cancel or completion text followed by the elapsed seconds, panel 1
// back to text. Selecting the operation's tab is the window's part.
class OperationStatus {
public:
    explicit OperationStatus(OperationHost& host) : m_host(host) {}

    // Panel 0 := runningText; panel 1 a progress bar at 0; the clock starts.
    void start(const QString& runningText);
    // Panel 1 := done * 100 / total, truncated (0 when there is no total).
    void progress(qint64 done, qint64 total);
    [[nodiscard]] static int percent(qint64 done, qint64 total);

    // Clears the cancel flag, shows message (when not empty), panel 1 back to
    // text, panel 0 := cancelText + seconds. The seconds are read before the
    // message box, so they do not count the time it stays open.
    void cancelled(const QString& cancelText, const QString& message);
    // Panel 1 to 0 and back to text, panel 0 := completionText + seconds,
    // then message (when not empty).
    void finished(const QString& completionText, const QString& message = {});

    [[nodiscard]] const ElapsedClock& clock() const { return m_clock; }

private:
    OperationHost& m_host;
    ElapsedClock m_clock;
    int m_lastPercent = -1;
};
