/*
 * Keeps one row of facts per disk in a table of its own and matches those facts against mounted
 * volumes. started() creates the table when needed and upserts the row as a registration begins.
 * ended() counts the disk table's files and bytes and records the outcome. forget() deletes the
 * row, and store() writes a given row whole. Each table method catches DbError, so a catalogue
 * without the table reads as no facts and a failed write is dropped. findDiskVolume() takes read
 * facts and the list from mountedIdentities() and picks the volume that is the disk.
 */
#include "ops/DiskFacts.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "ops/ScanRun.h"

#include <QDateTime>

namespace {

// Column order shared by every SELECT and INSERT here: rowFacts() reads by position (0 disk
// through 15 version), and the VALUES lists in started() and store() give their sixteen values in
// this order, so a new column must be added to all three.
const QString Columns = QStringLiteral(
    "disk, uuid, label, fs_type, capacity, free, scan_root, scan_mode, filter, registered_at, "
    "updated_at, files, total_size, outcome, partial, version");

// Local time with its offset from UTC, e.g. 2024-05-01T21:30:00+09:00.
QString now() {
    // Converting to a fixed offset equal to the current one keeps the instant but makes the ISO
    // text carry the offset.
    const QDateTime t = QDateTime::currentDateTime();
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

// Negative counts mean unknown (DiskFacts defaults them to -1), so they are stored as NULL and
// rowFacts() turns NULL back into -1; zero is a real value and is kept.
QVariant orNull(qint64 v) {
    return v < 0 ? QVariant() : QVariant(v);
}

// A label the system did not report is stored as NULL, so it reads back as nullopt rather than as
// an empty label.
QVariant orNull(const std::optional<QString>& s) {
    return s ? QVariant(*s) : QVariant();
}

// Reads the current row of a statement that selected Columns in order. A NULL label stays nullopt,
// the four counts become -1 on NULL, and partial is true for any non-zero value.
DiskFacts rowFacts(const SqlStatement& q) {
    DiskFacts f;
    f.disk = q.textValue(0);
    f.uuid = q.textValue(1);
    if (!q.isNull(2))
        f.label = q.textValue(2);
    f.fsType = q.textValue(3);
    f.capacity = q.isNull(4) ? -1 : q.intValue(4);
    f.free = q.isNull(5) ? -1 : q.intValue(5);
    f.scanRoot = q.textValue(6);
    f.scanMode = q.textValue(7);
    f.filter = q.textValue(8);
    f.registeredAt = q.textValue(9);
    f.updatedAt = q.textValue(10);
    f.files = q.isNull(11) ? -1 : q.intValue(11);
    f.totalSize = q.isNull(12) ? -1 : q.intValue(12);
    f.outcome = q.textValue(13);
    f.partial = q.intValue(14) != 0;
    f.version = q.textValue(15);
    return f;
}

// Creates the table if absent, inside the caller's transaction. In a file catalogue the key
// collates NOCASE, so "Disk1" and "disk1" clash. On a server the key compares exactly, and a
// unique index on lower(disk) under "C", named after the table plus ":disk", gives the same clash.
// The counts are BIGINT on a server.
void createTable(Catalog& catalog) {
    // A server's INTEGER has 32 bits: too few for the bytes of a disk.
    const bool server = catalog.isServer();
    catalog.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (disk TEXT PRIMARY KEY "
                                "%2, uuid TEXT, label TEXT, fs_type TEXT, "
                                "capacity %3, free %3, scan_root TEXT, scan_mode "
                                "TEXT, filter TEXT, registered_at TEXT, updated_at TEXT, "
                                "files %3, total_size %3, outcome TEXT, partial "
                                "INTEGER NOT NULL DEFAULT 0, version TEXT)")
                     .arg(DiskFactsTable::quotedName(),
                          server ? QString() : QStringLiteral("COLLATE NOCASE"),
                          server ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER")));
    // The key above tells letter case apart on a server.
    if (server)
        catalog.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 "
                                    "((lower(disk COLLATE \"C\")))")
                         .arg(quotedIdentifier(QString::fromLatin1(DiskFactsTable::Name) +
                                               QStringLiteral(":disk")),
                              DiskFactsTable::quotedName()));
}

// The row of a disk: its name compared without ASCII letter case, as the
// catalogue compares table names (on a server, "C" lower() folds ASCII only).
QString diskIs(const Catalog& catalog, const QString& parameter) {
    // For example, on a server binding "Disk1" finds a row stored as "DISK1", while in a file
    // plain = relies on the column's NOCASE collation. The parameter goes into the SQL text as
    // given, so callers pass a placeholder such as "?1".
    return catalog.isServer()
               ? QStringLiteral("lower(disk COLLATE \"C\") = lower(%1 COLLATE \"C\")")
                     .arg(parameter)
               : QStringLiteral("disk = ") + parameter;
}

// Example: nullopt against "Backup" agrees, and "Backup" against "backup" does not, because the
// comparison keeps letter case.
bool sameLabel(const std::optional<QString>& a, const std::optional<QString>& b) {
    // A label the system did not tell cannot speak against the match.
    return !a || !b || *a == *b;
}

} // namespace

