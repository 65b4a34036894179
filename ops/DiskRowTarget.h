#pragma once

#include "ops/DiskRowSource.h"

#include <QString>

#include <memory>

class Catalog;

// Rows written into a disk table, each value as the source engine held it
// as far as the target engine can hold it: a file catalogue takes every
// value as it is, a server's ID column integers only (anything else fails).
// The writes belong to the caller's transaction.
class DiskRowTarget {
public:
    virtual ~DiskRowTarget() = default; // what was not finished is left to the caller's rollback

    // Throws DbError.
    virtual void add(const DiskRow& row) = 0;
    // Every row added has reached the table. Throws DbError.
    virtual void finish() = 0;

    // Writes into `table` of the catalogue: a prepared insert on a file,
    // the bulk copy on a server. Throws DbError.
    [[nodiscard]] static std::unique_ptr<DiskRowTarget> open(Catalog& catalog,
                                                             const QString& table);
};
