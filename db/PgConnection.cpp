/*
 * Wraps one libpq connection. The constructor connects with keepalive defaults that the address
 * may override. exec() runs parameterised statements and hands back a Result that owns the
 * engine's result. Every failure goes through fail(), which turns the SQL state into a DbError,
 * rolls back a transaction the server has failed, and throws. A copy in runs beginCopy, any number
 * of putCopyData calls, then endCopy or abortCopy. A copy out runs beginCopyOut, then nextCopyRow
 * until -1 or abortCopyOut, with m_copyRow owning the last row handed out and m_copyingOut telling
 * whether rows are still due.
 */
#include "db/PgConnection.h"

#include "db/DbError.h"

#include <QCoreApplication>
#include <QUrl>

#include <libpq-fe.h>

#include <vector>

namespace {

QString engineText(const PGconn* conn, const PGresult* result) {
    // The result's own message is preferred, and the connection's last message is used when there
    // is no result or it carries none. libpq ends its messages with a line feed, which trimmed()
    // removes.
    const char* text = result != nullptr ? PQresultErrorMessage(result) : nullptr;
    if (text == nullptr || *text == '\0')
        text = PQerrorMessage(conn);
    return QString::fromUtf8(text).trimmed();
}

} // namespace

PgConnection::Result::Result(pg_result* result) : m_result(result) {}

PgConnection::Result::~Result() {
    PQclear(m_result);
}

// The source is left holding null, so its destructor's PQclear does nothing and the result is
// freed only once.
PgConnection::Result::Result(Result&& other) noexcept : m_result(other.m_result) {
    other.m_result = nullptr;
}

PgConnection::Result& PgConnection::Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        // The result held so far is freed before the other's is taken, so moving into a filled
        // Result does not leak.
        PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

int PgConnection::Result::rowCount() const {
    // A default-constructed Result holds no engine result and reports zero rows and zero columns.
    return m_result != nullptr ? PQntuples(m_result) : 0;
}

int PgConnection::Result::columnCount() const {
    return m_result != nullptr ? PQnfields(m_result) : 0;
}

bool PgConnection::Result::isNull(int row, int column) const {
    return PQgetisnull(m_result, row, column) != 0;
}

// For a NULL field the engine gives an empty string, so only isNull() tells it apart from empty
// text.
const char* PgConnection::Result::data(int row, int column) const {
    return PQgetvalue(m_result, row, column);
}

// The length is in bytes, not characters.
int PgConnection::Result::length(int row, int column) const {
    return PQgetlength(m_result, row, column);
}

unsigned PgConnection::Result::type(int column) const {
    return PQftype(m_result, column);
}

QString PgConnection::Result::columnName(int column) const {
    return QString::fromUtf8(PQfname(m_result, column));
}

qint64 PgConnection::Result::affectedRows() const {
    // The engine gives an empty string for commands that report no row count, such as CREATE
    // TABLE, and that becomes 0.
    const char* n = m_result != nullptr ? PQcmdTuples(m_result) : "";
    return *n != '\0' ? QByteArray(n).toLongLong() : 0;
}

