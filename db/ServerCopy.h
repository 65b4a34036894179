#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>

class Catalog;
class Transaction;

// Rows added to one table of a server catalogue through the bulk copy
// protocol, in transactions: commit() makes the rows added so far permanent
// and the next add() begins a new copy. Values are text (UTF-8).
class ServerCopy {
public:
    ServerCopy(Catalog& catalog, const QString& table, const QStringList& columns);
    ~ServerCopy(); // abandons rows not committed
    ServerCopy(const ServerCopy&) = delete;
    ServerCopy& operator=(const ServerCopy&) = delete;

    // One row, a value per column. Throws DbError.
    void add(std::initializer_list<QByteArrayView> values);
    // The same, where a value may be NULL (nullopt).
    void addRow(std::span<const std::optional<QByteArrayView>> values);
    // Throws DbError; the rows not committed are then gone (see pending()).
    void commit();
    // Rows added since the last commit.
    [[nodiscard]] qint64 pending() const { return m_pending; }
    // Drops the rows not committed, ending the copy and its transaction.
    void abandon() noexcept;

private:
    void begin();
    void send();
    void endRow();

    Catalog& m_catalog;
    QByteArray m_statement;
    QByteArray m_buffer;
    std::unique_ptr<Transaction> m_transaction;
    bool m_copying = false;
    qint64 m_pending = 0;
};
