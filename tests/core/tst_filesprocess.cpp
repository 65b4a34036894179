/*
 * Tests the TFilesProcess walker: the order of reports, per-subtree progress, criteria, hidden
 * entries, aborts, counts, callback exceptions, links and special files. It also covers paths past
 * PATH_MAX, folders that vanish or cannot be read, descriptor limits, replaced folders and mount
 * boundaries. Helpers build trees with raw system calls on byte paths, so names that are not UTF-8
 * can be made and removed. walk() configures one walker, runs Execute and gathers each report
 * relative to the root, the finish events and the unreadable folders. WildcardMatcher and the
 * volume-root selection are tested on their own.
 */
#include "FdLimit.h"
#include "ReadErrorFolders.h"

#include "scan/FileNameCodec.h"
#include "scan/FilesProcess.h"
#include "scan/FolderUnit.h"
#include "scan/Volumes.h"
#include "scan/Wildcard.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Empties a folder through descriptors: QDir cannot remove names that are
// not UTF-8 or paths longer than PATH_MAX.
void removeBelow(int dirfd) {
    // dup is needed because closedir closes the descriptor it was given, while dirfd must stay
    // open for the unlinkat calls below.
    DIR* dir = ::fdopendir(::dup(dirfd));
    if (dir == nullptr)
        return;
    // All names are gathered and the listing is closed before anything is removed, so readdir
    // never runs while the folder changes.
    QList<QByteArray> names;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    for (const QByteArray& name : names) {
        struct stat st {};
        if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode)) {
            ::fchmodat(dirfd, name.constData(), 0755, 0);
            const int sub = ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY);
            if (sub >= 0) {
                // Each step is relative to an open descriptor, so trees deeper than PATH_MAX can
                // still be removed.
                removeBelow(sub);
                ::close(sub);
            }
            ::unlinkat(dirfd, name.constData(), AT_REMOVEDIR);
        } else {
            ::unlinkat(dirfd, name.constData(), 0);
        }
    }
}

// A temporary folder whose whole tree goes away afterwards.
class TempTree {
public:
    // The body empties the tree first; m_dir is destroyed after it and only removes the empty
    // folder.
    ~TempTree() {
        const int fd = ::open(encodeFileName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            removeBelow(fd);
            ::close(fd);
        }
    }
    [[nodiscard]] QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Creates a file (and its folders) below root from a relative byte path.
void makeFile(const QString& root, const QByteArray& rel, const QByteArray& content = {}) {
    const QByteArray full = encodeFileName(root) + '/' + rel;
    // Makes each ancestor from index 1 on, skipping the leading '/'. For "/tmp/x/a/b" this makes
    // "/tmp", "/tmp/x" and "/tmp/x/a". Failures for folders that already exist are ignored.
    for (qsizetype i = full.indexOf('/', 1); i > 0; i = full.indexOf('/', i + 1))
        ::mkdir(full.left(i).constData(), 0755);
    const int fd = ::open(full.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, full.constData());
    if (!content.isEmpty())
        QCOMPARE(::write(fd, content.constData(), content.size()), content.size());
    ::close(fd);
}

struct Report {
    QString file;
    // The progress value the walker passed with that file.
    qint64 progress;
};

// Runs Execute on root and records every report relative to the root.
struct Run {
    QList<Report> reports;
    QList<UnreadableFolder> unreadable;
    // The number of finish events; each Execute should raise exactly one.
    int finished = 0;
    bool result = false;

