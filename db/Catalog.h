#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
class TableDataset;

// The connection on the catalogue file and the statements run on it.
// Every dataset of the program works through one Catalog.
class Catalog {
public:
    enum class OpenResult {
        Opened,       // an existing catalogue
        Created,      // the file was missing; an empty catalogue now exists
        NotADatabase, // the file is something else; it was left untouched
        Failed,       // the file could not be opened (see lastError)
    };

    Catalog();
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // Opens the catalogue file, creating an empty one when it does not exist.
    [[nodiscard]] OpenResult open(const QString& path);
    // Closes the connection: datasets close, an open transaction is rolled
    // back; the next dataset opening connects again.
    void disconnect();
    [[nodiscard]] bool isConnected() const;
    // Connects again after disconnect(); throws DbError when that fails.
    void ensureConnected();

    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] QString lastError() const { return m_lastError; }
    [[nodiscard]] sqlite3* handle();

    // User tables and views, in name order with letter case ignored.
    [[nodiscard]] QStringList tableNames();
    // Whether a table of that name exists, ASCII letter case ignored.
    [[nodiscard]] bool hasTable(const QString& name);
    // Column names of a table in order; empty when there is no such table.
    [[nodiscard]] QStringList columnNames(const QString& table);

    void begin();
    void commit();
    void rollback(); // does nothing when no transaction is open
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
    [[nodiscard]] bool connect();

    QString m_connectionName;
    QString m_path;
    QString m_lastError;
    QList<TableDataset*> m_datasets;
};
