#pragma once

#include <QtGlobal>

class Catalog;
class QByteArray;

// A transaction for the length of a scope: begun by the constructor, made
// permanent by commit(), undone by the destructor when not committed. Opened
// while another transaction is open on the connection, it is a savepoint of
// that one: commit() hands its writes to the enclosing transaction, and
// undoing it undoes its own writes only.
//
// A failed commit() is not tried again: it throws with the writes undone, so
// a catalogue held locked by another program is waited for once.
class Transaction {
public:
    // Begins at once, taking the write lock (BEGIN IMMEDIATE), so a writer
    // waits for another one here rather than failing half-way through its
    // statements. Throws DbError (isBusy() when the wait ran out or was given up).
    explicit Transaction(Catalog& catalog);
    // Rolls back when neither committed nor rolled back; never throws.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws DbError when the transaction is no longer open or the engine
    // refuses; the transaction is over either way.
    void commit();
    // Undoes the writes; does nothing when the transaction is already over.
    void rollback() noexcept;

    [[nodiscard]] bool isNested() const { return m_nested; }
    // Neither committed nor rolled back, and still held by the engine.
    [[nodiscard]] bool isActive() const;
    // The engine rolled back the whole transaction by itself (a full disk or
    // an I/O error during a statement or the commit): every write since it
    // began, in this scope and around it, is gone.
    [[nodiscard]] bool endedByEngine() const;

private:
    enum class State { Open, Committed, RolledBack, Failed };
    [[nodiscard]] bool heldByEngine() const;
    void beginOnServer();
    void commitOnServer();
    // Undoes the writes of this scope: back to its savepoint, or the whole transaction.
    void undo() noexcept;
    [[nodiscard]] bool run(const char* sql) const noexcept;
    [[nodiscard]] bool run(const QByteArray& sql) const noexcept;
    void finish(State state) noexcept;

    Catalog& m_catalog;
    quint64 m_connection = 0;
    quint64 m_owner = 0; // the outermost transaction this one belongs to
    quint64 m_serial = 0;
    bool m_nested = false;
    State m_state = State::Open;
    bool m_endedByEngine = false;
};
