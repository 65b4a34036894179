#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// Small POSIX helpers on byte paths shared by the walker and the size look-up.

// Owns a file descriptor; closes it on every way out.
class FdGuard {
public:
    explicit FdGuard(int fd = -1) : m_fd(fd) {}
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    ~FdGuard();
    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }
    // Closes the descriptor held, if any, and takes fd.
    void reset(int fd = -1);

private:
    int m_fd;
};

// open() that also reaches paths longer than PATH_MAX, by opening the leading
// folders a piece at a time and continuing relative to them. -1 on failure.
[[nodiscard]] int openLongPath(const QByteArray& path, int flags);

// stat() (links followed) that also reaches paths longer than PATH_MAX.
[[nodiscard]] bool statLongPath(const QByteArray& path, struct stat& st);

// The system's text for an errno value; safe on any thread.
[[nodiscard]] QString errnoText(int error);
