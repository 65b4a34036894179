#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

class Catalog;

// A table being replaced is renamed aside instead of dropped: freeing the
// pages of a table of millions is one statement of a second or more that
// nothing can interrupt, and a registration waiting for it could not be
// cancelled. The renamed tables are dropped later, in the background or
// before the catalogue is compacted. Their names are no plain identifiers,
// so no list ever shows them.
namespace DiscardedTables {

constexpr auto Prefix = "tobrel:discard:";

// Renames table aside, within the caller's transaction; returns its new name.
QString discard(Catalog& catalog, const QString& table);
// The tables renamed aside that are still there.
[[nodiscard]] QStringList names(Catalog& catalog);
// Drops them, each in its own transaction, until stop is set; returns how many.
int dropAll(Catalog& catalog, const std::atomic_bool* stop = nullptr);
// The same on a connection of its own to the catalogue at path; what fails
// stays for another time.
void dropAllIn(const QString& path) noexcept;

} // namespace DiscardedTables