bool PgConnection::isServerAddress(const QString& location) {
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString PgConnection::displayAddress(const QString& address) {
    QUrl url(address);
    if (!url.isValid())
        return address.section(u'@', -1); // whatever stood before '@' may hold a password
    url.setPassword(QString());
    // Query options may carry a password too.
    url.setQuery(QString());
    return url.toString();
}

PgConnection::PgConnection(const QString& address) : m_display(displayAddress(address)) {
    const QByteArray conninfo = address.toUtf8();
    // The client's own encoding and a plain search path: names and text
    // reach the program as it stored them.
    // A network path that drops without a word from the other side is
    // noticed within about a minute rather than when the system gives up on
    // it; options in the address come after these and win.
    const char* keys[] = {
        "keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout",
        "dbname",          "client_encoding",     "application_name", nullptr};
    // Each value pairs with the key at the same index. Keepalives begin after 30 idle seconds and
    // give up after 3 probes 10 seconds apart, so 60 seconds in all, matching the 60000 ms user
    // timeout.
    const char* values[] = {"30",   "10",     "3",    "60000", conninfo.constData(),
                            "UTF8", "Tobrel", nullptr};
    // The final 1 makes libpq expand the dbname value as a connection string or URI, so the whole
    // address goes in through dbname. Keys before it yield to the address's options, and
    // client_encoding and application_name, which come after, override it.
    m_conn = PQconnectdbParams(keys, values, 1);
    if (m_conn == nullptr || PQstatus(m_conn) != CONNECTION_OK) {
        // The message is read before PQfinish, because its memory belongs to the connection.
        const QString why =
            m_conn != nullptr ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QString();
        // A login failure is recognised only by these words in the server's message, and anything
        // else is reported as a connection failure.
        const bool auth = why.contains(QLatin1String("password")) ||
                          why.contains(QLatin1String("authentication"));
        PQfinish(m_conn);
        m_conn = nullptr;
        const QString head =
            auth ? QCoreApplication::translate(
                       "PgConnection",
                       "カタログのサーバー %1 にログインできません。利用者名とパスワード"
                       "（~/.pgpass または PGPASSWORD）を確かめてください。")
                       .arg(m_display)
                 : QCoreApplication::translate(
                       "PgConnection",
                       "カタログのサーバー %1 に接続できません。"
                       "アドレスとネットワーク、サーバーが動いているかを確かめてください。")
                       .arg(m_display);
        // Code 0 marks the failure as not the engine's, so isBusy() is false for it.
        throw DbError(why.isEmpty() ? head : head + QStringLiteral("\n（") + why + u'）', 0);
    }
    // The server's notices ("... does not exist, skipping") are not for the user.
    PQsetNoticeProcessor(m_conn, &PgConnection::ignoreNotice, nullptr);
}

void PgConnection::ignoreNotice(void* /*unused*/, const char* /*message*/) {}

PgConnection::~PgConnection() {
    freeCopyRow();
    PQfinish(m_conn);
}

void PgConnection::fail(pg_result* result) {
    // With no result there is no state, and fromPostgres then treats the empty state as a lost
    // connection.
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QByteArray sqlState(state != nullptr ? state : "");
    // A connection ended by the server ("terminating connection ...") is as
    // lost as one the network dropped: the next statement connects again.
    if (PQstatus(m_conn) == CONNECTION_BAD)
        sqlState = "08006";
    DbError error = DbError::fromPostgres(sqlState, engineText(m_conn, result));
    // The result is cleared only after its state and text were read into the error.
    PQclear(result);
    // A transaction the server has failed takes no further statement. It is
    // rolled back at once, as SQLite rolls back after a full disk: every
    // scope of it then sees it ended, and the connection takes new work.
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        PQclear(PQexec(m_conn, "ROLLBACK"));
    throw error;
}

PgConnection::Result PgConnection::exec(const QByteArray& sql, const QList<QByteArray>& params) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(size_t(params.size()));
    lengths.reserve(size_t(params.size()));
    for (const QByteArray& p : params) {
        values.push_back(p.isNull() ? nullptr : p.constData());
        lengths.push_back(int(p.size()));
    }
    // Null parameter types let the server infer them, null formats mean every parameter is text,
    // and the final 0 asks for results in text.
    PGresult* r = PQexecParams(m_conn, sql.constData(), int(params.size()), nullptr, values.data(),
                               lengths.data(), nullptr, 0);
    // A null result, which libpq returns when it cannot even send the statement, is treated as
    // fatal, and fail() then uses the connection's message.
    const ExecStatusType status = r != nullptr ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(r);
    // The Result takes ownership and frees the engine's result when it goes.
    return Result(r);
}

void PgConnection::run(const char* sql) {
    (void)exec(QByteArray(sql));
}

bool PgConnection::tryRun(const char* sql) noexcept {
    PGresult* r = PQexec(m_conn, sql);
    // Only COMMAND_OK counts as success, so a statement that returns rows (TUPLES_OK) reports
    // false.
    const bool ok = r != nullptr && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
}

void PgConnection::beginCopy(const QByteArray& sql) {
    PGresult* r = PQexec(m_conn, sql.constData());
    // The statement must leave the connection ready to receive copy data, and any other status
    // fails.
    if (r == nullptr || PQresultStatus(r) != PGRES_COPY_IN)
        fail(r);
    PQclear(r);
}

