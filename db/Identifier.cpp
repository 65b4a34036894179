#include "db/Identifier.h"

#include <sqlite3.h>

bool isPlainIdentifier(const QString& name) {
    if (name.isEmpty() || name.size() > MaxTableNameLength)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isSurrogate()) {
            // Letters outside the basic plane arrive as pairs.
            if (!c.isHighSurrogate() || i + 1 >= name.size() || !name.at(i + 1).isLowSurrogate())
                return false;
            const char32_t ucs = QChar::surrogateToUcs4(c, name.at(i + 1));
            if (!QChar::isLetterOrNumber(ucs))
                return false;
            ++i;
            continue;
        }
        const bool ok =
            c == u'_' || c.isLetter() || (i > 0 && c.isDigit()) || (i > 0 && c.isMark());
        if (!ok)
            return false;
    }
    const QByteArray utf8 = name.toUtf8();
    if (sqlite3_keyword_check(utf8.constData(), static_cast<int>(utf8.size())) != 0)
        return false;
    // SQLite keeps names beginning with sqlite_ for itself.
    return !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

bool sameTableName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a.at(i);
        QChar y = b.at(i);
        if (x.unicode() < 128)
            x = x.toLower();
        if (y.unicode() < 128)
            y = y.toLower();
        if (x != y)
            return false;
    }
    return true;
}