// Volumes without a drive type are skipped, so identifyVolume() is never called for them; the
// output keeps the order of volumes.
QList<MountedVolume> mountedIdentities(const QList<VolumeInfo>& volumes,
                                       const QString& linksFolder) {
    QList<MountedVolume> out;
    for (const VolumeInfo& v : volumes) {
        if (v.driveType.has_value())
            out.append({v.root, identifyVolume(v, linksFolder, false)});
    }
    return out;
}

// One way of matching is chosen by what the facts hold: a real UUID, else a stored file-system id,
// else a non-empty label. With none of these, found stays empty and the result is empty.
QString findDiskVolume(const DiskFacts& facts, const QList<MountedVolume>& mounted,
                       const QString& preferredRoot) {
    QStringList found;
    // UUIDs compare without letter case and nothing else is checked, so a reformatted volume with
    // the same label but a new UUID does not match.
    if (facts.hasUuid()) {
        for (const MountedVolume& m : mounted) {
            if (m.id.uuid.compare(facts.uuid, Qt::CaseInsensitive) == 0)
                found.append(m.root);
        }
    } else if (!facts.uuid.isEmpty()) {
        // A file-system id is the UUID's hash on some file systems but the
        // device number on others: the type and label must agree as well.
        for (const MountedVolume& m : mounted) {
            // Reached when uuid holds a file-system id (it starts with FsidPrefix); all three
            // fields must agree.
            if (m.id.fsid == facts.uuid && m.id.fsType == facts.fsType &&
                sameLabel(m.id.label, facts.label))
                found.append(m.root);
        }
    } else if (const QString label = facts.label.value_or(QString()); !label.isEmpty()) {
        // The label must match exactly, letter case included.
        for (const MountedVolume& m : mounted) {
            if (m.id.label.value_or(QString()) == label)
                found.append(m.root);
        }
        // Two volumes of that label: neither is known to be the disk.
        if (found.size() > 1)
            return {};
    }
    // Among several matches the volume at preferredRoot wins, otherwise the first in mounted's
    // order. value(0) gives an empty string when nothing matched.
    if (found.contains(preferredRoot))
        return preferredRoot;
    return found.value(0);
}

QString DiskFactsTable::quotedName() {
    // Name holds a colon, so it is no plain identifier and must always be used quoted.
    return u'"' + QString::fromLatin1(Name) + u'"';
}

QString DiskFactsTable::scanRootOf(const ScanChoices& choices) {
    // registMode 0 is the drive mode, matching the "Drive" scan_mode written by started(); any
    // other value takes the folder path.
    return choices.registMode == 0 ? choices.driveName : choices.path;
}

// Checking for the table first gives nullopt without an error in a catalogue that lacks it. Only
// the first matching row is read, and any DbError also gives nullopt.
std::optional<DiskFacts> DiskFactsTable::read(const QString& disk) const {
    try {
        if (!m_catalog.hasTable(QString::fromLatin1(Name)))
            return std::nullopt;
        SqlStatement q(m_catalog,
                       QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                           .arg(Columns, quotedName(), diskIs(m_catalog, QStringLiteral("?1"))));
        q.bindText(1, disk);
        if (!q.step())
            return std::nullopt;
        return rowFacts(q);
    } catch (const DbError&) {
        return std::nullopt;
    }
}

