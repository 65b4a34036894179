#include "scan/FilesProcess.h"

#include "scan/FileNameCodec.h"
#include "scan/PosixFs.h"
#include "scan/Volumes.h"
#include "scan/Wildcard.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr std::size_t dentsSize = 64 * 1024;

// Folders held open at once along the walked path. Deeper trees re-open a
// folder by its path when the walk returns to it, which is rare enough not
// to show, while a bounded count keeps descriptors for everything else.
constexpr std::size_t maxOpenFolders = 16;

// A folder that is no longer there (or is no longer a folder) vanished
// during the walk; it was not unreadable.
bool vanished(int error) {
    return error == ENOENT || error == ENOTDIR;
}

bool outOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

enum class Kind : quint8 { Folder, File, FolderLink };

// Upper-case ASCII: the order in which the original platform's file system
// listed names ('_' after the letters, as there).
constexpr unsigned char foldByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The first eight folded bytes, big-endian, so most comparisons are one
// integer comparison.
quint64 sortKey(const char* name, std::size_t len) {
    quint64 key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < len ? foldByte(static_cast<unsigned char>(name[i])) : 0);
    return key;
}

} // namespace

struct TFilesProcess::Entry {
    quint64 key;
    quint32 offset; // into Level::names, NUL-terminated
    quint16 length;
    Kind kind;
};

struct TFilesProcess::Level {
    std::vector<char> names;
    std::vector<Entry> entries;
    QString dirText; // the folder's full path with its trailing '/'
    FdGuard fd;      // open while its subfolders are opened, unless closed to save descriptors
    dev_t dev = 0;   // identity, checked when the folder is opened again by path
    ino_t ino = 0;
};

TFilesProcess::TFilesProcess() = default;
TFilesProcess::~TFilesProcess() = default;

QStringList TFilesProcess::rootsOf(const QList<VolumeInfo>& volumes, TMediaTypesSet types) {
    QStringList roots;
    for (const VolumeInfo& v : volumes) {
        if (v.driveType && types.contains(*v.driveType))
            roots.append(v.root);
    }
    return roots;
}

QStringList TFilesProcess::rootList() const {
    if (!fPath.isEmpty())
        return {fPath};
    if (fMediaTypes.isEmpty())
        return {};
    return rootsOf(mountedVolumes(), fMediaTypes);
}

bool TFilesProcess::Execute() {
    bool result = false;
    fFileCount = 0;
    fCancel = false;
    fUnreadable.clear();
    try {
        for (const QString& root : rootList())
            RecurseProcess(root, fCriteria, fRecurse);
        result = true;
    } catch (...) {
        result = false;
    }
    m_levels.clear();
    if (fOnProcessingFinished)
        fOnProcessingFinished(this);
    return result;
}

qint64 TFilesProcess::Count() {
    qint64 result = 0;
    fFileCount = 0;
    fCancel = false;
    fUnreadable.clear();
    try {
        for (const QString& root : rootList())
            CountFiles(root, fCriteria, fRecurse);
        result = fFileCount;
    } catch (...) {
        result = 0;
    }
    m_levels.clear();
    return result;
}

int TFilesProcess::RecurseProcess(const QString& DirPath, const QString& Criteria, bool Recurse) {
    return static_cast<int>(walkRoot(DirPath, Criteria, Recurse, false));
}

qint64 TFilesProcess::CountFiles(const QString& DirPath, const QString& Criteria, bool Recurse) {
    return walkRoot(DirPath, Criteria, Recurse, true);
}

qint64 TFilesProcess::walkRoot(const QString& dirPath, const QString& criteria, bool recurse,
                               bool counting) {
    QString dir = dirPath;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const int fd = openLongPath(encodeFileName(dir), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        // A missing root yields nothing; one that is there but unreadable is noted.
        if (!vanished(errno))
            noteUnreadable(dir, errno);
        return 0;
    }
    Level& root = levelAt(0);
    root.fd.reset(fd);
    m_openLevels = 1;
    m_maxOpenLevels = maxOpenFolders;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        noteUnreadable(dir, errno);
        closeAllLevels();
        return 0;
    }
    root.dev = st.st_dev;
    root.ino = st.st_ino;
    root.dirText = dir;
    if (!m_dents)
        m_dents = std::make_unique<char[]>(dentsSize);
    m_matcher = std::make_unique<WildcardMatcher>(criteria);
    m_recurse = recurse;
    m_counting = counting;
    try {
        const qint64 found = walkFolder(st.st_dev, 0);
        closeAllLevels();
        return found;
    } catch (...) {
        closeAllLevels();
        throw;
    }
}

TFilesProcess::Level& TFilesProcess::levelAt(std::size_t depth) {
    while (m_levels.size() <= depth)
        m_levels.push_back(std::make_unique<Level>());
    return *m_levels[depth];
}

void TFilesProcess::noteUnreadable(const QString& path, int error) {
    fUnreadable.append({path, errnoText(error)});
}

void TFilesProcess::closeLevel(Level& level) {
    if (!level.fd.valid())
        return;
    level.fd.reset();
    --m_openLevels;
}

void TFilesProcess::closeAllLevels() {
    for (const std::unique_ptr<Level>& level : m_levels)
        level->fd.reset();
    m_openLevels = 0;
}

// Closes the open folder nearest the root above depth; false when none is.
bool TFilesProcess::closeShallowest(std::size_t depth) {
    for (std::size_t d = 0; d < depth; ++d) {
        if (m_levels[d]->fd.valid()) {
            closeLevel(*m_levels[d]);
            return true;
        }
    }
    return false;
}

