/*
 * Runs one SQL statement on either engine behind a single interface. On SQLite the statement is
 * prepared at construction and stepped row by row. On a server catalogue (m_pg set, which every
 * method tests first) the text is rewritten by serverText(), bound values are collected as text in
 * m_params, the whole statement runs at the first step(), and later steps move m_row through the
 * finished result. Reading converts the server's text by the column's type, so integers and floats
 * come back as QVariant kinds like SQLite's. After reset() every parameter must be bound again
 * before the next run.
 */
#include "db/SqlStatement.h"

#include "db/Catalog.h"
#include "db/DbError.h"

#include <QCoreApplication>
#include <sqlite3.h>

#include <cstring>

namespace {

// PostgreSQL's identifiers of built-in types, compared with a result column's type to choose how
// value(), intValue() and isInteger() read its text.
enum : unsigned {
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
    BoolOid = 16,
    ByteaOid = 17,
    TidOid = 27
};

// A row's place "(block,offset)" as the number the program keys rows by:
// block * 65536 + offset. Read here rather than converted by the server,
// which costs it far more per row.
qint64 tidNumber(const char* text) {
    char* end = nullptr;
    // E.g. "(3,7)" gives 3 * 65536 + 7 = 196615; text with no comma after the block gives offset
    // 0. TableDataset::serverRows splits a key back the same way.
    const qint64 block = std::strtoll(text + (*text == '(' ? 1 : 0), &end, 10);
    const qint64 offset = *end == ',' ? std::strtoll(end + 1, nullptr, 10) : 0;
    return block * 65536 + offset;
}

} // namespace

QByteArray SqlStatement::serverText(const QString& sql) {
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 8);
    int next = 1;
    char quote = 0; // inside '...' or "..."
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (quote != 0) {
            out.append(c);
            if (c == quote)
                quote = 0; // a doubled quote reopens at once on the next character
            continue;
        }
        // Quoted text is copied unchanged, so a ? inside a string or a quoted name stays as it is.
        if (c == '\'' || c == '"') {
            quote = c;
            out.append(c);
            continue;
        }
        if (c != '?') {
            out.append(c);
            continue;
        }
        // A numbered parameter also sets where the next bare one continues; e.g. "a = ? AND b = ?3
        // AND c = ?" becomes "a = $1 AND b = $3 AND c = $4".
        qsizetype j = i + 1;
        while (j < in.size() && in.at(j) >= '0' && in.at(j) <= '9')
            ++j;
        if (j > i + 1) {
            const int n = in.mid(i + 1, j - i - 1).toInt();
            next = n + 1;
            out.append('$').append(in.mid(i + 1, j - i - 1));
            i = j - 1;
        } else {
            out.append('$').append(QByteArray::number(next++));
        }
    }
    return out;
}

SqlStatement::SqlStatement(Catalog& catalog, const QString& sql) : m_sql(sql) {
    if (catalog.isServer()) {
        m_pg = &catalog.server();
        m_serverSql = serverText(sql);
        return;
    }
    m_db = catalog.handle();
    prepareSqlite(sql);
}

SqlStatement::SqlStatement(sqlite3* db, const QString& sql) : m_db(db), m_sql(sql) {
    prepareSqlite(sql);
}

void SqlStatement::prepareSqlite(const QString& sql) {
    // A null handle given to the SQLite constructor is reported as a DbError rather than passed to
    // SQLite.
    if (m_db == nullptr)
        throw DbError(
            QCoreApplication::translate("SqlStatement", "データベースに接続されていません。"));
    const QByteArray utf8 = sql.toUtf8();
    // sqlite3_prepare_v2 compiles only the first statement of the text; since no tail pointer is
    // asked for, anything after it is dropped.
    if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &m_stmt,
                           nullptr) != SQLITE_OK) {
        fail("prepare");
    }
}

SqlStatement::~SqlStatement() {
    // Finalizing a null statement, as on a server, does nothing.
    sqlite3_finalize(m_stmt);
}

void SqlStatement::fail(const char* /*what*/) const {
    // The error is built from the connection's last SQLite error.
    throw DbError::fromSqlite(m_db);
}

void SqlStatement::setServerParam(int index, QByteArray value) {
    // Growing the list lets parameters be bound in any order; slots not bound keep a null
    // QByteArray, the same value bindNull() stores. index must be 1 or more.
    if (m_params.size() < index)
        m_params.resize(index);
    m_params[index - 1] = std::move(value);
}

void SqlStatement::bind(int index, const QVariant& value) {
    if (m_pg != nullptr && value.typeId() == QMetaType::Double) {
        // 17 significant digits read back as the same double.
        setServerParam(index, QByteArray::number(value.toDouble(), 'g', 17));
        return;
    }
    if (value.isNull()) {
        bindNull(index);
        return;
    }
    // Bool and UInt go as integers, e.g. true binds 1; any type not listed binds its toString()
    // text.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        bindInt(index, value.toLongLong());
        break;
    case QMetaType::Double:
        if (sqlite3_bind_double(m_stmt, index, value.toDouble()) != SQLITE_OK)
            fail("bind");
        break;
    default:
        bindText(index, value.toString());
        break;
    }
}

void SqlStatement::bindText(int index, const QString& text) {
    QByteArray utf8 = text.toUtf8();
    // A null array would reach the server as NULL, the value bindNull() stores.
    if (m_pg != nullptr) {
        if (utf8.isNull())
            utf8 = QByteArray("", 0); // empty text, not NULL
        setServerParam(index, std::move(utf8));
        return;
    }
    // SQLITE_TRANSIENT makes SQLite keep its own copy, as utf8 is freed on return.
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        fail("bind");
    }
}