QList<DiskFacts> DiskFactsTable::partialDisks() const {
    QList<DiskFacts> out;
    try {
        if (!m_catalog.hasTable(QString::fromLatin1(Name)))
            return out;
        // Selects the same rows DiskFacts::isPartial() would flag. The IS NULL test is needed
        // because outcome <> ?1 is NULL, not true, when outcome is NULL.
        SqlStatement q(m_catalog,
                       QStringLiteral("SELECT %1 FROM %2 WHERE partial <> 0 OR outcome IS NULL OR "
                                      "outcome <> ?1")
                           .arg(Columns, quotedName()));
        q.bindText(1, QString::fromLatin1(DiskFacts::Finished));
        while (q.step())
            out.append(rowFacts(q));
    } catch (const DbError&) {
        // A read that failed half-way returns an empty list, never part of one.
        out.clear();
    }
    return out;
}

// Upserts the disk's row with outcome running, partial 0 and counts NULL. A new registration
// replaces every column: INSERT OR REPLACE in a file, DO UPDATE of all columns on a server. An
// append uses keep, which leaves registered_at, files, total_size and partial as they were, so an
// earlier stop stays recorded. An append with no row yet inserts one whose registered_at is NULL.
void DiskFactsTable::started(const QString& disk, const VolumeIdentity& volume,
                             const ScanChoices& choices, bool append, const QString& version) {
    const QString at = now();
    const QVariantList values{disk, volume.key(), orNull(volume.label), volume.fsType,
                              orNull(volume.capacity), orNull(volume.free), scanRootOf(choices),
                              choices.registMode == 0 ? QStringLiteral("Drive")
                                                      : QStringLiteral("Folder"),
                              choices.filter,
                              // A disk appended to before facts were kept: its first
                              // registration's time is not known.
                              append ? QVariant() : QVariant(at), at, QVariant(), QVariant(),
                              QString::fromLatin1(DiskFacts::Running), 0, version};
    const bool server = m_catalog.isServer();
    // The conflict target must name the unique constraint from createTable(): the lower() index on
    // a server, the primary key in a file.
    const QString conflict = server ? QStringLiteral(" ON CONFLICT ((lower(disk COLLATE \"C\")))")
                                    : QStringLiteral(" ON CONFLICT(disk)");
    const QString insert =
        QStringLiteral("INSERT %1 INTO %2 (%3) VALUES "
                       "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16)")
            .arg(append || server ? QString() : QStringLiteral("OR REPLACE"), quotedName(),
                 Columns);
    // A server has no INSERT OR REPLACE: a new registration's facts replace
    // the old line whole.
    const QString replace =
        conflict +
        QStringLiteral(
            " DO UPDATE SET uuid = excluded.uuid, label = excluded.label, "
            "fs_type = excluded.fs_type, capacity = excluded.capacity, free = excluded.free, "
            "scan_root = excluded.scan_root, scan_mode = excluded.scan_mode, filter = "
            "excluded.filter, registered_at = excluded.registered_at, updated_at = "
            "excluded.updated_at, files = excluded.files, total_size = excluded.total_size, "
            "outcome = excluded.outcome, partial = excluded.partial, version = excluded.version");
    // keep also rewrites disk, so the stored spelling follows the latest registration: a row
    // "disk1" appended to as "Disk1" becomes "Disk1".
    const QString keep =
        conflict +
        QStringLiteral(
            " DO UPDATE SET disk = excluded.disk, uuid = excluded.uuid, "
            "label = excluded.label, fs_type = excluded.fs_type, capacity = excluded.capacity, "
            "free = excluded.free, scan_root = excluded.scan_root, scan_mode = excluded.scan_mode, "
            "filter = excluded.filter, updated_at = excluded.updated_at, "
            "outcome = excluded.outcome, version = excluded.version");
    try {
        Transaction transaction(m_catalog);
        // Creating the table here lets the first registration in a catalogue without it write its
        // facts in the same transaction as the row.
        createTable(m_catalog);
        // Append: plain INSERT plus keep. New on a server: INSERT plus replace. New in a file:
        // INSERT OR REPLACE alone.
        m_catalog.exec(append ? insert + keep : server ? insert + replace : insert, values);
        transaction.commit();
    } catch (const DbError&) {
        // The registration goes on without its facts.
    }
}