    QStringList files() const {
        QStringList out;
        for (const Report& r : reports)
            out.append(r.file);
        return out;
    }
    // "path: reason" of each unreadable folder, the path relative to the root.
    QStringList unreadableText(const QString& root) const {
        QStringList out;
        for (const UnreadableFolder& u : unreadable)
            out.append(u.path.mid(root.size() + 1) + QStringLiteral(": ") + u.reason);
        return out;
    }
};

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Used only to compare counts taken the same way, before and during a walk.
int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

Run walk(const QString& path, const QString& criteria = QStringLiteral("*.*"), bool recurse = true,
         std::function<void(const QString&, bool&)> extra = {}) {
    TFilesProcess fp;
    Run run;
    fp.setPath(path);
    fp.setCriteria(criteria);
    fp.setRecurse(recurse);
    // The prefix always ends with '/', so reports are made relative whether or not the root was
    // given with one; a name outside the prefix is kept whole.
    QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    fp.setFileProcessCallback([&](TFilesProcess* sender, const QString& name, qint64 progress,
                                  bool& abort) {
        if (sender != &fp)
            throw std::logic_error("wrong sender");
        // The report is recorded before extra runs, so a file whose extra throws is still listed.
        run.reports.append({name.startsWith(prefix) ? name.mid(prefix.size()) : name, progress});
        if (extra)
            extra(name, abort);
        return true;
    });
    fp.setOnProcessingFinished([&](TFilesProcess*) { ++run.finished; });
    run.result = fp.Execute();
    // Read after Execute, since the list belongs to the run just finished.
    run.unreadable = fp.UnreadableFolders();
    return run;
}

} // namespace

class TestFilesProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void subfoldersBeforeOwnFilesInNameOrder();
    void progressCountsWithinSubtree();
    void criteriaSelectsFilesButEntersEveryFolder();
    void hiddenFilesReportedHiddenFoldersSkipped();
    void recurseFalseListsRootOnly();
    void emptyPathAndMediaTypesWalksNothing();
    void abortOnFirstFileStopsEverything();
    void countReportsRunningTotal();
    void callbackExceptionLosesOnlyItsFile();
    void countWithoutGuardReturnsZero();
    void wildcard_data();
    void wildcard();
    void rootsFollowMediaTypes();
    void linksAndSpecialFiles();
    void oddNames();
    void pathDeeperThanPathMax();
    void missingRootAndVanishingFolder();
    void unreadableFolder();
    void readErrorKeepsWhatCame();
    void deepTreeWithFewDescriptors_data();
    void deepTreeWithFewDescriptors();
    void folderReplacedWhileBelowIsWalked();
    void otherFileSystemNotEntered();
    void nonUtf8NameRoundTrip();
};

void TestFilesProcess::subfoldersBeforeOwnFilesInNameOrder() {
    TempTree tmp;
    makeFile(tmp.path(), "r1");
    makeFile(tmp.path(), "S1/s1");
    makeFile(tmp.path(), "S2/s2");
    makeFile(tmp.path(), "S2/Deep/d1");
    makeFile(tmp.path(), "b.txt");
    makeFile(tmp.path(), "A.txt");
    makeFile(tmp.path(), "_x");
    // No trailing '/': one is added, and reports carry full paths.
    const Run run = walk(tmp.path());
    QVERIFY(run.result);
    QCOMPARE(run.files(),
             QStringList({"S1/s1", "S2/Deep/d1", "S2/s2", "A.txt", "b.txt", "r1", "_x"}));
    QCOMPARE(run.reports.first().file, QStringLiteral("S1/s1"));
    const Run slash = walk(tmp.path() + QLatin1Char('/'));
    QCOMPARE(slash.files(), run.files());
    // Both walks used separate walkers; each raised its one finish event.
    QCOMPARE(run.finished, 1);
}

void TestFilesProcess::progressCountsWithinSubtree() {
    TempTree tmp;
    for (const char* f : {"A/B/b1", "A/B/b2", "A/B/b3", "A/C/c1", "A/C/c2", "A/a1", "A/a2"})
        makeFile(tmp.path(), f);
    const Run run = walk(tmp.path() + QStringLiteral("/A"));
    QList<qint64> progress;
    for (const Report& r : run.reports)
        progress.append(r.progress);
    QCOMPARE(run.files(), QStringList({"B/b1", "B/b2", "B/b3", "C/c1", "C/c2", "a1", "a2"}));
    // Progress counts files within the current subtree. B gives 1, 2, 3; C restarts at 1, 2; then
    // A's own files go on from the five below it, as 6 and 7.
    QCOMPARE(progress, QList<qint64>({1, 2, 3, 1, 2, 6, 7}));

    TFilesProcess fp;
    // RecurseProcess returns the number of files walked below the folder.
    QCOMPARE(fp.RecurseProcess(tmp.path() + QStringLiteral("/A"), QStringLiteral("*.*"), true), 7);
}