bool TFilesProcess::reopen(Level& level) {
    const int fd = openLongPath(encodeFileName(level.dirText), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != level.dev || st.st_ino != level.ino) {
        // Moved or replaced since it was read: what is at its path now is
        // another folder, not to be walked in its place.
        ::close(fd);
        errno = ENOENT;
        return false;
    }
    level.fd.reset(fd);
    ++m_openLevels;
    return true;
}

// Opens subfolder name of the folder at depth, within the descriptor bound.
// -1 with errno set on failure.
int TFilesProcess::openSubfolder(std::size_t depth, const char* name) {
    Level& parent = *m_levels[depth];
    for (;;) {
        // Room for the subfolder, and for its parent if that was closed.
        const std::size_t needed = parent.fd.valid() ? 1 : 2;
        while (m_openLevels + needed > m_maxOpenLevels && closeShallowest(depth)) {
        }
        if (!parent.fd.valid() && !reopen(parent))
            return -1;
        const int fd =
            ::openat(parent.fd.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ++m_openLevels;
            return fd;
        }
        const int error = errno;
        // Out of descriptors: hold fewer from now on, and try again once one
        // of ours is given back.
        if (!outOfDescriptors(error) || !closeShallowest(depth)) {
            errno = error;
            return -1;
        }
        m_maxOpenLevels = std::max<std::size_t>(2, m_openLevels + 1);
    }
}

// Reads a folder's entries in name order; 0, or the errno of a read that
// failed part-way (what came before it is kept).
int TFilesProcess::readFolder(int dirfd, Level& level) {
    level.names.clear();
    level.entries.clear();
    int error = 0;
    for (;;) {
        const ssize_t n = ::getdents64(dirfd, m_dents.get(), dentsSize);
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        for (ssize_t pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(m_dents.get() + pos);
            pos += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            unsigned char type = d->d_type;
            Kind kind = Kind::File;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone since it was listed
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            if (type == DT_DIR) {
                kind = Kind::Folder;
            } else if (type == DT_LNK) {
                // A link that leads to a folder is neither entered nor a file;
                // any other link, dangling or looping ones too, is a file.
                struct stat st {};
                if (::fstatat(dirfd, name, &st, 0) == 0 && S_ISDIR(st.st_mode))
                    kind = Kind::FolderLink;
            }
            const std::size_t len = std::strlen(name);
            Entry e{sortKey(name, len), static_cast<quint32>(level.names.size()),
                    static_cast<quint16>(len), kind};
            level.names.insert(level.names.end(), name, name + len + 1);
            level.entries.push_back(e);
        }
    }
    const char* base = level.names.data();
    std::sort(level.entries.begin(), level.entries.end(), [base](const Entry& a, const Entry& b) {
        if (a.key != b.key)
            return a.key < b.key;
        const auto* x = reinterpret_cast<const unsigned char*>(base + a.offset);
        const auto* y = reinterpret_cast<const unsigned char*>(base + b.offset);
        for (std::size_t i = 0;; ++i) {
            const unsigned char fx = foldByte(x[i]);
            const unsigned char fy = foldByte(y[i]);
            if (fx != fy)
                return fx < fy;
            if (x[i] == 0)
                break;
        }
        // Equal but for letter case: a fixed order all the same.
        return std::strcmp(base + a.offset, base + b.offset) < 0;
    });
    return error;
}

// Walks the folder at depth, whose descriptor is open on entry; it is closed
// on the way out.
qint64 TFilesProcess::walkFolder(dev_t dev, std::size_t depth) {
    // Levels are held by pointer, so references stay valid as deeper ones are added.
    Level& level = *m_levels[depth];
    const int readError = readFolder(level.fd.get(), level);
    if (readError != 0 && !vanished(readError))
        noteUnreadable(level.dirText, readError);
    qint64 local = 0;
    if (m_recurse) {
        for (std::size_t i = 0; i < level.entries.size(); ++i) {
            if (fCancel) {
                closeLevel(level);
                return 0;
            }
            const Entry e = level.entries[i];
            const char* name = level.names.data() + e.offset;
            if (e.kind != Kind::Folder || name[0] == '.')
                continue; // hidden folders are not entered
            Level& child = levelAt(depth + 1);
            child.dirText = level.dirText;
            appendDecodedFileName(child.dirText, QByteArrayView(name, e.length));
            child.dirText += QLatin1Char('/');
            const int fd = openSubfolder(depth, name);
            if (fd < 0) {
                // Vanished, or replaced by a link (ELOOP under O_NOFOLLOW): not unreadable.
                if (!vanished(errno) && errno != ELOOP)
                    noteUnreadable(child.dirText, errno);
                continue;
            }
            child.fd.reset(fd);
            struct statx sx {};
            if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &sx) != 0) {
                noteUnreadable(child.dirText, errno);
                closeLevel(child);
                continue;
            }
            const dev_t subDev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
            const bool mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                                   (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
            if (subDev != dev || mountRoot) {
                closeLevel(child); // another volume: catalogued on its own
                continue;
            }
            child.dev = subDev;
            child.ino = sx.stx_ino;
            local += walkFolder(dev, depth + 1);
        }
    }
    closeLevel(level);
    for (const Entry& e : level.entries) {
        if (fCancel)
            break;
        if (e.kind != Kind::File)
            continue;
        const QByteArrayView name(level.names.data() + e.offset, e.length);
        if (!m_matcher->matches(name))
            continue;
        ++local;
        if (m_counting) {
            ++fFileCount;
            if (fFileCountProgressCallback)
                fFileCountProgressCallback(this, fFileCount, fCancel);
            continue;
        }
        if (!fFileProcessCallback)
            continue;
        m_fileName.truncate(0);
        m_fileName.append(level.dirText);
        appendDecodedFileName(m_fileName, name);
        try {
            fFileProcessCallback(this, m_fileName, local, fCancel);
        } catch (...) {
            // A failing callback loses its own file only.
        }
    }
    return local;
}
