#pragma once

#include <QString>

// Table names go into statements unquoted, so only plain identifiers are
// accepted: letters of any script, digits and '_', not starting with a digit,
// not an SQL keyword, at most MaxTableNameLength characters.
inline constexpr int MaxTableNameLength = 64;
[[nodiscard]] bool isPlainIdentifier(const QString& name);

// SQLite compares identifiers ignoring ASCII letter case only.
[[nodiscard]] bool sameTableName(const QString& a, const QString& b);
