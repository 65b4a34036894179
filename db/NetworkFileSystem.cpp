/*
 * Tells whether a catalogue's file system is reached over a network, by comparing the statfs magic
 * number against a list of remote types. FUSE mounts share one magic number, so for them the
 * mount's type name decides. isOnNetworkFileSystem examines the file, or the folder a new file
 * would go in, and asks QStorageInfo for the type name only when the magic number is FUSE's.
 */
#include "db/NetworkFileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <linux/magic.h>
#include <sys/vfs.h>

#include <array>

namespace {

// Types missing from older kernel headers.
constexpr qint64 Ocfs2Magic = 0x7461636f;
constexpr qint64 Gfs2Magic = 0x01161970;
constexpr qint64 LustreMagic = 0x0bd00bd0;

constexpr std::array<qint64, 12> RemoteTypes{
    NFS_SUPER_MAGIC,  SMB_SUPER_MAGIC, CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC,
    CODA_SUPER_MAGIC, AFS_SUPER_MAGIC, AFS_FS_MAGIC,     V9FS_MAGIC,
    CEPH_SUPER_MAGIC, Ocfs2Magic,      Gfs2Magic,        LustreMagic,
};

} // namespace

bool isNetworkFileSystem(qint64 statfsType, const QString& mountType) {
    // A magic number with its top bit set can arrive sign-extended to a negative 64-bit value.
    // Keeping only the low 32 bits brings it back to the form the list holds.
    const auto type = static_cast<qint64>(static_cast<quint32>(statfsType));
    for (const qint64 remote : RemoteTypes) {
        if (type == remote)
            return true;
    }
    if (type == FUSE_SUPER_MAGIC)
        return mountType != QLatin1String("fuseblk");
    return false;
}

bool isOnNetworkFileSystem(const QString& path) {
    const QFileInfo info(path);
    // For a file not yet created, the folder it would go in is examined. If that folder is missing
    // too, statfs fails and the path counts as remote.
    const QString existing = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    struct statfs fs {};
    if (::statfs(QFile::encodeName(existing).constData(), &fs) != 0)
        return true;
    const auto type = static_cast<qint64>(fs.f_type);
    // The mount's type name is looked up only for FUSE, since isNetworkFileSystem ignores it for
    // every other type.
    if (static_cast<quint32>(type) != FUSE_SUPER_MAGIC)
        return isNetworkFileSystem(type, QString());
    return isNetworkFileSystem(type, QString::fromLatin1(QStorageInfo(existing).fileSystemType()));
}
