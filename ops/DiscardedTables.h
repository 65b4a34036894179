#pragma once

#include <QString>
#include <QStringList>

#include <functional>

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
// Drops them; returns how many. Their rows go first, in short transactions,
// so that another writer never waits long: mayGoOn is asked before each one
// (it may wait; false stops, the rest stays for another time). Without it,
// each table goes in one statement.
int dropAll(Catalog& catalog, const std::function<bool()>& mayGoOn = {});
// The same on a connection of its own to the catalogue at path; what fails
// stays for another time.
void dropAllIn(const QString& path) noexcept;

} // namespace DiscardedTables
