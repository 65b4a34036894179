/*
 * Runs the built command-line program in a child process against a temporary catalogue. It checks
 * exit codes, messages in the locale's language, refusal while an instance lock is held, and that
 * scan, search, delete, export and copy leave the catalogue as the window's own classes do. init
 * builds two disks from fixed paths plus a small file tree with awkward names. Most checks compare
 * the program's output or stored rows with results made in-process by the same classes. cleanup
 * removes the non-UTF-8 file by its bytes before the temporary catalogue goes.
 */
#include "FakeHost.h"
#include "PgServer.h"
#include "TempCatalog.h"

#include "db/Catalog.h"
#include "db/TableDataset.h"
#include "ops/CsvExport.h"
#include "ops/DetectionList.h"
#include "ops/DiskFacts.h"
#include "ops/InstanceLock.h"
#include "ops/Registration.h"
#include "ops/RegistrationFacts.h"
#include "ops/ScanRun.h"
#include "ops/SearchIndex.h"
#include "ops/ServerSearchIndex.h"
#include "scan/FileNameCodec.h"
#include "scan/FilesProcess.h"
#include "scan/VolumeIdentity.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What one run left: the exit code (-1 when the process did not end normally), raw standard
// output, and standard error read as UTF-8.
struct Result {
    int code = -1;
    QByteArray out;
    QString err;
};

// Runs the built program; `cwd` is its working folder when given, `locale`
// its LC_ALL (the test's own, C.UTF-8, when empty).
Result tobrel(const QStringList& args, const QString& cwd = {},
              const QString& stdoutFile = QString(), const QString& locale = QString()) {
    QProcess p;
    if (!locale.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), locale);
        p.setProcessEnvironment(env);
    }
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    // Standard input is the null device, so no prompt can wait on a terminal and a question to the
    // user gets no answer.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(TOBREL_PROGRAM), args);
    // -1 waits without a time limit.
    p.waitForFinished(-1);
    // A crash becomes -1, so it cannot pass as any of the expected codes 0, 1 or 2.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

void makeFile(const QByteArray& path, const QByteArray& content = "x") {
    // The folder part goes to QDir decoded as UTF-8. The file itself is made with raw open and
    // write, so its last piece may be any bytes.
    const int slash = int(path.lastIndexOf('/'));
    QDir().mkpath(QString::fromUtf8(path.left(slash)));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    // write must take the whole content in one call.
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
}

// テスト.txt in Shift_JIS: not UTF-8.
constexpr char ShiftJisName[] = "\x83\x65\x83\x58\x83\x67.txt";

// A small tree with the names a walk must get right.
void makeTree(const QString& root) {
    // The root in the local encoding; the pieces appended after it are raw bytes.
    const QByteArray r = QFile::encodeName(root);
    makeFile(r + "/a/readme.TXT", "hello");
    makeFile(r + "/a/O'Neil, \"quoted\".txt");
    makeFile(r + "/a/\xe5\x86\x99\xe7\x9c\x9f/\xe6\x97\x85\xe8\xa1\x8c 2019.jpg", "jpeg");
    makeFile(r + "/a/" + ShiftJisName);
    makeFile(r + "/b/100%_done.log", "12345678");
    makeFile(r + "/b/.hidden/skipped.txt");
    makeFile(r + "/b/noext");
    // A link to a path that is never created, so its target cannot be stat-ed.
    QVERIFY(QFile::link(root + QStringLiteral("/gone"), root + QStringLiteral("/b/dangling.txt")));
}

