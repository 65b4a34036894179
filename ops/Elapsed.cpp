#include "ops/Elapsed.h"

QString ElapsedClock::secondsText() const {
    return ::secondsText(elapsedMs());
}

QString secondsText(qint64 ms) {
    QString text = QString::number(static_cast<double>(ms) / 1000.0, 'f', 3);
    // Fixed notation keeps exponents out; trim what general format would not show.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}