void SqlStatement::bindInt(int index, qint64 value) {
    if (m_pg != nullptr) {
        setServerParam(index, QByteArray::number(value));
        return;
    }
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail("bind");
}

void SqlStatement::bindNull(int index) {
    if (m_pg != nullptr) {
        setServerParam(index, QByteArray());
        return;
    }
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        fail("bind");
}

bool SqlStatement::step() {
    if (m_pg != nullptr) {
        // The server statement runs once, with the parameters bound so far; later calls only move
        // m_row through the result, and once past the last row every call returns false.
        if (!m_ran) {
            m_ran = true;
            m_row = -1;
            m_result = m_pg->exec(m_serverSql, m_params);
        }
        return ++m_row < m_result.rowCount();
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Read before the reset, which may leave another text behind.
    DbError error = DbError::fromSqlite(m_db);
    // The reset lets the statement be bound and stepped again after the throw.
    sqlite3_reset(m_stmt);
    throw error;
}

void SqlStatement::run() {
    while (step()) {
    }
}

void SqlStatement::reset() {
    if (m_pg != nullptr) {
        m_ran = false;
        m_row = -1;
        m_result = PgConnection::Result();
        // The parameters go with the result, as sqlite3_clear_bindings clears them on SQLite: on
        // either engine every parameter must be bound again.
        m_params.clear();
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

qint64 SqlStatement::changes() const {
    if (m_pg != nullptr)
        return m_result.affectedRows();
    // SQLite counts the connection's most recently completed INSERT, UPDATE or DELETE, which need
    // not be this statement.
    return sqlite3_changes64(m_db);
}

int SqlStatement::columnCount() const {
    if (m_pg != nullptr)
        return m_result.columnCount();
    return sqlite3_column_count(m_stmt);
}

QVariant SqlStatement::value(int column) const {
    if (m_pg != nullptr) {
        if (m_result.isNull(m_row, column))
            return {};
        const char* data = m_result.data(m_row, column);
        switch (m_result.type(column)) {
        case Int8Oid:
        case Int2Oid:
        case Int4Oid:
        case OidOid:
            return QVariant(static_cast<qlonglong>(std::strtoll(data, nullptr, 10)));
        case Float4Oid:
        case Float8Oid:
        case NumericOid:
            // numeric comes back as a double, so digits beyond a double's precision are lost.
            return QVariant(std::strtod(data, nullptr));
        case BoolOid:
            // Booleans come back as 1 or 0, as SQLite stores them.
            return QVariant(static_cast<qlonglong>(*data == 't' ? 1 : 0));
        case TidOid:
            return QVariant(static_cast<qlonglong>(tidNumber(data)));
        default:
            return QVariant(textValue(column));
        }
    }
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_NULL:
        return {};
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default:
        return QVariant(textValue(column));
    }
}

qint64 SqlStatement::intValue(int column) const {
    if (m_pg != nullptr) {
        if (m_result.isNull(m_row, column))
            return 0;
        const char* data = m_result.data(m_row, column);
        switch (m_result.type(column)) {
        case BoolOid:
            return *data == 't' ? 1 : 0;
        case TidOid:
            return tidNumber(data);
        default:
            // strtoll reads the leading digits: "12abc" gives 12, and text with none gives 0.
            return std::strtoll(data, nullptr, 10);
        }
    }
    return sqlite3_column_int64(m_stmt, column);
}

QString SqlStatement::textValue(int column) const {
    if (m_pg != nullptr)
        return QString::fromUtf8(m_result.data(m_row, column), m_result.length(m_row, column));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // The text is fetched before its byte count, the order SQLite needs when it converts the value
    // to text.
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

bool SqlStatement::isNull(int column) const {
    if (m_pg != nullptr)
        return m_result.isNull(m_row, column);
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::string_view SqlStatement::utf8View(int column) const {
    if (m_pg != nullptr)
        return {m_result.data(m_row, column), static_cast<size_t>(m_result.length(m_row, column))};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // SQLite gives a null pointer for NULL; the view is then empty rather than null.
    return {text != nullptr ? text : "", static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))};
}

bool SqlStatement::isInteger(int column) const {
    if (m_pg != nullptr) {
        // Oid columns count as not integer here, although value() reads them as integers.
        const unsigned type = m_result.type(column);
        return !m_result.isNull(m_row, column) &&
               (type == Int8Oid || type == Int4Oid || type == Int2Oid);
    }
    return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

void SqlStatement::bindTextView(int index, QStringView text) {
    if (m_pg != nullptr) {
        bindText(index, text.toString());
        return;
    }
    // SQLITE_STATIC makes SQLite read the text in place; the byte length is twice the count of
    // UTF-16 units. On a server the text is copied by bindText() instead.
    if (sqlite3_bind_text16(m_stmt, index, text.utf16(), static_cast<int>(text.size() * 2),
                            SQLITE_STATIC) != SQLITE_OK)
        fail("bind");
}

void SqlStatement::bindUtf8View(int index, std::string_view utf8) {
    if (m_pg != nullptr) {
        // The server keeps a copy, so the view need not outlive the call there.
        setServerParam(index, QByteArray(utf8.data(), qsizetype(utf8.size())));
        return;
    }
    if (sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()),
                          SQLITE_STATIC) != SQLITE_OK)
        fail("bind");
}

QString SqlStatement::columnName(int column) const {
    if (m_pg != nullptr)
        return m_result.columnName(column);
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}
