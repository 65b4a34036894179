#include "scan/PosixFs.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

FdGuard::~FdGuard() {
    reset();
}

void FdGuard::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

QString errnoText(int error) {
    char buffer[256];
    // The GNU strerror_r: returns the text, in buffer or in a static table.
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

namespace {

// Opens the folder holding the tail of a too-long path; rest receives the
// part left to resolve relative to the returned descriptor.
int openLeadingFolders(const QByteArray& path, QByteArray& rest) {
    int dirfd = path.startsWith('/') ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD;
    qsizetype pos = path.startsWith('/') ? 1 : 0;
    const qsizetype limit = PATH_MAX - 1;
    while (path.size() - pos > limit) {
        // The longest run of whole pieces that open() can take at once.
        qsizetype cut = path.lastIndexOf('/', pos + limit);
        if (cut <= pos) {
            if (dirfd >= 0 && dirfd != AT_FDCWD)
                ::close(dirfd);
            errno = ENAMETOOLONG;
            return -1;
        }
        const QByteArray piece = path.mid(pos, cut - pos);
        const int next = ::openat(dirfd, piece.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirfd >= 0 && dirfd != AT_FDCWD)
            ::close(dirfd);
        if (next < 0)
            return -1;
        dirfd = next;
        pos = cut + 1;
    }
    rest = path.mid(pos);
    return dirfd;
}

} // namespace

int openLongPath(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd >= 0 || errno != ENAMETOOLONG)
        return fd;
    QByteArray rest;
    const int dirfd = openLeadingFolders(path, rest);
    if (dirfd < 0)
        return -1;
    const int result = ::openat(dirfd, rest.isEmpty() ? "." : rest.constData(), flags | O_CLOEXEC);
    if (dirfd != AT_FDCWD)
        ::close(dirfd);
    return result;
}

bool statLongPath(const QByteArray& path, struct stat& st) {
    if (::stat(path.constData(), &st) == 0)
        return true;
    if (errno != ENAMETOOLONG)
        return false;
    QByteArray rest;
    const int dirfd = openLeadingFolders(path, rest);
    if (dirfd < 0)
        return false;
    const int rc =
        rest.isEmpty() ? ::fstat(dirfd, &st) : ::fstatat(dirfd, rest.constData(), &st, 0);
    if (dirfd != AT_FDCWD)
        ::close(dirfd);
    return rc == 0;
}
