#include "db/Catalog.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/KeyCollector.h"
#include "db/NetworkFileSystem.h"
#include "db/PgConnection.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <unistd.h>

namespace {

// Pauses between two looks at a lock: short at first, as the engine's own
// handler does, and never so long that a Cancel waits for one to end.
constexpr int PauseMs[] = {1, 2, 5, 10, 15, 20, 25};

} // namespace

Catalog::Catalog() = default;

Catalog::~Catalog() {
    for (TableDataset* d : std::as_const(m_datasets))
        d->detachFromCatalog();
    m_pg.reset();
    sqlite3_close_v2(m_db);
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
    m_engine = PgConnection::isServerAddress(path) ? Engine::Postgres : Engine::Sqlite;
    if (m_engine == Engine::Postgres)
        return connectServer() ? OpenResult::Opened : OpenResult::Failed;
    const QFileInfo info(path);
    const bool existed = info.exists();
    if (existed && (!info.isFile() || !looksLikeSqlite(path))) {
        m_lastError =
            QCoreApplication::translate("Catalog", "%1 はカタログのデータベースではありません。")
                .arg(path);
        return OpenResult::NotADatabase;
    }
    if (!connect())
        return OpenResult::Failed;
    return existed ? OpenResult::Opened : OpenResult::Created;
}

namespace {

// What every connection to a server catalogue begins with.
void setUpServerSession(PgConnection& pg) {
    // The schema and the trigram matching are made on first use; a login
    // that may not create them still works on a catalogue made before.
    const QByteArray schema = quotedIdentifier(QString::fromLatin1(Catalog::ServerSchema)).toUtf8();
    if (pg.exec("SELECT 1 FROM pg_namespace WHERE nspname = $1", {Catalog::ServerSchema})
            .rowCount() == 0)
        pg.run(QByteArray("CREATE SCHEMA IF NOT EXISTS " + schema).constData());
    if (pg.exec("SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm'").rowCount() == 0)
        (void)pg.tryRun("CREATE EXTENSION IF NOT EXISTS pg_trgm");
    pg.run(QByteArray("SET search_path = " + schema + ", public").constData());
    pg.run("SET standard_conforming_strings = on");
    // A scan of a big table may otherwise begin where another one is
    // reading: rows then come in another order than stored.
    pg.run("SET synchronize_seqscans = off");
}

} // namespace

bool Catalog::connectServer() {
    try {
        auto pg = std::make_unique<PgConnection>(m_path);
        setUpServerSession(*pg);
        setServerLockTimeout(*pg);
        m_pg = std::move(pg);
        m_sessionLost = false;
    } catch (const DbError& e) {
        m_lastError = e.text();
        return false;
    }
    ++m_connectionSerial;
    m_transactionOwner = 0;
    m_journal = Journal::Rollback;
    return true;
}

void Catalog::setBusyTimeout(int ms) {
    m_busyTimeoutMs = ms;
    if (m_pg != nullptr)
        setServerLockTimeout(*m_pg);
}

void Catalog::setServerLockTimeout(PgConnection& pg) const {
    // A statement waiting for another instance's lock (a table being copied
    // into, dropped or renamed) fails after the same time as on a file; 0
    // would mean no limit at all there.
    pg.run((QByteArray("SET lock_timeout = ") + QByteArray::number(std::max(m_busyTimeoutMs, 1)))
               .constData());
}

bool Catalog::connect() {
    if (m_engine == Engine::Postgres)
        return connectServer();
    const QByteArray file = QFile::encodeName(m_path);
    sqlite3* db = nullptr;
    // Read-only where the file is write-protected, as the engine does by itself.
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        m_lastError = db != nullptr ? DbError::explain(sqlite3_extended_errcode(db),
                                                       QString::fromUtf8(sqlite3_errmsg(db)))
                                    : QCoreApplication::translate("Catalog",
                                                                  "データベースに接続できません。");
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    // Statements quote their names for either engine: a quoted name that is
    // no column must fail, as on a server, not be read as a text.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    ++m_connectionSerial;
    m_transactionOwner = 0;
    m_journal = Journal::Rollback;
    sqlite3_busy_handler(m_db, &Catalog::onBusy, this);
    // Names in double quotes are names only: a quoted column a table lacks
    // is an error, not a text, as on a server.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    try {
        if (KeyCollector::registerOn(m_db) != SQLITE_OK)
            throw DbError::fromSqlite(m_db);
        // Touching the schema makes SQLite read the header: a damaged file fails here.
        (void)scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const DbError& e) {
        m_lastError = e.text();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    chooseJournal();
    return true;
}

