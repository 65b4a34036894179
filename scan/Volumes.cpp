/*
 * Reads the kernel's mount table into VolumeInfo records and finds which mount point holds a path.
 * volumesFromMountInfo parses each mountinfo line and undoes its octal escapes. It attaches labels
 * from the udev by-label folder, read once and only when a block device appears, and sets the
 * drive type through driveTypeFor and the sysfs removable flag. mountedVolumes feeds it the live
 * /proc file. VolumeResolver keeps only the mount point strings, longest first, so the first
 * prefix match in rootOf is the deepest mount.
 */
#include "scan/Volumes.h"

#include "scan/FileNameCodec.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
QByteArray unescapeOctal(QByteArrayView field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // The three digits must lie inside the field. Example: "a\040b" becomes "a b". A backslash
        // without three octal digits, or with a value above 255 such as "\777", is copied as it
        // stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArrayView oct = field.sliced(i + 1, 3);
            bool ok = false;
            const int v = oct.toByteArray().toInt(&ok, 8);
            if (ok && v >= 0 && v < 256) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

} // namespace

QByteArray unescapeUdevName(const QByteArray& name) {
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Example: "My\x20Disk" becomes "My Disk". A "\x" without two valid hex digits after it is
        // copied unchanged.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            bool ok = false;
            const int v = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(name[i]);
    }
    return out;
}

namespace {

// Maps each block device number to its label by stat-ing every link in /dev/disk/by-label. Dot
// entries are skipped. A missing folder gives an empty map, and then no volume gets a label.
QHash<dev_t, QString> labelsByDevice() {
    QHash<dev_t, QString> labels;
    const QByteArray dirPath = "/dev/disk/by-label";
    DIR* dir = ::opendir(dirPath.constData());
    if (dir == nullptr)
        return labels;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name.startsWith('.'))
            continue;
        struct stat st {};
        if (::stat((dirPath + '/' + name).constData(), &st) == 0 && S_ISBLK(st.st_mode))
            labels.insert(st.st_rdev, decodeFileName(unescapeUdevName(name)));
    }
    ::closedir(dir);
    return labels;
}

bool isRemovable(unsigned maj, unsigned min) {
    // /sys/dev/block/M:m is the device; a partition's disk is its parent folder.
    const QString dev = QStringLiteral("/sys/dev/block/%1:%2").arg(maj).arg(min);
    // canonicalPath resolves the sysfs link to the device's real folder, and is empty when no such
    // device exists.
    QString disk = QDir(dev).canonicalPath();
    if (disk.isEmpty())
        return false;
    // A partition's folder holds a "partition" file. Dropping the last piece reaches the whole
    // disk, whose folder carries the removable flag.
    if (QFile::exists(disk + QStringLiteral("/partition")))
        disk = disk.section(QLatin1Char('/'), 0, -2);
    QFile f(disk + QStringLiteral("/removable"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Only the text "1" counts as removable; an unreadable flag counts as fixed.
    return f.readAll().trimmed() == "1";
}

bool startsWithAny(const QString& s, std::initializer_list<const char*> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char* p) { return s.startsWith(QLatin1StringView(p)); });
}

} // namespace

std::optional<TMediaTypes> driveTypeFor(const QString& fsType, bool blockDevice, bool removable) {
    // The checks run in order: virtual, optical, network, memory, then removable or fixed. The
    // first match wins, so "fuse.sshfs" is remote while an unlisted fuse type falls through to
    // fixed.
    static const QStringList virtualFs = {
        "proc",       "sysfs",  "devtmpfs",    "devpts",   "securityfs",  "debugfs",
        "tracefs",    "mqueue", "bpf",         "pstore",   "configfs",    "fusectl",
        "hugetlbfs",  "autofs", "binfmt_misc", "efivarfs", "selinuxfs",   "nsfs",
        "rpc_pipefs", "nfsd",   "cgroup",      "cgroup2",  "fuse.portal", "fuse.gvfsd-fuse",
        "none"};
    if (virtualFs.contains(fsType) || fsType.startsWith(QLatin1StringView("cgroup")))
        return std::nullopt;
    if (fsType == QLatin1StringView("iso9660") || fsType == QLatin1StringView("udf"))
        return mtDRIVE_CDROM;
    // These are prefix matches, so "nfs4" and "smb3" count as remote too.
    if (startsWithAny(fsType, {"nfs", "cifs", "smb", "fuse.sshfs", "sshfs", "9p", "ceph",
                               "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs", "afs",
                               "fuse.rclone", "fuse.s3fs", "lustre"}))
        return mtDRIVE_REMOTE;
    if (fsType == QLatin1StringView("tmpfs") || fsType == QLatin1StringView("ramfs"))
        return mtDRIVE_RAMDISK;
    // Removable only for a block device; the flag is ignored for anything else.
    if (blockDevice && removable)
        return mtDRIVE_REMOVABLE;
    return mtDRIVE_FIXED;
}

