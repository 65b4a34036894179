/*
 * Tests how recorded disk facts are matched to mounted volumes, how the facts table follows scan
 * registrations, and how a loop-mounted ext4 image is identified. findsTheDiskVolume runs
 * findDiskVolume on each row built from the recorded() and volume() helpers and compares the root
 * it returns. The registration tests drive a DiskFactsTable over a TempCatalog through started,
 * ended, read, partialDisks and forget in that order. They also check a catalogue that has no
 * facts table, or a foreign table of that name. The loop test builds and mounts an image and calls
 * identifyVolumeOf with and without device links.
 */
#include "TempCatalog.h"
#include "TestMount.h"

#include "db/TableKinds.h"
#include "ops/DiskFacts.h"
#include "ops/ScanRun.h"
#include "scan/VolumeIdentity.h"

#include <QtTest>

namespace {

// Uuid is the identity the records carry; Other is a second, different volume identity.
const QString Uuid = QStringLiteral("0b9c1f3e-2d4a-4c5b-9e8f-112233445566");
const QString Other = QStringLiteral("7d0e5a61-93c2-4f1e-8b7a-665544332211");

// Builds a mounted volume at root from the given identity fields; fsid defaults to empty and the
// type to ext4.
MountedVolume volume(const QString& root, const QString& uuid, const QString& label,
                     const QString& fsid = {}, const QString& type = QStringLiteral("ext4")) {
    VolumeIdentity id;
    id.uuid = uuid;
    id.label = label;
    id.fsid = fsid;
    id.fsType = type;
    return {root, id};
}

// Facts of a disk named Backup. The uuid argument also carries a file-system id in the rows that
// test fsid matching.
DiskFacts recorded(const QString& uuid, const std::optional<QString>& label) {
    DiskFacts f;
    f.disk = QStringLiteral("Backup");
    f.uuid = uuid;
    f.label = label;
    f.fsType = QStringLiteral("ext4");
    return f;
}

} // namespace

class TestDiskFacts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void findsTheDiskVolume_data();
    void findsTheDiskVolume();
    void registrationsKeepTheFactsInStep();
    void catalogueWithoutOrWithDamagedFactsTable();
    void loopImageIsIdentifiedByItsUdevLinks();
};

void TestDiskFacts::initTestCase() {
    TOBREL_TEST_ENGINE_READY();
}

void TestDiskFacts::findsTheDiskVolume_data() {
    QTest::addColumn<DiskFacts>("facts");
    QTest::addColumn<QList<MountedVolume>>("mounted");
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<QString>("expected");
    // Used both as the recorded uuid and as the volume's fsid in the rows below.
    const QString fsid = QStringLiteral("fsid:1c0e13953d190e1e");
    // Turns a braced list into a QList so that each row streams one value for the mounted column.
    const auto m = [](std::initializer_list<MountedVolume> l) { return QList<MountedVolume>(l); };

    // The mounted UUID is upper case and the record's is not, yet it still matches. The root
    // volume listed first is passed over.
    QTest::newRow("UUID mounted elsewhere")
        << recorded(Uuid, QStringLiteral("BACKUP"))
        << m({volume("/", Other, {}), volume("/mnt/b/", Uuid.toUpper(), "BACKUP")}) << QString()
        << "/mnt/b/";
    // A recorded UUID that no volume carries gives no match, even if a volume has the same label.
    QTest::newRow("reformatted: same label, new UUID")
        << recorded(Uuid, QStringLiteral("BACKUP")) << m({volume("/mnt/a/", Other, "BACKUP")})
        << QString() << QString();
    // When two volumes carry the UUID, the preferred root wins if it is one of them.
    QTest::newRow("clones: the one where the record was read")
        << recorded(Uuid, QStringLiteral("BACKUP"))
        << m({volume("/mnt/a/", Uuid, "BACKUP"), volume("/mnt/b/", Uuid, "BACKUP")}) << "/mnt/b/"
        << "/mnt/b/";
    // The preferred root is neither candidate, so the first in list order is chosen.
    QTest::newRow("clones elsewhere: the first")
        << recorded(Uuid, QStringLiteral("BACKUP"))
        << m({volume("/mnt/a/", Uuid, "BACKUP"), volume("/mnt/b/", Uuid, "BACKUP")}) << "/media/x/"
        << "/mnt/a/";
    // With no UUID recorded, a label held by exactly one volume is enough, whatever that volume's
    // UUID.
    QTest::newRow("label alone, one volume")
        << recorded({}, QStringLiteral("BACKUP"))
        << m({volume("/mnt/a/", {}, "OTHER"), volume("/mnt/b/", Other, "BACKUP")}) << QString()
        << "/mnt/b/";
    // Two volumes share the label, so the choice is ambiguous and nothing is returned.
    QTest::newRow("label alone, shared by two")
        << recorded({}, QStringLiteral("BACKUP"))
        << m({volume("/mnt/a/", {}, "BACKUP"), volume("/mnt/b/", Other, "BACKUP")}) << QString()
        << QString();
    // An absent recorded label does not block an fsid match on a volume that has a label.
    QTest::newRow("file-system id, same type and label")
        << recorded(fsid, std::nullopt) << m({volume("/mnt/a/", {}, "BACKUP", fsid)}) << QString()
        << "/mnt/a/";
    // The same fsid on another file-system type is not the disk.
    QTest::newRow("file-system id of another type")
        << recorded(fsid, std::nullopt) << m({volume("/mnt/a/", {}, {}, fsid, "vfat")}) << QString()
        << QString();
    // A recorded label that differs from the volume's label rejects the fsid match.
    QTest::newRow("file-system id, another label")
        << recorded(fsid, QStringLiteral("BACKUP")) << m({volume("/mnt/a/", {}, "NEW", fsid)})
        << QString() << QString();
    // An empty uuid and an empty label leave nothing to match on, even against a volume with no
    // label either.
    QTest::newRow("nothing recorded to tell it")
        << recorded({}, QString()) << m({volume("/mnt/a/", {}, {})}) << QString() << QString();
}

