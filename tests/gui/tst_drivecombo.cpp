/*
 * Tests DriveComboBox against a fake volume source instead of the system's mounts: which volumes
 * it lists, how each entry's text is built, and that opening the popup lists the source again
 * without changing the user's selection.
 */
#include "views/DriveComboBox.h"

#include <QtTest>

class TestDriveCombo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsWalkableVolumesOnce();
    void volumePluggedInLaterAppearsWhenOpened();
};

namespace {
// Sets only the fields these tests use; a nullopt type is a volume with no drive type.
VolumeInfo volume(const QString& root, const QString& fs, std::optional<TMediaTypes> type,
                  const QString& label = {}) {
    VolumeInfo v;
    v.root = root;
    v.fsType = fs;
    v.driveType = type;
    v.label = label;
    return v;
}
} // namespace

void TestDriveCombo::listsWalkableVolumesOnce() {
    DriveComboBox box;
    box.setVolumeSource([] {
        return QList<VolumeInfo>{volume("/", "ext4", mtDRIVE_FIXED),
                                 volume("/proc/", "proc", std::nullopt),
                                 volume("/media/u/BACKUP/", "vfat", mtDRIVE_REMOVABLE, "BACKUP"),
                                 volume("/media/u/BACKUP/", "vfat", mtDRIVE_REMOVABLE, "BACKUP")};
    });
    // Of four volumes, /proc has no drive type and BACKUP comes twice; a count of 2 shows both
    // were left out.
    box.refresh(QStringLiteral("/media/u/BACKUP/"));
    QCOMPARE(box.count(), 2);
    // Root, label in brackets, then file system, each separated by two spaces.
    QCOMPARE(box.itemText(1), QStringLiteral("/media/u/BACKUP/  [BACKUP]  (vfat)"));
    QCOMPARE(box.currentRoot(), QStringLiteral("/media/u/BACKUP/"));
}

// The disk the user wants to open from is often plugged in after start-up.
void TestDriveCombo::volumePluggedInLaterAppearsWhenOpened() {
    QList<VolumeInfo> mounted{volume("/", "ext4", mtDRIVE_FIXED),
                              volume("/home/", "ext4", mtDRIVE_FIXED)};
    DriveComboBox box;
    box.setVolumeSource([&] { return mounted; });
    box.refresh();
    QVERIFY(box.selectRoot(QStringLiteral("/home/")));
    // Attached after the first choice, so only later index changes are counted.
    QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
    mounted.append(volume("/media/u/PHOTOS/", "exfat", mtDRIVE_REMOVABLE));
    // The box is shown so that showPopup can open; the volume was added just before, and opening
    // the popup is when it gets listed.
    box.show();
    box.showPopup();
    box.hidePopup();
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.itemData(2).toString(), QStringLiteral("/media/u/PHOTOS/"));
    QCOMPARE(box.currentRoot(), QStringLiteral("/home/")); // the choice is kept
    QCOMPARE(changed.count(), 0);
}

QTEST_MAIN(TestDriveCombo)
#include "tst_drivecombo.moc"
