/*
 * Runs scoped transactions on a Catalog that is either a local SQLite handle or a server
 * connection. The constructor opens a real transaction, or a savepoint named from a per-catalog
 * serial when one is already open; commit, rollback and the destructor then end exactly that
 * level. The catalog's m_transactionOwner and m_connectionSerial are captured at construction.
 * heldByEngine compares them against their current values to detect work ended by the engine, by a
 * reconnect or by another transaction. finish records the final state and clears the catalog's
 * owner only for the outermost transaction.
 */
#include "db/Transaction.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/PgConnection.h"

#include <QByteArray>
#include <QCoreApplication>

#include <sqlite3.h>

namespace {

// Each Transaction takes a fresh serial, so nested savepoint names never collide; serial 7 gives
// tobrel_7.
QByteArray savepointName(quint64 serial) {
    return QByteArrayLiteral("tobrel_") + QByteArray::number(serial);
}

[[noreturn]] void throwEngineError(sqlite3* db) {
    throw DbError::fromSqlite(db);
}

} // namespace

Transaction::Transaction(Catalog& catalog) : m_catalog(catalog) {
    if (m_catalog.isServer()) {
        beginOnServer();
        return;
    }
    sqlite3* db = m_catalog.handle();
    // Captured for heldByEngine: once the catalog's connection serial differs, this transaction is
    // no longer treated as held.
    m_connection = m_catalog.m_connectionSerial;
    m_serial = ++m_catalog.m_transactionSerial;
    // Autocommit being off means a transaction is already open on the handle, so this one becomes
    // a savepoint and inherits the outer owner.
    m_nested = sqlite3_get_autocommit(db) == 0;
    if (m_nested) {
        m_owner = m_catalog.m_transactionOwner;
        if (!run(QByteArrayLiteral("SAVEPOINT ") + savepointName(m_serial)))
            throwEngineError(db);
    } else {
        if (!run("BEGIN IMMEDIATE"))
            throwEngineError(db);
        // The outermost transaction is its own owner and records itself in the catalog; nested
        // ones copy that value, and heldByEngine checks it.
        m_owner = m_serial;
        m_catalog.m_transactionOwner = m_serial;
    }
}

void Transaction::beginOnServer() {
    PgConnection& pg = m_catalog.server();
    m_connection = m_catalog.m_connectionSerial;
    m_serial = ++m_catalog.m_transactionSerial;
    m_nested = pg.inTransaction();
    if (m_nested) {
        m_owner = m_catalog.m_transactionOwner;
        // pg.run reports failure by throwing DbError, which commitOnServer also relies on, so a
        // refused begin propagates out of the constructor.
        pg.run((QByteArrayLiteral("SAVEPOINT ") + savepointName(m_serial)).constData());
    } else {
        // Writers of different disks never wait for each other; one that
        // creates a table another has just created fails at that statement.
        pg.run("BEGIN");
        m_owner = m_serial;
        m_catalog.m_transactionOwner = m_serial;
    }
}

Transaction::~Transaction() {
    // rollback returns at once unless the state is Open, so a committed transaction is left
    // untouched.
    rollback();
}