// What the window does from START to the end of 登録, with the same parts.
void registerAsTheWindow(Catalog& catalog, const QString& disk, const ScanChoices& choices,
                         bool append) {
    // The callback hands every found file to run.fileFound. The same list then feeds Registration,
    // with RegistrationFacts attached so the disk's facts are recorded when registration ends.
    FakeHost host;
    TFilesProcess files;
    DetectionList list;
    ScanRun run(files, list, host, {});
    files.setFileProcessCallback([&run](TFilesProcess*, const QString& f, qint64, bool& abort) {
        return run.fileFound(f, abort);
    });
    run.begin();
    run.execute(choices, QString());
    run.finish();
    TableDataset table(catalog);
    Registration reg(catalog, host, list, table);
    RegistrationFacts facts(catalog, disk, choices, QString::fromLatin1(DefaultDeviceLinks),
                            append);
    facts.attach(reg);
    // An append suspends the disk's search index and calls append; a new disk goes through
    // registNew. Either result is passed to facts.ended.
    if (append) {
        SearchIndex(catalog).suspend(disk);
        facts.ended(reg.append(disk));
    } else {
        facts.ended(reg.registNew(disk));
    }
    // Any warning shown to the host fails here, so the program is never compared with a run that
    // went wrong.
    QVERIFY(host.warnings.isEmpty());
}

// A disk's facts that do not depend on when, or on space used meanwhile.
QStringList lastingFacts(Catalog& catalog, const QString& disk) {
    const std::optional<DiskFacts> f = DiskFactsTable(catalog).read(disk);
    if (!f)
        return {};
    // An absent label is written "(none)", which keeps it apart from an empty label.
    return {f->disk,
            f->uuid,
            f->label.value_or(QStringLiteral("(none)")),
            f->fsType,
            f->scanRoot,
            f->scanMode,
            f->filter,
            QString::number(f->files),
            QString::number(f->totalSize),
            f->outcome,
            QString::number(f->partial),
            f->version};
}

// A disk's rows in the order the catalogue stores them.
QList<QVariantList> storedRows(Catalog& catalog, const QString& disk) {
    // The disk name is pasted into the SQL as a quoted identifier. Rows are ordered by the
    // catalogue's own row key, so two catalogues compare row by row.
    return queryRows(
        catalog, QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(disk, catalog.rowKey()));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // An unreadable file gives empty bytes, which then fail a comparison with the expected
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void exitCodes_data();
    void exitCodes();
    void speaksTheLocalesLanguage_data();
    void speaksTheLocalesLanguage();
    void lockedCatalogueIsRefused();
    void scanGivesTheWindowsTable_data();
    void scanGivesTheWindowsTable();
    void scanOverAnExistingDisk();
    void searchPrintsPathsThenTotal_data();
    void searchPrintsPathsThenTotal();
    void deleteRemovesDiskIndexAndFacts();
    void exportEqualsTheCore();
    void copyToAServerAndBack();

private:
    // Made fresh for each test function in init and dropped in cleanup.
    std::unique_ptr<TempCatalog> m_cat;
    QString m_tree;
    // Appended to every command so the program works on this test's catalogue.
    QStringList cat() const { return {QStringLiteral("--catalogue"), m_cat->file()}; }
};

void TestCommandLine::init() {
    m_cat = std::make_unique<TempCatalog>();
    // Disk1 holds names for the case-blind, percent and Japanese searches below. Disk2 adds the
    // Shift_JIS name, decoded with decodeFileName as stored paths are.
    m_cat->createDisk(QStringLiteral("Disk1"),
                      {QStringLiteral("/m/D/abc.txt"), QStringLiteral("/m/D/ABC/readme"),
                       QStringLiteral("/m/D/100%_done.log"), QStringLiteral("/m/D/1000 done.log"),
                       QStringLiteral("/m/D/写真/旅行 2019.jpg")});
    m_cat->createDisk(QStringLiteral("Disk2"),
                      {QStringLiteral("/m/E/xabcx"), QStringLiteral("/m/E/other"),
                       decodeFileName(QByteArray("/m/E/") + ShiftJisName)});
    // The tree lies in the catalogue's folder, so relative --folder values resolve against dir().
    m_tree = m_cat->dir() + QStringLiteral("/tree");
    makeTree(m_tree);
}

void TestCommandLine::cleanup() {
    // The temporary folder's removal goes through QDir, which cannot name it.
    ::unlink((QFile::encodeName(m_tree) + "/a/" + ShiftJisName).constData());
    m_cat.reset();
}