void TestFilesProcess::criteriaSelectsFilesButEntersEveryFolder() {
    TempTree tmp;
    makeFile(tmp.path(), "x.txt/inner.txt");
    makeFile(tmp.path(), "x.txt/inner.dat");
    makeFile(tmp.path(), "sub/deep.TXT");
    makeFile(tmp.path(), "top.txt");
    makeFile(tmp.path(), "top.txt.bak");
    const Run run = walk(tmp.path(), QStringLiteral("*.txt"));
    // The pattern is matched against file names only and ignores case. The folder x.txt is
    // entered, but its inner.dat is dropped, and top.txt.bak fails because the whole name must
    // match.
    QCOMPARE(run.files(), QStringList({"sub/deep.TXT", "x.txt/inner.txt", "top.txt"}));
}

void TestFilesProcess::hiddenFilesReportedHiddenFoldersSkipped() {
    TempTree tmp;
    makeFile(tmp.path(), ".profile");
    makeFile(tmp.path(), ".cache/c");
    makeFile(tmp.path(), "d/.hidden");
    makeFile(tmp.path(), "d/.git/objects/o");
    const Run run = walk(tmp.path());
    // .cache and .git are not entered, while hidden files are reported; d's file comes first
    // because subfolders precede files.
    QCOMPARE(run.files(), QStringList({"d/.hidden", ".profile"}));
}

void TestFilesProcess::recurseFalseListsRootOnly() {
    TempTree tmp;
    makeFile(tmp.path(), "sub/s");
    makeFile(tmp.path(), "r");
    QCOMPARE(walk(tmp.path(), QStringLiteral("*.*"), false).files(), QStringList({"r"}));
}

void TestFilesProcess::emptyPathAndMediaTypesWalksNothing() {
    TFilesProcess fp;
    // Defaults: every name, recursion on, no media types.
    QCOMPARE(fp.Criteria(), QStringLiteral("*.*"));
    QVERIFY(fp.Recurse());
    QVERIFY(fp.MediaTypes().isEmpty());
    int calls = 0;
    int finished = 0;
    fp.setFileProcessCallback([&](TFilesProcess*, const QString&, qint64, bool&) {
        ++calls;
        return true;
    });
    fp.setOnProcessingFinished([&](TFilesProcess*) { ++finished; });
    // With no path and no media types nothing is walked, yet Execute succeeds and raises its
    // finish event.
    QVERIFY(fp.Execute());
    QCOMPARE(calls, 0);
    QCOMPARE(finished, 1);
    QCOMPARE(fp.Count(), 0);
    QCOMPARE(finished, 1); // Count raises no finish event
}

void TestFilesProcess::abortOnFirstFileStopsEverything() {
    TempTree tmp;
    for (const char* f : {"a/1", "a/2", "b/1", "b/c/1", "r1", "r2"})
        makeFile(tmp.path(), f);
    const Run run = walk(tmp.path(), QStringLiteral("*.*"), true,
                         [](const QString&, bool& abort) { abort = true; });
    // An abort still counts as success, and the finish event is still raised.
    QVERIFY(run.result);
    QCOMPARE(run.files(), QStringList({"a/1"}));
    QCOMPARE(run.finished, 1);

    TFilesProcess fp;
    fp.setPath(tmp.path());
    int calls = 0;
    fp.setFileCountProgressCallback([&](TFilesProcess*, qint64, bool& abort) {
        // The second count progress asks to stop: Count returns the two files counted so far.
        abort = ++calls == 2;
        return true;
    });
    QCOMPARE(fp.Count(), 2);
    QCOMPARE(calls, 2);
    // A new run starts with the stop flag cleared.
    QCOMPARE(walk(tmp.path()).reports.size(), 6);
}

void TestFilesProcess::countReportsRunningTotal() {
    TempTree tmp;
    for (const char* f : {"a/1", "a/2", "a/b/1", "c/1", "r1", "r2", "x.dat"})
        makeFile(tmp.path(), f);
    TFilesProcess fp;
    fp.setPath(tmp.path());
    // "?*" needs at least one character, so all seven files match, x.dat included.
    fp.setCriteria(QStringLiteral("?*"));
    QList<qint64> progress;
    fp.setFileCountProgressCallback([&](TFilesProcess*, qint64 p, bool&) {
        progress.append(p);
        return true;
    });
    QCOMPARE(fp.Count(), 7);
    // Unlike Execute's per-subtree progress, counting reports one running total across folders.
    QCOMPARE(progress, QList<qint64>({1, 2, 3, 4, 5, 6, 7}));
    // a holds a/1, a/2 and a/b/1.
    QCOMPARE(fp.CountFiles(tmp.path() + QStringLiteral("/a"), QStringLiteral("*"), true), 3);
}