// Failure is returned as false rather than thrown, which lets undo and rollback use this from
// noexcept paths.
bool Transaction::run(const char* sql) const noexcept {
    if (m_catalog.m_pg != nullptr)
        return m_catalog.m_pg->tryRun(sql);
    return sqlite3_exec(m_catalog.m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Transaction::run(const QByteArray& sql) const noexcept {
    return run(sql.constData());
}

// All three must hold: the same connection, an open engine transaction, and the catalog's owner
// still equal to this one's outermost serial. The owner check tells this transaction apart from a
// newer outermost one begun after it ended.
bool Transaction::heldByEngine() const {
    if (m_catalog.m_pg != nullptr)
        return m_catalog.m_connectionSerial == m_connection && m_catalog.m_pg->inTransaction() &&
               m_catalog.m_transactionOwner == m_owner;
    sqlite3* db = m_catalog.m_db;
    return db != nullptr && m_catalog.m_connectionSerial == m_connection &&
           sqlite3_get_autocommit(db) == 0 && m_catalog.m_transactionOwner == m_owner;
}

bool Transaction::isActive() const {
    return m_state == State::Open && heldByEngine();
}

bool Transaction::endedByEngine() const {
    // True when an earlier commit or rollback found the engine had already ended the transaction,
    // or while the state is still Open but the transaction is no longer held.
    return m_endedByEngine || (m_state == State::Open && !heldByEngine());
}

void Transaction::finish(State state) noexcept {
    m_state = state;
    // Only the outermost transaction clears the owner, and only while it is still the recorded
    // owner; a savepoint leaves the owner to its enclosing transaction.
    if (!m_nested && m_catalog.m_transactionOwner == m_serial)
        m_catalog.m_transactionOwner = 0;
}

void Transaction::commit() {
    if (m_state != State::Open)
        throw DbError(
            QCoreApplication::translate("Transaction", "トランザクションは既に終わっています。"));
    // Nothing is run when the engine no longer holds the transaction; the state is marked ended by
    // the engine before throwing.
    if (!heldByEngine()) {
        m_endedByEngine = true;
        finish(State::Failed);
        throw DbError(QCoreApplication::translate(
            "Transaction", "書き込みはデータベースによって取り消されました。"));
    }
    if (m_catalog.m_pg != nullptr) {
        commitOnServer();
        return;
    }
    sqlite3* db = m_catalog.m_db;
    const QByteArray name = savepointName(m_serial);
    // A savepoint is released into its enclosing transaction; only the outermost transaction runs
    // COMMIT.
    if (run(m_nested ? QByteArrayLiteral("RELEASE ") + name : QByteArray("COMMIT"))) {
        finish(State::Committed);
        return;
    }
    // Text and code are read before undo runs more SQL, which would replace them.
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    const int code = sqlite3_extended_errcode(db);
    // Refused (the catalogue locked by another program, a full disk): undone
    // now, not left open for a second attempt that would wait all over again.
    m_endedByEngine = !heldByEngine();
    if (!m_endedByEngine) {
        undo();
    }
    finish(State::Failed);
    throw DbError::fromSqlite(code, text);
}

void Transaction::undo() noexcept {
    const QByteArray name = savepointName(m_serial);
    // ROLLBACK TO leaves the savepoint open; RELEASE closes it.
    if (m_nested)
        (void)(run(QByteArrayLiteral("ROLLBACK TO ") + name) &&
               run(QByteArrayLiteral("RELEASE ") + name));
    else
        (void)run("ROLLBACK");
}

void Transaction::commitOnServer() {
    PgConnection& pg = *m_catalog.m_pg;
    const QByteArray name = savepointName(m_serial);
    // A statement that failed has ended the server's transaction: a COMMIT
    // then only rolls back, so it is never taken for a success.
    if (pg.transactionFailed()) {
        // On PostgreSQL a failed statement aborts the whole transaction, so an outermost one
        // counts as ended by the engine. A nested one rolls back to its savepoint, which restores
        // the enclosing transaction.
        m_endedByEngine = !m_nested;
        undo();
        finish(State::Failed);
        throw DbError(QCoreApplication::translate(
            "Transaction", "書き込みはデータベースによって取り消されました。"));
    }
    try {
        pg.run(m_nested ? (QByteArrayLiteral("RELEASE ") + name).constData() : "COMMIT");
    } catch (const DbError&) {
        // The same check as the local path: undo runs only if the transaction is still held after
        // the refused statement.
        m_endedByEngine = !heldByEngine();
        if (!m_endedByEngine)
            undo();
        finish(State::Failed);
        throw;
    }
    finish(State::Committed);
}

void Transaction::rollback() noexcept {
    if (m_state != State::Open)
        return;
    // When the transaction is not held, nothing is run, so no ROLLBACK can reach a transaction
    // opened since.
    if (!heldByEngine())
        m_endedByEngine = true;
    else
        undo();
    finish(State::RolledBack);
}
