/*
 * Matches file names against a '*' and '?' pattern without regard to letter case. The constructor
 * prepares the pattern once: a flag for patterns that take every name, a case-folded copy, and an
 * upper-cased byte copy when the pattern is ASCII. The byte overload uses that copy when the name
 * is ASCII too; otherwise it decodes the name and calls the QString overload, which compares code
 * point by code point. Both overloads share globMatch.
 */
#include "scan/Wildcard.h"

#include "scan/FileNameCodec.h"

#include <QList>

namespace {

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Greedy match with one back-track point per '*'; At(i) yields the
// comparable unit of the name.
template <typename P, typename N>
bool globMatch(const P& pat, qsizetype np, const N& name, qsizetype nn) {
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    // Example: "*.txt" on "a.b.txt". Matching the first '.' leads to 't' against 'b', so the star
    // takes one more unit on each retry until the second '.' lines up.
    while (n < nn) {
        if (p < np && pat(p) == '*') {
            starP = p++;
            starN = n;
        } else if (p < np && (pat(p) == '?' || pat(p) == name(n))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" takes "abc".
    while (p < np && pat(p) == '*')
        ++p;
    return p == np;
}

} // namespace

WildcardMatcher::WildcardMatcher(const QString& pattern) {
    // The empty pattern, "*.*" and patterns made only of stars take any name, dot or not; both
    // matches overloads then return at once.
    m_all = pattern.isEmpty() || pattern == QLatin1StringView("*.*") ||
            pattern.count(QLatin1Char('*')) == pattern.size();
    // Folding per code point keeps '?' one character wide, also for
    // characters outside the basic plane.
    m_folded = pattern.toCaseFolded();
    m_isAscii = true;
    // Any code unit from 0x80 up, surrogates included, sends the pattern to the folded path.
    for (const QChar c : pattern) {
        if (c.unicode() >= 0x80)
            m_isAscii = false;
    }
    if (m_isAscii) {
        m_ascii = pattern.toLatin1();
        for (char& c : m_ascii)
            c = upperAscii(c);
    }
}

bool WildcardMatcher::matches(QByteArrayView name) const {
    if (m_all)
        return true;
    bool ascii = true;
    for (const char c : name) {
        // A single byte from 0x80 up means the name must be decoded.
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii && m_isAscii) {
        // Both sides are upper-cased as ASCII, so "README.TXT" meets "*.txt".
        return globMatch([&](qsizetype i) { return m_ascii[i]; }, m_ascii.size(),
                         [&](qsizetype i) { return upperAscii(name[i]); }, name.size());
    }
    return matches(decodeFileName(name));
}

bool WildcardMatcher::matches(const QString& name) const {
    if (m_all)
        return true;
    const QList<uint> pat = m_folded.toUcs4();
    const QList<uint> folded = name.toCaseFolded().toUcs4();
    return globMatch([&](qsizetype i) { return pat[i]; }, pat.size(),
                     [&](qsizetype i) { return folded[i]; }, folded.size());
}