void TestCommandLine::exitCodes_data() {
    QTest::addColumn<QStringList>("args"); // the catalogue is added
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said"); // part of standard error

    // An empty expected text lets any standard error pass, since every string contains the empty
    // one.
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << "";
    // Malformed arguments end with 2. Rows whose arguments are well-formed but name things that
    // are not there end with 1.
    QTest::newRow("unknown option") << QStringList{QStringLiteral("list"), QStringLiteral("--fast")}
                                    << 2 << "知らないオプションです: --fast";
    QTest::newRow("scan without a folder")
        << QStringList{QStringLiteral("scan"), QStringLiteral("--name"), QStringLiteral("D")} << 2
        << "--folder か --drive";
    QTest::newRow("disk name with a blank")
        << QStringList{QStringLiteral("scan"), QStringLiteral("--name"), QStringLiteral("my disk"),
                       QStringLiteral("--folder"), QStringLiteral("/")}
        << 2 << "HDDの名前に使えない文字があります：空白";
    QTest::newRow("disk name of a folder table")
        << QStringList{QStringLiteral("scan"), QStringLiteral("--name"), QStringLiteral("DFolders"),
                       QStringLiteral("--folder"), QStringLiteral("/")}
        << 2 << "「Folders」を含む名前は使えません";
    QTest::newRow("empty keyword")
        << QStringList{QStringLiteral("search"), QStringLiteral("")} << 2 << "キーワードが空です";
    QTest::newRow("bad limit") << QStringList{QStringLiteral("search"), QStringLiteral("abc"),
                                              QStringLiteral("--limit"), QStringLiteral("x")}
                               << 2 << "--limit";
    QTest::newRow("search an unknown disk")
        << QStringList{QStringLiteral("search"), QStringLiteral("abc"), QStringLiteral("--disk"),
                       QStringLiteral("Nope")}
        << 1 << "テーブル Nope が見つかりません。";
    QTest::newRow("export an unknown table")
        << QStringList{QStringLiteral("export"), QStringLiteral("Nope")} << 1
        << "テーブル Nope が見つかりません。";
    QTest::newRow("delete an unknown disk")
        << QStringList{QStringLiteral("delete"), QStringLiteral("Nope"), QStringLiteral("--yes")}
        << 1 << "Nope は、テーブルリストにありません。";
    QTest::newRow("missing folder")
        << QStringList{QStringLiteral("scan"), QStringLiteral("--name"), QStringLiteral("D"),
                       QStringLiteral("--folder"), QStringLiteral("/no/such/dir")}
        << 1 << "フォルダー /no/such/dir がありません。";
    QTest::newRow("drive that is no mount point")
        << QStringList{QStringLiteral("scan"), QStringLiteral("--name"), QStringLiteral("D"),
                       QStringLiteral("--drive"), QStringLiteral("/no/such/")}
        << 1 << "マウントされたボリュームのルートではありません";
    QTest::newRow("copy without a target")
        << QStringList{QStringLiteral("copy"), QStringLiteral("Disk1")} << 2
        << "--to でコピー先のカタログを指定してください。";
    // --append needs the disk to exist already, and D is not in the catalogue.
    QTest::newRow("append to an unknown disk")
        << QStringList{QStringLiteral("scan"), QStringLiteral("--name"),
                       QStringLiteral("D"),    QStringLiteral("--folder"),
                       QStringLiteral("/"),    QStringLiteral("--append")}
        << 1 << "テーブル D が見つかりません。";
}

void TestCommandLine::exitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, said);
    // The catalogue option follows the row's arguments.
    const Result r = tobrel(args + cat());
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // Only the --help row exits 0, and its usage text starts standard output.
    if (code == 0)
        QVERIFY(r.out.startsWith("使い方:"));
    // Nothing of a refused command reaches the catalogue.
    QCOMPARE(m_cat->catalog().tableNames(),
             (QStringList{QStringLiteral("Disk1"), QStringLiteral("Disk2")}));

    // Without a catalogue file, only a scan would make one.
    if (args.first() != u"--help" && args.first() != u"scan") {
        // Each command other than help and scan is run again against a catalogue file that does
        // not exist; it must fail and must not create the file.
        const QString missing = m_cat->dir() + QStringLiteral("/none.mdb");
        const Result none = tobrel(args + QStringList{QStringLiteral("--catalogue"), missing});
        QVERIFY(none.code != 0);
        QVERIFY(!QFile::exists(missing));
    }
}

