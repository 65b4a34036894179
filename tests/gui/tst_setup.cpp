/*
 * Drives the automatic registration window the way a user does. A name is typed into HDDEdit and a
 * folder or drive is chosen. START (OKBtn) scans into the main form's detection list, and 登録
 * (registBtn) writes that list into a table named after the disk. Results are read from the boxes
 * caught by MessageBoxAnswerer, the status panels, the busy flags registFlag and cancelFlag, the
 * main form's cancel request, and the tables, which are queried on the program's own connection.
 * onceOn hooks make clicks or failures happen mid-run, either when the first file is listed or
 * when the progress panel switches. init gives each test a fresh app, box catcher and temporary
 * tree, while m_big is built once and shared.
 */
#include "CatalogFiller.h"
#include "GuiTestUtil.h"
#include "ReadErrorFolders.h"
#include "TempCatalog.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "ops/DetectionList.h"
#include "ops/DiscardedTables.h"
#include "ops/SearchIndexer.h"
#include "views/Deletetable.h"
#include "views/DiskList.h"
#include "views/FolderAnal.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"
#include "views/Tablechange.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates any missing parent folders, then writes the bytes; with the default, the file is
// zero-length. qFatal stops the run, because a missing fixture would make every later count
// meaningless.
void touch(const QString& path, const QByteArray& bytes = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the fixture");
    f.write(bytes);
}

// Returns the name that assistive technology reads out, or an empty string when there is no
// accessible interface.
QString accessibleName(QObject* o) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    return a != nullptr ? a->text(QAccessible::Name) : QString();
}

// Copies the detection list in its own order, for comparison with expected path lists.
QStringList listed(TMainForm& m) {
    QStringList out;
    for (int i = 0; i < m.detectionList().count(); ++i)
        out.append(m.detectionList().at(i));
    return out;
}

} // namespace

class TestSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void typedNameIsFiltered_data();
    void typedNameIsFiltered();
    void pastedNameIsNotFiltered();
    void controlsAreNamedForAssistiveTechnology();
    void folderPickedShowsInGroupCaption();
    void scanAndRegisterAsAUser();
    void buttonsFollowTheStateTable();
    void cancelStopsTheScanAndSecondStartIsIgnored();
    void cancelStopsTheRegistration();
    void errorElsewhereKeepsTheRegistrationBusy();
    void appendToMissingTableLeavesTheWindowUsable();
    void nameChecksAtStart_data();
    void nameChecksAtStart();
    void existingDiskIsReplacedOnlyWhenConfirmed();
    void diskRegisteredElsewhereSinceStartIsAskedFor();
    void registrationEndIsReportedWhenListsCannotBeRead_data();
    void registrationEndIsReportedWhenListsCannotBeRead();
    void driveModeWalksTheChosenVolume();
    void unreadableFolderCountShownAfterTheScan();

