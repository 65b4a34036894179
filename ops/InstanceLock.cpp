#include "ops/InstanceLock.h"

#include <QDir>

InstanceLock::InstanceLock(const QString& databasePath)
    : m_databasePath(databasePath), m_lock(std::make_unique<QLockFile>(lockPath())) {
    // A lock is stale only when its process is gone, never by age: a
    // catalogue may stay open for days.
    m_lock->setStaleLockTime(0);
}

bool InstanceLock::tryLock() {
    if (m_lock->isLocked())
        return true;
    const bool ok = m_lock->tryLock(0);
    m_error = ok ? QLockFile::NoError : m_lock->error();
    return ok || m_error != QLockFile::LockFailedError;
}

QString InstanceLock::refusalText() const {
    return QStringLiteral("Tobrel は既にこのカタログで動いています:\n%1\n"
                          "二つ目は起動できません。")
        .arg(QDir::toNativeSeparators(m_databasePath));
}
