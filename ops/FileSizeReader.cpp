#include "ops/FileSizeReader.h"

#include "scan/FileNameCodec.h"
#include "scan/PosixFs.h"

#include <QString>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when the UTF-8 text may carry an escaped raw byte (U+F780..U+F7FF,
// encoded EF 9E xx or EF 9F xx).
bool mayCarryEscapes(QByteArrayView utf8) {
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while ((p = static_cast<const char*>(std::memchr(p, 0xEF, size_t(end - p)))) != nullptr) {
        if (end - p >= 2 && (p[1] == '\x9E' || p[1] == '\x9F'))
            return true;
        ++p;
    }
    return false;
}

} // namespace

FileSizeReader::~FileSizeReader() {
    if (m_dirfd >= 0)
        ::close(m_dirfd);
}

qint64 FileSizeReader::sizeOf(QByteArrayView pathUtf8) {
    // The bytes on disk; '/' stays where it is in either form.
    if (mayCarryEscapes(pathUtf8)) {
        m_raw = encodeFileName(QString::fromUtf8(pathUtf8));
    } else {
        m_raw.resize(pathUtf8.size());
        std::memcpy(m_raw.data(), pathUtf8.data(), size_t(pathUtf8.size()));
    }
    const qsizetype rawSlash = m_raw.lastIndexOf('/');
    const QByteArrayView folder = QByteArrayView(m_raw).first(rawSlash + 1);
    if (!m_open || folder != QByteArrayView(m_folder)) {
        m_folder = folder.toByteArray();
        if (m_dirfd >= 0)
            ::close(m_dirfd);
        m_dirfd = rawSlash < 0 ? AT_FDCWD : openLongPath(m_folder, O_PATH | O_DIRECTORY);
        m_open = true;
    }
    const char* name = m_raw.constData() + rawSlash + 1; // NUL-terminated with m_raw
    struct stat st {};
    if (*name == '\0' || m_dirfd == -1 || ::fstatat(m_dirfd, name, &st, 0) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? 0 : static_cast<qint64>(st.st_size);
}