void DiskFactsTable::ended(const QString& disk, const QString& outcome) {
    // The name has gone into statements before: only a plain identifier does.
    if (!isPlainIdentifier(disk))
        return;
    try {
        if (!m_catalog.hasTable(QString::fromLatin1(Name)))
            return;
        // Both counts stay 0 when the query yields no row.
        qint64 files = 0;
        qint64 bytes = 0;
        {
            // A size of -1 is a file that was gone when it was listed.
            SqlStatement q(m_catalog,
                           QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN %1 <> -1 "
                                          "THEN %1 END), 0) FROM %2")
                               .arg(m_catalog.leadingInteger(QStringLiteral("\"FileSize\"")),
                                    quotedIdentifier(
                                        m_catalog.isServer() ? m_catalog.storedName(disk) : disk)));
            if (q.step()) {
                files = q.intValue(0);
                bytes = q.intValue(1);
            }
        }
        Transaction transaction(m_catalog);
        // partial becomes 1 if it already was or this outcome is not finished, so a finished
        // append never clears an earlier stop.
        m_catalog.exec(
            QStringLiteral("UPDATE %1 SET files = ?1, total_size = ?2, outcome = ?3, "
                           "partial = CASE WHEN partial <> 0 OR ?3 <> ?4 THEN 1 ELSE 0 END, "
                           "updated_at = ?5 WHERE %2")
                .arg(quotedName(), diskIs(m_catalog, QStringLiteral("?6"))),
            {files, bytes, outcome, QString::fromLatin1(DiskFacts::Finished), now(), disk});
        transaction.commit();
    } catch (const DbError&) {
        // The disk's records stand; its facts say the registration is unfinished.
    }
}

void DiskFactsTable::forget(const QString& disk) {
    try {
        if (!m_catalog.hasTable(QString::fromLatin1(Name)))
            return;
        Transaction transaction(m_catalog);
        // Deletes in its own transaction; a catalogue without the table has nothing to forget.
        m_catalog.exec(QStringLiteral("DELETE FROM %1 WHERE %2")
                           .arg(quotedName(), diskIs(m_catalog, QStringLiteral("?1"))),
                       {disk});
        transaction.commit();
    } catch (const DbError&) {
        // A row left behind is replaced when the name is registered again.
    }
}

void DiskFactsTable::store(const DiskFacts& facts) {
    // A registration always writes these two when it knows them: empty is unknown.
    const QVariantList values{facts.disk,
                              facts.uuid,
                              orNull(facts.label),
                              facts.fsType,
                              orNull(facts.capacity),
                              orNull(facts.free),
                              facts.scanRoot,
                              facts.scanMode,
                              facts.filter,
                              facts.registeredAt.isEmpty() ? QVariant() : facts.registeredAt,
                              facts.updatedAt,
                              orNull(facts.files),
                              orNull(facts.totalSize),
                              facts.outcome.isEmpty() ? QVariant() : facts.outcome,
                              facts.partial ? 1 : 0,
                              facts.version};
    try {
        Transaction transaction(m_catalog);
        createTable(m_catalog);
        // Deleting before inserting frees the key. In a file catalogue the column's NOCASE
        // collation applies to this comparison.
        m_catalog.exec(QStringLiteral("DELETE FROM %1 WHERE disk = ?1").arg(quotedName()),
                       {facts.disk});
        m_catalog.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES "
                                      "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16)")
                           .arg(quotedName(), Columns),
                       values);
        transaction.commit();
    } catch (const DbError&) {
        // The disk's records stand without their facts.
    }
}