private:
    TSetupHDDfrm& setup() { return *m_app->main->forms().SetupHDDfrm; }
    TMainForm& main() { return *m_app->main; }
    void start() { m_app->start(); }
    // Clears the field, then sends one key per character. ASCII characters go through keyClick, so
    // the window's input filter sees them as typed keys.
    void typeName(const QString& keys) {
        setup().HDDEdit->clear();
        // keyClicks takes Latin-1 only; other characters arrive as typed text.
        for (const QChar c : keys) {
            if (c.unicode() < 0x80)
                QTest::keyClick(setup().HDDEdit, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, setup().HDDEdit, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }
    // Clicks Folder mode before setting the path, which matches the order a user would follow.
    void chooseFolder(const QString& path) {
        QTest::mouseClick(setup().RadioButton2, Qt::LeftButton);
        setup().selectFolder(path);
    }
    void click(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    QList<QVariantList> rows(const QString& sql);
    // Quotes the table name so that names such as "Big" or "photos" are read as written, then
    // returns the single COUNT cell.
    int rowCount(const QString& table) {
        return rows(QStringLiteral("SELECT COUNT(*) FROM ") + quotedIdentifier(table))
            .at(0)
            .at(0)
            .toInt();
    }

    // The large tree is built once, in initTestCase. m_bigCount is the file count that makeBigTree
    // reports, and tests compare partial runs against it.
    QTemporaryDir m_big; // a tree large enough for the loops to pump events
    int m_bigCount = 0;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<MessageBoxAnswerer> m_boxes;
    std::unique_ptr<QTemporaryDir> m_tree;
};

void TestSetup::initTestCase() {
    TOBREL_TEST_ENGINE_READY();
    m_bigCount = makeBigTree(m_big.path());
}

void TestSetup::init() {
    m_app = std::make_unique<AppFixture>();
    m_boxes = std::make_unique<MessageBoxAnswerer>();
    m_tree = std::make_unique<QTemporaryDir>();
}

// The main form is closed only if the test started the app. Teardown then releases the box
// catcher, the app and the temporary tree, in that order.
void TestSetup::cleanup() {
    if (m_app->main)
        m_app->main->close();
    m_boxes.reset();
    m_app.reset();
    m_tree.reset();
}

QList<QVariantList> TestSetup::rows(const QString& sql) {
    // Read on the program's own connection.
    return queryRows(main().catalog(), sql);
}

void TestSetup::typedNameIsFiltered_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    // Typing "a.b_c d" loses the full stop but keeps the underscore and the space. Typing all
    // nineteen refused characters leaves the field empty. Other punctuation, digits, letters and
    // full-width Japanese pass unchanged.
    QTest::newRow("typed a . b _ c space d")
        << QStringLiteral("a.b_c d") << QStringLiteral("ab_c d");
    QTest::newRow("all nineteen refused") << QStringLiteral(".#?!\"$%&()^~|\\,<>/=") << QString();
    QTest::newRow("others accepted, _ among them")
        << QStringLiteral("-'*:;[]{}@+`09xY_") << QStringLiteral("-'*:;[]{}@+`09xY_");
    QTest::newRow("japanese") << QStringLiteral("写真（２０１４）")
                              << QStringLiteral("写真（２０１４）");
}

void TestSetup::typedNameIsFiltered() {
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    start();
    typeName(keys);
    QCOMPARE(setup().HDDEdit->text(), expected);
}

void TestSetup::pastedNameIsNotFiltered() {
    start();
    // A name pasted with Ctrl+V keeps its full stop, because only typed keys are filtered.
    QGuiApplication::clipboard()->setText(QStringLiteral("a.b"));
    setup().HDDEdit->setFocus();
    QTest::keyClick(setup().HDDEdit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(setup().HDDEdit->text(), QStringLiteral("a.b"));
}

void TestSetup::controlsAreNamedForAssistiveTechnology() {
    start();
    QCOMPARE(accessibleName(setup().HDDEdit), QStringLiteral("HDDの名前"));
    QCOMPARE(accessibleName(setup().OKBtn), QStringLiteral("START"));
    QCOMPARE(accessibleName(setup().registBtn), QStringLiteral("登録"));
    QCOMPARE(accessibleName(setup().CancelBtn), QStringLiteral("Cancel"));
    QCOMPARE(accessibleName(setup().RadioButton1), QStringLiteral("Drive"));
    QCOMPARE(accessibleName(setup().RadioButton2), QStringLiteral("Folder"));
    QCOMPARE(accessibleName(setup().chkAppend), QStringLiteral("追加登録"));
    QVERIFY(!setup().DriveComboBoxEx1->accessibleDescription().isEmpty());
    // START carries either no text or an icon only, so its accessible name is what identifies it.
    QVERIFY(setup().OKBtn->text().isEmpty() ||
            setup().OKBtn->toolButtonStyle() == Qt::ToolButtonIconOnly);
    QVERIFY(!setup().OKBtn->icon().isNull());
    QCOMPARE(setup().windowTitle(), QStringLiteral("自動登録"));
    QCOMPARE(setup().Edit1->text(), QStringLiteral("*.*"));
    QVERIFY(setup().RadioButton1->isChecked());
    QVERIFY(!setup().chkAppend->isChecked());
}

void TestSetup::folderPickedShowsInGroupCaption() {
    start();
    QCOMPARE(setup().GroupBox2->title(), QStringLiteral("Folder"));
    QVERIFY(QDir().mkpath(m_tree->filePath(QStringLiteral("写真 2014"))));
    const QString folder = m_tree->filePath(QStringLiteral("写真 2014"));
    setup().selectFolder(folder);
    // The chosen folder gets a trailing slash, both in the group caption and in currentFolder.
    QCOMPARE(setup().GroupBox2->title(), folder + QLatin1Char('/'));
    QCOMPARE(setup().currentFolder(), folder + QLatin1Char('/'));
}

void TestSetup::scanAndRegisterAsAUser() {
    const QString t = m_tree->path();
    // Four visible files, plus one inside .hidden that the scan leaves out. The expected list is
    // sorted by full path: A/noext, A/写真.jpg, B/b's.txt, top.txt.
    touch(t + QStringLiteral("/top.txt"), "12345");
    touch(t + QStringLiteral("/B/b's.txt"), "xy");
    touch(t + QStringLiteral("/A/写真.jpg"), "abc");
    touch(t + QStringLiteral("/A/noext"));
    touch(t + QStringLiteral("/.hidden/secret.txt"));
    start();
    const QString caption = main().windowTitle();
    // The full stop is filtered out as the name is typed, so START fixes the name MyDisk_01.
    typeName(QStringLiteral("My.Disk_01"));
    QCOMPARE(setup().HDDEdit->text(), QStringLiteral("MyDisk_01"));
    chooseFolder(t);
    click(setup().OKBtn);

    const QStringList expected{t + QStringLiteral("/A/noext"), t + QStringLiteral("/A/写真.jpg"),
                               t + QStringLiteral("/B/b's.txt"), t + QStringLiteral("/top.txt")};
    QCOMPARE(listed(main()), expected);
    QCOMPARE(main().findChild<QListView*>("ListBox1")->model()->rowCount(), 4);
    QVERIFY(!main().findChild<QListView*>("ListBox1")->isHidden());
    QCOMPARE(m_boxes->texts, QStringList{QStringLiteral("自動Scanが終了しました")});
    QVERIFY(
        main().statusText(0).startsWith(QStringLiteral(" Total: 4Files   Errusped Time(sec) = ")));
    QCOMPARE(main().windowTitle(), caption);
    QCOMPARE(setup().getHDDName(), QStringLiteral("MyDisk_01"));
    QCOMPARE(setup().getpath(), t + QLatin1Char('/'));
    // Folder mode records 1 as the registration mode. The drive test below expects 0.
    QCOMPARE(setup().getregistMode(), 1);
    QVERIFY(setup().registFlag());
    QVERIFY(!setup().cancelFlag());

    // The name is the one fixed at START.
    typeName(QStringLiteral("Other"));
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("登録終了。"));
    QVERIFY(
        main().statusText(0).startsWith(QStringLiteral(" 登録終了：... Errusped Time(sec) = ")));
    const auto written = rows(QStringLiteral(
        "SELECT \"ID\", \"HDDName\", \"Path\", \"FileName\", \"FileSize\", \"EX\" FROM "
        "\"MyDisk_01\" ORDER BY \"ID\""));
    QCOMPARE(written.size(), 4);
    // Row 2 is b's.txt. Its size of two bytes is stored as the text "2", and its extension as
    // ".txt".
    QCOMPARE(written.at(2), (QVariantList{2, QStringLiteral("MyDisk_01"), expected.at(2),
                                          QStringLiteral("b's.txt"), QStringLiteral("2"),
                                          QStringLiteral(".txt")}));
    QVERIFY(!main().catalog().hasTable(QStringLiteral("Other")));
    // The first disk of the catalogue: listed once everywhere, its page in front.
    const QStringList one{QStringLiteral("MyDisk_01")};
    QCOMPARE(main().tableList(), one);
    QCOMPARE(DiskList::entries(main().forms().formTableChange->TableCombo), one);
    QCOMPARE(DiskList::entries(main().forms().SearchFrm->TableCombo), one);
    QCOMPARE(DiskList::entries(main().forms().frmDeletetable->TableCombo), one);
    QCOMPARE(DiskList::entries(main().forms().frmFolderAnal->cmbHDDName), one);
    QCOMPARE(main().pager()->tabText(main().pager()->currentIndex()), QStringLiteral("MyDisk_01"));
    QVERIFY(!setup().cancelFlag());
    QVERIFY(setup().registFlag());

    // Append: ticked after the scan, read when 登録 is pressed.
    setup().chkAppend->click();
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("追加登録終了。"));
    QCOMPARE(rowCount(QStringLiteral("MyDisk_01")), 8);
    QCOMPARE(rows(QStringLiteral("SELECT MAX(\"ID\") FROM \"MyDisk_01\"")).at(0).at(0).toInt(), 7);
    QCOMPARE(main().statusText(2), QStringLiteral("ID = 7"));
    QCOMPARE(main().browserDataset().tableName(), QStringLiteral("MyDisk_01"));
    QCOMPARE(main().browserDataset().recordCount(), 8);
    QCOMPARE(main().pager()->tabText(main().pager()->currentIndex()), QStringLiteral("MyDisk_01"));

    // New mode again replaces the table.
    setup().chkAppend->click();
    click(setup().registBtn);
    QCOMPARE(rowCount(QStringLiteral("MyDisk_01")), 4);
    QCOMPARE(main().tableList(), one);
    QVERIFY(!m_boxes->texts.contains(QStringLiteral("HDDの登録がキャンセルされました")));
}

