#pragma once

#include "scan/VolumeIdentity.h"

#include <QList>
#include <QString>

#include <optional>

class Catalog;
struct ScanChoices;

// What the catalogue knows of a disk beyond its records: the volume it was
// read from and how its registrations went. Disks registered before these
// were kept have none.
struct DiskFacts {
    QString disk;
    QString uuid;                 // the file system's UUID, else "fsid:…", else empty
    std::optional<QString> label; // nullopt: the system did not say
    QString fsType;
    qint64 capacity = -1;
    qint64 free = -1;
    QString scanRoot;
    QString scanMode; // "Drive" or "Folder"
    QString filter;
    QString registeredAt; // first registration, ISO 8601 local; empty when unknown
    QString updatedAt;    // latest registration
    qint64 files = -1;
    qint64 totalSize = -1; // bytes of the files whose size is known
    QString outcome;       // of the latest registration: running, finished, cancelled, failed
    bool partial = false;  // some registration of the disk did not finish
    QString version;

    [[nodiscard]] bool hasUuid() const {
        return !uuid.isEmpty() && !uuid.startsWith(QLatin1String(FsidPrefix));
    }
    [[nodiscard]] bool isPartial() const { return partial || outcome != QLatin1String(Finished); }
    // Whether anything recorded can tell the disk's volume from others.
    [[nodiscard]] bool identifiable() const {
        return !uuid.isEmpty() || !label.value_or(QString()).isEmpty();
    }

    static constexpr auto Running = "running";
    static constexpr auto Finished = "finished";
    static constexpr auto Cancelled = "cancelled";
    static constexpr auto Failed = "failed";
};

// A mounted volume and what identifies it.
struct MountedVolume {
    QString root;
    VolumeIdentity id;
};

// The walkable mounted volumes with their identities; network shares are
// not asked (a server gone away would block).
[[nodiscard]] QList<MountedVolume> mountedIdentities(const QList<VolumeInfo>& volumes,
                                                     const QString& linksFolder);

// Root of the mounted volume that is the disk; empty when none is. A UUID
// recorded is matched alone, so a disk reformatted under the same label is
// not taken for it; a file-system id only on a volume of the same type and
// label; a label alone only when one volume carries it. Among clones the
// volume at `preferredRoot` (where the disk was read) wins.
[[nodiscard]] QString findDiskVolume(const DiskFacts& facts, const QList<MountedVolume>& mounted,
                                     const QString& preferredRoot = {});

// The facts of every disk, in a table of their own whose name cannot be a
// disk's (not a plain identifier, so no disk list shows it). Everything here
// is an extra: a catalogue without the table, or with one another program
// damaged, reads as "no facts" and its disks work as before; a failed write
// is dropped.
class DiskFactsTable {
public:
    static constexpr auto Name = "tobrel:volumes";

    explicit DiskFactsTable(Catalog& catalog) : m_catalog(catalog) {}

    [[nodiscard]] std::optional<DiskFacts> read(const QString& disk) const;
    // The disks whose registration did not finish, with their latest outcome.
    [[nodiscard]] QList<DiskFacts> partialDisks() const;

    // A registration has begun writing the disk's records: a new one
    // replaces the disk's facts, an append keeps the first registration's
    // time and whether an earlier one stopped short.
    void started(const QString& disk, const VolumeIdentity& volume, const ScanChoices& choices,
                 bool append, const QString& version);
    // The registration ended so: counts the records the disk table now holds.
    void ended(const QString& disk, const QString& outcome);
    // The disk is gone.
    void forget(const QString& disk);
    // The facts as they are, in place of the disk's (a disk copied from
    // another catalogue keeps what its own catalogue knew of it).
    void store(const DiskFacts& facts);

    [[nodiscard]] static QString quotedName();
    // Root of the scan: the drive, or the folder.
    [[nodiscard]] static QString scanRootOf(const ScanChoices& choices);

private:
    Catalog& m_catalog;
};