void TestCommandLine::speaksTheLocalesLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("usage");   // the first line of --help
    QTest::addColumn<QString>("refusal"); // standard error of an unknown option
    // English and Japanese add a line pointing to --help. Under C the usage line is Japanese, and
    // only the refusal itself is checked.
    QTest::newRow("English") << "en_US.UTF-8"
                             << "Usage:"
                             << "Tobrel: Unknown option: --fast\nRun Tobrel --help for usage.";
    QTest::newRow("Japanese") << "ja_JP.UTF-8"
                              << "使い方:"
                              << "Tobrel: 知らないオプションです: --fast\n"
                                 "使い方は Tobrel --help で表示します。";
    QTest::newRow("C") << "C.UTF-8"
                       << "使い方:"
                       << "知らないオプションです: --fast";
}

void TestCommandLine::speaksTheLocalesLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, usage);
    QFETCH(QString, refusal);
    // Only the first line of standard output is compared.
    const Result help = tobrel({QStringLiteral("--help")}, {}, {}, locale);
    QCOMPARE(help.code, 0);
    QCOMPARE(QString::fromUtf8(help.out).section(u'\n', 0, 0), usage);
    const Result bad = tobrel(QStringList{QStringLiteral("list"), QStringLiteral("--fast")} + cat(),
                              {}, {}, locale);
    QCOMPARE(bad.code, 2);
    QVERIFY2(bad.err.contains(refusal), qPrintable(bad.err));
}

void TestCommandLine::lockedCatalogueIsRefused() {
    // Holding the lock here plays the part of a window open on the same catalogue file.
    InstanceLock window(m_cat->file());
    QVERIFY(window.tryLock());
    // Listing, deleting and scanning are each refused with code 1, and the tables stay as they
    // were.
    for (const QStringList& args :
         {QStringList{QStringLiteral("list")},
          QStringList{QStringLiteral("delete"), QStringLiteral("Disk1"), QStringLiteral("--yes")},
          QStringList{QStringLiteral("scan"), QStringLiteral("--name"), QStringLiteral("Disk3"),
                      QStringLiteral("--folder"), m_tree}}) {
        const Result r = tobrel(args + cat());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("既にこのカタログで動いています")),
                 qPrintable(r.err));
    }
    QCOMPARE(m_cat->catalog().tableNames(),
             (QStringList{QStringLiteral("Disk1"), QStringLiteral("Disk2")}));
}

void TestCommandLine::scanGivesTheWindowsTable_data() {
    QTest::addColumn<QString>("folder");       // as given; relative to the catalogue's folder
    QTest::addColumn<QString>("filter");       // empty: none given
    QTest::addColumn<QString>("appendFolder"); // a second scan with --append; empty: none

    // The first row scans everything. The second scans only .txt names in a/, so readme.TXT must
    // pass the case-blind filter. The third adds b/ to a disk first made from a/.
    QTest::newRow("whole tree") << "tree"
                                << ""
                                << "";
    QTest::newRow("filter, letter case ignored") << "tree/a"
                                                 << "*.txt"
                                                 << "";
    QTest::newRow("append") << "tree/a"
                            << ""
                            << "tree/b";
}

