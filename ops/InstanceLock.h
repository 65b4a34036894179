#pragma once

#include <QCoreApplication>
#include <QLockFile>
#include <QString>

#include <memory>

// One running program per catalogue: two would each compact the file on exit
// and one would lose the other's writes. The lock is a file beside the
// catalogue ("Vinmark.mdb.lock"). A lock whose owner cannot be shown to be
// alive is taken over: one left by a process that no longer runs, an empty
// file (what a power cut leaves of a fresh lock), one that cannot be read or
// makes no sense, and one written on another computer.
class InstanceLock {
    Q_DECLARE_TR_FUNCTIONS(InstanceLock)

public:
    explicit InstanceLock(const QString& databasePath);

    // False only when a process shown to be running holds the lock. A folder
    // where no lock can be written (read-only media) does not stop the
    // program: nothing can be written or compacted there either.
    [[nodiscard]] bool tryLock();
    // The refusal shown when another process holds it; names the catalogue.
    [[nodiscard]] QString refusalText() const;
    // What the status bar says after a lock was taken over; empty otherwise.
    [[nodiscard]] QString takeOverText() const { return m_takeOver; }
    [[nodiscard]] QString lockPath() const { return m_databasePath + QStringLiteral(".lock"); }

private:
    // Why the owner of the lock file cannot be shown to be alive; empty when
    // it can (it runs on this computer, or holds the file locked).
    [[nodiscard]] QString ownerUnprovenReason();

    QString m_databasePath;
    std::unique_ptr<QLockFile> m_lock;
    QLockFile::LockError m_error = QLockFile::NoError;
    QString m_takeOver;
};
