#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One running program per catalogue: two would each compact the file on exit
// and one would lose the other's writes. The lock is a file beside the
// catalogue ("Vinmark.mdb.lock"); a lock left by a process that no longer
// runs is taken over.
class InstanceLock {
public:
    explicit InstanceLock(const QString& databasePath);

    // False only when another running process holds the lock. A folder where
    // no lock can be written (read-only media) does not stop the program:
    // nothing can be written or compacted there either.
    [[nodiscard]] bool tryLock();
    // The refusal shown when another process holds it; names the catalogue.
    [[nodiscard]] QString refusalText() const;
    [[nodiscard]] QString lockPath() const { return m_databasePath + QStringLiteral(".lock"); }

private:
    QString m_databasePath;
    std::unique_ptr<QLockFile> m_lock;
    QLockFile::LockError m_error = QLockFile::NoError;
};