void TestCommandLine::scanGivesTheWindowsTable() {
    QFETCH(QString, folder);
    QFETCH(QString, filter);
    QFETCH(QString, appendFolder);
    const QString dir = m_cat->dir();

    QStringList args{QStringLiteral("scan"), QStringLiteral("--name"), QStringLiteral("Disk3"),
                     QStringLiteral("--folder"), folder};
    if (!filter.isEmpty())
        args << QStringLiteral("--filter") << filter;
    // The catalogue's folder is the working folder, so "tree" and "tree/a" resolve there; the
    // --append run gets an absolute folder.
    Result r = tobrel(args + cat(), dir);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    if (!appendFolder.isEmpty()) {
        r = tobrel(QStringList{QStringLiteral("scan"), QStringLiteral("--name"),
                               QStringLiteral("Disk3"), QStringLiteral("--append"),
                               QStringLiteral("--folder"), dir + u'/' + appendFolder} +
                       cat(),
                   dir);
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }

    // A second, empty catalogue receives the in-process registration of the same folders. Here the
    // path is absolute and the filter is "*.*" when the row gives none.
    TempCatalog window;
    ScanChoices choices{1, QString(), dir + u'/' + folder,
                        filter.isEmpty() ? QStringLiteral("*.*") : filter};
    registerAsTheWindow(window.catalog(), QStringLiteral("Disk3"), choices, false);
    if (!appendFolder.isEmpty()) {
        choices.path = dir + u'/' + appendFolder;
        registerAsTheWindow(window.catalog(), QStringLiteral("Disk3"), choices, true);
    }

    const QString all = QStringLiteral("SELECT * FROM Disk3 ORDER BY rowid");
    const QList<QVariantList> rows = window.rows(all);
    // At least two rows, so two empty tables cannot pass.
    QVERIFY(rows.size() >= 2);
    // Every column of every row must be equal, in rowid order.
    QCOMPARE(m_cat->rows(all), rows);
    QCOMPARE(lastingFacts(m_cat->catalog(), QStringLiteral("Disk3")),
             lastingFacts(window.catalog(), QStringLiteral("Disk3")));
    // The search index is complete when the command ends.
    QCOMPARE(SearchIndex(m_cat->catalog()).state(QStringLiteral("Disk3")),
             SearchIndex::State::Ready);
}

void TestCommandLine::scanOverAnExistingDisk() {
    const QString all = QStringLiteral("SELECT * FROM Disk1 ORDER BY rowid");
    const QList<QVariantList> before = m_cat->rows(all);
    const QStringList args =
        QStringList{QStringLiteral("scan"), QStringLiteral("--name"), QStringLiteral("disk1"),
                    QStringLiteral("--folder"), m_tree} +
        cat();
    // Not asked on a terminal: いいえ, nothing replaced.
    Result r = tobrel(args);
    // With nobody to answer the replace question the run ends with 1, and the rows stay as they
    // were.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("「Disk1」は既に登録されています。置き換えますか？")),
             qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("--yes")));
    QCOMPARE(m_cat->rows(all), before);
    // With --yes, the disk is the tree now.
    r = tobrel(args + QStringList{QStringLiteral("--yes")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QList<QVariantList> after = m_cat->rows(all);
    QVERIFY(after != before);
    // The name "disk1" reached Disk1 regardless of letter case. Column 3 holds the full path, and
    // the first row now lies under the tree.
    QVERIFY(after.first().at(3).toString().startsWith(m_tree + u'/'));
}

void TestCommandLine::searchPrintsPathsThenTotal_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("out");

    // "disk1" in lower case finds Disk1, and abc matches both abc.txt and ABC/readme.
    QTest::newRow("one disk, letter case ignored")
        << QStringList{QStringLiteral("abc"), QStringLiteral("--disk"), QStringLiteral("disk1")}
        << QByteArray("/m/D/abc.txt\n/m/D/ABC/readme\n合計 2 件\n");
    QTest::newRow("every disk") << QStringList{QStringLiteral("abc")}
                                << QByteArray("/m/D/abc.txt\n/m/D/ABC/readme\n/m/E/xabcx\n"
                                              "合計 3 件\n");
    // --limit 1 prints one path, while the total still counts all three matches.
    QTest::newRow("limit counts all") << QStringList{QStringLiteral("abc"), QStringLiteral("--all"),
                                                     QStringLiteral("--limit"), QStringLiteral("1")}
                                      << QByteArray("/m/D/abc.txt\n合計 3 件\n");
    // "0%" matches 100%_done.log but not "1000 done.log", so '%' is searched as a plain character,
    // not a wildcard.
    QTest::newRow("percent is literal")
        << QStringList{QStringLiteral("0%")} << QByteArray("/m/D/100%_done.log\n合計 1 件\n");
    QTest::newRow("Japanese") << QStringList{QStringLiteral("旅行")}
                              << QByteArray("/m/D/写真/旅行 2019.jpg\n合計 1 件\n");
    // "/e/" matches every Disk2 path, and the Shift_JIS name is printed as its stored bytes.
    QTest::newRow("a name that is not UTF-8, as its bytes")
        << QStringList{QStringLiteral("/e/"), QStringLiteral("--disk"), QStringLiteral("Disk2")}
        << (QByteArray("/m/E/xabcx\n/m/E/other\n/m/E/") + ShiftJisName + "\n合計 3 件\n");
    // The total line is printed even when nothing matches.
    QTest::newRow("no match") << QStringList{QStringLiteral("zzz")} << QByteArray("合計 0 件\n");
}

