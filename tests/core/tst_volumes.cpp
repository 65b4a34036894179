/*
 * Checks how mounted volumes are read and classified. volumesFromMountInfo turns mountinfo text
 * into VolumeInfo entries, driveTypeFor maps a file system type plus block and removable flags to
 * an optional drive type, and VolumeResolver finds the volume root that holds a path. Each _data
 * slot feeds rows to the slot of the same name through QFETCH. thisSystem checks only invariants
 * that must hold on whatever machine runs the test.
 */
#include "scan/Volumes.h"

#include <QTest>

class TestVolumes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesMountInfo();
    void driveTypes_data();
    void driveTypes();
    void resolvesRoots_data();
    void resolvesRoots();
    void thisSystem();
};

void TestVolumes::parsesMountInfo() {
    // Device numbers far from any real one: no label, not removable.
    const QByteArray text =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 4095:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "40 28 4095:1 / /media/u/MY\\040DISK rw shared:1 master:2 - vfat /dev/sdz1 rw\n"
        "41 28 0:50 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "42 28 0:51 / /mnt/nas rw - nfs4 srv:/export rw\n"
        "43 28 0:52 / /mnt/nas rw - cifs //srv/share rw\n"
        "44 23 0:53 / /proc/fs/x rw - tmpfs tmpfs rw\n"
        "garbage line\n";
    // Eight input lines give six volumes: the line that is not mountinfo is dropped, and the two
    // mounts on /mnt/nas collapse into one entry.
    const QList<VolumeInfo> v = volumesFromMountInfo(text);
    QCOMPARE(v.size(), 6);
    // Each root gains a trailing slash, so "/proc" is reported as "/proc/".
    QCOMPARE(v[0].root, QStringLiteral("/proc/"));
    QVERIFY(!v[0].driveType.has_value());
    QCOMPARE(v[1].root, QStringLiteral("/"));
    QCOMPARE(v[1].driveType, std::optional(mtDRIVE_FIXED));
    QCOMPARE(v[1].device, QStringLiteral("/dev/vda"));
    // The "\040" escape in the mount point is decoded to a space before the slash is added.
    QCOMPARE(v[2].root, QStringLiteral("/media/u/MY DISK/"));
    QCOMPARE(v[2].fsType, QStringLiteral("vfat"));
    // tmpfs under /run/user is a RAM disk, unlike the tmpfs under /proc at index 5.
    QCOMPARE(v[3].driveType, std::optional(mtDRIVE_RAMDISK));
    // The later of two mounts on one point wins, in the earlier's place.
    QCOMPARE(v[4].driveType, std::optional(mtDRIVE_REMOTE));
    QCOMPARE(v[4].device, QStringLiteral("//srv/share"));
    // A RAM disk inside a system folder is not a drive.
    QCOMPARE(v[5].root, QStringLiteral("/proc/fs/x/"));
    QVERIFY(!v[5].driveType.has_value());
}

void TestVolumes::driveTypes_data() {
    QTest::addColumn<QString>("fs");
    QTest::addColumn<bool>("block");
    QTest::addColumn<bool>("removable");
    // An optional drive type cannot be a column directly, so each row stores it as an int, with -1
    // standing for no value.
    QTest::addColumn<int>("type"); // -1: none
    QTest::newRow("ext4") << "ext4" << true << false << int(mtDRIVE_FIXED);
    QTest::newRow("usb stick") << "vfat" << true << true << int(mtDRIVE_REMOVABLE);
    QTest::newRow("cd") << "iso9660" << true << true << int(mtDRIVE_CDROM);
    QTest::newRow("dvd udf") << "udf" << true << false << int(mtDRIVE_CDROM);
    QTest::newRow("cifs") << "cifs" << false << false << int(mtDRIVE_REMOTE);
    QTest::newRow("sshfs") << "fuse.sshfs" << false << false << int(mtDRIVE_REMOTE);
    QTest::newRow("tmpfs") << "tmpfs" << false << false << int(mtDRIVE_RAMDISK);
    QTest::newRow("overlay") << "overlay" << false << false << int(mtDRIVE_FIXED);
    QTest::newRow("fuseblk") << "fuseblk" << true << false << int(mtDRIVE_FIXED);
    QTest::newRow("sysfs") << "sysfs" << false << false << -1;
    QTest::newRow("cgroup2") << "cgroup2" << false << false << -1;
    QTest::newRow("devpts") << "devpts" << false << false << -1;
}

void TestVolumes::driveTypes() {
    QFETCH(QString, fs);
    QFETCH(bool, block);
    QFETCH(bool, removable);
    QFETCH(int, type);
    const std::optional<TMediaTypes> t = driveTypeFor(fs, block, removable);
    // The optional result is mapped the same way, with no value becoming -1, so that one
    // comparison covers both cases.
    QCOMPARE(t.has_value() ? int(*t) : -1, type);
}

void TestVolumes::resolvesRoots_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::newRow("root fs") << "/home/u/a.txt"
                             << "/";
    QTest::newRow("volume") << "/media/u/BK/a/b.txt"
                            << "/media/u/BK/";
    // A root matches only when the path continues past its trailing slash, so "/media/u/BK2/x"
    // does not fall under "/media/u/BK/" and resolves to "/".
    QTest::newRow("sibling with longer name") << "/media/u/BK2/x"
                                              << "/";
    // The path lies under both BK and inner, and the deeper root, inner, is the one expected.
    QTest::newRow("nested volume") << "/media/u/BK/inner/x"
                                   << "/media/u/BK/inner/";
    // A path without a trailing slash that names the mount point itself still resolves to that
    // root.
    QTest::newRow("mount point itself") << "/media/u/BK"
                                        << "/media/u/BK/";
}

void TestVolumes::resolvesRoots() {
    QFETCH(QString, path);
    QFETCH(QString, root);
    QList<VolumeInfo> v;
    v.append({"/", {}, "ext4", "/dev/a", mtDRIVE_FIXED});
    v.append({"/media/u/BK/inner/", {}, "ext4", "/dev/c", mtDRIVE_FIXED});
    v.append({"/media/u/BK/", {}, "vfat", "/dev/b", mtDRIVE_REMOVABLE});
    // The resolver is built from the three-entry list above, not from the machine's mounts.
    QCOMPARE(VolumeResolver(v).rootOf(path), root);
}

// Relies on the running system: it needs a "/" entry with a drive type, every root ending in a
// slash, and proc mounts left untyped.
void TestVolumes::thisSystem() {
    const QList<VolumeInfo> v = mountedVolumes();
    const auto rootFs = std::find_if(
        v.begin(), v.end(), [](const VolumeInfo& i) { return i.root == QLatin1StringView("/"); });
    QVERIFY(rootFs != v.end());
    QVERIFY(rootFs->driveType.has_value());
    for (const VolumeInfo& i : v) {
        QVERIFY(i.root.endsWith(QLatin1Char('/')));
        if (i.fsType == QLatin1StringView("proc"))
            QVERIFY(!i.driveType.has_value());
    }
    // The free function must agree with a resolver that was default-constructed.
    QCOMPARE(volumeRootOf(QStringLiteral("/usr/bin/ls")), VolumeResolver().rootOf("/usr/bin/ls"));
}

QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