void TestSetup::buttonsFollowTheStateTable() {
    touch(m_tree->filePath(QStringLiteral("one.txt")));
    start();
    // 登録 before any scan: nothing happens.
    click(setup().registBtn);
    QCOMPARE(main().catalog().tableNames(), QStringList());
    QVERIFY(m_boxes->texts.isEmpty());
    // Cancel when idle: nothing happens, no request stays pending.
    click(setup().CancelBtn);
    QVERIFY(!main().GetCancel());
    // START without a name: the message, and the list keeps its content.
    main().detectionList().append(QStringLiteral("/kept"));
    main().detectionList().flush();
    click(setup().OKBtn);
    QCOMPARE(m_boxes->texts, QStringList{QStringLiteral("HDDの名前を入力してください。")});
    QCOMPARE(listed(main()), QStringList{QStringLiteral("/kept")});
    QVERIFY(!setup().cancelFlag());
    // While busy (a run in progress), START and 登録 are inert.
    typeName(QStringLiteral("Busy"));
    chooseFolder(m_tree->path());
    // Both flags are set by hand to stand for a run in progress. START and 登録 then do nothing, and
    // the box count stays at the single name message.
    setup().setRegistFlag(true);
    setup().setCancelFlag(true);
    click(setup().OKBtn);
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.size(), 1);
    QCOMPARE(listed(main()), QStringList{QStringLiteral("/kept")});
    // Cancel while busy raises the request and clears the busy mark.
    click(setup().CancelBtn);
    QVERIFY(main().GetCancel());
    QVERIFY(!setup().cancelFlag());
    // The scan clears that request when it starts, so it runs to its end.
    click(setup().OKBtn);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("自動Scanが終了しました"));
    QCOMPARE(listed(main()), QStringList{m_tree->filePath(QStringLiteral("one.txt"))});
    QVERIFY(!main().GetCancel());
}