QList<VolumeInfo> volumesFromMountInfo(QByteArrayView mountinfo) {
    QList<VolumeInfo> volumes;
    QHash<dev_t, QString> labels;
    bool labelsRead = false;
    for (QByteArrayView line : QByteArray(mountinfo.toByteArray()).split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superopts
        const QList<QByteArray> f = line.toByteArray().split(' ');
        const qsizetype dash = f.indexOf(QByteArray("-"));
        // A usable line has at least six fields before the "-" separator and two after it (type
        // and source). Shorter or blank lines are skipped.
        if (f.size() < 5 || dash < 6 || dash + 2 >= f.size())
            continue;
        const QList<QByteArray> mm = f[2].split(':');
        const unsigned maj = mm.value(0).toUInt();
        const unsigned min = mm.value(1).toUInt();
        VolumeInfo v;
        v.root = decodeFileName(unescapeOctal(f[4]));
        if (!v.root.endsWith(QLatin1Char('/')))
            v.root += QLatin1Char('/');
        v.fsType = QString::fromUtf8(unescapeOctal(f[dash + 1]));
        v.device = decodeFileName(unescapeOctal(f[dash + 2]));
        // Major 0 marks a file system without a device (tmpfs, proc, network shares), so only
        // non-zero majors get a label and a removable check.
        const bool block = maj != 0;
        if (block) {
            // by-label is read at most once per call, and only if some block device is mounted.
            if (!labelsRead) {
                labels = labelsByDevice();
                labelsRead = true;
            }
            v.label = labels.value(makedev(maj, min));
        }
        v.driveType = driveTypeFor(v.fsType, block, block && isRemovable(maj, min));
        // A later mount on the same point hides the earlier one.
        const auto same = std::find_if(volumes.begin(), volumes.end(),
                                       [&](const VolumeInfo& o) { return o.root == v.root; });
        if (same != volumes.end())
            *same = v;
        else
            volumes.append(v);
    }
    // Whatever is mounted inside a system folder (/sys/fs/cgroup, /dev/shm)
    // is plumbing, not a drive.
    QStringList systemRoots;
    // The first pass collects the roots of typeless volumes other than "/". The second pass clears
    // the type of every volume strictly beneath one of them. Example: /dev/ is devtmpfs, so a
    // tmpfs on /dev/shm/ loses its type.
    for (const VolumeInfo& v : volumes) {
        if (!v.driveType && v.root != QLatin1StringView("/"))
            systemRoots.append(v.root);
    }
    for (VolumeInfo& v : volumes) {
        for (const QString& sys : systemRoots) {
            if (v.root != sys && v.root.startsWith(sys))
                v.driveType.reset();
        }
    }
    return volumes;
}

QList<VolumeInfo> mountedVolumes() {
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    // An unreadable mountinfo gives an empty list; a resolver built from it answers "/" for every
    // path.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return volumesFromMountInfo(f.readAll());
}

VolumeResolver::VolumeResolver() : VolumeResolver(mountedVolumes()) {}

VolumeResolver::VolumeResolver(const QList<VolumeInfo>& volumes) {
    // Later mounts hide earlier ones on the same point: keep the last of each.
    for (auto it = volumes.crbegin(); it != volumes.crend(); ++it) {
        if (!m_roots.contains(it->root))
            m_roots.append(it->root);
    }
    // Each root is kept once, then ordered longest first, so "/media/u/BACKUP/" is tried before
    // "/media/" and "/".
    std::stable_sort(m_roots.begin(), m_roots.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

// Example with roots "/media/u/BACKUP/" and "/": "/media/u/BACKUP", one character shorter and
// without its slash, matches the first. "/media/u/BACKUPS/x" does not, and falls to "/".
QString VolumeResolver::rootOf(const QString& path) const {
    for (const QString& root : m_roots) {
        // root ends with '/', so a prefix match ends on a whole piece; the
        // mount point itself without its slash belongs to it as well.
        if (path.startsWith(root) || (path.size() + 1 == root.size() && root.startsWith(path)))
            return root;
    }
    // A path under no recorded root, or any path when the table is empty, falls to the root file
    // system.
    return QStringLiteral("/");
}

QString volumeRootOf(const QString& path) {
    // Parses mountinfo anew on each call, label and sysfs look-ups included.
    return VolumeResolver().rootOf(path);
}
