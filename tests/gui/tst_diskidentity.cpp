/*
 * Drives the whole application through its set-up and browser windows to check the row kept for
 * each registered disk in the catalogue's "tobrel:volumes" table, and how a double-click on a file
 * finds that disk again. init gives each test a fresh AppFixture and MessageBoxAnswerer and routes
 * every file the program asks the desktop to open into OpenedUrls, so nothing is launched. cleanup
 * undoes these in the reverse order. Helpers register a disk from a folder or a drive root, read
 * the single facts row back with SQL, and double-click the browser's first row. Tests that need a
 * tmpfs or ext4 mount skip when the mount cannot be made.
 */
#include "CatalogFiller.h"
#include "GuiTestUtil.h"
#include "TempCatalog.h"
#include "TestMount.h"

#include "app/Main.h"
#include "db/TableDataset.h"
#include "ops/DiskFacts.h"
#include "ops/ScanRun.h"
#include "views/Deletetable.h"
#include "views/DiskList.h"
#include "views/FileOpener.h"
#include "views/HDDFormUnit.h"
#include "views/SetHDDUnit.h"
#include "views/Tablechange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

// Stands in for the desktop's default program: records what it was asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Every URL handed to QDesktopServices for the file scheme, in the order asked; opened() reads
    // the last one.
    QList<QUrl> urls;
public Q_SLOTS:
    // Invoked by name through setUrlHandler, so it has to stay a slot taking a QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

// Identity of the first ext4 image, expected both in its facts row and in the connect prompt.
const QString Uuid = QStringLiteral("3f6c2a10-8e4b-4d7a-b1c2-0a1b2c3d4e5f");
// Identity for the reformatted image: the same label but another UUID, so it must not be taken for
// the registered disk.
const QString NewUuid = QStringLiteral("9a8b7c6d-5e4f-4a3b-8c2d-1e0f2a3b4c5d");
const QString Label = QStringLiteral("TOBFACTS");

// Creates any missing parent folders, then the file with the given bytes; failing to write aborts
// the whole run, since no test can stand without its fixture.
void touch(const QString& path, const QByteArray& bytes = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the fixture");
    f.write(bytes);
}

// The prompt shown when a registered disk is not found; tests compare it whole, so it must match
// the program's wording exactly.
QString connectText(const QString& disk, const QString& label, const QString& uuid) {
    return QStringLiteral("ディスク「%1」（ラベル %2、UUID %3）を接続してください。")
        .arg(disk, label, uuid);
}

} // namespace

class TestDiskIdentity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void init();
    void cleanup();
    void tmpfsFolderIsFoundWhileMountedOnly();
    void diskImageIsFoundWhereverItIsMounted();
    void cancelledRegistrationIsMarkedPartial();
    void disksWithoutFactsWorkAsBefore_data();
    void disksWithoutFactsWorkAsBefore();

private:
    TMainForm& main() { return *m_app->main; }
    TSetupHDDfrm& setup() { return *main().forms().SetupHDDfrm; }
    TformHDD& browser() { return *main().browserPage(); }
    // Tests fill the catalogue and set deviceLinks on the fixture before calling this.
    void start() { m_app->start(); }
    void click(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    void typeName(const QString& name) {
        // Cleared first so that a name left by an earlier registration in the same test is not
        // added to.
        setup().HDDEdit->clear();
        QTest::keyClicks(setup().HDDEdit, name);
    }
    // START on a folder (or, with an empty folder, the drive at root), then 登録.
    void registerFrom(const QString& name, const QString& folder, const QString& root = {}) {
        typeName(name);
        // Drive mode: the drive list is refilled so a volume mounted during the test is in it,
        // then the root is chosen.
        if (folder.isEmpty()) {
            setup().fillDrives();
            const int i = setup().DriveComboBoxEx1->findData(root);
            QVERIFY(i >= 0);
            setup().DriveComboBoxEx1->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, the signal for a user's choice, so it is
            // emitted here to make the form react as to a click.
            Q_EMIT setup().DriveComboBoxEx1->activated(i);
        } else {
            QTest::mouseClick(setup().RadioButton2, Qt::LeftButton);
            setup().selectFolder(folder);
        }
        click(setup().OKBtn);
        click(setup().registBtn);
    }
    void doubleClickFirstRow() {
        TableDataset* d = browser().dataset();
        // Makes the first file the current record before the double-click handler runs.
        d->first();
        browser().DBGrid1DblClick();
    }
    void chooseDrive(const QString& root) {
        DriveComboBox* box = browser().DriveCombo;
        // Refreshed so that volumes mounted since start-up are listed, then chosen and activated
        // as a user would.
        box->refresh();
        const int i = box->findData(root);
        QVERIFY(i >= 0);
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    }
    QVariantList facts(const QString& columns) {
        const auto rows = queryRows(
            main().catalog(), QStringLiteral("SELECT %1 FROM \"tobrel:volumes\"").arg(columns));
        // Empty unless exactly one row came back, so a missing or duplicated facts row fails the
        // checks that follow.
        return rows.size() == 1 ? rows.first() : QVariantList();
    }
    QString opened() const {
        return m_urls.urls.isEmpty() ? QString() : m_urls.urls.last().toLocalFile();
    }

    // Remade in init for each test, so no catalogue or window carries over.
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<MessageBoxAnswerer> m_boxes;
    // Lives as long as the test object because the URL handler points at it; emptied in init.
    OpenedUrls m_urls;
};

