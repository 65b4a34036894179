#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

struct pg_conn;
struct pg_result;

// One connection to a PostgreSQL catalogue, on libpq directly: it gives the
// bulk copy protocol and row-at-a-time results that a generic driver hides.
// The password comes from where libpq looks itself (~/.pgpass, PGPASSWORD,
// PGPASSFILE); the program never keeps one.
class PgConnection {
public:
    // A finished statement's rows; owns the engine's result.
    class Result {
    public:
        Result() = default;
        explicit Result(pg_result* result);
        ~Result();
        Result(Result&& other) noexcept;
        Result& operator=(Result&& other) noexcept;
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;

        [[nodiscard]] int rowCount() const;
        [[nodiscard]] int columnCount() const;
        [[nodiscard]] bool isNull(int row, int column) const;
        [[nodiscard]] const char* data(int row, int column) const;
        [[nodiscard]] int length(int row, int column) const;
        // The column's type as the engine numbers it (20 = bigint, 23 = integer ...).
        [[nodiscard]] unsigned type(int column) const;
        [[nodiscard]] QString columnName(int column) const;
        // Rows a write statement changed.
        [[nodiscard]] qint64 affectedRows() const;

    private:
        pg_result* m_result = nullptr;
    };

    // Connects; throws DbError naming the address (never the password).
    explicit PgConnection(const QString& address);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs a statement; parameters are passed as text ($1, $2 ...), a null
    // QByteArray as SQL NULL. Throws DbError.
    Result exec(const QByteArray& sql, const QList<QByteArray>& params = {});
    // The same, taking no parameters and returning nothing.
    void run(const char* sql);
    // Runs without throwing; false on failure (for rollbacks in destructors).
    [[nodiscard]] bool tryRun(const char* sql) noexcept;

    // The bulk copy: begin with a COPY ... FROM STDIN statement, feed data
    // in the text format, end to learn the rows written. Throws DbError.
    void beginCopy(const QByteArray& sql);
    void putCopyData(const QByteArray& data);
    qint64 endCopy();
    // Abandons a copy under way (its rows are not written).
    void abortCopy() noexcept;

    // The bulk copy out: begin with a COPY ... TO STDOUT statement, then read
    // the rows in the text format, each with its line feed. Throws DbError.
    void beginCopyOut(const QByteArray& sql);
    // The next row, valid until the next call; -1 once all rows were read.
    [[nodiscard]] int nextCopyRow(const char** row);
    // Stops a copy out under way: the server is asked to cancel it and what
    // it still sends is skipped.
    void abortCopyOut() noexcept;
    // Connects again to the same address after the connection was lost.
    // Throws DbError (connection lost) when the server cannot be reached.
    void reconnect();

    [[nodiscard]] bool inTransaction() const;
    [[nodiscard]] bool transactionFailed() const;
    [[nodiscard]] bool isBroken() const;
    // Asks the server to stop the running statement (from another thread).
    void cancel() noexcept;

    // The address without its password, for messages.
    [[nodiscard]] static QString displayAddress(const QString& address);
    // Whether a catalogue location names a server rather than a file.
    [[nodiscard]] static bool isServerAddress(const QString& location);

private:
    [[noreturn]] void fail(pg_result* result);
    static void ignoreNotice(void* unused, const char* message);

    void freeCopyRow() noexcept;

    pg_conn* m_conn = nullptr;
    QString m_display;
    char* m_copyRow = nullptr; // the row nextCopyRow gave last
    bool m_copyingOut = false;
};
