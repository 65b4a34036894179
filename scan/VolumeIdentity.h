#pragma once

#include "scan/Volumes.h"

#include <QString>

#include <optional>

// What tells one file system from another, read without special rights:
// the udev links under /dev/disk (by-uuid, by-label) name the device, and
// statfs gives a file-system id where they do not.
struct VolumeIdentity {
    QString uuid; // empty when the system does not know it
    // nullopt when the system keeps no labels (no by-label folder); empty
    // when the volume has none.
    std::optional<QString> label;
    QString fsid; // "fsid:" and 16 hex digits; empty when there is none
    QString fsType;
    qint64 capacity = -1; // bytes
    qint64 free = -1;     // bytes a user may still write

    // The UUID, else the file-system id: what is recorded for the disk.
    [[nodiscard]] QString key() const { return uuid.isEmpty() ? fsid : uuid; }
};

inline constexpr auto DefaultDeviceLinks = "/dev/disk";
inline constexpr auto FsidPrefix = "fsid:";

// The identity of a mounted volume. linksFolder holds by-uuid and by-label
// as udev makes them. A network file system has none; it is asked for its
// space only with `askRemote` (a server that went away would block the caller).
[[nodiscard]] VolumeIdentity identifyVolume(const VolumeInfo& volume, const QString& linksFolder,
                                            bool askRemote = true);

// The identity of the volume holding path (the latest mount on its root).
[[nodiscard]] VolumeIdentity identifyVolumeOf(const QString& path, const QString& linksFolder);