void TestDiskIdentity::init() {
    m_app = std::make_unique<AppFixture>();
    m_boxes = std::make_unique<MessageBoxAnswerer>();
    m_urls.urls.clear();
    // Sends file URLs to m_urls.open, so a double-click records a path instead of starting a
    // program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
}

void TestDiskIdentity::cleanup() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // A test may skip before start(), leaving no window to close.
    if (m_app->main)
        m_app->main->close();
    m_boxes.reset();
    m_app.reset();
}

void TestDiskIdentity::tmpfsFolderIsFoundWhileMountedOnly() {
    QTemporaryDir work;
    const QString at = work.filePath(QStringLiteral("ram"));
    TestMount mount;
    if (const QString why = mount.mountTmpfs(at); !why.isEmpty())
        QSKIP(qPrintable(why));
    // Two files of 5 and 2 bytes: the facts row below expects files 2 and total_size 7.
    touch(at + QStringLiteral("/sub/a.txt"), "12345");
    touch(at + QStringLiteral("/sub/b.bin"), "xy");
    start();
    registerFrom(QStringLiteral("Ram"), at + QStringLiteral("/sub"));
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("登録終了。"));

    // The last column compares registered_at with updated_at, giving 1 after a first registration.
    const QVariantList row = facts(QStringLiteral(
        "uuid, label, fs_type, capacity, scan_root, scan_mode, filter, files, total_size, "
        "outcome, partial, version, registered_at = updated_at"));
    QCOMPARE(row.size(), 13);
    // No UUID on a tmpfs: its file-system id stands in; it has no label.
    QVERIFY(row.at(0).toString().startsWith(QStringLiteral("fsid:")));
    QCOMPARE(row.mid(1, 2), (QVariantList{QString(), QStringLiteral("tmpfs")}));
    // 16 << 20 = 16777216 bytes, the capacity the tmpfs is expected to report.
    QCOMPARE(row.at(3).toLongLong(), 16 << 20);
    // scan_root keeps its trailing slash; scan_mode is Folder because registerFrom chose the
    // folder radio button.
    QCOMPARE(row.mid(4), (QVariantList{at + QStringLiteral("/sub/"), QStringLiteral("Folder"),
                                       setup().getFilter(), 2, 7, QStringLiteral("finished"), 0,
                                       QStringLiteral(TOBREL_VERSION), 1}));

    // Mounted: the drive box is on it, the file opens.
    QCOMPARE(browser().DriveCombo->currentRoot(), at + u'/');
    QVERIFY(browser().lblDiskFacts->text().contains(QStringLiteral("接続中")));
    QVERIFY(browser().lblDiskFacts->accessibleDescription().contains(
        QStringLiteral("ファイルシステム: tmpfs")));
    doubleClickFirstRow();
    QCOMPARE(opened(), at + QStringLiteral("/sub/a.txt"));

    // A new tmpfs, even at the same place, is another file system.
    QVERIFY(mount.mountTmpfs(at).isEmpty());
    touch(at + QStringLiteral("/sub/a.txt"), "other");
    // Boxes shown so far, so that only those from this double-click are compared.
    const int boxes = m_boxes->texts.size();
    doubleClickFirstRow();
    QCOMPARE(m_boxes->texts.mid(boxes),
             QStringList{connectText(QStringLiteral("Ram"), QStringLiteral("なし"),
                                     QStringLiteral("不明"))});
    // Still just the URL from the first double-click: nothing was opened from the new tmpfs.
    QCOMPARE(m_urls.urls.size(), 1);
    QVERIFY(browser().lblDiskFacts->text().contains(QStringLiteral("未接続")));
}

