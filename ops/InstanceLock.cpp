#include "ops/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(const QString& databasePath)
    : m_databasePath(databasePath), m_lock(std::make_unique<QLockFile>(lockPath())) {
    // A lock is stale only when its owner is gone, never by age: a
    // catalogue may stay open for days.
    m_lock->setStaleLockTime(0);
}

QString InstanceLock::ownerUnprovenReason() {
    const QByteArray path = QFile::encodeName(lockPath());
    // A running holder keeps the file locked for its whole life; a lock it
    // holds is proof enough, whatever the file says.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? QString() : tr("読めないロックファイル");
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (held)
        return {};
    if (QFileInfo(lockPath()).size() == 0)
        return tr("空のロックファイル");
    qint64 pid = 0;
    QString host;
    QString app;
    if (!m_lock->getLockInfo(&pid, &host, &app))
        return tr("読めないロックファイル");
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return tr("別のコンピューター（%1）のロックファイル").arg(host);
    // Written on this computer by a process that still runs: it is alive.
    return {};
}

bool InstanceLock::tryLock() {
    if (m_lock->isLocked())
        return true;
    const auto tookOver = [this](const QString& reason) {
        m_takeOver = tr("前回のロックを引き継ぎました（%1）").arg(reason);
    };
    const QByteArray path = QFile::encodeName(lockPath());
    const bool existed = ::access(path.constData(), F_OK) == 0;
    bool ok = m_lock->tryLock(0);
    m_error = ok ? QLockFile::NoError : m_lock->error();
    if (ok && existed) {
        // Qt took over a lock of a process that no longer runs.
        tookOver(tr("終了したプロセスのロックファイル"));
    } else if (!ok && m_error == QLockFile::LockFailedError &&
               ::access(path.constData(), F_OK) != 0) {
        // Its owner let go just now.
        ok = m_lock->tryLock(0);
        m_error = ok ? QLockFile::NoError : m_lock->error();
    } else if (!ok && m_error == QLockFile::LockFailedError) {
        const QString reason = ownerUnprovenReason();
        if (!reason.isEmpty() && ::unlink(path.constData()) == 0) {
            ok = m_lock->tryLock(0);
            m_error = ok ? QLockFile::NoError : m_lock->error();
            if (ok)
                tookOver(reason + tr("。持ち主が動いていることを確かめられません"
                                     "でした"));
        }
    }
    return ok || m_error != QLockFile::LockFailedError;
}

QString InstanceLock::refusalText() const {
    return tr("Tobrel は既にこのカタログで動いています:\n%1\n"
              "二つ目は起動できません。")
        .arg(QDir::toNativeSeparators(m_databasePath));
}