void TestFilesProcess::callbackExceptionLosesOnlyItsFile() {
    TempTree tmp;
    for (const char* f : {"1", "2", "3"})
        makeFile(tmp.path(), f);
    const Run run = walk(tmp.path(), QStringLiteral("*.*"), true, [](const QString& n, bool&) {
        if (n.endsWith(QLatin1Char('2')))
            throw std::runtime_error("callback failed");
    });
    QVERIFY(run.result);
    // The failing call for file 2 ends only that call: file 3 is still walked and the run still
    // succeeds.
    QCOMPARE(run.files(), QStringList({"1", "2", "3"}));
    QCOMPARE(run.finished, 1);
}

void TestFilesProcess::countWithoutGuardReturnsZero() {
    TempTree tmp;
    makeFile(tmp.path(), "sub/1");
    makeFile(tmp.path(), "2");
    TFilesProcess fp;
    fp.setPath(tmp.path());
    fp.setFileCountProgressCallback([](TFilesProcess*, qint64 p, bool&) -> bool {
        if (p == 2)
            throw std::runtime_error("progress failed");
        return true;
    });
    // A throwing progress callback makes Count return 0, not a partial total.
    QCOMPARE(fp.Count(), 0);
    fp.setFileCountProgressCallback({});
    QCOMPARE(fp.Count(), 2); // and the walker is usable again
}

void TestFilesProcess::wildcard_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("match");
    // "*.*" also matches names with no full stop.
    QTest::newRow("*.* without full stop") << "*.*" << QByteArray("README") << true;
    QTest::newRow("*.* dot-name") << "*.*" << QByteArray(".profile") << true;
    QTest::newRow("* anything") << "*" << QByteArray("a.b.c") << true;
    QTest::newRow("? one char") << "?.txt" << QByteArray("a.txt") << true;
    QTest::newRow("? not two") << "?.txt" << QByteArray("ab.txt") << false;
    // '?' needs exactly one character, and the dot is not optional.
    QTest::newRow("? not none") << "?.txt" << QByteArray(".txt") << false;
    QTest::newRow("case ignored") << "*.TXT" << QByteArray("note.txt") << true;
    QTest::newRow("suffix only") << "*.txt" << QByteArray("note.txt.bak") << false;
    QTest::newRow("star in middle") << "a*z" << QByteArray("abcz") << true;
    // The first "*ab" try must be undone to match the final "ab".
    QTest::newRow("star backtrack") << "*ab*ab" << QByteArray("xabyabab") << true;
    QTest::newRow("exact") << "Makefile" << QByteArray("makefile") << true;
    QTest::newRow("exact differs") << "Makefile" << QByteArray("makefile2") << false;
    QTest::newRow("japanese star") << "写*" << QByteArray("写真.jpg") << true;
    // Each '?' stands for one character, not one UTF-8 byte: 写 and 真 are three bytes each.
    QTest::newRow("japanese ?") << "??.jpg" << QByteArray("写真.JPG") << true;
    QTest::newRow("non-ascii case") << "É*" << QByteArray("école") << true;
    // Each escaped byte counts as one character.
    QTest::newRow("non-utf8 name ?") << "??.txt" << QByteArray("\x8E\xCA.txt") << true;
}

void TestFilesProcess::wildcard() {
    QFETCH(QString, pattern);
    QFETCH(QByteArray, name);
    QFETCH(bool, match);
    const WildcardMatcher m(pattern);
    QCOMPARE(m.matches(QByteArrayView(name)), match);
    // Matching raw bytes and matching decoded text must agree.
    QCOMPARE(m.matches(decodeFileName(name)), match);
}