void TestDiskIdentity::diskImageIsFoundWhereverItIsMounted() {
    QTemporaryDir work;
    const QString image = work.filePath(QStringLiteral("disk.img"));
    if (const QString why = makeExt4(image, Uuid, Label); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString one = work.filePath(QStringLiteral("one"));
    const QString two = work.filePath(QStringLiteral("two"));
    const QString links = work.filePath(QStringLiteral("links"));
    TestMount mount;
    if (const QString why = mount.mountImage(image, one); !why.isEmpty())
        QSKIP(qPrintable(why));
    // Run again after each mount, with that mount's device, because the program reads device links
    // from this folder.
    linkDevice(links, Uuid, Label, mount.device());
    touch(one + QStringLiteral("/photos/a.jpg"), "abc");
    m_app->deviceLinks = links;
    start();
    // An empty folder registers in Drive mode from the mount root.
    registerFrom(QStringLiteral("Ext"), {}, one + u'/');
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("登録終了。"));
    // One file of three bytes: files 1, total_size 3.
    QCOMPARE(facts(QStringLiteral("uuid, label, fs_type, scan_root, scan_mode, files, total_size")),
             (QVariantList{Uuid, Label, QStringLiteral("ext4"), one + u'/', QStringLiteral("Drive"),
                           1, 3}));
    QCOMPARE(browser().DriveCombo->currentRoot(), one + u'/');
    QVERIFY(browser().lblDiskFacts->text().startsWith(QStringLiteral("ラベル TOBFACTS、接続中")));

    // Unplugged: the user is asked to connect it, nothing is opened.
    QVERIFY(mount.unmount().isEmpty());
    doubleClickFirstRow();
    QCOMPARE(m_boxes->texts.last(), connectText(QStringLiteral("Ext"), Label, Uuid));
    QVERIFY(m_urls.urls.isEmpty());

    // Plugged in elsewhere: found there.
    QVERIFY(mount.mountImage(image, two).isEmpty());
    linkDevice(links, Uuid, Label, mount.device());
    doubleClickFirstRow();
    // The same UUID at another mount point: the path is rebuilt under two, and the browser's drive
    // box moves there.
    QCOMPARE(opened(), two + QStringLiteral("/photos/a.jpg"));
    QCOMPARE(browser().DriveCombo->currentRoot(), two + u'/');

    // Reformatted under the same label: not the disk.
    QVERIFY(mount.unmount().isEmpty());
    const QString image2 = work.filePath(QStringLiteral("new.img"));
    QVERIFY(makeExt4(image2, NewUuid, Label).isEmpty());
    QVERIFY(mount.mountImage(image2, one).isEmpty());
    linkDevice(links, NewUuid, Label, mount.device());
    touch(one + QStringLiteral("/photos/a.jpg"), "new");
    doubleClickFirstRow();
    // The prompt still names the stored UUID, and the URL count stays at the one opened from two.
    QCOMPARE(m_boxes->texts.last(), connectText(QStringLiteral("Ext"), Label, Uuid));
    QCOMPARE(m_urls.urls.size(), 1);

    // The user's own choice of volume wins.
    chooseDrive(one + u'/');
    doubleClickFirstRow();
    QCOMPARE(opened(), one + QStringLiteral("/photos/a.jpg"));
}

