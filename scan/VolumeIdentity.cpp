#include "scan/VolumeIdentity.h"

#include "scan/FileNameCodec.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace {

// The entry of a udev links folder that leads to device `dev`; nullopt when
// the folder does not exist, empty when no entry leads there.
std::optional<QString> linkTo(const QByteArray& folder, dev_t dev) {
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return std::nullopt;
    QString found;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name.startsWith('.'))
            continue;
        struct stat st {};
        if (::stat((folder + '/' + name).constData(), &st) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == dev) {
            found = decodeFileName(unescapeUdevName(name));
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

VolumeIdentity identifyVolume(const VolumeInfo& volume, const QString& linksFolder,
                              bool askRemote) {
    VolumeIdentity id;
    id.fsType = volume.fsType;
    const QByteArray root = encodeFileName(volume.root);
    const bool remote = volume.driveType == mtDRIVE_REMOTE;
    if (remote && !askRemote)
        return id;

    // The links lead to block devices; a file system without one (tmpfs, a
    // network share) has no UUID or label there.
    struct stat dev {};
    const QByteArray device = encodeFileName(volume.device);
    if (!remote && volume.device.startsWith(QLatin1Char('/')) &&
        ::stat(device.constData(), &dev) == 0 && S_ISBLK(dev.st_mode)) {
        const QByteArray links = encodeFileName(linksFolder);
        id.uuid = linkTo(links + "/by-uuid", dev.st_rdev).value_or(QString());
        id.label = linkTo(links + "/by-label", dev.st_rdev);
    } else if (!remote) {
        // Nothing but a block device carries a label.
        id.label = QString();
    }

    // A share's id says nothing lasting about it: the share is known by its
    // mount point, as before.
    struct statfs fs {};
    if (!remote && ::statfs(root.constData(), &fs) == 0) {
        int words[2] = {};
        static_assert(sizeof fs.f_fsid == sizeof words);
        std::memcpy(words, &fs.f_fsid, sizeof words);
        if (words[0] != 0 || words[1] != 0) {
            id.fsid =
                QString::fromLatin1(FsidPrefix) + QStringLiteral("%1%2")
                                                      .arg(uint(words[0]), 8, 16, QLatin1Char('0'))
                                                      .arg(uint(words[1]), 8, 16, QLatin1Char('0'));
        }
    }
    struct statvfs vfs {};
    if (::statvfs(root.constData(), &vfs) == 0) {
        id.capacity = qint64(vfs.f_blocks) * qint64(vfs.f_frsize);
        id.free = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    }
    return id;
}

VolumeIdentity identifyVolumeOf(const QString& path, const QString& linksFolder) {
    const QList<VolumeInfo> volumes = mountedVolumes();
    const QString root = VolumeResolver(volumes).rootOf(path);
    // The latest mount on a point is the one seen there.
    for (auto it = volumes.crbegin(); it != volumes.crend(); ++it) {
        if (it->root == root)
            return identifyVolume(*it, linksFolder);
    }
    VolumeInfo bare;
    bare.root = root;
    return identifyVolume(bare, linksFolder);
}
