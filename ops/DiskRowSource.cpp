/*
 * Reads a disk table's seven columns row by row behind one interface for both kinds of catalogue.
 * open() picks FileRows, a SQLite statement, or ServerRows, a COPY TO STDOUT stream. Each row
 * fills a DiskRow of DiskValue entries whose bytes point into the statement's current row or into
 * per-column scratch buffers reused for every row. splitCopyRow() parses the server's text-format
 * lines and unescapes fields holding backslashes.
 */
#include "ops/DiskRowSource.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/PgConnection.h"
#include "db/SqlStatement.h"

#include <QCoreApplication>

#include <cctype>
#include <charconv>
#include <cstring>
#include <sqlite3.h>

namespace {

QString columnList() {
    // Column c of each row is DiskRow index c, in the order of columns(), with ID at 0.
    QStringList quoted;
    for (const QString& c : DiskRowSource::columns())
        quoted.append(quotedIdentifier(c));
    return quoted.join(u',');
}

// A file catalogue: one statement in row number order, which is stored order.
class FileRows : public DiskRowSource {
public:
    FileRows(Catalog& catalog, const QString& table)
        : m_select(catalog, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                .arg(columnList(), quotedIdentifier(table))) {}

    bool next(DiskRow& row) override {
        if (!m_select.step())
            return false;
        sqlite3_stmt* st = m_select.handle();
        for (int c = 0; c < DiskColumnCount; ++c) {
            DiskValue& v = row[size_t(c)];
            // The type is read before any value, since fetching text may convert the stored value.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                v.kind = DiskValue::Kind::Integer;
                v.integer = sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                v.kind = DiskValue::Kind::Real;
                v.real = sqlite3_column_double(st, c);
                // The engine's own text of it, which it would give as text.
                v.bytes = QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                         sqlite3_column_bytes(st, c));
                break;
            case SQLITE_BLOB:
                v.kind = DiskValue::Kind::Blob;
                v.bytes = QByteArrayView(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                         sqlite3_column_bytes(st, c));
                break;
            case SQLITE_NULL:
                v.kind = DiskValue::Kind::Null;
                v.bytes = {};
                break;
            // Reached for SQLITE_TEXT.
            default: {
                v.kind = DiskValue::Kind::Text;
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                // An empty text, not a missing one.
                v.bytes = QByteArrayView(text != nullptr ? text : "", sqlite3_column_bytes(st, c));
                break;
            }
            }
        }
        return true;
    }

private:
    SqlStatement m_select;
};

// A server catalogue: the bulk copy out, which reads the table in stored
// order (the connection never joins another scan half-way).
class ServerRows : public DiskRowSource {
public:
    ServerRows(Catalog& catalog, const QString& table) : m_pg(catalog.server()) {
        // The copy starts when the object is built; its rows come through next().
        m_pg.beginCopyOut(QStringLiteral("COPY %1 (%2) TO STDOUT")
                              .arg(quotedIdentifier(table), columnList())
                              .toUtf8());
    }
    ~ServerRows() override { stop(); }
    ServerRows(const ServerRows&) = delete;
    ServerRows& operator=(const ServerRows&) = delete;

    bool next(DiskRow& row) override {
        const char* data = nullptr;
        const int size = m_pg.nextCopyRow(&data);
        // A negative size ends the stream; m_done then keeps stop() from aborting a finished copy.
        if (size < 0) {
            m_done = true;
            return false;
        }
        splitCopyRow(data, size, row, m_scratch);
        // ID is an integer column on a server.
        DiskValue& id = row[0];
        // COPY gives every field as text. ID becomes an integer only when the whole field parses:
        // "42" gives 42, while "42a" or "" stays text and a NULL ID stays Null.
        if (id.kind == DiskValue::Kind::Text) {
            const char* end = id.bytes.data() + id.bytes.size();
            const auto r = std::from_chars(id.bytes.data(), end, id.integer);
            if (r.ec == std::errc() && r.ptr == end)
                id.kind = DiskValue::Kind::Integer;
        }
        return true;
    }

    // Aborts an unfinished copy once; the destructor calls it so the connection is not left in the
    // middle of a copy.
    void stop() noexcept override {
        if (!m_done)
            m_pg.abortCopyOut();
        m_done = true;
    }

private:
    PgConnection& m_pg;
    std::array<QByteArray, DiskColumnCount> m_scratch;
    bool m_done = false;
};