void TestDiskIdentity::cancelledRegistrationIsMarkedPartial() {
    QTemporaryDir tree;
    // Enough files for the registration to be cancelled half-way.
    for (int d = 0; d < 20; ++d) {
        const QByteArray dir = QFile::encodeName(tree.path()) + "/d" + QByteArray::number(d);
        QDir().mkpath(QString::fromUtf8(dir));
        for (int f = 0; f < 250; ++f) {
            const int fd =
                ::open((dir + "/f" + QByteArray::number(f)).constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    start();
    typeName(QStringLiteral("Big"));
    QTest::mouseClick(setup().RadioButton2, Qt::LeftButton);
    setup().selectFolder(tree.path());
    click(setup().OKBtn);
    // Cancel is clicked the first time the progress panel changes page, once registration is under
    // way; this is set up before registBtn is clicked.
    onceOn(progressPanel(main()), &QStackedWidget::currentChanged,
           [this] { click(setup().CancelBtn); });
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("HDDの登録がキャンセルされました"));
    const QVariantList row = facts(QStringLiteral("outcome, partial, files, registered_at"));
    QCOMPARE(row.mid(0, 2), (QVariantList{QStringLiteral("cancelled"), 1}));
    // files counts what was stored before the cancel, the same as the rows the browser shows.
    QCOMPARE(row.at(2).toInt(), main().browserDataset().recordCount());
    QVERIFY(row.at(2).toInt() < 5000);

    const QString note = QStringLiteral("登録は途中まで（キャンセル）");
    QVERIFY(browser().lblDiskFacts->text().endsWith(note));
    // Every disk list marks it; the entries stay the names.
    const auto marked = [&](QComboBox* combo) {
        const int i = combo->findText(QStringLiteral("Big"));
        return i >= 0 && combo->itemData(i, Qt::ToolTipRole).toString() == note &&
               combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == note;
    };
    QVERIFY(marked(main().forms().formTableChange->TableCombo));
    QVERIFY(marked(main().forms().frmDeletetable->TableCombo));

    // Appending the rest leaves the disk marked: the first part stopped short.
    setup().chkAppend->click();
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("追加登録終了。"));
    // outcome becomes finished, yet partial stays 1 and registered_at keeps the cancelled run's
    // value.
    QCOMPARE(facts(QStringLiteral("outcome, partial, registered_at")),
             (QVariantList{QStringLiteral("finished"), 1, row.at(3)}));
    QVERIFY(browser().lblDiskFacts->text().contains(QStringLiteral("登録は途中まで")));

    // Registered anew to the end: whole.
    setup().chkAppend->click();
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("登録終了。"));
    QCOMPARE(facts(QStringLiteral("outcome, partial, files")),
             (QVariantList{QStringLiteral("finished"), 0, 5000}));
    QVERIFY(!browser().lblDiskFacts->text().contains(QStringLiteral("登録は途中まで")));
    const int listed =
        main().findChild<QComboBox*>(QStringLiteral("TableCombo"))->findText(QStringLiteral("Big"));
    QVERIFY(listed >= 0);
    QVERIFY(!main()
                 .findChild<QComboBox*>(QStringLiteral("TableCombo"))
                 ->itemData(listed, Qt::ToolTipRole)
                 .isValid());
    // Index 0: Big is the only disk in this catalogue.
    QVERIFY(!main().forms().formTableChange->TableCombo->itemData(0, Qt::ToolTipRole).isValid());

    // Deleting the disk takes its facts with it.
    main().DeleteTable(QStringLiteral("Big"));
    // Deleting by name must also remove the facts row.
    QVERIFY(facts(QStringLiteral("COUNT(*)")).value(0).toInt() == 0);
}

void TestDiskIdentity::disksWithoutFactsWorkAsBefore_data() {
    QTest::addColumn<QString>("otherProgram"); // what another program does to the facts table
    QTest::newRow("older catalogue") << QString();
    QTest::newRow("facts table dropped") << QStringLiteral("DROP TABLE \"tobrel:volumes\"");
    QTest::newRow("facts table damaged")
        << QStringLiteral("DROP TABLE \"tobrel:volumes\"; CREATE TABLE \"tobrel:volumes\" (x INT)");
}

void TestDiskIdentity::disksWithoutFactsWorkAsBefore() {
    QFETCH(QString, otherProgram);
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("a.txt"));
    touch(file, "abc");
    // The mount root holding the temp file, used both for the catalogue row and for choosing the
    // drive.
    const QString root = volumeRootOf(file);
    {
        CatalogFiller f(m_app->catalogPath());
        // The catalogue is written directly, with no facts row, as an older catalogue would be.
        f.disk(QStringLiteral("Old"), {{root, file, QStringLiteral("3")}});
        if (!otherProgram.isEmpty()) {
            // Facts of a disk that is not connected, before the other program came.
            VolumeIdentity gone;
            gone.uuid = Uuid;
            DiskFactsTable(f.catalog())
                .started(QStringLiteral("Old"), gone, ScanChoices(), false, {});
        }
    }
    start();
    if (!otherProgram.isEmpty()) {
        doubleClickFirstRow();
        QCOMPARE(m_boxes->texts.last(),
                 connectText(QStringLiteral("Old"), QStringLiteral("不明"), Uuid));
        // A second connection to the same catalogue file changes the facts table while the program
        // is running.
        Catalog other;
        QVERIFY(other.open(m_app->catalogPath()) == Catalog::OpenResult::Opened);
        // Split exactly on "; ", the way the damaged case is written.
        for (const QString& sql : otherProgram.split(QStringLiteral("; ")))
            other.exec(sql);
        // Switching to the disk again makes the program read the dropped or altered table.
        main().TableChange(QStringLiteral("Old"));
    }
    QCOMPARE(browser().lblDiskFacts->text(), QStringLiteral("ディスク情報: 不明"));
    QCOMPARE(DiskList::entries(main().findChild<QComboBox*>(QStringLiteral("TableCombo"))),
             QStringList{QStringLiteral("Old")});
    // The drive box as the user (or start-up) left it opens the file.
    browser().DriveCombo->refresh();
    QVERIFY(browser().DriveCombo->selectRoot(root));
    doubleClickFirstRow();
    QCOMPARE(opened(), file);
}

QTEST_MAIN(TestDiskIdentity)
#include "tst_diskidentity.moc"
