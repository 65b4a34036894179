/*
 * Qt Test cases for ScanRun, which ties a TFilesProcess walk to a DetectionList and a FakeHost
 * that records status panels, messages and warnings. execute configures the walk from a mode, a
 * drive path, a folder path and a criteria pattern, then runs it under a caption. Each file the
 * walk reports reaches ScanRun through the callback the test installs, which calls fileFound.
 * begin and finish frame the run: begin sets the in-progress status, and finish writes the totals,
 * the closing message and the unreadable-folder count.
 */
#include "FakeHost.h"
#include "FdLimit.h"

#include "ops/DetectionList.h"
#include "ops/ScanRun.h"
#include "scan/FilesProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

class TestScanRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathFollowsTheMode_data();
    void pathFollowsTheMode();
    void listsFilesAndReports();
    void captionCarriesTheCount();
    void cancelKeepsWhatWasFound();
    void unreadableFoldersShownAtTheEnd_data();
    void unreadableFoldersShownAtTheEnd();
    void finalStatusText_data();
    void finalStatusText();

private:
    // Makes the parent folders first so nested paths such as sub/a.JPG can be created. QVERIFY
    // here only returns from this helper, so a failed open marks the test failed but the caller
    // goes on.
    static void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
};

void TestScanRun::pathFollowsTheMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    // Mode 0 takes the drive path and mode 1 the folder path, each given a trailing slash; any
    // other mode leaves the path set before execute untouched.
    QTest::newRow("drive") << 0 << QStringLiteral("/media/u/BACKUP/");
    QTest::newRow("folder") << 1 << QStringLiteral("/data/photos/");
    QTest::newRow("other mode keeps the path") << 2 << QStringLiteral("/before/");
}

void TestScanRun::pathFollowsTheMode() {
    QFETCH(int, mode);
    QFETCH(QString, expected);
    TFilesProcess files;
    files.setPath(QStringLiteral("/before/"));
    // Accepts every file so the walk can run with no ScanRun behind the callback.
    files.setFileProcessCallback(
        [](TFilesProcess*, const QString&, qint64, bool&) { return true; });
    DetectionList list;
    FakeHost host;
    // An empty caption function: these runs never show a caption.
    ScanRun run(files, list, host, {});
    // Paths that do not exist: nothing is found, nothing fails.
    run.execute({mode, QStringLiteral("/media/u/BACKUP"), QStringLiteral("/data/photos"),
                 QStringLiteral("*.jpg")},
                QStringLiteral("T"));
    QCOMPARE(files.Path(), expected);
    QCOMPARE(files.Criteria(), QStringLiteral("*.jpg"));
    QVERIFY(files.Recurse());
    // Every row expects the same settings whatever the mode: recursion on and fixed and CD-ROM
    // drives as media types.
    QCOMPARE(files.MediaTypes(), (TMediaTypesSet{mtDRIVE_FIXED, mtDRIVE_CDROM}));
    QVERIFY(host.warnings.isEmpty());
}

void TestScanRun::listsFilesAndReports() {
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("top.jpg")));
    touch(dir.filePath(QStringLiteral("sub/a.JPG")));
    touch(dir.filePath(QStringLiteral("sub/b.txt")));
    TFilesProcess files;
    DetectionList list;
    FakeHost host;
    ScanRun run(files, list, host, {});
    files.setFileProcessCallback([&run](TFilesProcess*, const QString& f, qint64, bool& abort) {
        return run.fileFound(f, abort);
    });
    run.begin();
    QCOMPARE(host.status[0], QStringLiteral(" 検出中..... "));
    // Mode 1 with an empty drive path, so only the temporary folder is walked.
    run.execute({1, {}, dir.path(), QStringLiteral("*.jpg")}, QStringLiteral("T"));
    run.finish();
    // *.jpg matches a.JPG as well, so the two images are listed and b.txt is not.
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.at(0), dir.filePath(QStringLiteral("sub/a.JPG")));
    QCOMPARE(list.at(1), dir.filePath(QStringLiteral("top.jpg")));
    QCOMPARE(list.rowCount(), 2); // shown to views at the end
    QVERIFY(host.status[0].startsWith(QStringLiteral(" Total: 2Files   Errusped Time(sec) = ")));
    QCOMPARE(host.messages, QStringList{QStringLiteral("自動Scanが終了しました")});
}