void Catalog::chooseJournal() {
    // The log needs its two companion files beside the catalogue, and memory
    // shared through one of them: a local file system and a writable folder.
    const QFileInfo info(m_path);
    const bool local = !isOnNetworkFileSystem(m_path);
    const bool writable =
        sqlite3_db_readonly(m_db, "main") == 0 &&
        ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK) == 0;
    const bool wanted = local && writable;
    const auto isWal = [](const QVariant& mode) {
        return mode.toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    };
    try {
        QVariant mode = scalar(QStringLiteral("PRAGMA journal_mode"));
        if (wanted != isWal(mode)) {
            // Changing the mode needs the file to itself: while another
            // connection holds it, the catalogue keeps its mode and works either way.
            try {
                mode = scalar(wanted ? QStringLiteral("PRAGMA journal_mode = WAL")
                                     : QStringLiteral("PRAGMA journal_mode = DELETE"));
            } catch (const DbError&) {
            }
        }
        m_journal = isWal(mode) ? Journal::WriteAheadLog : Journal::Rollback;
    } catch (const DbError&) {
        m_journal = Journal::Rollback;
    }
}

int Catalog::onBusy(void* catalog, int attempt) {
    auto* self = static_cast<Catalog*>(catalog);
    if (attempt == 0)
        self->m_waitClock.start();
    if (self->m_busyCallback && !self->m_busyCallback(attempt))
        return 0;
    const qint64 waited = self->m_waitClock.elapsed();
    if (waited >= self->m_busyTimeoutMs)
        return 0;
    const int pause = PauseMs[std::min<size_t>(size_t(attempt), std::size(PauseMs) - 1)];
    QThread::msleep(
        static_cast<unsigned long>(std::min<qint64>(pause, self->m_busyTimeoutMs - waited)));
    return 1;
}

void Catalog::disconnect() {
    for (TableDataset* d : std::as_const(m_datasets))
        d->close();
    if (m_pg != nullptr) {
        m_pg.reset(); // the server rolls back what was left open
        m_transactionOwner = 0;
    }
    if (m_db == nullptr)
        return;
    if (sqlite3_get_autocommit(m_db) == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_journal = Journal::Rollback;
    m_transactionOwner = 0;
}

void Catalog::ensureConnected() {
    if (isConnected())
        return;
    if (m_path.isEmpty() || !connect())
        throw DbError(m_lastError.isEmpty()
                          ? QCoreApplication::translate("Catalog", "データベースに接続できません。")
                          : m_lastError);
}

sqlite3* Catalog::handle() {
    ensureConnected();
    if (m_db == nullptr)
        throw DbError(
            QCoreApplication::translate("Catalog", "この操作はサーバーのカタログではできません。"));
    return m_db;
}

PgConnection& Catalog::server() {
    ensureConnected();
    if (m_pg == nullptr)
        throw DbError(
            QCoreApplication::translate("Catalog", "この操作はサーバーのカタログでだけできます。"));
    if ((m_pg->isBroken() || m_sessionLost) && m_transactionOwner == 0)
        reconnectServer();
    return *m_pg;
}

void Catalog::reconnectServer() {
    // The same connection object, connected again: statements and datasets
    // that hold it go on working. A transaction the loss ended is not
    // replaced behind its back: its statements fail until it is over.
    m_sessionLost = true; // until its settings are made again
    m_pg->reconnect();
    setUpServerSession(*m_pg);
    setServerLockTimeout(*m_pg);
    m_sessionLost = false;
    ++m_connectionSerial;
    m_transactionOwner = 0;
}

QStringList Catalog::tableNames() {
    SqlStatement st(*this, isServer()
                               ? QStringLiteral("SELECT c.relname FROM pg_class c JOIN "
                                                "pg_namespace n ON n.oid = c.relnamespace WHERE "
                                                "n.nspname = ?1 AND c.relkind IN ('r','v','p')")
                               : QStringLiteral("SELECT name FROM sqlite_master WHERE type IN "
                                                "('table','view') AND name NOT LIKE 'sqlite\\_%' "
                                                "ESCAPE '\\'"));
    if (isServer())
        st.bindText(1, QString::fromLatin1(ServerSchema));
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
    return !storedName(name).isEmpty();
}

QString Catalog::storedName(const QString& name) {
    const QStringList names = tableNames();
    if (names.contains(name))
        return name;
    const auto it = std::find_if(names.begin(), names.end(),
                                 [&](const QString& n) { return sameTableName(n, name); });
    return it != names.end() ? *it : QString();
}

QStringList Catalog::columnNames(const QString& table) {
    SqlStatement st(
        *this, isServer()
                   ? QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON "
                                    "c.oid = a.attrelid JOIN pg_namespace n ON n.oid = "
                                    "c.relnamespace WHERE n.nspname = ?1 AND c.relname = ?2 "
                                    "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum")
                   : QStringLiteral("SELECT name FROM pragma_table_info(?2)"));
    if (isServer())
        st.bindText(1, QString::fromLatin1(ServerSchema));
    st.bindText(2, table);
    QStringList cols;
    while (st.step())
        cols.append(st.textValue(0));
    return cols;
}

