#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement on the catalogue's own SQLite handle. Used where Qt
// SQL's per-row cost would dominate (bulk writes, row look-ups for grids).
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const QString& sql); // throws DbError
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
    [[nodiscard]] QVariant value(int column) const;
    [[nodiscard]] qint64 intValue(int column) const;
    [[nodiscard]] QString textValue(int column) const;
    [[nodiscard]] bool isNull(int column) const;

    [[nodiscard]] sqlite3_stmt* handle() const { return m_stmt; }

private:
    [[noreturn]] void fail(const char* what) const;

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
};
