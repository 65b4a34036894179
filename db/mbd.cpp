#include "db/mbd.h"

#include "db/DbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Connection {
public:
    Connection(const QString& path, int flags) {
        const QByteArray p = QFile::encodeName(path);
        if (sqlite3_open_v2(p.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            const DbError error = DbError::fromSqlite(m_db);
            sqlite3_close(m_db);
            throw error;
        }
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    [[nodiscard]] sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

void syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void syncFolderOf(const QString& path) {
    syncFile(QFileInfo(path).absolutePath());
}

// A catalogue kept with a write-ahead log holds its latest commits in the log
// beside it. Going back to a rollback journal writes them into the file and
// removes the log, and is refused while any other connection has the file
// open: the copy is then complete, and no log of the old file is left to be
// applied to the copy that takes its name.
void settleJournal(const QString& path) {
    {
        const Connection db(path, SQLITE_OPEN_READWRITE);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db.get(), "PRAGMA journal_mode = DELETE", -1, &st, nullptr) !=
            SQLITE_OK) {
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db.get())));
        }
        const int rc = sqlite3_step(st);
        const QByteArray mode =
            rc == SQLITE_ROW ? QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                             : QByteArray();
        const QString text = QString::fromUtf8(sqlite3_errmsg(db.get()));
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW)
            throw DbError(text);
        if (mode.compare("delete", Qt::CaseInsensitive) != 0)
            throw DbError(
                QCoreApplication::translate("mbd", "%1 のログをカタログに書き戻せません。")
                    .arg(path));
    }
    if (QFileInfo::exists(path + QStringLiteral("-wal")))
        throw DbError(
            QCoreApplication::translate("mbd", "%1 のログをカタログに書き戻せません。").arg(path));
}

} // namespace

void CompactMdb(const QString& SourceMdbPath, const QString& TargetMdbPath) {
    if (QFileInfo::exists(TargetMdbPath))
        throw DbError(
            QCoreApplication::translate("mbd", "%1 は既に存在します。").arg(TargetMdbPath));
    const Connection source(SourceMdbPath, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(source.get(), "VACUUM INTO ?1", -1, &st, nullptr) != SQLITE_OK)
        throw DbError::fromSqlite(source.get());
    const QByteArray target = TargetMdbPath.toUtf8();
    sqlite3_bind_text(st, 1, target.constData(), static_cast<int>(target.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    const DbError error = DbError::fromSqlite(source.get());
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw error;
}

QString catalogueFileOf(const QString& path) {
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A loop of links ends somewhere: opening then fails with the usual message.
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray encoded = QFile::encodeName(current);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(encoded.constData(), target.data(), target.size());
        if (n <= 0 || n >= target.size())
            break;
        target.truncate(n);
        const QString next = QFile::decodeName(target);
        current = QDir::cleanPath(
            QFileInfo(next).isAbsolute() ? next : QFileInfo(current).absolutePath() + u'/' + next);
    }
    return current;
}

QString temporaryFileFor(const QString& databasePath, const QString& temporaryPath) {
    const QString target = catalogueFileOf(databasePath);
    if (target == QDir::cleanPath(QFileInfo(databasePath).absoluteFilePath()))
        return temporaryPath;
    return QFileInfo(target).dir().filePath(QFileInfo(temporaryPath).fileName());
}

void removeCompactionLeftovers(const QString& databasePath, const QString& temporaryPath) {
    for (const QString& temp : {temporaryPath, temporaryFileFor(databasePath, temporaryPath)}) {
        for (const QString& file : {temp, temp + QStringLiteral("-journal")}) {
            const QByteArray encoded = QFile::encodeName(file);
            struct stat st {};
            if (::lstat(encoded.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
                ::unlink(encoded.constData());
        }
    }
}

void compactCatalogFile(const QString& databasePath, const QString& temporaryPath) {
    // Through a link, the file it leads to is compacted and replaced, so
    // the link and its target stay one catalogue.
    const QString database = catalogueFileOf(databasePath);
    const QString temporary = temporaryFileFor(databasePath, temporaryPath);
    const QByteArray temp = QFile::encodeName(temporary);
    const QByteArray journal = QFile::encodeName(temporary + QStringLiteral("-journal"));
    // A journal left beside an old copy would be taken for the new one's.
    ::unlink(journal.constData());
    if (QFileInfo::exists(temporary) || QFileInfo(temporary).isSymLink()) {
        if (::unlink(temp.constData()) != 0) {
            throw DbError(QCoreApplication::translate("mbd", "%1 を削除できません: %2")
                              .arg(temporary, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    settleJournal(database);
    try {
        CompactMdb(database, temporary);
        // The copy takes the catalogue's permissions, not the default ones: a
        // private catalogue must not come back readable by everyone.
        struct stat st {};
        if (::stat(QFile::encodeName(database).constData(), &st) == 0)
            ::chmod(temp.constData(), st.st_mode & 07777);
        // The copy must be on disk before it replaces the only other copy.
        syncFile(temporary);
        if (::rename(temp.constData(), QFile::encodeName(database).constData()) != 0) {
            throw DbError(QCoreApplication::translate("mbd", "%1 を置き換えられません: %2")
                              .arg(database, QString::fromLocal8Bit(std::strerror(errno))));
        }
        syncFolderOf(database);
    } catch (...) {
        // A copy that failed half-way (a full disk) can leave its journal too.
        ::unlink(temp.constData());
        ::unlink(journal.constData());
        throw;
    }
}
