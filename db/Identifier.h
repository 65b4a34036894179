#pragma once

#include <QString>

// Only plain identifiers are accepted as table names: letters of any script,
// digits and '_', not starting with a digit, not an SQL keyword, at most
// MaxTableNameLength characters. The rule is the same on both engines: the
// keywords are the file engine's; every statement quotes the names, so a word
// only a server reserves (BOTH, ONLY, USER ...) names a disk there as well.
inline constexpr int MaxTableNameLength = 64;

// Why a name is not a plain identifier; the first fault found, in the order
// listed.
enum class IdentifierFault {
    None,
    Empty,
    BadCharacter,  // a character other than a letter, digit or '_'
    LeadingDigit,  // starts with a digit
    TooLong,       // more than MaxTableNameLength characters (not code units)
    Keyword,       // an SQL keyword
    EngineReserved // begins with "sqlite_", which the engine keeps for itself
};

// `badCharacters`, when given, receives each refused character once, in
// order of appearance.
[[nodiscard]] IdentifierFault identifierFault(const QString& name,
                                              QString* badCharacters = nullptr);
[[nodiscard]] inline bool isPlainIdentifier(const QString& name) {
    return identifierFault(name) == IdentifierFault::None;
}

// SQLite compares identifiers ignoring ASCII letter case only.
[[nodiscard]] bool sameTableName(const QString& a, const QString& b);

// The name as a quoted identifier ("a""b"): for names that are no plain
// identifiers, such as the program's own side tables.
[[nodiscard]] inline QString quotedIdentifier(const QString& name) {
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}
