#pragma once

#include <QtGlobal>

#include <vector>

struct sqlite3;

// Row keys are gathered by an aggregate, tobrel_collect(collector, rowid[, id]),
// in the same pass that evaluates a filter: far cheaper than handing every
// matching row back to the caller. The collector travels as a bound pointer
// of type KeyCollector::PointerType, so the function is registered once per
// connection and never replaced (SQLite refuses to replace a function while
// another statement on the connection is half-way through its rows).
struct KeyCollector {
    static constexpr const char* PointerType = "tobrel_key_collector";

    std::vector<qint64>* rowids = nullptr;
    std::vector<qint64>* ids = nullptr; // parallel to rowids when ordering by ID

    // Registers the aggregate on a new connection; returns the engine's result code.
    [[nodiscard]] static int registerOn(sqlite3* db);
};