void TestScanRun::captionCarriesTheCount() {
    TFilesProcess files;
    DetectionList list;
    FakeHost host;
    QString caption;
    // The caption callback only stores the last text, so each check sees the most recent update.
    ScanRun run(files, list, host, [&caption](const QString& c) { caption = c; });
    run.execute({1, {}, QStringLiteral("/nonexistent"), QStringLiteral("*.*")},
                QStringLiteral("Tobrel"));
    bool abort = false;
    // A slow run: every file after the refresh interval updates the caption.
    for (int i = 0; i < 3; ++i) {
        // Waiting longer than the refresh interval before each file makes every call update the
        // caption, so the count reads 1, 2 and then 3.
        QTest::qWait(120);
        (void)run.fileFound(QStringLiteral("/x%1").arg(i), abort);
        QCOMPARE(caption, QStringLiteral("Tobrel  Processed: %1").arg(i + 1));
    }
    // fileFound must not ask the walk to stop when no cancel was requested.
    QVERIFY(!abort);
}

void TestScanRun::cancelKeepsWhatWasFound() {
    QTemporaryDir dir;
    for (int i = 0; i < 5; ++i)
        touch(dir.filePath(QStringLiteral("f%1").arg(i)));
    TFilesProcess files;
    DetectionList list;
    FakeHost host;
    ScanRun run(files, list, host, {});
    // The callback reads host.cancel after fileFound returns, so the flag only takes effect from
    // the next file on.
    files.setFileProcessCallback([&](TFilesProcess*, const QString& f, qint64, bool& abort) {
        const bool r = run.fileFound(f, abort);
        host.cancel = true; // Cancel clicked while the first file was handled
        return r;
    });
    run.execute({1, {}, dir.path(), QStringLiteral("*.*")}, QStringLiteral("T"));
    QCOMPARE(list.count(), 2); // the next callback sees the request and stops the walk
    run.finish();
    QCOMPARE(host.messages, QStringList{QStringLiteral("自動Scanがキャンセルされました")});
}

void TestScanRun::unreadableFoldersShownAtTheEnd_data() {
    QTest::addColumn<int>("free"); // descriptors left to open; -1: no limit
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("panel2");
    QTest::newRow("every folder read: the panel keeps its text")
        << -1 << 3 << QStringLiteral("ID = 7");
    // The root takes the only descriptor: neither subfolder can be opened.
    QTest::newRow("two folders unreadable")
        << 1 << 1 << QStringLiteral("読めなかったフォルダー: 2");
}

void TestScanRun::unreadableFoldersShownAtTheEnd() {
    QFETCH(int, free);
    QFETCH(int, found);
    QFETCH(QString, panel2);
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("a/1.jpg")));
    touch(dir.filePath(QStringLiteral("b/2.jpg")));
    touch(dir.filePath(QStringLiteral("top.jpg")));
    TFilesProcess files;
    DetectionList list;
    FakeHost host;
    host.setStatusText(2, QStringLiteral("ID = 7")); // left by an earlier registration
    ScanRun run(files, list, host, {});
    files.setFileProcessCallback([&run](TFilesProcess*, const QString& f, qint64, bool& abort) {
        return run.fileFound(f, abort);
    });
    run.begin();
    {
        // With free set to -1 no limit is applied. The limit is held only inside this block, so
        // the descriptors are free again before finish runs.
        std::optional<FdLimit> limit;
        if (free >= 0) {
            limit.emplace(free);
            QVERIFY(limit->ok());
        }
        run.execute({1, {}, dir.path(), QStringLiteral("*.jpg")}, QStringLiteral("T"));
    }
    run.finish();
    // When every folder was read, panel 2 keeps the text set earlier. Otherwise it shows how many
    // folders could not be read.
    QCOMPARE(host.status[2], panel2);
    // The rest of the end is as it always was.
    QCOMPARE(list.count(), found);
    QVERIFY(host.status[0].startsWith(
        QStringLiteral(" Total: %1Files   Errusped Time(sec) = ").arg(found)));
    QCOMPARE(host.messages, QStringList{QStringLiteral("自動Scanが終了しました")});
    QVERIFY(host.warnings.isEmpty());
}

void TestScanRun::finalStatusText_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("expected");
    // The count is joined straight to "Files" with no space, and the seconds text is appended
    // exactly as given, e.g. 1234 and "12.5".
    QTest::newRow("1234 files in 12.5 s")
        << 1234 << QStringLiteral("12.5")
        << QStringLiteral(" Total: 1234Files   Errusped Time(sec) = 12.5");
    QTest::newRow("nothing found")
        << 0 << QStringLiteral("0") << QStringLiteral(" Total: 0Files   Errusped Time(sec) = 0");
}

void TestScanRun::finalStatusText() {
    QFETCH(int, count);
    QFETCH(QString, seconds);
    QFETCH(QString, expected);
    // finalStatus is static, so the text is checked without running a scan.
    QCOMPARE(ScanRun::finalStatus(count, seconds), expected);
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(TestScanRun)
#include "tst_scanrun.moc"