void TestSetup::cancelStopsTheScanAndSecondStartIsIgnored() {
    start();
    typeName(QStringLiteral("Big"));
    chooseFolder(m_big.path());
    // Clicks made while the scan runs, as soon as its first file shows.
    onceOn(&main().detectionList(), &QAbstractItemModel::rowsInserted, [this] {
        click(setup().OKBtn);
        click(setup().registBtn);
        click(setup().CancelBtn);
    });
    click(setup().OKBtn);
    QCOMPARE(m_boxes->texts, QStringList{QStringLiteral("自動Scanがキャンセルされました")});
    const int found = main().detectionList().count();
    // Fewer files than the tree holds shows that the scan stopped early. registFlag stays set, so
    // the partial list can still be registered, and exactly that many rows are written.
    QVERIFY2(found < m_bigCount, qPrintable(QString::number(found)));
    QVERIFY(main().statusText(0).startsWith(QStringLiteral(" Total: %1Files   ").arg(found)));
    QVERIFY(setup().registFlag());
    QVERIFY(!setup().cancelFlag());
    QVERIFY(!main().GetCancel());
    QVERIFY(!main().catalog().hasTable(QStringLiteral("Big")));
    // What was found can be registered.
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("登録終了。"));
    QCOMPARE(rowCount(QStringLiteral("Big")), found);
}

void TestSetup::cancelStopsTheRegistration() {
    start();
    typeName(QStringLiteral("Big"));
    chooseFolder(m_big.path());
    click(setup().OKBtn);
    QCOMPARE(main().detectionList().count(), m_bigCount);
    // The progress panel switches when the writing starts. Inside the hook, a second 登録 is ignored
    // and Cancel stops the writing, which leaves fewer rows than were scanned. The browser then
    // shows that partial table.
    onceOn(progressPanel(main()), &QStackedWidget::currentChanged, [this] {
        click(setup().registBtn);
        click(setup().CancelBtn);
    });
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("HDDの登録がキャンセルされました"));
    QVERIFY(
        main().statusText(0).startsWith(QStringLiteral(" 登録中断：... Errusped Time(sec) = ")));
    const int written = rowCount(QStringLiteral("Big"));
    QVERIFY2(written < m_bigCount, qPrintable(QString::number(written)));
    QVERIFY(!main().GetCancel());
    QVERIFY(!setup().cancelFlag());
    QVERIFY(!main().progressShown());
    // The browser shows the partial table.
    QCOMPARE(main().pager()->tabText(main().pager()->currentIndex()), QStringLiteral("Big"));
    QCOMPARE(main().browserDataset().recordCount(), written);
}

void TestSetup::errorElsewhereKeepsTheRegistrationBusy() {
    start();
    typeName(QStringLiteral("Big"));
    chooseFolder(m_big.path());
    click(setup().OKBtn);
    onceOn(progressPanel(main()), &QStackedWidget::currentChanged, [this] {
        // A handler of another window fails while the registration runs
        // (an edit in the browser, say): the registration stays busy.
        main().guard([] { throw DbError(QStringLiteral("編集できません")); });
        QVERIFY(setup().cancelFlag());
        QVERIFY(main().progressShown());
        click(setup().OKBtn);
        click(setup().registBtn);
    });
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts,
             (QStringList{QStringLiteral("自動Scanが終了しました"),
                          QStringLiteral("編集できません"), QStringLiteral("登録終了。")}));
    QCOMPARE(rowCount(QStringLiteral("Big")), m_bigCount);
    QVERIFY(!setup().cancelFlag());
    QVERIFY(!main().progressShown());
}