void TestDiskFacts::findsTheDiskVolume() {
    QFETCH(DiskFacts, facts);
    QFETCH(QList<MountedVolume>, mounted);
    QFETCH(QString, preferred);
    QFETCH(QString, expected);
    // An empty string means no volume was found.
    QCOMPARE(findDiskVolume(facts, mounted, preferred), expected);
}

void TestDiskFacts::registrationsKeepTheFactsInStep() {
    TempCatalog t;
    t.createDisk(QStringLiteral("Photos"), {"/m/a.jpg", "/m/b.jpg", "/m/c.jpg"});
    // Row 2 is the file the size check below leaves out of the total.
    t.catalog().exec(QStringLiteral("UPDATE \"Photos\" SET \"FileSize\" = '-1' WHERE \"ID\" = 2"));
    DiskFactsTable table(t.catalog());
    VolumeIdentity v;
    v.uuid = Uuid;
    v.label = QStringLiteral("PHOTOS");
    v.fsType = QStringLiteral("ext4");
    v.capacity = 1000;
    v.free = 400;
    const ScanChoices folder{1, QStringLiteral("/"), QStringLiteral("/m/"),
                             QStringLiteral("*.jpg")};

    // The disk is named here as Photos, then as PHOTOS and photos: every spelling reaches the same
    // record. Until ended is called, the outcome reads "running" and the disk counts as partial.
    table.started(QStringLiteral("Photos"), v, folder, false, QStringLiteral("1.2.3.4"));
    std::optional<DiskFacts> f = table.read(QStringLiteral("PHOTOS"));
    QVERIFY(f);
    QCOMPARE(f->outcome, QStringLiteral("running"));
    QVERIFY(f->isPartial());
    table.ended(QStringLiteral("Photos"), QStringLiteral("cancelled"));
    f = table.read(QStringLiteral("Photos"));
    QCOMPARE(f->uuid, Uuid);
    QCOMPARE(f->label, QStringLiteral("PHOTOS"));
    QCOMPARE(f->scanRoot, QStringLiteral("/m/"));
    QCOMPARE(f->scanMode, QStringLiteral("Folder"));
    QCOMPARE(f->filter, QStringLiteral("*.jpg"));
    QCOMPARE(f->capacity, 1000);
    QCOMPARE(f->free, 400);
    // A size of -1 is a file gone when listed: counted, its size not.
    QCOMPARE(f->files, 3);
    QCOMPARE(f->totalSize, 2);
    QCOMPARE(f->version, QStringLiteral("1.2.3.4"));
    // registeredAt is stored as ISO date text.
    QVERIFY(QDateTime::fromString(f->registeredAt, Qt::ISODate).isValid());
    // The cancelled disk is the one partial disk.
    QCOMPARE(table.partialDisks().size(), 1);

    // An append that finishes keeps the first time and the earlier stop.
    const QString first = f->registeredAt;
    const ScanChoices drive{0, QStringLiteral("/m/"), QString(), QStringLiteral("*.*")};
    table.started(QStringLiteral("photos"), v, drive, true, QStringLiteral("1.2.3.4"));
    table.ended(QStringLiteral("Photos"), QStringLiteral("finished"));
    f = table.read(QStringLiteral("Photos"));
    QCOMPARE(f->registeredAt, first);
    QCOMPARE(f->scanMode, QStringLiteral("Drive"));
    QCOMPARE(f->outcome, QStringLiteral("finished"));
    // Still partial: the finish of the append does not clear the earlier cancellation.
    QVERIFY(f->isPartial());

    // A new registration replaces them; deleting the disk forgets them.
    table.started(QStringLiteral("Photos"), v, drive, false, QStringLiteral("1.2.3.4"));
    table.ended(QStringLiteral("Photos"), QStringLiteral("finished"));
    // A non-append registration that finishes leaves nothing partial.
    QVERIFY(!table.read(QStringLiteral("Photos"))->isPartial());
    QVERIFY(table.partialDisks().isEmpty());
    // The facts table is never a disk.
    QVERIFY(t.catalog().hasTable(QString::fromLatin1(DiskFactsTable::Name)));
    // The facts table exists in the catalogue but is left out of the disk names.
    QCOMPARE(diskTableNames(t.catalog().tableNames()), QStringList{QStringLiteral("Photos")});
    table.forget(QStringLiteral("PHOTOS"));
    QVERIFY(!table.read(QStringLiteral("Photos")));
}

