#pragma once

#include <QElapsedTimer>
#include <QString>

// The start mark of a long operation and the seconds text of its final status.
class ElapsedClock {
public:
    void start() { m_timer.start(); }
    [[nodiscard]] qint64 elapsedMs() const { return m_timer.isValid() ? m_timer.elapsed() : 0; }
    [[nodiscard]] QString secondsText() const;

private:
    QElapsedTimer m_timer;
};

// Milliseconds as seconds: general format, up to 15 significant digits, no
// exponent, no trailing zeros (12500 -> "12.5", 3000 -> "3", 1 -> "0.001").
[[nodiscard]] QString secondsText(qint64 ms);