void TestSetup::appendToMissingTableLeavesTheWindowUsable() {
    touch(m_tree->filePath(QStringLiteral("a.txt")));
    start();
    typeName(QStringLiteral("Nowhere"));
    chooseFolder(m_tree->path());
    click(setup().OKBtn);
    // Appending to a table that does not exist gives an error box naming it. The busy flag clears,
    // the progress display hides and no transaction stays open.
    setup().chkAppend->click();
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.size(), 2); // the scan's message, then the error
    QVERIFY(m_boxes->texts.last().contains(QStringLiteral("Nowhere")));
    QVERIFY(!setup().cancelFlag());
    QVERIFY(!main().progressShown());
    QVERIFY(!main().catalog().inTransaction());
}

// START refuses, before anything is scanned, a name the registration could
// not take or that another kind of table would share (letter case ignored,
// as the catalogue compares names); the tables already there are untouched
// and the window stays usable. Names registration can take are scanned.
void TestSetup::nameChecksAtStart_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("refusal"); // empty: the scan runs

    const QString folders =
        QStringLiteral("「Folders」を含む名前は使えません（大文字・小文字を問いません）："
                       "フォルダー分析の表の名前に使う語なので、HDDの表と区別できません");
    const QString model =
        QStringLiteral("「Model」を含む名前は使えません（大文字・小文字を問いません）："
                       "機種の表の名前に使う語なので、HDDの表と区別できません");
    const QString all =
        QStringLiteral("「AllHDDSearch」を含む名前は使えません（大文字・小文字を問いません）："
                       "全HDD検索の結果の表の名前に使う語なので、HDDの表と区別できません");
    QTest::newRow("MyModelDisk") << QStringLiteral("MyModelDisk") << false << model;
    QTest::newRow("DFolders (disk D's folder table)")
        << QStringLiteral("DFolders") << false << folders;
    QTest::newRow("dmodel") << QStringLiteral("dmodel") << false << model;
    QTest::newRow("allhddsearch") << QStringLiteral("allhddsearch") << false << all;
    QTest::newRow("AlphaFOLDERS") << QStringLiteral("AlphaFOLDERS") << false << folders;
    QTest::newRow("append into AllHDDSearch") << QStringLiteral("AllHDDSearch") << true << all;
    QTest::newRow("append into Dfolders") << QStringLiteral("Dfolders") << true << folders;
    QTest::newRow("a space") << QStringLiteral("My Disk") << false
                             << QStringLiteral("HDDの名前に使えない文字があります：空白");
    QTest::newRow("several characters")
        << QStringLiteral("a-b c-d　e") << false
        << QStringLiteral("HDDの名前に使えない文字があります：「-」、空白、全角空白");
    QTest::newRow("a leading digit")
        << QStringLiteral("2014写真") << false << QStringLiteral("数字で始まる名前は使えません");
    QTest::newRow("a keyword") << QStringLiteral("Select") << false
                               << QStringLiteral("SQLの予約語は使えません");
    QTest::newRow("65 characters") << QString(65, u'x') << false
                                   << QStringLiteral("HDDの名前が長すぎます：65文字（64文字まで）");
    // A server cuts names longer than its limit in bytes: such a name is refused there.
    QTest::newRow("64 characters")
        << QString(64, u'x') << false
        << (TestEngine::onServer() ? QStringLiteral("HDDの名前が長すぎます：64バイト（"
                                                    "サーバーのカタログでは、UTF-8で56バイトまで。"
                                                    "漢字・かなは1文字3バイト）")
                                   : QString());
    QTest::newRow("with _ and digits") << QStringLiteral("Old_Disk_2") << false << QString();
    QTest::newRow("japanese") << QStringLiteral("写真ディスク2014") << false << QString();
}

