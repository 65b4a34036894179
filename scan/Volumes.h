#pragma once

#include "scan/FilesProcess.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// One mounted volume: what stands in for a logical drive.
struct VolumeInfo {
    QString root; // mount point with a trailing '/': "/" or "/media/u/BACKUP/"
    QString label;
    QString fsType;
    QString device;
    // Empty for virtual file systems (proc, sysfs, cgroup ...): "no root
    // directory", never walked.
    std::optional<TMediaTypes> driveType;
};

// Every mounted volume, in mount order, read from /proc/self/mountinfo.
[[nodiscard]] QList<VolumeInfo> mountedVolumes();

// The same from the text of a mountinfo file; labels and the removable flag
// are still looked up on this system by device number.
[[nodiscard]] QList<VolumeInfo> volumesFromMountInfo(QByteArrayView mountinfo);

// Drive type of a file system; removable applies to block devices only.
[[nodiscard]] std::optional<TMediaTypes> driveTypeFor(const QString& fsType, bool blockDevice,
                                                      bool removable);

// Finds the volume that holds a path, from a mount table read once, so that
// registering a million files does not re-read it per file.
class VolumeResolver {
public:
    VolumeResolver();
    explicit VolumeResolver(const QList<VolumeInfo>& volumes);

    // Root of the volume holding path (the longest mount point that is a
    // whole-piece prefix of it, the latest mount winning); "/" otherwise.
    [[nodiscard]] QString rootOf(const QString& path) const;

private:
    QStringList m_roots; // longest first
};

// A name in /dev/disk/by-label or by-uuid as udev writes it, its \xNN
// escapes (blanks, slashes) undone.
[[nodiscard]] QByteArray unescapeUdevName(const QByteArray& name);

// One-off form of VolumeResolver::rootOf (reads the mount table each call).
[[nodiscard]] QString volumeRootOf(const QString& path);
