/*
 * Decides whether a name may serve as a table name, reporting the first fault in the order the
 * enum lists them. A single pass walks the UTF-16 text and counts characters, with a surrogate
 * pair counted once. It gathers refused characters without repeats and notes a leading digit.
 * Length, keyword and reserved-prefix checks run only after the character checks pass.
 * sameTableName compares names the way SQLite does, folding the case of ASCII letters only.
 */
#include "db/Identifier.h"

#include <sqlite3.h>

IdentifierFault identifierFault(const QString& name, QString* badCharacters) {
    if (name.isEmpty())
        return IdentifierFault::Empty;
    QString bad;
    bool leadingDigit = false;
    qsizetype length = 0; // in characters, a pair of surrogates counting once
    // length grows once per iteration, and a pair advances i twice in one iteration. For a name
    // made of one letter outside the basic plane followed by "a", size() is 3 and length ends at
    // 2.
    for (qsizetype i = 0; i < name.size(); ++i, ++length) {
        const QChar c = name.at(i);
        if (c.isSurrogate()) {
            // Letters outside the basic plane arrive as pairs.
            const bool pair =
                c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
            // A lone surrogate is kept as its own code unit and, as not a pair, is always refused
            // below.
            const char32_t ucs = pair ? QChar::surrogateToUcs4(c, name.at(i + 1)) : c.unicode();
            const QString whole = pair ? name.mid(i, 2) : QString(c);
            if (pair)
                ++i;
            if (!pair || !QChar::isLetterOrNumber(ucs)) {
                if (!bad.contains(whole))
                    bad += whole;
            } else if (length == 0 && !QChar::isLetter(ucs)) {
                leadingDigit = true;
            }
            continue;
        }
        // '_' is accepted anywhere, including first, so "_1" is a plain identifier.
        if (c == u'_' || c.isLetter())
            continue;
        if (c.isDigit()) {
            leadingDigit = leadingDigit || length == 0;
            continue;
        }
        // Combining marks are accepted after at least one character ("e" followed by an acute
        // accent), but a name that begins with one refuses the mark.
        if (c.isMark() && length > 0)
            continue;
        if (!bad.contains(c))
            bad += c;
    }
    // Bad characters are reported before a leading digit, so "1a-b" gives BadCharacter with "-"
    // rather than LeadingDigit.
    if (!bad.isEmpty()) {
        if (badCharacters != nullptr)
            *badCharacters = bad;
        return IdentifierFault::BadCharacter;
    }
    if (leadingDigit)
        return IdentifierFault::LeadingDigit;
    // The limit counts characters, not bytes: 64 Japanese letters pass even though their UTF-8
    // form is three times as long.
    if (length > MaxTableNameLength)
        return IdentifierFault::TooLong;
    const QByteArray utf8 = name.toUtf8();
    // The keyword check takes a byte length, so the UTF-8 size is given rather than the QString
    // size.
    if (sqlite3_keyword_check(utf8.constData(), static_cast<int>(utf8.size())) != 0)
        return IdentifierFault::Keyword;
    // SQLite keeps names beginning with sqlite_ for itself.
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return IdentifierFault::EngineReserved;
    return IdentifierFault::None;
}

// Lowering ASCII letters never changes the number of code units, so names of different sizes can
// never be equal.
bool sameTableName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a.at(i);
        QChar y = b.at(i);
        // Letters outside ASCII are compared exactly: "Ä" and "ä" are different table names here,
        // as they are to SQLite.
        if (x.unicode() < 128)
            x = x.toLower();
        if (y.unicode() < 128)
            y = y.toLower();
        if (x != y)
            return false;
    }
    return true;
}