void TestDiskFacts::catalogueWithoutOrWithDamagedFactsTable() {
    TempCatalog t;
    t.createDisk(QStringLiteral("Old"), {"/a"});
    // This catalogue has only the disk table Old.
    DiskFactsTable table(t.catalog());
    // An older catalogue: nothing to read, nothing fails, nothing is created.
    QVERIFY(!table.read(QStringLiteral("Old")));
    QVERIFY(table.partialDisks().isEmpty());
    // Writing an end or a forget to a missing table does nothing and creates no table.
    table.ended(QStringLiteral("Old"), QStringLiteral("finished"));
    table.forget(QStringLiteral("Old"));
    QVERIFY(!t.catalog().hasTable(QString::fromLatin1(DiskFactsTable::Name)));

    // Another program made a table of that name with other columns.
    t.catalog().exec(QStringLiteral("CREATE TABLE \"tobrel:volumes\" (x INT)"));
    t.catalog().exec(QStringLiteral("INSERT INTO \"tobrel:volumes\" VALUES (1)"));
    // Against the foreign table, the registration records nothing. No transaction is left open,
    // and the disk table keeps its one row.
    table.started(QStringLiteral("Old"), VolumeIdentity(), ScanChoices(), false, QString());
    table.ended(QStringLiteral("Old"), QStringLiteral("finished"));
    QVERIFY(!table.read(QStringLiteral("Old")));
    QVERIFY(table.partialDisks().isEmpty());
    QVERIFY(!t.catalog().inTransaction());
    QCOMPARE(t.rows(QStringLiteral("SELECT COUNT(*) FROM \"Old\"")).at(0).at(0).toInt(), 1);
}

void TestDiskFacts::loopImageIsIdentifiedByItsUdevLinks() {
    QTemporaryDir work;
    const QString image = work.filePath(QStringLiteral("disk.img"));
    // makeExt4 and mountImage return an empty string on success and a reason otherwise, which
    // becomes the skip message.
    if (const QString why = makeExt4(image, Uuid, QStringLiteral("TOBFACTS")); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestMount mount;
    const QString at = work.filePath(QStringLiteral("mnt"));
    if (const QString why = mount.mountImage(image, at); !why.isEmpty())
        QSKIP(qPrintable(why));
    // The folder identifyVolumeOf is given for links; nothing is put there until linkDevice below.
    const QString links = work.filePath(QStringLiteral("links"));

    // Without the links, the file-system id stands in (ext4's follows its UUID).
    VolumeIdentity bare = identifyVolumeOf(at + QStringLiteral("/sub"), links);
    QVERIFY(bare.uuid.isEmpty());
    QVERIFY(!bare.label);
    QVERIFY(bare.key().startsWith(QStringLiteral("fsid:")));
    // 21 is the five characters of "fsid:" and sixteen more.
    QCOMPARE(bare.key().size(), 21);

    linkDevice(links, Uuid, QStringLiteral("TOBFACTS"), mount.device());
    const VolumeIdentity id = identifyVolumeOf(at + QStringLiteral("/sub"), links);
    QCOMPARE(id.uuid, Uuid);
    QCOMPARE(id.label, QStringLiteral("TOBFACTS"));
    // With the links, the key is the UUID, while the fsid read without them stays the same.
    QCOMPARE(id.key(), Uuid);
    QCOMPARE(id.fsid, bare.fsid);
    QCOMPARE(id.fsType, QStringLiteral("ext4"));
    // 4 << 20 is 4 MiB and 8 << 20 is 8 MiB: the image's capacity must fall between them.
    QVERIFY(id.capacity > 4 << 20 && id.capacity <= 8 << 20);
    QVERIFY(id.free > 0 && id.free < id.capacity);
    // An empty reason means the unmount succeeded.
    QVERIFY(mount.unmount().isEmpty());
}

QTEST_GUILESS_MAIN(TestDiskFacts)
#include "tst_diskfacts.moc"