void TestSetup::nameChecksAtStart() {
    QFETCH(QString, name);
    QFETCH(bool, append);
    QFETCH(QString, refusal);
    touch(m_tree->filePath(QStringLiteral("a.txt")));
    {
        // The filler sits in its own block, so it is destroyed before the app starts. It adds a
        // disk, a folder table, a model table and an AllHDDSearch table.
        CatalogFiller fill(m_app->catalogPath());
        fill.disk(QStringLiteral("D"), 3);
        fill.folderTable(QStringLiteral("DFolders"));
        fill.modelTable(QStringLiteral("DModel"));
        fill.disk(QStringLiteral("AllHDDSearch"), 2);
    }
    start();
    const QStringList tables = main().catalog().tableNames();
    main().detectionList().append(QStringLiteral("/kept"));
    main().detectionList().flush();
    // setText bypasses the typing filter, so spaces and full stops reach the name checks at START.
    setup().HDDEdit->setText(name); // pasted: typing would filter some of it
    chooseFolder(m_tree->path());
    if (append)
        setup().chkAppend->click();
    click(setup().OKBtn);
    if (refusal.isEmpty()) {
        QCOMPARE(m_boxes->texts, QStringList{QStringLiteral("自動Scanが終了しました")});
        QCOMPARE(listed(main()), QStringList{m_tree->filePath(QStringLiteral("a.txt"))});
        QVERIFY(setup().registFlag());
        return;
    }
    // A refusal is the only box. The seeded list, the busy flags, the dock tab and every existing
    // table stay as they were.
    QCOMPARE(m_boxes->texts, QStringList{refusal});
    QCOMPARE(listed(main()), QStringList{QStringLiteral("/kept")});
    QVERIFY(!setup().registFlag());
    QVERIFY(!setup().cancelFlag());
    QCOMPARE(main().currentDockTab(), QStringLiteral("自動登録"));
    QCOMPARE(main().catalog().tableNames(), tables);
    QCOMPARE(rowCount(QStringLiteral("D")), 3);
    QCOMPARE(rowCount(QStringLiteral("AllHDDSearch")), 2);
    // Usable again: a good name scans.
    setup().HDDEdit->setText(QStringLiteral("E"));
    click(setup().OKBtn);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("自動Scanが終了しました"));
}

// A new registration under an existing disk's name asks first, いいえ the
// default; いいえ scans and writes nothing. Appending does not ask, unless the
// box is unticked before 登録.
void TestSetup::existingDiskIsReplacedOnlyWhenConfirmed() {
    touch(m_tree->filePath(QStringLiteral("new.txt")));
    {
        CatalogFiller fill(m_app->catalogPath());
        fill.disk(QStringLiteral("Photos"), 11);
    }
    start();
    const QString question = QStringLiteral("「Photos」は既に登録されています。置き換えますか？");
    chooseFolder(m_tree->path());
    // "photos" matches the existing "Photos" in any letter case, so the question names "Photos".
    setup().HDDEdit->setText(QStringLiteral("photos"));

    // With the answer No, nothing is scanned, neither flag is set and the 11 old rows stay.
    m_boxes->setAnswer(QMessageBox::No);
    click(setup().OKBtn);
    QCOMPARE(m_boxes->texts, QStringList{question});
    QCOMPARE(m_boxes->defaults, QStringList{QStringLiteral("いいえ")});
    QCOMPARE(main().detectionList().count(), 0);
    QVERIFY(!setup().registFlag());
    QVERIFY(!setup().cancelFlag());
    QCOMPARE(rowCount(QStringLiteral("Photos")), 11);

    // Append ticked at START: no question; unticked before 登録: asked then.
    setup().chkAppend->click();
    click(setup().OKBtn);
    QCOMPARE(m_boxes->texts.size(), 2);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("自動Scanが終了しました"));
    setup().chkAppend->click();
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.size(), 3);
    QCOMPARE(m_boxes->texts.last(), question);
    QCOMPARE(rowCount(QStringLiteral("Photos")), 11);
    QVERIFY(!setup().cancelFlag());
    QVERIFY(!main().progressShown());

    // はい: scanned and replaced.
    m_boxes->setAnswer(QMessageBox::Yes);
    // With Yes, START asks and then scans. 登録 writes the new table under the typed name "photos"
    // with its single file.
    click(setup().OKBtn);
    QCOMPARE(m_boxes->texts.mid(3),
             (QStringList{question, QStringLiteral("自動Scanが終了しました")}));
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("登録終了。"));
    QCOMPARE(rows(QStringLiteral("SELECT \"HDDName\", \"Path\" FROM \"photos\"")),
             (QList<QVariantList>{
                 {QStringLiteral("photos"), m_tree->filePath(QStringLiteral("new.txt"))}}));
    // The old table was renamed aside, then dropped in the background.
    QVERIFY(main().searchIndexer() != nullptr);
    // Once the indexer is idle, no set-aside tables remain to be discarded.
    main().searchIndexer()->waitUntilIdle();
    QCOMPARE(DiscardedTables::names(main().catalog()), QStringList{});
}