void TestFilesProcess::rootsFollowMediaTypes() {
    QList<VolumeInfo> volumes;
    volumes.append({"/", {}, "ext4", "/dev/vda", mtDRIVE_FIXED});
    // /proc/ has no media type, so no set selects it.
    volumes.append({"/proc/", {}, "proc", "proc", std::nullopt});
    volumes.append({"/media/u/STICK/", "STICK", "vfat", "/dev/sdb1", mtDRIVE_REMOVABLE});
    volumes.append({"/run/", {}, "tmpfs", "tmpfs", mtDRIVE_RAMDISK});
    // Roots come in list order for the volumes whose media type is in the set.
    QCOMPARE(TFilesProcess::rootsOf(volumes, {mtDRIVE_FIXED, mtDRIVE_REMOVABLE}),
             QStringList({"/", "/media/u/STICK/"}));
    QCOMPARE(TFilesProcess::rootsOf(volumes, {}), QStringList());
    QCOMPARE(TMediaTypesSet({mtDRIVE_REMOTE, mtDRIVE_RAMDISK}).toByte(), quint8(4 | 16));
    TFilesProcess fp;
    fp.setPath(QStringLiteral("/x"));
    fp.setMediaTypes({mtDRIVE_FIXED});
    // With a path set, rootList gives that path rather than volume roots.
    QCOMPARE(fp.rootList(), QStringList({"/x"}));
}

