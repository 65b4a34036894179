#pragma once

// Include in exactly one source file of a test program. It replaces the C
// library's getdents64 for the walker in that program: a folder named
// "read-error" fails with an I/O error after its first batch of entries, as
// a failing disk would part-way through a folder. Every other folder reads
// as usual.

#include <QByteArray>
#include <QByteArrayView>

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" ssize_t getdents64(int fd, void* buffer, size_t length) noexcept {
    if (::lseek(fd, 0, SEEK_CUR) != 0) {
        char target[4096];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n > 0 && QByteArrayView(target, n).endsWith("/read-error")) {
            errno = EIO;
            return -1;
        }
    }
    return ::syscall(SYS_getdents64, fd, buffer, length);
}