void TestCommandLine::searchPrintsPathsThenTotal() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, out);
    const Result r = tobrel(QStringList{QStringLiteral("search")} + args + cat());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, out);
}

void TestCommandLine::deleteRemovesDiskIndexAndFacts() {
    Result r = tobrel(QStringList{QStringLiteral("scan"), QStringLiteral("--name"),
                                  QStringLiteral("Disk3"), QStringLiteral("--folder"), m_tree} +
                      cat());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The same Catalog object is used to check the file after the child process has changed it.
    Catalog& catalog = m_cat->catalog();
    QVERIFY(DiskFactsTable(catalog).read(QStringLiteral("Disk3")).has_value());

    r = tobrel(
        QStringList{QStringLiteral("delete"), QStringLiteral("Disk3"), QStringLiteral("--yes")} +
        cat());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(!catalog.hasTable(QStringLiteral("Disk3")));
    QCOMPARE(SearchIndex(catalog).state(QStringLiteral("Disk3")), SearchIndex::State::Missing);
    // No table named after the disk's index is left in sqlite_master.
    QCOMPARE(catalog
                 .scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?1"),
                         {SearchIndex::indexTableName(QStringLiteral("Disk3"))})
                 .toInt(),
             0);
    QVERIFY(!DiskFactsTable(catalog).read(QStringLiteral("Disk3")).has_value());
    // Only disks are deleted.
    m_cat->createDisk(QStringLiteral("AllHDDSearch"), {QStringLiteral("/m/D/abc.txt")});
    r = tobrel(QStringList{QStringLiteral("delete"), QStringLiteral("AllHDDSearch"),
                           QStringLiteral("--yes")} +
               cat());
    QCOMPARE(r.code, 1);
    QVERIFY(catalog.hasTable(QStringLiteral("AllHDDSearch")));
}

void TestCommandLine::exportEqualsTheCore() {
    Result r = tobrel(QStringList{QStringLiteral("scan"), QStringLiteral("--name"),
                                  QStringLiteral("Disk3"), QStringLiteral("--folder"), m_tree} +
                      cat());
    QVERIFY2(r.code == 0, qPrintable(r.err));

    // The expected CSV is made in-process with the same exporter, sorted by id. Both the --output
    // file and standard output must equal it byte for byte.
    FakeHost host;
    CsvExport csv(m_cat->catalog(), host);
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    TableDataset::View byId;
    byId.sortById = true;
    QCOMPARE(csv.toDevice({QStringLiteral("Disk3"), byId}, expected), CsvExport::Outcome::Finished);
    QVERIFY(expected.data().contains("%83e%83X%83g.txt")); // the Shift_JIS name's bytes

    const QString file = m_cat->dir() + QStringLiteral("/out/disk3.csv");
    QVERIFY(QDir().mkpath(m_cat->dir() + QStringLiteral("/out")));
    r = tobrel(QStringList{QStringLiteral("export"), QStringLiteral("disk3"),
                           QStringLiteral("--output"), file} +
               cat());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(readAll(file), expected.data());

    r = tobrel(QStringList{QStringLiteral("export"), QStringLiteral("Disk3")} + cat());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, expected.data());

    // Standard output on a full disk: a failure, said in plain words.
    r = tobrel(QStringList{QStringLiteral("export"), QStringLiteral("Disk3")} + cat(), {},
               QStringLiteral("/dev/full"));
    // Writing to /dev/full fails for lack of space; the program must end with 1 and say so.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("CSVを書き出せませんでした。")), qPrintable(r.err));
}

