#pragma once

#include "db/PgConnection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <string_view>

struct sqlite3;
struct sqlite3_stmt;
class Catalog;

// A prepared statement on the catalogue's own connection. Used where Qt
// SQL's per-row cost would dominate (bulk writes, row look-ups for grids).
//
// On a server catalogue the same text runs with its parameters ?1 / ? as
// $1, $2 ...; the statement runs at the first step() and its rows are read
// from the finished result.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const QString& sql);      // throws DbError
    SqlStatement(Catalog& catalog, const QString& sql); // either engine; throws DbError
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Parameters are numbered from 1, as SQLite numbers them.
    void bind(int index, const QVariant& value);
    void bindText(int index, const QString& text);
    void bindInt(int index, qint64 value);
    void bindNull(int index);

    // True while a row is available; throws DbError on failure.
    [[nodiscard]] bool step();
    // Runs to completion (for statements returning no rows).
    void run();
    void reset();

    [[nodiscard]] int columnCount() const;
    // A column's name; on a server only once the statement has run.
    [[nodiscard]] QString columnName(int column) const;
    [[nodiscard]] QVariant value(int column) const;
    [[nodiscard]] qint64 intValue(int column) const;
    [[nodiscard]] QString textValue(int column) const;
    [[nodiscard]] bool isNull(int column) const;
    // A column's text as the engine holds it (UTF-8), valid until the next
    // step or reset; for reading many rows without copies.
    [[nodiscard]] std::string_view utf8View(int column) const;
    // Whether the value is stored as an integer (not as text or NULL).
    [[nodiscard]] bool isInteger(int column) const;
    // Text bound without a copy where the engine allows it: the text must
    // stay unchanged until the statement has run.
    void bindTextView(int index, QStringView text);
    void bindUtf8View(int index, std::string_view utf8);

    // The SQLite statement; null on a server catalogue.
    [[nodiscard]] sqlite3_stmt* handle() const { return m_stmt; }
    // Rows the last run changed (either engine).
    [[nodiscard]] qint64 changes() const;

    // The text with SQLite's parameters written as PostgreSQL numbers them.
    [[nodiscard]] static QByteArray serverText(const QString& sql);

private:
    [[noreturn]] void fail(const char* what) const;
    void prepareSqlite(const QString& sql);
    void setServerParam(int index, QByteArray value);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;

    PgConnection* m_pg = nullptr;
    QByteArray m_serverSql;
    QList<QByteArray> m_params;
    PgConnection::Result m_result;
    int m_row = -1;     // the current row of m_result
    bool m_ran = false; // since the last reset
};
