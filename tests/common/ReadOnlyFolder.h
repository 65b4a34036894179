/*
 * Makes a folder that the running process cannot write in, for as long as one object lives: the
 * constructor creates and locks the folder, and the destructor unlocks it. A process that is not
 * root loses write permission through the folder's mode. Root, whom modes do not stop, gets the
 * file system's immutable flag instead, set and cleared through setImmutable. ok() tells whether
 * the lock took, so a test can skip when the file system refuses the flag.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A folder this process cannot write in. File modes do not stop root, so as
// root the folder is made immutable instead; undone when it goes.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path) : m_path(std::move(path)) {
        QDir().mkpath(m_path);
        m_native = QFile::encodeName(m_path);
        if (::geteuid() != 0)
            m_ok = ::chmod(m_native.constData(), 0555) == 0;
        else
            m_ok = setImmutable(true);
    }
    ~ReadOnlyFolder() {
        // As non-root the mode goes back to 0755 even if the first chmod failed; as root the flag
        // is cleared only when it was set.
        if (::geteuid() != 0)
            ::chmod(m_native.constData(), 0755);
        else if (m_ok)
            setImmutable(false);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] const QString& path() const { return m_path; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(m_native.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            // Only the immutable bit changes; every other flag read back by FS_IOC_GETFLAGS is
            // written back unchanged.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    QByteArray m_native;
    bool m_ok = false;
};