bool Catalog::inTransaction() {
    if (m_pg != nullptr)
        return m_pg->inTransaction();
    return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

void Catalog::exec(const QString& sql, const QVariantList& values) {
    SqlStatement st(*this, sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.run();
}

QVariant Catalog::scalar(const QString& sql, const QVariantList& values) {
    SqlStatement st(*this, sql);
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

QString Catalog::rowKey() const {
    return isServer() ? QStringLiteral("ctid") : QStringLiteral("rowid");
}

bool Catalog::isIntegerColumn(const QString& table, const QString& column) {
    if (!isServer())
        return false; // a column's declared type does not bind its values
    SqlStatement st(*this, QStringLiteral("SELECT a.atttypid IN (20, 21, 23) AND a.attnotnull "
                                          "FROM pg_attribute a "
                                          "JOIN pg_class c ON c.oid = a.attrelid JOIN "
                                          "pg_namespace n ON n.oid = c.relnamespace WHERE "
                                          "n.nspname = ?1 AND c.relname = ?2 AND a.attname = ?3 "
                                          "AND a.attnum > 0 AND NOT a.attisdropped"));
    st.bindText(1, QString::fromLatin1(ServerSchema));
    st.bindText(2, table);
    st.bindText(3, column);
    return st.step() && st.intValue(0) != 0;
}

QString Catalog::rowKeyIs(const QString& parameter) const {
    if (!isServer())
        return QStringLiteral("rowid = ") + parameter;
    return QStringLiteral("ctid = ('(' || (%1::bigint / 65536) || ',' || (%1::bigint % 65536) || "
                          "')')::tid")
        .arg(parameter);
}

QString Catalog::notIndexed() const {
    return isServer() ? QString() : QStringLiteral(" NOT INDEXED");
}

QString Catalog::likeIgnoringAsciiCase(const QString& column, const QString& parameter) const {
    if (!isServer())
        return QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(column, parameter);
    // Under the "C" collation lower() folds ASCII letters only. The server's
    // search index is made on this very expression (ServerSearchIndex), so
    // it serves the filter and the server knows how many rows it gives.
    return QStringLiteral("lower(%1 COLLATE \"C\") LIKE lower(%2 COLLATE \"C\") ESCAPE '\\'")
        .arg(column, parameter);
}

QString Catalog::leadingInteger(const QString& expression) const {
    if (!isServer())
        return QStringLiteral("CAST(%1 AS INTEGER)").arg(expression);
    return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE coalesce(substring(%1::text from "
                          "'^[ \\t\\n\\r]*([-+]?[0-9]{1,18})')::bigint, 0) END")
        .arg(expression);
}
