/*
 * Implements the tobrel_collect aggregate. Each step appends the row's rowid, and its id when a
 * third argument is given, to the vectors of the collector bound as the first argument. The final
 * step returns NULL, because the results live in those vectors.
 */
#include "db/KeyCollector.h"

#include <sqlite3.h>

#include <limits>

namespace {

void collectStep(sqlite3_context* /*ctx*/, int argc, sqlite3_value** argv) {
    // The engine gives back a pointer only when the value was bound as a pointer under the same
    // type string. Any other first argument yields null and the row is skipped.
    auto* c = static_cast<KeyCollector*>(sqlite3_value_pointer(argv[0], KeyCollector::PointerType));
    if (c == nullptr)
        return;
    c->rowids->push_back(sqlite3_value_int64(argv[1]));
    if (argc > 2) {
        // A NULL id is stored as the lowest qint64, so ids stays the same length as rowids.
        c->ids->push_back(sqlite3_value_type(argv[2]) != SQLITE_NULL
                              ? sqlite3_value_int64(argv[2])
                              : std::numeric_limits<qint64>::min());
    }
}

void collectFinal(sqlite3_context* ctx) {
    sqlite3_result_null(ctx);
}

} // namespace

int KeyCollector::registerOn(sqlite3* db) {
    // An argument count of -1 accepts any number of arguments, and passing step and final
    // functions without a scalar function makes this an aggregate.
    return sqlite3_create_function_v2(db, "tobrel_collect", -1, SQLITE_UTF8, nullptr, nullptr,
                                      collectStep, collectFinal, nullptr);
}