[[noreturn]] void malformed() {
    throw DbError(QCoreApplication::translate("DiskRowSource",
                                              "サーバーから読んだ行の形が正しくありません。"));
}

// The value of an escaped field, "\N" being NULL.
void unescape(const char* p, const char* end, QByteArray& out) {
    // Handles the backslash escapes: control letters, \x with one or two hex digits, and octal
    // with one to three digits. Any other escaped character stands for itself, so "\\" gives one
    // backslash, and a lone trailing backslash is kept. "\x" without a hex digit gives "x".
    out.clear();
    while (p != end) {
        const char c = *p++;
        if (c != '\\' || p == end) {
            out.append(c);
            continue;
        }
        const char e = *p++;
        switch (e) {
        case 'b':
            out.append('\b');
            break;
        case 'f':
            out.append('\f');
            break;
        case 'n':
            out.append('\n');
            break;
        case 'r':
            out.append('\r');
            break;
        case 't':
            out.append('\t');
            break;
        case 'v':
            out.append('\v');
            break;
        case 'x': {
            int value = 0;
            int digits = 0;
            for (; digits < 2 && p != end && std::isxdigit(static_cast<unsigned char>(*p));
                 ++digits, ++p)
                value =
                    value * 16 + (std::isdigit(static_cast<unsigned char>(*p))
                                      ? *p - '0'
                                      : (std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10));
            if (digits == 0)
                out.append('x');
            else
                out.append(char(value));
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int digits = 1; digits < 3 && p != end && *p >= '0' && *p <= '7';
                     ++digits, ++p)
                    value = value * 8 + (*p - '0');
                out.append(char(value));
            } else {
                out.append(e);
            }
        }
    }
}

} // namespace

QStringList DiskRowSource::columns() {
    return {QStringLiteral("ID"),   QStringLiteral("HDDName"),  QStringLiteral("DRIVEName"),
            QStringLiteral("Path"), QStringLiteral("FileName"), QStringLiteral("FileSize"),
            QStringLiteral("EX")};
}

std::unique_ptr<DiskRowSource> DiskRowSource::open(Catalog& catalog, const QString& table) {
    if (catalog.isServer())
        return std::make_unique<ServerRows>(catalog, table);
    return std::make_unique<FileRows>(catalog, table);
}

void splitCopyRow(const char* data, int size, DiskRow& row,
                  std::array<QByteArray, DiskColumnCount>& scratch) {
    const char* p = data;
    const char* end = data + size;
    // The trailing newline is dropped so the last field ends at end.
    if (p != end && end[-1] == '\n')
        --end;
    for (int c = 0; c < DiskColumnCount; ++c) {
        if (p > end)
            malformed();
        const auto* tab = static_cast<const char*>(std::memchr(p, '\t', size_t(end - p)));
        const char* fieldEnd = tab != nullptr ? tab : end;
        // Exactly seven fields are required: a tab must follow each field but the last and none
        // may follow the last, so six or eight fields throw.
        if ((tab != nullptr) != (c + 1 < DiskColumnCount))
            malformed();
        DiskValue& v = row[size_t(c)];
        const auto n = qsizetype(fieldEnd - p);
        // Only exactly \N is NULL; it is caught before unescaping.
        if (n == 2 && p[0] == '\\' && p[1] == 'N') {
            v.kind = DiskValue::Kind::Null;
            v.bytes = {};
        } else if (std::memchr(p, '\\', size_t(n)) == nullptr) {
            v.kind = DiskValue::Kind::Text;
            // A field without backslashes is viewed in place without a copy; an empty field points
            // at "" so it reads as empty text, not NULL.
            v.bytes = QByteArrayView(n == 0 ? "" : p, n);
        } else {
            // Each column has its own scratch buffer, so earlier fields' views stay valid while
            // later ones in the same row are unescaped.
            QByteArray& out = scratch[size_t(c)];
            unescape(p, fieldEnd, out);
            v.kind = DiskValue::Kind::Text;
            v.bytes = out;
        }
        p = fieldEnd + 1;
    }
}