void TestCommandLine::copyToAServerAndBack() {
    const QString none = m_cat->dir() + QStringLiteral("/none.mdb");
    Result r = tobrel(
        QStringList{QStringLiteral("copy"), QStringLiteral("Nope"), QStringLiteral("--to"), none} +
        cat());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("テーブル Nope が見つかりません。")), qPrintable(r.err));
    // The unknown source is refused before any target catalogue is made.
    QVERIFY(!QFile::exists(none)); // no catalogue made for nothing
    r = tobrel(QStringList{QStringLiteral("copy"), QStringLiteral("Disk1"), QStringLiteral("--to"),
                           m_cat->file()} +
               cat());
    // Copying a catalogue onto itself is refused as a usage error, code 2.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("コピー元とコピー先が同じカタログです。")),
             qPrintable(r.err));

    TOBREL_REQUIRE_PG(server);
    PgServer::exportPassword();
    // The process id keeps this database name apart from other runs on the same server.
    const QString db = QStringLiteral("cli%1").arg(::getpid());
    QString why;
    QVERIFY2(server->createDatabase(db, &why), qPrintable(why));
    const QString url = server->url(db);
    r = tobrel(QStringList{QStringLiteral("scan"), QStringLiteral("--name"),
                           QStringLiteral("Disk3"), QStringLiteral("--folder"), m_tree} +
               cat());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QList<QVariantList> rows = storedRows(m_cat->catalog(), QStringLiteral("Disk3"));

    // To the server, from the catalogue --catalogue names, the name's letter case as stored.
    r = tobrel(
        QStringList{QStringLiteral("copy"), QStringLiteral("disk3"), QStringLiteral("--to"), url} +
        cat());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The success line on standard error gives the copied row count, which must equal the rows
    // stored locally.
    QVERIFY2(r.err.contains(QStringLiteral("「Disk3」をコピーしました（%1件）").arg(rows.size())),
             qPrintable(r.err));
    Catalog remote;
    QCOMPARE(remote.open(url), Catalog::OpenResult::Opened);
    QCOMPARE(storedRows(remote, QStringLiteral("Disk3")), rows);
    QCOMPARE(lastingFacts(remote, QStringLiteral("Disk3")),
             lastingFacts(m_cat->catalog(), QStringLiteral("Disk3")));
    // The copy also builds the server's search index for the disk.
    QVERIFY(ServerSearchIndex::exists(remote, QStringLiteral("Disk3")));

    // Once more: the disk is there, and without --yes nobody agreed to replace it.
    r = tobrel(
        QStringList{QStringLiteral("copy"), QStringLiteral("Disk3"), QStringLiteral("--to"), url} +
        cat());
    // As with a scan over an existing disk, the unanswered question ends the copy with 1.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("「Disk3」は既に登録されています。置き換えますか？")),
             qPrintable(r.err));

    // Back into a new local catalogue: the Shift_JIS name keeps its bytes.
    const QString back = m_cat->dir() + QStringLiteral("/back.mdb");
    // There is no --catalogue here: --from names the source, and the copy creates the target file.
    r = tobrel({QStringLiteral("copy"), QStringLiteral("Disk3"), QStringLiteral("--from"), url,
                QStringLiteral("--to"), back});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    Catalog local;
    QCOMPARE(local.open(back), Catalog::OpenResult::Opened);
    const QList<QVariantList> copied = storedRows(local, QStringLiteral("Disk3"));
    QCOMPARE(copied, rows);
    // The tree's file as bytes: the root in the local encoding, then the raw name. Some stored
    // path, encoded back, must give exactly these.
    const QByteArray legacy = QFile::encodeName(m_tree) + "/a/" + ShiftJisName;
    QVERIFY(std::any_of(copied.begin(), copied.end(), [&](const QVariantList& row) {
        return encodeFileName(row.at(3).toString()) == legacy;
    }));
    // The local search index is ready as soon as the copy ends.
    QCOMPARE(SearchIndex(local).state(QStringLiteral("Disk3")), SearchIndex::State::Ready);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