void PgConnection::putCopyData(const QByteArray& data) {
    // Anything but 1 means the data could not be queued. fail(nullptr) then reports the
    // connection's message.
    if (PQputCopyData(m_conn, data.constData(), int(data.size())) != 1)
        fail(nullptr);
}

qint64 PgConnection::endCopy() {
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        fail(nullptr);
    qint64 rows = 0;
    bool failed = false;
    PGresult* failure = nullptr;
    // Every result must be taken before the connection accepts another command. The first failure
    // is kept for the error and the rest are cleared.
    while (PGresult* r = PQgetResult(m_conn)) {
        if (PQresultStatus(r) == PGRES_COMMAND_OK) {
            // The temporary Result reads the row count and frees r at once.
            rows = Result(r).affectedRows();
        } else if (!failed) {
            failed = true;
            failure = r;
        } else {
            PQclear(r);
        }
    }
    if (failed)
        fail(failure);
    return rows;
}

void PgConnection::abortCopy() noexcept {
    // A non-null message makes the server fail the copy, so none of its rows are written, and the
    // results that follow are drained.
    PQputCopyEnd(m_conn, "cancelled");
    while (PGresult* r = PQgetResult(m_conn))
        PQclear(r);
}

void PgConnection::beginCopyOut(const QByteArray& sql) {
    PGresult* r = PQexec(m_conn, sql.constData());
    if (r == nullptr || PQresultStatus(r) != PGRES_COPY_OUT)
        fail(r);
    PQclear(r);
    // The flag lets nextCopyRow and abortCopyOut tell whether rows are still due, since both
    // return at once when it is false.
    m_copyingOut = true;
}

void PgConnection::freeCopyRow() noexcept {
    if (m_copyRow != nullptr)
        PQfreemem(m_copyRow);
    m_copyRow = nullptr;
}

int PgConnection::nextCopyRow(const char** row) {
    // The previous row is freed first, which is why a row stays valid only until the next call.
    freeCopyRow();
    *row = nullptr;
    if (!m_copyingOut)
        return -1;
    // With the last argument 0 the call waits for a row. It returns the row's length, -1 at the
    // end of the copy, or -2 on failure.
    const int n = PQgetCopyData(m_conn, &m_copyRow, 0);
    if (n >= 0) {
        *row = m_copyRow;
        return n;
    }
    // The end, or a failure: the statement's result tells which.
    m_copyingOut = false;
    PGresult* failure = nullptr;
    while (PGresult* r = PQgetResult(m_conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && failure == nullptr)
            failure = r;
        else
            PQclear(r);
    }
    // A -2 with no failing result still throws, with the connection's message as the text.
    if (failure != nullptr || n == -2)
        fail(failure);
    return -1;
}

void PgConnection::abortCopyOut() noexcept {
    freeCopyRow();
    if (!m_copyingOut)
        return;
    m_copyingOut = false;
    // The server is asked to stop, then the rows already on the way are read and freed until the
    // copy data ends, and the final results are cleared.
    cancel();
    char* rest = nullptr;
    while (PQgetCopyData(m_conn, &rest, 0) >= 0) {
        PQfreemem(rest);
        rest = nullptr;
    }
    while (PGresult* r = PQgetResult(m_conn))
        PQclear(r);
}

void PgConnection::reconnect() {
    // The connection is closed and reopened with the same parameters, keepalive options included.
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        fail(nullptr);
}

bool PgConnection::inTransaction() const {
    const PGTransactionStatusType t = PQtransactionStatus(m_conn);
    // A statement still running (ACTIVE) and a failed transaction both count as inside a
    // transaction, while IDLE and UNKNOWN (a bad connection) do not.
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

bool PgConnection::transactionFailed() const {
    return PQtransactionStatus(m_conn) == PQTRANS_INERROR;
}

bool PgConnection::isBroken() const {
    return PQstatus(m_conn) != CONNECTION_OK;
}

void PgConnection::cancel() noexcept {
    // The cancel request goes through a separate object, which lets it be sent from another
    // thread. The buffer receives any failure text, which is ignored.
    PGcancel* c = PQgetCancel(m_conn);
    if (c == nullptr)
        return;
    char buffer[256];
    PQcancel(c, buffer, sizeof buffer);
    PQfreeCancel(c);
}