// No such disk at START; before 登録, another instance registers one of
// that name: 登録 asks before replacing it, as START would have.
void TestSetup::diskRegisteredElsewhereSinceStartIsAskedFor() {
    touch(m_tree->filePath(QStringLiteral("mine.txt")));
    start();
    chooseFolder(m_tree->path());
    setup().HDDEdit->setText(QStringLiteral("Fresh"));
    click(setup().OKBtn);
    QCOMPARE(m_boxes->texts, QStringList{QStringLiteral("自動Scanが終了しました")});
    {
        // The filler adds a "Fresh" disk of 3 rows after the scan, so the name check must run
        // again at 登録.
        CatalogFiller elsewhere(m_app->catalogPath());
        elsewhere.disk(QStringLiteral("Fresh"), 3);
    }
    const QString question = QStringLiteral("「Fresh」は既に登録されています。置き換えますか？");
    m_boxes->setAnswer(QMessageBox::No);
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.last(), question);
    QCOMPARE(rowCount(QStringLiteral("Fresh")), 3);
    QVERIFY(!setup().cancelFlag());

    m_boxes->setAnswer(QMessageBox::Yes);
    click(setup().registBtn);
    // The boxes so far are: scan end, question, question, 登録終了. A third 登録 on the table it just
    // wrote asks nothing, which makes five boxes.
    QCOMPARE(m_boxes->texts.mid(2), (QStringList{question, QStringLiteral("登録終了。")}));
    QCOMPARE(rows(QStringLiteral("SELECT \"Path\" FROM \"Fresh\"")),
             (QList<QVariantList>{{m_tree->filePath(QStringLiteral("mine.txt"))}}));
    // Its own disk is replaced again without a question.
    click(setup().registBtn);
    QCOMPARE(m_boxes->texts.size(), 5);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("登録終了。"));
}

// Another program takes the catalogue just as a registration ends: the
// records are committed, so the end is reported as such; the lists that
// could not be read are a message of their own and are read again as soon
// as the catalogue can be read.
void TestSetup::registrationEndIsReportedWhenListsCannotBeRead_data() {
    QTest::addColumn<bool>("heldThroughTheEnd"); // else let go once 登録終了。 shows
    QTest::newRow("let go at 登録終了。") << false;
    QTest::newRow("held until the registration returned") << true;
}

void TestSetup::registrationEndIsReportedWhenListsCannotBeRead() {
    // The catalogue is made unreadable through the file engine's authorizer.
    TOBREL_FILE_CATALOGUE_ONLY();
    QFETCH(bool, heldThroughTheEnd);
    touch(m_tree->filePath(QStringLiteral("a.txt")));
    touch(m_tree->filePath(QStringLiteral("b.txt")));
    {
        CatalogFiller fill(m_app->catalogPath());
        fill.disk(QStringLiteral("Old"), 3);
    }
    start();
    typeName(QStringLiteral("Fresh"));
    chooseFolder(m_tree->path());
    click(setup().OKBtn);

    // The catalogue cannot be read by the window from the moment it first
    // reads the table list once the records are written (another program
    // holding it, say) until the trap lets go. The read is refused inside the
    // engine; nothing is thrown through it.
    struct Trap {
        // armed is set once the writing starts, held stays true until it is released, and sprung
        // records that at least one read was denied.
        bool armed = false;
        bool held = true;
        bool sprung = false;
    } trap;
    sqlite3* handle = main().catalog().handle();
    // On the window's connection only, reads of sqlite_master are denied while the trap is both
    // armed and held. Every other read is allowed.
    sqlite3_set_authorizer(
        handle,
        [](void* data, int action, const char* table, const char*, const char*, const char*) {
            auto* t = static_cast<Trap*>(data);
            if (action == SQLITE_READ && t->armed && t->held && table != nullptr &&
                qstrcmp(table, "sqlite_master") == 0) {
                t->sprung = true;
                return SQLITE_DENY;
            }
            return SQLITE_OK;
        },
        &trap);
    // Armed once the records are being written (on the worker's connection).
    onceOn(progressPanel(main()), &QStackedWidget::currentChanged, [&trap] { trap.armed = true; });
    // In the first data row, the hook releases the trap as soon as 登録終了。 is shown. In the other
    // row, the trap is released only after the click returns.
    m_boxes->onBox = [&](const QString& text) {
        if (!heldThroughTheEnd && text == QStringLiteral("登録終了。"))
            trap.held = false;
    };
    // The hook reads this function's locals: gone before they are.
    const auto unhook = qScopeGuard([this] { m_boxes->onBox = nullptr; });
    click(setup().registBtn);
    trap.held = false;
    QVERIFY(trap.sprung);

    // Box 0 is the scan end, box 1 is the registration end, and box 2 is the separate message that
    // the lists could not be read.
    QCOMPARE(m_boxes->texts.at(1), QStringLiteral("登録終了。"));
    QVERIFY(
        main().statusText(0).startsWith(QStringLiteral(" 登録終了：... Errusped Time(sec) = ")));
    QVERIFY2(
        m_boxes->texts.at(2).startsWith(QStringLiteral("登録したレコードは書き込まれています")),
        qPrintable(m_boxes->texts.at(2)));
    // No English text reaches the user on its own.
    for (const QString& text : std::as_const(m_boxes->texts)) {
        QVERIFY2(!text.startsWith(QStringLiteral("database")), qPrintable(text));
        QVERIFY2(!text.startsWith(QStringLiteral("not authorized")), qPrintable(text));
    }
    QVERIFY(!setup().cancelFlag());
    // The two files of the tree were written, even though the lists could not be read afterwards.
    QCOMPARE(rowCount(QStringLiteral("Fresh")), 2);

    const QStringList both{QStringLiteral("Fresh"), QStringLiteral("Old")};
    // Polls for up to a minute until the table list is read again. Only then is the authorizer
    // removed and the four combos checked.
    QTRY_COMPARE_WITH_TIMEOUT(main().tableList(), both, 60000);
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    QCOMPARE(DiskList::entries(main().forms().SearchFrm->TableCombo), both);
    QCOMPARE(DiskList::entries(main().forms().formTableChange->TableCombo), both);
    QCOMPARE(DiskList::entries(main().forms().frmDeletetable->TableCombo), both);
    QCOMPARE(DiskList::entries(main().forms().frmFolderAnal->cmbHDDName), both);
}

