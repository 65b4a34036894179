#pragma once

#include <QString>

class Catalog;

// A server catalogue's search index on a disk's Path: the server's trigram
// index on Path with its ASCII letters folded, which serves the substring
// filter the grids and searches use there. It is named after the table's
// number, not its name, so that any disk name fits the server's limit on
// name length, and it stays out of every table list.
namespace ServerSearchIndex {

[[nodiscard]] bool exists(Catalog& catalog, const QString& disk);
// Creates the index when it is missing. Throws DbError.
void build(Catalog& catalog, const QString& disk);

} // namespace ServerSearchIndex