void TestFilesProcess::linksAndSpecialFiles() {
    TempTree tmp;
    TempTree outside;
    makeFile(outside.path(), "o/secret");
    makeFile(tmp.path(), "t/target", "12345");
    const QByteArray t = encodeFileName(tmp.path()) + "/t/";
    QCOMPARE(::symlink("..", (t + "up").constData()), 0);
    QCOMPARE(::symlink("self", (t + "self").constData()), 0); // loops on itself
    QCOMPARE(::symlink("missing", (t + "dangling").constData()), 0);
    QCOMPARE(::symlink("target", (t + "tolink").constData()), 0);
    // The links lead to the parent, to themselves, to nothing, to a file, and to a folder outside
    // the tree.
    QCOMPARE(::symlink(encodeFileName(outside.path()).constData(), (t + "out").constData()), 0);
    QCOMPARE(::mkfifo((t + "fifo").constData(), 0644), 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = t + "sock";
    QVERIFY(size_t(sockPath.size()) < sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.constData(), sockPath.size());
    // Binding creates the socket file sock.
    QCOMPARE(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // A FIFO opened by the walk would block here until the test times out.
    const Run run = walk(tmp.path());
    ::close(s);
    // Links to folders (up, out) are neither entered nor reported, so nothing outside the tree
    // appears. Other links, the FIFO and the socket are reported as files.
    QCOMPARE(run.files(),
             QStringList({"t/dangling", "t/fifo", "t/self", "t/sock", "t/target", "t/tolink"}));
    // A link reports its target's size, five bytes. A dangling link gives "-1" and the FIFO "0".
    QCOMPARE(QXGetFileSizes(tmp.path() + "/t/tolink"), QStringLiteral("5"));
    QCOMPARE(QXGetFileSizes(tmp.path() + "/t/dangling"), QStringLiteral("-1"));
    QCOMPARE(QXGetFileSizes(tmp.path() + "/t/fifo"), QStringLiteral("0"));
}

void TestFilesProcess::oddNames() {
    TempTree tmp;
    // 255 bytes is NAME_MAX on Linux.
    const QByteArray longName(255, 'n');
    makeFile(tmp.path(), "line\nbreak");
    makeFile(tmp.path(), longName);
    makeFile(tmp.path(), "Bob's file.txt");
    const Run run = walk(tmp.path());
    QCOMPARE(run.files(),
             QStringList({"Bob's file.txt", "line\nbreak", QString::fromLatin1(longName)}));
}

void TestFilesProcess::pathDeeperThanPathMax() {
    TempTree tmp;
    // Built with relative steps: the full path is too long for mkdir().
    const QByteArray piece(200, 'd');
    int fd = ::open(encodeFileName(tmp.path()).constData(), O_RDONLY | O_DIRECTORY);
    const int levels = 25;
    for (int i = 0; i < levels; ++i) {
        QCOMPARE(::mkdirat(fd, piece.constData(), 0755), 0);
        const int next = ::openat(fd, piece.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        QVERIFY(fd >= 0);
    }
    const int f = ::openat(fd, "bottom.bin", O_CREAT | O_WRONLY, 0644);
    QCOMPARE(::write(f, "xyz", 3), 3);
    ::close(f);
    ::close(fd);

    QString full;
    const Run run =
        walk(tmp.path(), QStringLiteral("*.*"), true, [&](const QString& n, bool&) { full = n; });
    QCOMPARE(run.reports.size(), 1);
    QVERIFY(full.size() > 4096);
    QVERIFY(full.endsWith(QStringLiteral("/bottom.bin")));
    // The size can be read even through a path this long.
    QCOMPARE(QXGetFileSizes(full), QStringLiteral("3"));
}

void TestFilesProcess::missingRootAndVanishingFolder() {
    TempTree tmp;
    const Run none = walk(tmp.path() + QStringLiteral("/no/such/folder"));
    QVERIFY(none.result);
    QVERIFY(none.reports.isEmpty());
    QCOMPARE(none.finished, 1);
    QVERIFY(none.unreadable.isEmpty()); // missing is not unreadable

    for (const char* f : {"a/1", "b/1", "b/c/2", "c/3", "r"})
        makeFile(tmp.path(), f);
    // While a's file is reported, b (next in line) disappears, and r too.
    const Run run = walk(tmp.path(), QStringLiteral("*.*"), true, [&](const QString& n, bool&) {
        if (n.endsWith(QStringLiteral("/a/1"))) {
            QDir(tmp.path() + QStringLiteral("/b")).removeRecursively();
            QFile::remove(tmp.path() + QStringLiteral("/r"));
        }
    });
    QVERIFY(run.result);
    // r was listed before it went: reported, and its size is now "-1".
    QCOMPARE(run.files(), QStringList({"a/1", "c/3", "r"}));
    QVERIFY(run.unreadable.isEmpty()); // nor is a folder that went away
    QCOMPARE(QXGetFileSizes(tmp.path() + QStringLiteral("/r")), QStringLiteral("-1"));
}

void TestFilesProcess::unreadableFolder() {
    TempTree tmp;
    makeFile(tmp.path(), "a/locked/inside");
    makeFile(tmp.path(), "a/open/f");
    makeFile(tmp.path(), "b/g");
    const QByteArray base = encodeFileName(tmp.path());
    // Lets the unprivileged child pass through the temporary folder.
    QCOMPARE(::chmod(base.constData(), 0755), 0);
    // Mode 0: locked can be neither listed nor entered.
    QCOMPARE(::chmod((base + "/a/locked").constData(), 0), 0);
    // Root reads any folder: walk as an ordinary user in a child process,
    // which sends back what it saw.
    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Running as root, the child drops to user and group 65534 before walking. Exit code 2
        // means it could not.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const Run run = walk(tmp.path());
        // The unreadable folder as the root of a walk of its own.
        const Run locked = walk(tmp.path() + QStringLiteral("/a/locked"));
        // The child sends, one per line: the files joined by '|', ok or failed, the unreadable
        // folders of both walks, and how many files the locked walk reported.
        const QStringList lines = QStringList{run.files().join(QLatin1Char('|')),
                                              run.result && run.finished == 1 ? "ok" : "failed"} +
                                  run.unreadableText(tmp.path()) +
                                  locked.unreadableText(tmp.path()) +
                                  QStringList{QString::number(locked.reports.size())};
        const QByteArray out = lines.join(QLatin1Char('\n')).toUtf8();
        const bool written = ::write(fds[1], out.constData(), out.size()) == out.size();
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[256];
    // Reads until end of file, which comes once the child exits, because the parent closed its own
    // write end.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    const QString denied = errorText(EACCES);
    QCOMPARE(
        QString::fromUtf8(got).split(QLatin1Char('\n')),
        QStringList({"a/open/f|b/g", "ok", "a/locked/: " + denied, "a/locked/: " + denied, "0"}));
}

void TestFilesProcess::readErrorKeepsWhatCame() {
    TempTree tmp;
    for (const char* f : {"a/read-error/sub/s", "a/read-error/x", "a/z", "b/y"})
        makeFile(tmp.path(), f);
    const Run run = walk(tmp.path());
    QVERIFY(run.result);
    // The entries read before the failure are walked; the folder is noted
    // and the walk goes on after it.
    QCOMPARE(run.files(), QStringList({"a/read-error/sub/s", "a/read-error/x", "a/z", "b/y"}));
    // Only the failing folder is noted, with the EIO text.
    QCOMPARE(run.unreadableText(tmp.path()), QStringList{"a/read-error/: " + errorText(EIO)});

    TFilesProcess fp;
    fp.setPath(tmp.path());
    QCOMPARE(fp.Count(), 4);
    // Count collects unreadable folders too.
    QCOMPARE(fp.UnreadableCount(), 1);
    // A new run starts with an empty list.
    fp.setPath(tmp.path() + QStringLiteral("/b"));
    QCOMPARE(fp.Count(), 1);
    QCOMPARE(fp.UnreadableCount(), 0);
}

void TestFilesProcess::deepTreeWithFewDescriptors_data() {
    QTest::addColumn<int>("free"); // descriptors left to open; -1: no limit
    QTest::addColumn<bool>("complete");
    QTest::newRow("no limit") << -1 << true;
    QTest::newRow("8 free") << 8 << true;
    QTest::newRow("2 free") << 2 << true;
    // The root takes the only one: its subfolders cannot be opened.
    QTest::newRow("1 free") << 1 << false;
}

void TestFilesProcess::deepTreeWithFewDescriptors() {
    QFETCH(int, free);
    QFETCH(bool, complete);
    // Every level holds a deeper folder d (its name not UTF-8, so a folder
    // opened again goes by its exact bytes), a folder e with a file x and a
    // file f: leaving a level and coming back to it for e is what a walk
    // that holds few folders open must get right.
    const int depth = 40;
    // One level: 'd', the byte 0x8E and a slash.
    const QByteArray d("d\x8E/");
    TempTree tmp;
    QStringList expected;
    // Built from the deepest level up. The walk enters d before e and reports subfolders first, so
    // the deepest level's files come first in expected.
    for (int level = depth; level >= 0; --level) {
        const QByteArray prefix = d.repeated(level);
        makeFile(tmp.path(), prefix + "e/x");
        makeFile(tmp.path(), prefix + "f");
        expected << decodeFileName(prefix + "e/x") << decodeFileName(prefix + "f");
    }
    const int openBefore = openDescriptors();
    int peak = openBefore;
    Run run;
    {
        // The limit lasts only for the walk, so the descriptor checks below run without it.
        std::optional<FdLimit> limit;
        if (free >= 0) {
            limit.emplace(free);
            QVERIFY(limit->ok());
        }
        // The peak is sampled each time a file is reported.
        run = walk(tmp.path(), QStringLiteral("*.*"), true,
                   [&peak](const QString&, bool&) { peak = std::max(peak, openDescriptors()); });
    }
    QVERIFY(run.result);
    QCOMPARE(openDescriptors(), openBefore); // none left open
    // Not one per level: the deepest files are reached holding far fewer.
    QVERIFY2(peak - openBefore < depth / 2, qPrintable(QString::number(peak - openBefore)));
    if (complete) {
        QCOMPARE(run.files(), expected);
        QVERIFY(run.unreadable.isEmpty());
    } else {
        QCOMPARE(run.files(), QStringList{"f"});
        const QString reason = errorText(EMFILE);
        QCOMPARE(run.unreadableText(tmp.path()),
                 QStringList({decodeFileName(d) + ": " + reason, "e/: " + reason}));
    }
}

void TestFilesProcess::folderReplacedWhileBelowIsWalked() {
    TempTree tmp;
    // 40 levels of d below the root.
    const QByteArray deep = QByteArray("d/").repeated(40);
    makeFile(tmp.path(), deep + "bottom");
    makeFile(tmp.path(), "d/e/x");
    // While the bottom is reported, d is moved away and another d takes its
    // place: the walk must not go on in the newcomer where the old d left off.
    const Run run = walk(tmp.path(), QStringLiteral("*.*"), true, [&](const QString& name, bool&) {
        if (!name.endsWith(QStringLiteral("/bottom")))
            return;
        QVERIFY(QDir(tmp.path()).rename(QStringLiteral("d"), QStringLiteral("moved")));
        // The newcomer has its own d/e below the replacement.
        makeFile(tmp.path(), "d/e/newcomer");
    });
    // Only the bottom file is reported. Neither the moved d/e/x nor the newcomer's file appears,
    // and nothing is noted as unreadable.
    QCOMPARE(run.files(), QStringList{QString::fromUtf8(deep + "bottom")});
    QVERIFY(run.unreadable.isEmpty());
}

void TestFilesProcess::otherFileSystemNotEntered() {
    TempTree tmp;
    makeFile(tmp.path(), "mnt/under");
    makeFile(tmp.path(), "src/s");
    makeFile(tmp.path(), "bind/hidden-by-bind");
    makeFile(tmp.path(), "f");
    const QByteArray base = encodeFileName(tmp.path());
    const QByteArray mnt = base + "/mnt";
    const QByteArray bind = base + "/bind";
    // Mounting needs privileges; without them the test is skipped.
    if (::mount("tobrel-test", mnt.constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("cannot mount a file system here");
    // Written onto the tmpfs, which now hides the "under" file beneath it.
    makeFile(tmp.path(), "mnt/on-tmpfs");
    // A bind mount shows the same file system again: entering it would
    // report src/s twice.
    const bool bound =
        ::mount((base + "/src").constData(), bind.constData(), nullptr, MS_BIND, nullptr) == 0;
    const Run run = walk(tmp.path());
    const Run inside = walk(tmp.path() + QStringLiteral("/mnt"));
    const VolumeResolver volumes;
    const QString root = volumes.rootOf(tmp.path() + QStringLiteral("/mnt/on-tmpfs"));
    // Unmounted before any comparison, since a failing QCOMPARE returns at once and would leave
    // the mounts in place.
    if (bound)
        ::umount2(bind.constData(), MNT_DETACH);
    ::umount2(mnt.constData(), MNT_DETACH);
    // mnt is not entered at all. bind is skipped when the bind mount worked; otherwise it is an
    // ordinary folder and its file is listed.
    QCOMPARE(run.files(), bound ? QStringList({"src/s", "f"})
                                : QStringList({"bind/hidden-by-bind", "src/s", "f"}));
    // Walked as a root of its own, the mounted volume is listed.
    QCOMPARE(inside.files(), QStringList({"on-tmpfs"}));
    // rootOf gives the mount point with a trailing slash.
    QCOMPARE(root, tmp.path() + QStringLiteral("/mnt/"));
}

void TestFilesProcess::nonUtf8NameRoundTrip() {
    TempTree tmp;
    // "写真.txt" in Shift_JIS: 0xCA 0x90 is valid UTF-8 by chance and 0x5E
    // is '^', so escaped and plain characters mix in the stored text.
    const QByteArray sjis("\x8E\xCA\x90\x5E.txt");
    // The Shift_JIS name sits inside a folder whose name is two raw bytes, and the file holds five
    // bytes.
    makeFile(tmp.path(), "\x8E\xCA/" + sjis, "hello");
    QString stored;
    const Run run = walk(tmp.path(), QStringLiteral("*.txt"), true,
                         [&](const QString& n, bool&) { stored = n; });
    QCOMPARE(run.reports.size(), 1);
    // The stored text encodes back to the exact path bytes.
    QCOMPARE(encodeFileName(stored), encodeFileName(tmp.path()) + "/\x8E\xCA/" + sjis);
    QCOMPARE(QXGetFileSizes(stored), QStringLiteral("5"));
    const int fd = ::open(encodeFileName(stored).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    ::close(fd);
    QCOMPARE(extensionOf(fileNameOf(stored)), QStringLiteral(".txt"));
    QVERIFY(fileUrl(stored).toEncoded().endsWith("/%8E%CA/%8E%CA%90%5E.txt"));
    // The displayed name is checked only where Qt offers a Shift_JIS decoder; there the escaped
    // name shows as 写真.txt.
    QStringDecoder probe("Shift_JIS");
    if (!probe.isValid())
        QSKIP("no Shift_JIS decoder in this Qt");
    QVERIFY(displayFileName(stored).endsWith(QStringLiteral("/写真.txt")));
}

QTEST_GUILESS_MAIN(TestFilesProcess)
#include "tst_filesprocess.moc"