void TestSetup::driveModeWalksTheChosenVolume() {
    start();
    QComboBox* drives = setup().DriveComboBoxEx1;
    QVERIFY(drives->count() > 0);
    // The "/" entry is chosen in code. activated is emitted by hand, because setCurrentIndex does
    // not emit it.
    const int i = drives->findData(QStringLiteral("/"));
    QVERIFY(i >= 0);
    drives->setCurrentIndex(i);
    Q_EMIT drives->activated(i);
    QCOMPARE(setup().GroupBox2->title(), QStringLiteral("/"));
    typeName(QStringLiteral("Root"));
    // Cancel fires at the first listed file, so the whole volume is not walked. The mode is 0, and
    // every listed path starts at "/".
    onceOn(&main().detectionList(), &QAbstractItemModel::rowsInserted,
           [this] { click(setup().CancelBtn); });
    click(setup().OKBtn);
    QCOMPARE(setup().getregistMode(), 0);
    QCOMPARE(setup().getDrivename(), QStringLiteral("/"));
    QCOMPARE(m_boxes->texts, QStringList{QStringLiteral("自動Scanがキャンセルされました")});
    for (const QString& p : listed(main()))
        QVERIFY(p.startsWith(QLatin1Char('/')));
}

void TestSetup::unreadableFolderCountShownAfterTheScan() {
    const QString t = m_tree->path();
    touch(t + QStringLiteral("/A/x.txt"));
    touch(t + QStringLiteral("/B/y.txt"));
    start();
    const QLabel* panel2 = main().findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    QVERIFY(panel2 != nullptr);
    typeName(QStringLiteral("Disk"));
    chooseFolder(t);
    // Every folder read: the panel stays as it was.
    click(setup().OKBtn);
    QCOMPARE(listed(main()).size(), 2);
    QCOMPARE(panel2->text(), QString());

    // A folder whose reading fails after its first entries.
    QVERIFY(QFile::remove(t + QStringLiteral("/A/x.txt")));
    // x.txt moves into A/read-error. Its entry and B/y.txt are both listed, two scans give two end
    // boxes, and panel 2 counts one unreadable folder.
    touch(t + QStringLiteral("/A/read-error/x.txt"));
    click(setup().OKBtn);
    // What the folder gave before it failed is listed, and so is the rest.
    QCOMPARE(listed(main()), QStringList({t + QStringLiteral("/A/read-error/x.txt"),
                                          t + QStringLiteral("/B/y.txt")}));
    QVERIFY(main().statusText(0).startsWith(QStringLiteral(" Total: 2Files   ")));
    QCOMPARE(m_boxes->texts, QStringList(2, QStringLiteral("自動Scanが終了しました")));
    const QString shown = QStringLiteral("読めなかったフォルダー: 1");
    QCOMPARE(panel2->text(), shown);
    QCOMPARE(accessibleName(const_cast<QLabel*>(panel2)), QStringLiteral("補足: ") + shown);
    // Readable in full, not cut at the panel's usual width.
    QCoreApplication::processEvents();
    // The panel must be at least as wide as its text, so the text is not cut.
    QVERIFY(panel2->contentsRect().width() >= panel2->fontMetrics().horizontalAdvance(shown));
}

QTEST_MAIN(TestSetup)
#include "tst_setup.moc"
