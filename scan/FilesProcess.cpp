#include "scan/FilesProcess.h"

#include "scan/FileNameCodec.h"
#include "scan/PosixFs.h"
#include "scan/Volumes.h"
#include "scan/Wildcard.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr std::size_t dentsSize = 64 * 1024;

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
    const FdGuard fd(openLongPath(encodeFileName(dir), O_RDONLY | O_DIRECTORY));
    if (!fd.valid())
        return 0; // a root that is missing or unreadable yields nothing
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return 0;
    if (!m_dents)
        m_dents = std::make_unique<char[]>(dentsSize);
    m_matcher = std::make_unique<WildcardMatcher>(criteria);
    m_recurse = recurse;
    m_counting = counting;
    levelAt(0).dirText = dir;
    return walkFolder(fd.get(), st.st_dev, 0);
}

TFilesProcess::Level& TFilesProcess::levelAt(std::size_t depth) {
    while (m_levels.size() <= depth)
        m_levels.push_back(std::make_unique<Level>());
    return *m_levels[depth];
}

void TFilesProcess::readFolder(int dirfd, Level& level) {
    level.names.clear();
    level.entries.clear();
    for (;;) {
        const ssize_t n = ::getdents64(dirfd, m_dents.get(), dentsSize);
        if (n <= 0)
            break; // end, or the folder vanished or failed mid-read: keep what came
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
}

qint64 TFilesProcess::walkFolder(int dirfd, dev_t dev, std::size_t depth) {
    readFolder(dirfd, levelAt(depth));
    qint64 local = 0;
    if (m_recurse) {
        const std::size_t count = levelAt(depth).entries.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (fCancel)
                return 0;
            // Re-fetched each time: deeper levels may grow m_levels.
            Level& level = *m_levels[depth];
            const Entry e = level.entries[i];
            const char* name = level.names.data() + e.offset;
            if (e.kind != Kind::Folder || name[0] == '.')
                continue; // hidden folders are not entered
            const FdGuard sub(
                ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub.valid())
                continue; // vanished, unreadable, or replaced by a link
            struct statx sx {};
            if (::statx(sub.get(), "", AT_EMPTY_PATH, STATX_TYPE, &sx) != 0)
                continue;
            const dev_t subDev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
            const bool mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                                   (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
            if (subDev != dev || mountRoot)
                continue; // another volume: catalogued on its own
            Level& child = levelAt(depth + 1);
            const Level& self = *m_levels[depth];
            child.dirText = self.dirText;
            appendDecodedFileName(child.dirText, QByteArrayView(name, e.length));
            child.dirText += QLatin1Char('/');
            local += walkFolder(sub.get(), dev, depth + 1);
        }
    }
    const Level& level = *m_levels[depth];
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
