#include "db/SizeText.h"

#include <array>
#include <cmath>

QString humanSize(const QString& storedSize) {
    const QString text = storedSize.trimmed();
    if (text.isEmpty())
        return {};
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return {};
    }
    // A double keeps a size beyond 64 bits in range; its rounding is far
    // below the one decimal shown.
    double value = text.toDouble();
    if (value < 1024)
        return QStringLiteral("%1 B").arg(text.toLongLong());
    static constexpr std::array<const char*, 4> units{"KB", "MB", "GB", "TB"};
    size_t unit = 0;
    value /= 1024;
    // 1023.96 KB reads as "1.0 MB", not "1024.0 KB".
    while (unit + 1 < units.size() && std::round(value * 10) >= 1024 * 10) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units.at(unit)));
}
