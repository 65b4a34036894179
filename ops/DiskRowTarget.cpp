/*
 * Writes the rows of a disk table into a catalogue table through one of two DiskRowTarget
 * implementations, and open() picks which one from the catalogue's kind. On a file, FileTarget
 * binds the seven values of each DiskRow to one prepared insert and steps it once per row. On a
 * server, ServerTarget turns each row into optional byte views and hands them to a ServerCopy,
 * which finish() commits. The caller calls add() for each row and then finish(), and the writes
 * stay inside the caller's transaction.
 */
#include "ops/DiskRowTarget.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/ServerCopy.h"
#include "db/SqlStatement.h"

#include <array>
#include <charconv>
#include <optional>
#include <sqlite3.h>

namespace {

class FileTarget : public DiskRowTarget {
public:
    // The insert lists the seven columns in DiskRow order, so parameter ?n always receives
    // row[n-1]; only the table name is quoted into the text.
    FileTarget(Catalog& catalog, const QString& table)
        : m_db(catalog.handle()),
          m_insert(catalog, QStringLiteral("INSERT INTO %1 (\"ID\",\"HDDName\",\"DRIVEName\","
                                           "\"Path\",\"FileName\",\"FileSize\",\"EX\") "
                                           "VALUES (?1,?2,?3,?4,?5,?6,?7)")
                                .arg(quotedIdentifier(table))) {}

    void add(const DiskRow& row) override {
        sqlite3_stmt* st = m_insert.handle();
        for (int c = 0; c < DiskColumnCount; ++c) {
            const DiskValue& v = row[size_t(c)];
            const int index = c + 1;
            int rc = SQLITE_OK;
            // The views outlive the step that reads them.
            switch (v.kind) {
            case DiskValue::Kind::Null:
                rc = sqlite3_bind_null(st, index);
                break;
            case DiskValue::Kind::Integer:
                rc = sqlite3_bind_int64(st, index, v.integer);
                break;
            case DiskValue::Kind::Real:
                rc = sqlite3_bind_double(st, index, v.real);
                break;
            case DiskValue::Kind::Blob:
                // A null view binds as an empty blob, not as SQL NULL: only Kind::Null gives NULL
                // here, and the same holds for Text below.
                rc = sqlite3_bind_blob(st, index, v.bytes.isNull() ? "" : v.bytes.data(),
                                       int(v.bytes.size()), SQLITE_STATIC);
                break;
            case DiskValue::Kind::Text:
                rc = sqlite3_bind_text(st, index, v.bytes.isNull() ? "" : v.bytes.data(),
                                       int(v.bytes.size()), SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK)
                throw DbError::fromSqlite(m_db);
        }
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            // The error is taken from the connection before the reset, so the reported message is
            // the one the step left.
            DbError error = DbError::fromSqlite(m_db);
            sqlite3_reset(st);
            throw error;
        }
        // Resetting after each row lets the next add() rebind and step the same prepared
        // statement; every column is rebound each time.
        sqlite3_reset(st);
    }

    // Nothing is held back: each add() has already stepped its insert, so the rows are in the
    // table once add() returns.
    void finish() override {}

private:
    sqlite3* m_db;
    SqlStatement m_insert;
};

class ServerTarget : public DiskRowTarget {
public:
    ServerTarget(Catalog& catalog, const QString& table)
        : m_copy(catalog, table, DiskRowSource::columns()) {}

    void add(const DiskRow& row) override {
        // An empty optional stands for a NULL column in the copy, so Null values leave their slot
        // as constructed.
        std::array<std::optional<QByteArrayView>, DiskColumnCount> values;
        for (int c = 0; c < DiskColumnCount; ++c) {
            const DiskValue& v = row[size_t(c)];
            switch (v.kind) {
            case DiskValue::Kind::Null:
                break;
            case DiskValue::Kind::Integer: {
                // Each column has its own buffer in m_numbers, so the view stays valid until
                // addRow reads it; a 64-bit value needs at most 20 characters, for example
                // -9223372036854775808.
                char* out = m_numbers[size_t(c)];
                const auto r = std::to_chars(out, out + NumberSize, v.integer);
                values[size_t(c)] = QByteArrayView(out, r.ptr - out);
                break;
            }
            case DiskValue::Kind::Real:
            case DiskValue::Kind::Blob:
            case DiskValue::Kind::Text:
                // A Real is passed on as the text the source held, not formatted from v.real; a
                // null view becomes an empty value, not NULL.
                values[size_t(c)] = v.bytes.isNull() ? QByteArrayView("", 0) : v.bytes;
                break;
            }
        }
        m_copy.addRow(values);
    }

    // The interface promises that every added row has reached the table only after this commit.
    void finish() override { m_copy.commit(); }

private:
    static constexpr int NumberSize = 24;
    ServerCopy m_copy;
    char m_numbers[DiskColumnCount][NumberSize] = {};
};

} // namespace

// The catalogue's kind alone picks the implementation; either constructor can throw DbError while
// preparing.
std::unique_ptr<DiskRowTarget> DiskRowTarget::open(Catalog& catalog, const QString& table) {
    if (catalog.isServer())
        return std::make_unique<ServerTarget>(catalog, table);
    return std::make_unique<FileTarget>(catalog, table);
}
