#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct sqlite3;
class TableDataset;

// One connection on the catalogue file and the statements run on it. A
// connection belongs to one thread at a time: a worker opens a Catalog of
// its own on the same file. Transactions are begun only through Transaction.
class Catalog {
public:
    enum class OpenResult {
        Opened,       // an existing catalogue
        Created,      // the file was missing; an empty catalogue now exists
        NotADatabase, // the file is something else; it was left untouched
        Failed,       // the file could not be opened (see lastError)
    };
    enum class Journal {
        Rollback,      // on a network file system, or where the log cannot be kept
        WriteAheadLog, // readers and one writer on other connections do not block each other
    };
    // Called while a statement waits for a lock another connection holds;
    // `attempt` counts from 0 for each wait. Returning false gives up at once:
    // the statement then fails with a DbError whose isBusy() is true.
    using BusyCallback = std::function<bool(int attempt)>;
    static constexpr int DefaultBusyTimeoutMs = 5000;

    Catalog();
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // Opens the catalogue file, creating an empty one when it does not exist.
    [[nodiscard]] OpenResult open(const QString& path);
    // Closes the connection: datasets close, an open transaction is rolled
    // back; the next dataset opening connects again.
    void disconnect();
    [[nodiscard]] bool isConnected() const { return m_db != nullptr; }
    // Connects again after disconnect(); throws DbError when that fails.
    void ensureConnected();

    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] QString lastError() const { return m_lastError; }
    [[nodiscard]] sqlite3* handle();
    // The journal of the open connection (Rollback when not connected).
    [[nodiscard]] Journal journal() const { return m_journal; }

    // How long a statement waits for another connection's lock before it
    // fails; kept across connections.
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }
    [[nodiscard]] int busyTimeout() const { return m_busyTimeoutMs; }
    // A worker passes one that shows the wait and answers its Cancel.
    void setBusyCallback(BusyCallback callback) { m_busyCallback = std::move(callback); }

    // User tables and views, in name order with letter case ignored.
    [[nodiscard]] QStringList tableNames();
    // Whether a table of that name exists, ASCII letter case ignored.
    [[nodiscard]] bool hasTable(const QString& name);
    // Column names of a table in order; empty when there is no such table.
    [[nodiscard]] QStringList columnNames(const QString& table);

    [[nodiscard]] bool inTransaction();

    // Runs one statement that returns no rows; values are bound in order.
    void exec(const QString& sql, const QVariantList& values = {});
    // Runs a query returning one value (first column of the first row).
    [[nodiscard]] QVariant scalar(const QString& sql, const QVariantList& values = {});

    // Datasets register so that disconnect() can close them.
    void attach(TableDataset* dataset);
    void detach(TableDataset* dataset);

    // True when the file at path starts like an SQLite database, or is empty.
    [[nodiscard]] static bool looksLikeSqlite(const QString& path);

private:
    friend class Transaction;

    [[nodiscard]] bool connect();
    void chooseJournal();
    static int onBusy(void* catalog, int attempt);

    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_lastError;
    Journal m_journal = Journal::Rollback;
    QList<TableDataset*> m_datasets;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    BusyCallback m_busyCallback;
    QElapsedTimer m_waitClock; // since the current wait for a lock began

    // Kept for Transaction: each connection and each transaction begun gets
    // a new number, so that a scope outliving its transaction (ended by the
    // engine, or by a disconnect) leaves whatever came after it alone.
    quint64 m_connectionSerial = 0;
    quint64 m_transactionSerial = 0;
    quint64 m_transactionOwner = 0; // the Transaction that began the open transaction
};
