#include "db/Catalog.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>

namespace {
QAtomicInt connectionCounter;
}

Catalog::Catalog()
    : m_connectionName(
          QStringLiteral("tobrel-catalog-%1").arg(connectionCounter.fetchAndAddRelaxed(1))) {}

Catalog::~Catalog() {
    for (TableDataset* d : std::as_const(m_datasets))
        d->detachFromCatalog();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool Catalog::looksLikeSqlite(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() == 0)
        return true; // SQLite takes an empty file as an empty database
    static constexpr char Magic[] = "SQLite format 3";
    const QByteArray head = f.read(16);
    return head.size() == 16 && std::equal(Magic, Magic + 16, head.constData());
}

Catalog::OpenResult Catalog::open(const QString& path) {
    disconnect();
    m_path = path;
    m_lastError.clear();
    const QFileInfo info(path);
    const bool existed = info.exists();
    if (existed && (!info.isFile() || !looksLikeSqlite(path))) {
        m_lastError = QStringLiteral("%1 はカタログのデータベースではありません。").arg(path);
        return OpenResult::NotADatabase;
    }
    if (!connect())
        return OpenResult::Failed;
    return existed ? OpenResult::Opened : OpenResult::Created;
}

bool Catalog::connect() {
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        m_lastError = error.nativeErrorCode().isEmpty()
                          ? error.text()
                          : DbError::explain(error.nativeErrorCode().toInt(), error.databaseText());
        return false;
    }
    try {
        // Touching the schema makes SQLite read the header: a damaged file fails here.
        (void)scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const DbError& e) {
        m_lastError = e.text();
        db.close();
        return false;
    }
    return true;
}

void Catalog::disconnect() {
    for (TableDataset* d : std::as_const(m_datasets))
        d->close();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isValid() && db.isOpen()) {
        if (sqlite3* h = handle(); h != nullptr && sqlite3_get_autocommit(h) == 0)
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        db.close();
    }
}

bool Catalog::isConnected() const {
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    return db.isValid() && db.isOpen();
}

void Catalog::ensureConnected() {
    if (isConnected())
        return;
    if (m_path.isEmpty() || !connect())
        throw DbError(m_lastError.isEmpty() ? QStringLiteral("データベースに接続できません。")
                                            : m_lastError);
}

sqlite3* Catalog::handle() {
    ensureConnected();
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

QStringList Catalog::tableNames() {
    SqlStatement st(handle(), QStringLiteral("SELECT name FROM sqlite_master WHERE type IN "
                                             "('table','view') AND name NOT LIKE 'sqlite\\_%' "
                                             "ESCAPE '\\'"));
    QStringList names;
    while (st.step())
        names.append(st.textValue(0));
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool Catalog::hasTable(const QString& name) {
    const QStringList names = tableNames();
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& n) { return sameTableName(n, name); });
}

QStringList Catalog::columnNames(const QString& table) {
    SqlStatement st(handle(), QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    st.bindText(1, table);
    QStringList cols;
    while (st.step())
        cols.append(st.textValue(0));
    return cols;
}

void Catalog::begin() {
    exec(QStringLiteral("BEGIN"));
}

void Catalog::commit() {
    exec(QStringLiteral("COMMIT"));
}

void Catalog::rollback() {
    if (!isConnected())
        return;
    if (sqlite3* h = handle(); h != nullptr && sqlite3_get_autocommit(h) == 0)
        exec(QStringLiteral("ROLLBACK"));
}

bool Catalog::inTransaction() {
    if (!isConnected())
        return false;
    sqlite3* h = handle();
    return h != nullptr && sqlite3_get_autocommit(h) == 0;
}

void Catalog::exec(const QString& sql, const QVariantList& values) {
    SqlStatement st(handle(), sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.run();
}

QVariant Catalog::scalar(const QString& sql, const QVariantList& values) {
    SqlStatement st(handle(), sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    return st.step() ? st.value(0) : QVariant();
}

void Catalog::attach(TableDataset* dataset) {
    if (!m_datasets.contains(dataset))
        m_datasets.append(dataset);
}

void Catalog::detach(TableDataset* dataset) {
    m_datasets.removeAll(dataset);
}
