/*
 * Tests Registration, which writes the paths of a DetectionList into a disk table as records of
 * ID, HDDName, DRIVEName, Path, FileName, FileSize and EX, either as a new registration or
 * appended to an existing disk. TestEngine picks a file catalogue or a server. init gives each
 * test a fresh TempCatalog, WatchingHost, list, dataset and temporary folder, and cleanup frees
 * them in dependency order. The tests check the stored values and their types, progress and
 * messages, that cancels and failures keep exactly the records committed, refused names, locks
 * held by other connections, and that sizes read ahead on a side thread equal direct reads. The
 * WatchingHost checks let tests require that no message is shown while a transaction is still
 * open.
 */
#include "FakeHost.h"
#include "TempCatalog.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/TableDataset.h"
#include "db/Transaction.h"
#include "ops/DetectionList.h"
#include "ops/DiskTables.h"
#include "ops/FileSizeReader.h"
#include "ops/Registration.h"
#include "ops/SizeLookahead.h"
#include "ops/TableCreator.h"
#include "scan/FileNameCodec.h"
#include "scan/FolderUnit.h"
#include "scan/Volumes.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A host that also notes whether a transaction was open whenever it spoke.
class WatchingHost : public FakeHost {
public:
    // The host only holds a reference to the catalog, so the catalog must outlive it. cleanup
    // resets the host before the catalog.
    explicit WatchingHost(Catalog& c) : m_catalog(c) {}
    void information(const QString& text) override {
        // Once a message is seen inside a transaction, the flag stays true for the rest of the
        // test.
        openWhenReported |= m_catalog.inTransaction();
        FakeHost::information(text);
    }
    void warning(const QString& text) override {
        openWhenReported |= m_catalog.inTransaction();
        FakeHost::warning(text);
    }
    bool openWhenReported = false;

private:
    Catalog& m_catalog;
};

// Records of `table` for which `condition` (on NEW) holds are refused with
// `message`, by a trigger of either engine.
void refuseRecords(Catalog& c, const QString& table, const QString& condition,
                   const QString& message) {
    // The file engine gets a trigger with a WHEN clause and RAISE(ABORT). A server gets a plpgsql
    // function and a row trigger calling it. The condition and message are pasted into the SQL as
    // they are, and the message sits between single quotes.
    if (!c.isServer()) {
        c.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 WHEN %2 "
                              "BEGIN SELECT RAISE(ABORT, '%3'); END")
                   .arg(quotedIdentifier(table), condition, message));
        return;
    }
    c.exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ "
                          "BEGIN IF %1 THEN RAISE EXCEPTION '%2'; END IF; RETURN NEW; END $$")
               .arg(condition, message));
    c.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 FOR EACH ROW "
                          "EXECUTE FUNCTION refuse()")
               .arg(quotedIdentifier(table)));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // Parent folders are made first. The QFile closes when the function returns, so the bytes are
    // on disk before the caller reads sizes.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestRegistration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void newRegistrationWritesSevenValues();
    void extensionIsStoredAsText_data();
    void extensionIsStoredAsText();
    void progressFollowsTheItems();
    void emptyListMakesEmptyTable();
    void registeringAgainReplaces();
    void factsMatchTheWalkersFacts_data();
    void factsMatchTheWalkersFacts();
    void sparseFileKeepsItsExactSize();
    void sizesLookedUpAheadAreTheDirectOnes();
    void nonUtf8NameIsStoredReversibly();
    void sizesBeyondPathMaxAndLegacyFolders();
    void refusedNameWritesNothing_data();
    void refusedNameWritesNothing();
    void staleCancelDoesNotStopTheRun();
    void cancelKeepsExactlyTheWrittenRecords();
    void failedWriteIsReportedAsFailure_data();
    void failedWriteIsReportedAsFailure();
    void appendContinuesAfterLargestId();
    void appendFailureKeepsEarlierRecords();
    void appendToMissingTableThrows();
    void appendToALockedCatalogueIsAFailedWrite();
    void appendIgnoresASwitchOfTheBrowsersTable();
    void sameNewDiskFromTwoInstances_data();
    void sameNewDiskFromTwoInstances();
    void keywordsOfOneEngine_data();
    void keywordsOfOneEngine();

private:
    // Each test gets fresh objects from init and loses them in cleanup.
    std::unique_ptr<TempCatalog> m_tc;
    std::unique_ptr<WatchingHost> m_host;
    std::unique_ptr<DetectionList> m_list;
    std::unique_ptr<TableDataset> m_table;
    std::unique_ptr<QTemporaryDir> m_files;

    // Each call builds a new Registration over the same catalog, host, list and dataset, so counts
    // such as written() belong to that one object.
    Registration reg() { return Registration(m_tc->catalog(), *m_host, *m_list, *m_table); }
    QString file(const QString& rel) const { return m_files->filePath(rel); }
    int rowCount(const QString& table) {
        return m_tc->catalog()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + quotedIdentifier(table))
            .toInt();
    }
    // The type a column's value is stored as: "integer", "text" ... ("null").
    QString storedType(const QString& column) const {
        // A server maps pg_typeof to "integer", "text" or "null". The file engine uses typeof,
        // which reports the stored value's class.
        return TestEngine::onServer()
                   ? QStringLiteral("CASE WHEN %1 IS NULL THEN 'null' WHEN pg_typeof(%1) = "
                                    "'integer'::regtype THEN 'integer' ELSE 'text' END")
                         .arg(column)
                   : QStringLiteral("typeof(%1)").arg(column);
    }
    // Paths that need not exist, many enough for the loop to pump events.
    void fillMissing(int n) {
        // The "gone" files are never created, so each has size -1. The count is large so that the
        // loop pumps events several times.
        for (int i = 0; i < n; ++i)
            m_list->append(file(QStringLiteral("gone/f%1.txt").arg(i)));
    }
};

void TestRegistration::initTestCase() {
    TOBREL_TEST_ENGINE_READY();
}

void TestRegistration::init() {
    m_tc = std::make_unique<TempCatalog>();
    m_host = std::make_unique<WatchingHost>(m_tc->catalog());
    m_list = std::make_unique<DetectionList>();
    m_table = std::make_unique<TableDataset>(m_tc->catalog());
    m_files = std::make_unique<QTemporaryDir>();
}

void TestRegistration::cleanup() {
    // The dataset goes before the catalog it reads, and the host goes before the catalog it refers
    // to.
    m_table.reset();
    m_list.reset();
    m_host.reset();
    m_tc.reset();
    m_files.reset();
}

void TestRegistration::newRegistrationWritesSevenValues() {
    writeFile(file(QStringLiteral("Bob's/x.txt")), "hello");
    writeFile(file(QStringLiteral("写真/旅行.tar.gz")), "1234567");
    writeFile(file(QStringLiteral("noext")), "");
    writeFile(file(QStringLiteral(".profile")), "ab");
    // Five paths, of which only the last was never created.
    const QStringList paths{file(QStringLiteral("Bob's/x.txt")),
                            file(QStringLiteral("写真/旅行.tar.gz")), file(QStringLiteral("noext")),
                            file(QStringLiteral(".profile")), file(QStringLiteral("deleted.txt"))};
    for (const QString& p : paths)
        m_list->append(p);

    Registration r = reg();
    QCOMPARE(r.registNew(QStringLiteral("Backup01")), Registration::Outcome::Finished);
    r.completeNew();

    // Every record's DRIVEName is expected to be the volume root of the temporary folder.
    const QString root = volumeRootOf(file(QStringLiteral("noext")));
    const auto rows =
        m_tc->rows(QStringLiteral("SELECT \"ID\",\"HDDName\",\"DRIVEName\",\"Path\",\"FileName\","
                                  "\"FileSize\",\"EX\",%1 FROM \"Backup01\" ORDER BY \"ID\"")
                       .arg(storedType(QStringLiteral("\"ID\""))));
    QCOMPARE(rows.size(), 5);
    const QStringList names{QStringLiteral("x.txt"), QStringLiteral("旅行.tar.gz"),
                            QStringLiteral("noext"), QStringLiteral(".profile"),
                            QStringLiteral("deleted.txt")};
    const QStringList sizes{QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("0"),
                            QStringLiteral("2"), QStringLiteral("-1")};
    const QStringList exts{QStringLiteral(".txt"), QStringLiteral(".gz"), QString(),
                           QStringLiteral(".profile"), QStringLiteral(".txt")};
    for (int i = 0; i < 5; ++i) {
        const QVariantList& row = rows.at(i);
        QCOMPARE(row.at(0).toInt(), i);
        // The ID is checked as a stored integer, not as text.
        QCOMPARE(row.at(7).toString(), QStringLiteral("integer"));
        QCOMPARE(row.at(1).toString(), QStringLiteral("Backup01"));
        QCOMPARE(row.at(2).toString(), root);
        QCOMPARE(row.at(3).toString(), paths.at(i));
        QCOMPARE(row.at(4).toString(), names.at(i));
        // For example, the missing "deleted.txt" gets size "-1" while its EX is still ".txt", and
        // "noext" gets an empty EX.
        QCOMPARE(row.at(5).toString(), sizes.at(i));
        QCOMPARE(row.at(6).toString(), exts.at(i));
    }
    QCOMPARE(m_host->messages, QStringList{QStringLiteral("登録終了。")});
    QVERIFY(m_host->status[0].startsWith(QStringLiteral(" 登録終了：... Errusped Time(sec) = ")));
    QVERIFY(m_host->statusLog.contains(QStringLiteral("0:登録中....")));
    QVERIFY(!m_host->progressMode);
    // No disk table existed before this registration.
    QCOMPARE(r.tableCountBefore(), 0);
    QCOMPARE(r.written(), 5);
    QCOMPARE(m_table->tableName(), QStringLiteral("Backup01"));
}

// EX is text in every row: a name without a full stop gets the empty text,
// never NULL, in a new registration and in an append alike.
void TestRegistration::extensionIsStoredAsText_data() {
    QTest::addColumn<bool>("append");
    QTest::newRow("new registration") << false;
    QTest::newRow("append") << true;
}

void TestRegistration::extensionIsStoredAsText() {
    QFETCH(bool, append);
    const QStringList names{QStringLiteral("a"), QStringLiteral(".profile"),
                            QStringLiteral("a.tar.gz"), QStringLiteral("gone")};
    // Only the first three names are written to disk, and "gone" stays missing.
    for (const QString& n : names.first(3))
        writeFile(file(n), "x");
    for (const QString& n : names)
        m_list->append(file(n));
    Registration r = reg();
    if (append) {
        m_tc->createDisk(QStringLiteral("Disk"), {});
        QCOMPARE(r.append(QStringLiteral("Disk")), Registration::Outcome::Finished);
    } else {
        QCOMPARE(r.registNew(QStringLiteral("Disk")), Registration::Outcome::Finished);
    }
    const auto rows =
        m_tc->rows(QStringLiteral("SELECT \"FileName\", \"EX\", %1 FROM \"Disk\" ORDER BY \"ID\"")
                       .arg(storedType(QStringLiteral("\"EX\""))));
    QCOMPARE(rows.size(), 4);
    const QStringList exts{QString(), QStringLiteral(".profile"), QStringLiteral(".gz"), QString()};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(rows.at(i).at(0).toString(), names.at(i));
        QCOMPARE(rows.at(i).at(1).toString(), exts.at(i));
        QCOMPARE(rows.at(i).at(2).toString(), QStringLiteral("text"));
    }
    // Exactly "a" and "gone" have the empty EX, stored as '' and not as NULL.
    QCOMPARE(m_tc->catalog()
                 .scalar(QStringLiteral("SELECT count(*) FROM \"Disk\" WHERE \"EX\" = ''"))
                 .toInt(),
             2);
}

void TestRegistration::progressFollowsTheItems() {
    for (int i = 0; i < 4; ++i)
        m_list->append(file(QStringLiteral("f%1").arg(i)));
    Registration r = reg();
    QCOMPARE(r.registNew(QStringLiteral("Four")), Registration::Outcome::Finished);
    // Progress is set before each item, as i * 100 / 4, so it reaches 75 and not 100 during the
    // run.
    QCOMPARE(m_host->progressLog, (QList<int>{0, 25, 50, 75}));
    QVERIFY(m_host->progressMode);
    r.completeNew();
    // completeNew resets the progress to 0 and leaves progress mode.
    QCOMPARE(m_host->progress, 0);
    QVERIFY(!m_host->progressMode);
}

void TestRegistration::emptyListMakesEmptyTable() {
    m_tc->createDisk(QStringLiteral("Old"), {QStringLiteral("/a")});
    Registration r = reg();
    QCOMPARE(r.registNew(QStringLiteral("Empty")), Registration::Outcome::Finished);
    r.completeNew();
    QVERIFY(m_tc->catalog().hasTable(QStringLiteral("Empty")));
    QCOMPARE(rowCount(QStringLiteral("Empty")), 0);
    // The "Old" disk is counted as the one table that existed before.
    QCOMPARE(r.tableCountBefore(), 1);
    QCOMPARE(m_host->messages, QStringList{QStringLiteral("登録終了。")});

    Registration a = reg();
    QCOMPARE(a.append(QStringLiteral("Empty")), Registration::Outcome::Finished);
    QCOMPARE(rowCount(QStringLiteral("Empty")), 0);
    // Appending an empty list finishes, writes nothing, and shows the append's own message.
    QCOMPARE(m_host->messages.last(), QStringLiteral("追加登録終了。"));
}

void TestRegistration::registeringAgainReplaces() {
    m_tc->createDisk(QStringLiteral("Disk"),
                     {QStringLiteral("/old1"), QStringLiteral("/old2"), QStringLiteral("/old3")});
    m_list->append(file(QStringLiteral("new")));
    // Registering "disk" replaces "Disk", a name that differs only in letter case. The stored name
    // becomes "disk", the three old rows go, and the new record gets ID 0.
    QCOMPARE(reg().registNew(QStringLiteral("disk")), Registration::Outcome::Finished);
    QCOMPARE(m_tc->catalog().storedName(QStringLiteral("Disk")), QStringLiteral("disk"));
    const auto rows = m_tc->rows(QStringLiteral("SELECT \"ID\", \"Path\" FROM \"disk\""));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0).toInt(), 0);
    QCOMPARE(rows.at(0).at(1).toString(), file(QStringLiteral("new")));
}

void TestRegistration::factsMatchTheWalkersFacts_data() {
    QTest::addColumn<QString>("rel");
    QTest::addColumn<int>("kind"); // 0 file, 1 folder, 2 dangling link, 3 missing
    QTest::newRow("plain") << QStringLiteral("a/b/report.pdf") << 0;
    QTest::newRow("apostrophe") << QStringLiteral("Bob's stuff/it's.txt") << 0;
    QTest::newRow("japanese") << QStringLiteral("資料/議事録.docx") << 0;
    QTest::newRow("dot only") << QStringLiteral("x/.hidden") << 0;
    QTest::newRow("dots in folder") << QStringLiteral("v1.2/noext") << 0;
    QTest::newRow("folder") << QStringLiteral("dir.d") << 1;
    QTest::newRow("dangling link") << QStringLiteral("dead.lnk") << 2;
    QTest::newRow("missing") << QStringLiteral("nothing/here.txt") << 3;
}

void TestRegistration::factsMatchTheWalkersFacts() {
    QFETCH(QString, rel);
    QFETCH(int, kind);
    const QString path = file(rel);
    // Kind 3 creates nothing, and kind 2 makes a link whose target does not exist.
    if (kind == 0)
        writeFile(path, "12345678");
    else if (kind == 1)
        QVERIFY(QDir().mkpath(path));
    else if (kind == 2)
        QVERIFY(QFile::link(file(QStringLiteral("no-target")), path));
    const VolumeResolver volumes;
    RecordFacts facts(volumes);
    // RecordFacts works on UTF-8 bytes. Each of its byte fields is compared with the matching text
    // from fileFacts.
    const QByteArray utf8 = path.toUtf8();
    facts.load(utf8);
    const FileFacts expected = fileFacts(path, volumes);
    QCOMPARE(QString::fromUtf8(facts.drive), expected.DRIVEName);
    QCOMPARE(QString::fromUtf8(facts.path), expected.Path);
    QCOMPARE(QString::fromUtf8(facts.fileName), expected.FileName);
    QCOMPARE(QString::fromUtf8(facts.size), expected.FileSize);
    QCOMPARE(QString::fromUtf8(facts.ex), expected.EX);
}

// Sizes looked up on the side thread, past the end of its ring and with one
// record written again after a rollback, are the ones looked up directly;
// a run stopped early lets the thread go.
void TestRegistration::sizesLookedUpAheadAreTheDirectOnes() {
    writeFile(file(QStringLiteral("a.txt")), "123");
    writeFile(file(QStringLiteral("b/c.txt")), "12345");
    QVERIFY(QDir().mkpath(file(QStringLiteral("d"))));
    // Five kinds of entry: a 3-byte file, a 5-byte file in a folder, a folder, a missing file, and
    // a 1-byte file whose name has a byte that is not UTF-8.
    const QStringList names{
        file(QStringLiteral("a.txt")), file(QStringLiteral("b/c.txt")), file(QStringLiteral("d")),
        file(QStringLiteral("gone.txt")),
        decodeFileName(QFile::encodeName(file(QStringLiteral("x"))) + QByteArray("\xff.txt"))};
    // open needs the byte form of the name, which encodeFileName gives.
    const int fd = ::open(encodeFileName(names.last()).constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "1", 1), 1);
    ::close(fd);
    DetectionList list;
    // Each name fills three entries in turn via (i / 3) % 5. Entries 0 to 2 are a.txt, 3 to 5
    // c.txt, 6 to 8 the folder, 9 to 11 the missing file, and 12 to 14 the 1-byte file.
    for (int i = 0; i < 40000; ++i)
        list.append(names.at((i / 3) % names.size()));
    list.flush();
    FileSizeReader direct;
    {
        // Reading starts at entry 0. The 40000 entries go well past the ring.
        SizeLookahead ahead(list, 0);
        for (int i = 0; i < list.count(); ++i) {
            QCOMPARE(ahead.sizeOf(i), direct.sizeOf(list.utf8At(i)));
            // At entry 30000, entry 17 is asked for again, far behind the read-ahead, and must
            // still match.
            if (i == 30000)
                QCOMPARE(ahead.sizeOf(17), direct.sizeOf(list.utf8At(17)));
        }
    }
    QCOMPARE(direct.sizeOf(list.utf8At(0)), 3);
    QCOMPARE(direct.sizeOf(list.utf8At(3)), 5);
    // The expected values per entry are: the folder 0, the missing file -1, the non-UTF-8 name 1.
    QCOMPARE(direct.sizeOf(list.utf8At(6)), 0);
    QCOMPARE(direct.sizeOf(list.utf8At(9)), -1);
    QCOMPARE(direct.sizeOf(list.utf8At(12)), 1);
    {
        // The lookahead starts at entry 10 and is dropped when the scope ends, long before the
        // list ends. Entries 10 and 11 are the missing file and entry 12 is the 1-byte file.
        SizeLookahead stopped(list, 10);
        QCOMPARE(stopped.sizeOf(10), -1);
        QCOMPARE(stopped.sizeOf(11), -1);
        QCOMPARE(stopped.sizeOf(12), 1);
    }
    ::unlink(encodeFileName(names.last()).constData());
}

void TestRegistration::sparseFileKeepsItsExactSize() {
    const QString path = file(QStringLiteral("big.img"));
    // 5 GiB plus 3 bytes, made with resize, so the file takes no room. The stored FileSize must be
    // this exact decimal.
    const qint64 size = qint64(5) << 30;
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size + 3));
    }
    m_list->append(path);
    QCOMPARE(reg().registNew(QStringLiteral("Sparse")), Registration::Outcome::Finished);
    QCOMPARE(
        m_tc->rows(QStringLiteral("SELECT \"FileSize\" FROM \"Sparse\"")).at(0).at(0).toString(),
        QString::number(size + 3));
}

void TestRegistration::nonUtf8NameIsStoredReversibly() {
    // "日本.txt" in Shift_JIS: not UTF-8.
    const QByteArray dir = QFile::encodeName(m_files->path()) + "/";
    // The name is written as raw bytes. decodeFileName maps them to a QString, and encodeFileName
    // must give the same bytes back from the stored text.
    const QByteArray raw = dir + "\x93\xfa\x96\x7b.txt";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "xyz", 3), ssize_t(3));
    ::close(fd);
    const QString stored = decodeFileName(raw);
    m_list->append(stored);
    QCOMPARE(reg().registNew(QStringLiteral("Legacy")), Registration::Outcome::Finished);
    const auto row =
        m_tc->rows(QStringLiteral(
                       "SELECT \"Path\", \"FileName\", \"FileSize\", \"EX\" FROM \"Legacy\""))
            .at(0);
    QCOMPARE(encodeFileName(row.at(0).toString()), raw);
    QCOMPARE(encodeFileName(row.at(1).toString()), QByteArray("\x93\xfa\x96\x7b.txt"));
    QCOMPARE(row.at(2).toString(), QStringLiteral("3"));
    QCOMPARE(row.at(3).toString(), QStringLiteral(".txt"));
    // QDir cannot remove a name it cannot spell.
    ::unlink(raw.constData());
}

void TestRegistration::sizesBeyondPathMaxAndLegacyFolders() {
    // A folder chain longer than PATH_MAX, made piece by piece.
    const QByteArray root = QFile::encodeName(m_files->path());
    // A descriptor is kept for each level, and mkdirat and openat work relative to it. No single
    // call then gets a path longer than one 200-byte piece, while the whole path runs to 25 * 201
    // bytes past the temporary root.
    std::vector<int> levels{::open(root.constData(), O_DIRECTORY)};
    QVERIFY(levels.back() >= 0);
    QByteArray deep = root;
    const QByteArray piece(200, 'd');
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(::mkdirat(levels.back(), piece.constData(), 0755), 0);
        levels.push_back(::openat(levels.back(), piece.constData(), O_DIRECTORY));
        QVERIFY(levels.back() >= 0);
        deep += "/" + piece;
    }
    const int fd = ::openat(levels.back(), "deep.txt", O_CREAT | O_WRONLY, 0644);
    QCOMPARE(::write(fd, "1234", 4), ssize_t(4));
    ::close(fd);
    QVERIFY(deep.size() > 4096);
    // QTemporaryDir cannot remove what lies beyond PATH_MAX.
    const auto removeDeep = qScopeGuard([&levels, &piece] {
        ::unlinkat(levels.back(), "deep.txt", 0);
        // Removal walks back up the chain: close level i, then remove its name from level i - 1.
        for (std::size_t i = levels.size() - 1; i > 0; --i) {
            ::close(levels[i]);
            ::unlinkat(levels[i - 1], piece.constData(), AT_REMOVEDIR);
        }
        ::close(levels[0]);
    });
    // A folder whose name is Shift_JIS bytes.
    const QByteArray legacy = root + "/\x8e\x8a\x97\xbf";
    // The raw bytes become the folder name, and decodeFileName later gives its text form.
    QCOMPARE(::mkdir(legacy.constData(), 0755), 0);
    const int fd2 = ::open((legacy + "/x.bin").constData(), O_CREAT | O_WRONLY, 0644);
    QCOMPARE(::write(fd2, "12", 2), ssize_t(2));
    ::close(fd2);

    const VolumeResolver volumes;
    RecordFacts facts(volumes);
    // The path is longer than PATH_MAX, yet its size must still come back as "4".
    facts.load(decodeFileName(deep + "/deep.txt").toUtf8());
    QCOMPARE(QByteArray(facts.size.data(), facts.size.size()), QByteArray("4"));
    const QString legacyPath = decodeFileName(legacy + "/x.bin");
    facts.load(legacyPath.toUtf8());
    QCOMPARE(QByteArray(facts.size.data(), facts.size.size()), QByteArray("2"));
    QCOMPARE(QString::fromUtf8(facts.fileName), QStringLiteral("x.bin"));
    ::unlink((legacy + "/x.bin").constData());
    ::rmdir(legacy.constData());
}

void TestRegistration::refusedNameWritesNothing_data() {
    QTest::addColumn<QString>("name");
    // Names with a full stop, a blank, a semicolon, or the keyword select must each be refused
    // before any table is made.
    QTest::newRow("full stop") << QStringLiteral("a.b");
    QTest::newRow("blank") << QStringLiteral("My Disk");
    QTest::newRow("semicolon") << QStringLiteral("x;y");
    QTest::newRow("keyword") << QStringLiteral("select");
}

void TestRegistration::refusedNameWritesNothing() {
    QFETCH(QString, name);
    m_list->append(file(QStringLiteral("a")));
    const QStringList before = m_tc->catalog().tableNames();
    QCOMPARE(reg().registNew(name), Registration::Outcome::NotStarted);
    QCOMPARE(m_host->warnings, QStringList{QStringLiteral("表の作成に失敗しました．")});
    QVERIFY(m_host->messages.isEmpty());
    // The list of tables must be unchanged.
    QCOMPARE(m_tc->catalog().tableNames(), before);
}

void TestRegistration::staleCancelDoesNotStopTheRun() {
    for (int i = 0; i < 3; ++i)
        m_list->append(file(QStringLiteral("f%1").arg(i)));
    // The flag is set before any run starts. Each run must ignore it, so all 3 records are written
    // and the append brings the table to 6.
    m_host->cancel = true; // a Cancel pressed while nothing ran
    QCOMPARE(reg().registNew(QStringLiteral("Stale")), Registration::Outcome::Finished);
    QCOMPARE(rowCount(QStringLiteral("Stale")), 3);
    m_host->cancel = true;
    QCOMPARE(reg().append(QStringLiteral("Stale")), Registration::Outcome::Finished);
    QCOMPARE(rowCount(QStringLiteral("Stale")), 6);
}

void TestRegistration::cancelKeepsExactlyTheWrittenRecords() {
    // 400000 missing paths keep the run going long enough to be cancelled.
    fillMissing(400000);
    // The first pump comes before the first record; stop at the next one.
    m_host->onPump = [this] { m_host->cancel = m_host->pumps >= 2; };
    // The pump hook raises cancel from the second pump on.
    Registration r = reg();
    QCOMPARE(r.registNew(QStringLiteral("Stop")), Registration::Outcome::Cancelled);
    QVERIFY(r.written() > 0);
    // Some records were written, but not all of them.
    QVERIFY(r.written() < m_list->count());
    // The table must hold exactly written() rows: nothing uncommitted is counted, and nothing
    // counted is lost.
    QCOMPARE(rowCount(QStringLiteral("Stop")), r.written());
    QCOMPARE(m_host->messages, QStringList{QStringLiteral("HDDの登録がキャンセルされました")});
    QVERIFY(m_host->status[0].startsWith(QStringLiteral(" 登録中断：... Errusped Time(sec) = ")));
    QVERIFY(!m_host->cancel);
    QVERIFY(!m_host->progressMode);

    // The same in append mode: the records before the stop stay, under new IDs.
    const int before = rowCount(QStringLiteral("Stop"));
    // The pump count is reset so that the append is also cancelled at its second pump.
    m_host->pumps = 0;
    Registration a = reg();
    QCOMPARE(a.append(QStringLiteral("Stop")), Registration::Outcome::Cancelled);
    QVERIFY(a.written() > 0);
    QCOMPARE(rowCount(QStringLiteral("Stop")), before + a.written());
    // The appended IDs continue from the existing ones: before rows used IDs 0 to before - 1, so
    // the largest is before + written - 1.
    QCOMPARE(
        m_tc->catalog().scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"Stop\"")).toLongLong(),
        before + a.written() - 1);
    QCOMPARE(m_host->messages.size(), 2);
    QVERIFY(!m_host->cancel);
    // No message was shown while a transaction was open.
    QVERIFY(!m_host->openWhenReported);
    QVERIFY(!m_tc->catalog().inTransaction());
}

void TestRegistration::failedWriteIsReportedAsFailure_data() {
    QTest::addColumn<bool>("append");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("error");
    // A refused record ends only its own statement; a full disk makes the
    // engine roll back the whole open transaction; on a catalogue kept with a
    // rollback journal (a network file system), another program reading it
    // keeps the commit waiting, then failing.
    for (const bool append : {false, true}) {
        const char* mode = append ? "append" : "new";
        // Fault codes are as follows. 0 is a trigger that aborts each insert, 1 caps the page
        // count, 2 is a second connection holding a read transaction, and 3 is a trigger that
        // rolls back the whole transaction at one ID. error is the text the warning must contain.
        QTest::addRow("%s, record refused", mode) << append << 0 << QStringLiteral("disk is full");
        QTest::addRow("%s, disk full", mode) << append << 1 << QStringLiteral("full");
        QTest::addRow("%s, catalogue locked", mode) << append << 2 << QStringLiteral("locked");
        QTest::addRow("%s, transaction rolled back", mode)
            << append << 3 << QStringLiteral("disk is full");
    }
}

void TestRegistration::failedWriteIsReportedAsFailure() {
    QFETCH(bool, append);
    QFETCH(int, fault);
    QFETCH(QString, error);
    // A server has no page limit, and its writers do not lock readers out.
    if (fault == 1 || fault == 2)
        TOBREL_FILE_CATALOGUE_ONLY();
    fillMissing(400000);
    if (append)
        m_tc->createDisk(QStringLiteral("Fails"), {QStringLiteral("/a")});
    // An append starts with the one row of the created disk.
    const int before = append ? 1 : 0;
    Catalog& c = m_tc->catalog();
    Registration r = reg();
    qint64 failingId = -1;
    if (c.isServer()) {
        // Statements cannot go between the rows of a copy: the refusal is in
        // place from the start, and comes some batches into the list.
        failingId = before + 30000;
        // On a server, fault 0 refuses every record from failingId on, and the other faults refuse
        // only that one ID. For a new registration, before is 0 and failingId is 30000.
        const QString condition = QStringLiteral("NEW.\"ID\" %1 %2")
                                      .arg(fault == 0 ? QStringLiteral(">=") : QStringLiteral("="))
                                      .arg(failingId);
        const auto refuse = [&c, condition] {
            refuseRecords(c, QStringLiteral("Fails"), condition, QStringLiteral("disk is full"));
        };
        // An appended-to table already exists, so its trigger is made now. A new table exists only
        // once the registration has made it, so the trigger is added through the started callback.
        if (append)
            refuse();
        else
            r.setStarted(refuse);
    }
    // Each wait for the lock is short here; the program waits seconds.
    c.setBusyTimeout(300);
    // attempt 0 marks the start of a new wait, so waits counts waits and not retries. Returning
    // true keeps retrying until the busy timeout ends.
    int waits = 0;
    c.setBusyCallback([&waits](int attempt) {
        waits += attempt == 0 ? 1 : 0;
        return true;
    });
    // With the rollback journal, the other connection's open read transaction keeps the commit
    // from completing. A negative cache_size, as set below, is a size in KiB.
    if (fault == 2)
        c.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    // Writes stay in memory until the commit, so another reader can step in.
    if (!c.isServer())
        c.exec(QStringLiteral("PRAGMA cache_size = -400000"));
    // The guard closes the reader when the slot returns. A null reader is allowed there.
    sqlite3* reader = nullptr;
    const auto closeReader = qScopeGuard([&reader] { sqlite3_close(reader); });
    // Once records are being written (and some committed), the fault begins.
    m_host->onPump = [&, fault] {
        // The fault starts at the second pump, or the eighth for the lock, so that some records
        // are already committed. An open reader or a set failingId stops it from being set up
        // again, and a server's fault was set up before the run.
        if (c.isServer() || m_host->pumps < (fault == 2 ? 8 : 2) || reader != nullptr ||
            failingId >= 0)
            return;
        if (fault == 0) {
            c.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS refuse BEFORE INSERT ON Fails "
                                  "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
        } else if (fault == 1) {
            // Capping the page count at the current count makes the next page the engine needs
            // fail as full.
            c.exec(QStringLiteral("PRAGMA max_page_count = %1")
                       .arg(c.scalar(QStringLiteral("PRAGMA page_count")).toLongLong()));
        } else if (fault == 3) {
            // Written some way past what is written now, in the middle of a batch.
            failingId = c.scalar(QStringLiteral("SELECT MAX(ID) + 1000 FROM Fails")).toLongLong();
            // RAISE(ROLLBACK) ends the whole open transaction and not just the statement, unlike
            // the ABORT of fault 0.
            c.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS refuse BEFORE INSERT ON Fails "
                                  "WHEN NEW.ID = %1 "
                                  "BEGIN SELECT RAISE(ROLLBACK, 'disk is full'); END")
                       .arg(failingId));
        } else {
            QCOMPARE(sqlite3_open(QFile::encodeName(m_tc->file()).constData(), &reader), SQLITE_OK);
            // BEGIN followed by a read leaves the reader's transaction open and holding its lock.
            QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
        }
    };
    QCOMPARE(append ? r.append(QStringLiteral("Fails")) : r.registNew(QStringLiteral("Fails")),
             Registration::Outcome::Failed);
    QVERIFY(r.written() > 0);
    QVERIFY(r.written() < m_list->count());
    // Rows equal before + written, and the distinct count below also rules out duplicate IDs from
    // records written again.
    QCOMPARE(rowCount(QStringLiteral("Fails")), before + r.written());
    QCOMPARE(m_tc->catalog()
                 .scalar(QStringLiteral("SELECT COUNT(DISTINCT \"ID\") FROM \"Fails\""))
                 .toLongLong(),
             before + r.written());
    QCOMPARE(m_host->warnings.size(), 1);
    QVERIFY2(m_host->warnings.at(0).contains(error), qPrintable(m_host->warnings.at(0)));
    // A lock that will not go is not waited for again and again.
    QCOMPARE(waits, fault == 2 ? 1 : 0);
    // The records a rolled-back batch took with it are written again, up to
    // the one that failed.
    if (failingId >= 0) {
        // For example, with failingId 31000 the largest ID must be 30999. Records lost with the
        // rolled-back batch were written again, up to the one refused.
        QCOMPARE(c.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"Fails\"")).toLongLong(),
                 failingId - 1);
    }
    // The warning quotes how many records were written.
    QVERIFY(m_host->warnings.at(0).contains(QString::number(r.written())));
    QVERIFY(m_host->messages.isEmpty());
    QVERIFY(m_host->status[0].startsWith(QStringLiteral(" 登録中断：... Errusped Time(sec) = ")));
    QVERIFY(!m_host->progressMode);
    QVERIFY(!m_host->openWhenReported);
    QVERIFY(!m_tc->catalog().inTransaction());
    if (append)
        QCOMPARE(m_table->recordCount(), before + r.written());
}

void TestRegistration::appendContinuesAfterLargestId() {
    m_tc->createDisk(QStringLiteral("Disk"), {QStringLiteral("/a"), QStringLiteral("/b"),
                                              QStringLiteral("/c"), QStringLiteral("/d")});
    // A row deleted from the middle: the count (3) is an ID in use.
    m_tc->catalog().exec(QStringLiteral("DELETE FROM \"Disk\" WHERE \"ID\" = 1"));
    // Only n1.txt exists, so n2 gets size -1 and an empty EX.
    writeFile(file(QStringLiteral("n1.txt")), "1");
    m_list->append(file(QStringLiteral("n1.txt")));
    m_list->append(file(QStringLiteral("n2")));
    Registration r = reg();
    QCOMPARE(r.append(QStringLiteral("Disk")), Registration::Outcome::Finished);
    const auto rows = m_tc->rows(
        QStringLiteral("SELECT \"ID\", \"HDDName\", \"Path\", \"FileName\", \"FileSize\", \"EX\" "
                       "FROM \"Disk\" WHERE \"ID\" >= 4 ORDER BY \"ID\""));
    QCOMPARE(rows.size(), 2);
    // After the deletion the count is 3, but the largest ID is 3, so the new records take IDs 4
    // and 5.
    QCOMPARE(rows.at(0),
             (QVariantList{4, QStringLiteral("Disk"), file(QStringLiteral("n1.txt")),
                           QStringLiteral("n1.txt"), QStringLiteral("1"), QStringLiteral(".txt")}));
    QCOMPARE(rows.at(1).at(0).toInt(), 5);
    QCOMPARE(rows.at(1).at(4).toString(), QStringLiteral("-1"));
    QCOMPARE(rows.at(1).at(5).toString(), QString());
    // No box per file: the ID runs in panel 2, panel 0 keeps its text.
    QVERIFY(m_host->statusLog.contains(QStringLiteral("2:ID = 4")));
    QCOMPARE(m_host->status[2], QStringLiteral("ID = 5"));
    QVERIFY(m_host->statusLog.contains(QStringLiteral("0:登録中....")));
    QCOMPARE(m_host->messages, QStringList{QStringLiteral("追加登録終了。")});
    QVERIFY(m_host->status[0].startsWith(QStringLiteral(" 登録終了：... Errusped Time(sec) = ")));
    QCOMPARE(m_table->recordCount(), 5);
}

void TestRegistration::appendFailureKeepsEarlierRecords() {
    m_tc->createDisk(QStringLiteral("Disk"), {QStringLiteral("/a")});
    refuseRecords(m_tc->catalog(), QStringLiteral("Disk"),
                  QStringLiteral("NEW.\"FileName\" = 'bad.txt'"),
                  QStringLiteral("refused by the disk"));
    m_list->append(file(QStringLiteral("ok1.txt")));
    m_list->append(file(QStringLiteral("ok2.txt")));
    m_list->append(file(QStringLiteral("bad.txt")));
    m_list->append(file(QStringLiteral("never.txt")));
    Registration r = reg();
    // The third record is refused, so only the first two are written, and the disk ends with 1 + 2
    // rows.
    QCOMPARE(r.append(QStringLiteral("Disk")), Registration::Outcome::Failed);
    QCOMPARE(r.written(), 2);
    QCOMPARE(rowCount(QStringLiteral("Disk")), 3);
    QCOMPARE(m_host->warnings.size(), 1);
    QVERIFY(m_host->warnings.at(0).contains(QStringLiteral("refused by the disk")));
    QVERIFY(m_host->messages.isEmpty());
    QVERIFY(!m_host->openWhenReported);
}

void TestRegistration::appendToMissingTableThrows() {
    m_list->append(file(QStringLiteral("a")));
    // The missing table throws a DbError. The checks after it require that no transaction is left
    // open and progress mode is off.
    QVERIFY_THROWS_EXCEPTION(DbError, (void)reg().append(QStringLiteral("Nowhere")));
    QVERIFY(!m_tc->catalog().inTransaction());
    QVERIFY(!m_host->progressMode);
}

// Another program holds the write lock from the start: nothing is written,
// and that is reported as a failed write with its count, not as an error
// thrown out of the operation.
void TestRegistration::appendToALockedCatalogueIsAFailedWrite() {
    m_tc->createDisk(QStringLiteral("Disk"), {QStringLiteral("/a")});
    m_list->append(file(QStringLiteral("n1.txt")));
    Catalog other;
    QCOMPARE(other.open(m_tc->file()), Catalog::OpenResult::Opened);
    // The other connection's transaction holds the file's write lock for the whole run. On a
    // server, the table lock below does the same for writers.
    Transaction holding(other);
    // On a server the other instance keeps writers of the disk out, readers not.
    if (other.isServer())
        other.exec(QStringLiteral("LOCK TABLE \"Disk\" IN EXCLUSIVE MODE"));
    // The busy callback returns false, so the lock is not waited for.
    m_tc->catalog().setBusyCallback([](int) { return false; });
    m_tc->catalog().setBusyTimeout(50);
    Registration r = reg();
    QCOMPARE(r.append(QStringLiteral("Disk")), Registration::Outcome::Failed);
    QCOMPARE(r.written(), 0);
    QCOMPARE(m_host->warnings.size(), 1);
    QVERIFY2(
        m_host->warnings.at(0).startsWith(QStringLiteral("登録中にエラーが発生しました。\n"
                                                         "カタログが他のプログラムに使われている")),
        qPrintable(m_host->warnings.at(0)));
    QVERIFY(m_host->warnings.at(0).endsWith(QStringLiteral("登録できたファイル: 0")));
    QVERIFY(!m_host->progressMode);
    QVERIFY(!m_tc->catalog().inTransaction());
    // After the other connection rolls back, the disk still has only its first row.
    holding.rollback();
    QCOMPARE(rowCount(QStringLiteral("Disk")), 1);
}

void TestRegistration::appendIgnoresASwitchOfTheBrowsersTable() {
    m_tc->createDisk(QStringLiteral("Disk"), {QStringLiteral("/a")});
    m_tc->createDisk(QStringLiteral("Other"), {QStringLiteral("/o")});
    fillMissing(100000);
    // While the append runs, the user switches the browser to another disk.
    // A server's copy holds its connection: there the browser reads on a
    // connection of its own, as the window's does.
    Catalog window;
    // On a server the browser reads through a second catalog. On the file engine the browser is
    // the registration's own dataset.
    if (TestEngine::onServer())
        QCOMPARE(window.open(m_tc->file()), Catalog::OpenResult::Opened);
    TableDataset windowTable(window);
    TableDataset& browser = TestEngine::onServer() ? windowTable : *m_table;
    // At the second pump the browser is switched to the "Other" disk.
    m_host->onPump = [this, &browser] {
        if (m_host->pumps == 2) {
            browser.close();
            browser.setTableName(QStringLiteral("Other"));
            browser.open();
        }
    };
    QCOMPARE(reg().append(QStringLiteral("Disk")), Registration::Outcome::Finished);
    QVERIFY(m_host->pumps > 2);
    QCOMPARE(rowCount(QStringLiteral("Disk")), 1 + m_list->count());
    QCOMPARE(rowCount(QStringLiteral("Other")), 1);
    // On a server the browser shows Other's single row. On the file engine the shared dataset was
    // switched back to Disk with all its rows.
    QCOMPARE(browser.recordCount(), TestEngine::onServer() ? 1 : 1 + m_list->count());
    // The registration's dataset shows the disk appended to, with its new records.
    QCOMPARE(m_table->tableName(), QStringLiteral("Disk"));
    QCOMPARE(m_table->recordCount(), 1 + m_list->count());
}

// Two instances register the same new disk. The table that came first stays;
// the other instance, whose user saw no such disk at START, is told and
// writes nothing. A user who agreed to replace the disk replaces it.
void TestRegistration::sameNewDiskFromTwoInstances_data() {
    // Rows cover the other connection's disk committed, still being created, or agreed to be
    // replaced.
    QTest::addColumn<bool>("othersOpen"); // the other's creation not committed yet
    QTest::addColumn<QString>("replaceable");
    QTest::newRow("the other's disk is there") << false << QString();
    QTest::newRow("the other is creating it") << true << QString();
    QTest::newRow("agreed to replace it") << false << QStringLiteral("Same");
}

void TestRegistration::sameNewDiskFromTwoInstances() {
    QFETCH(bool, othersOpen);
    QFETCH(QString, replaceable);
    Catalog other;
    QCOMPARE(other.open(m_tc->file()), Catalog::OpenResult::Opened);
    FakeHost otherHost;
    // The other connection makes "Same" in a transaction. It commits before the run, or after it
    // when othersOpen is set.
    auto creating = std::make_unique<Transaction>(other);
    QVERIFY(TableCreator(other, otherHost).CreateTable(QStringLiteral("Same")));
    other.exec(QStringLiteral("INSERT INTO \"Same\" (\"ID\", \"Path\") VALUES (0, '/theirs')"));
    if (!othersOpen)
        creating->commit();
    // The file's write lock is not waited for here.
    m_tc->catalog().setBusyCallback([](int) { return false; });
    m_list->append(file(QStringLiteral("mine")));
    Registration r = reg();
    // A replaceable name lets the run replace the other's table instead of stopping.
    r.setReplaceable(replaceable);
    const Registration::Outcome outcome = r.registNew(QStringLiteral("same"));
    if (othersOpen)
        creating->commit();
    if (!replaceable.isEmpty()) {
        QCOMPARE(outcome, Registration::Outcome::Finished);
        QCOMPARE(m_tc->rows(QStringLiteral("SELECT \"Path\" FROM \"same\"")),
                 QList<QVariantList>{{file(QStringLiteral("mine"))}});
        return;
    }
    QCOMPARE(outcome, Registration::Outcome::NotStarted);
    QCOMPARE(m_host->warnings.size(), 1);
    const QString warning = m_host->warnings.first();
    // The warning starts with TableCreator's failure message on a line of its own.
    QVERIFY2(warning.startsWith(QString::fromUtf8(TableCreator::FailureMessage) + u'\n'),
             qPrintable(warning));
    // The file catalogue's writer waits for the other's write lock, here in vain.
    QVERIFY2(warning.contains(othersOpen && !m_tc->catalog().isServer()
                                  ? QStringLiteral("カタログが他のプログラムに使われている")
                                  : QStringLiteral("別の場所（他のパソコンなど）")),
             qPrintable(warning));
    // The other's table keeps its name and its single row.
    QCOMPARE(m_tc->catalog().storedName(QStringLiteral("same")), QStringLiteral("Same"));
    QCOMPARE(m_tc->rows(QStringLiteral("SELECT \"Path\" FROM \"Same\"")),
             QList<QVariantList>{{QStringLiteral("/theirs")}});
    QVERIFY(!m_tc->catalog().inTransaction());
}

// Every statement quotes the names: a word only a server reserves is a disk
// name like any other, on either engine, and what the file engine takes for
// a keyword is refused on both.
void TestRegistration::keywordsOfOneEngine_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    // Words reserved only by a server must work as disk names on both engines: registered,
    // appended to, filtered, and dropped.
    for (const char* n : {"Analyse", "both", "LEADING", "Only", "user", "CURRENT_USER", "Variadic"})
        QTest::newRow(n) << QString::fromLatin1(n) << true;
    // Words the file engine treats as keywords must be refused on both engines, leaving no table.
    for (const char* n : {"Analyze", "pragma", "Vacuum"})
        QTest::newRow(n) << QString::fromLatin1(n) << false;
}

void TestRegistration::keywordsOfOneEngine() {
    QFETCH(QString, name);
    QFETCH(bool, taken);
    writeFile(file(QStringLiteral("a.txt")), "1");
    m_list->append(file(QStringLiteral("a.txt")));
    m_list->append(file(QStringLiteral("b")));
    if (!taken) {
        QCOMPARE(reg().registNew(name), Registration::Outcome::NotStarted);
        QCOMPARE(m_tc->catalog().tableNames(), QStringList());
        return;
    }
    QCOMPARE(reg().registNew(name), Registration::Outcome::Finished);
    QCOMPARE(reg().append(name), Registration::Outcome::Finished);
    // The registration plus the append hold two records for each of the two paths.
    QCOMPARE(m_table->recordCount(), 4);
    m_table->setFilter(QStringLiteral("path"), QStringLiteral("*a.txt*"));
    m_table->setFiltered(true);
    // The filter on path keeps just the two a.txt records.
    QCOMPARE(m_table->recordCount(), 2);
    QCOMPARE(m_table->fieldText(QStringLiteral("HDDName")), name);
    // The callback closes the dataset on the table, and the drop must then succeed with no
    // warning.
    QCOMPARE(DiskTables(m_tc->catalog(), *m_host).drop(name, [this] { m_table->close(); }),
             DiskTables::DropResult::Dropped);
    QVERIFY(m_host->warnings.isEmpty());
    QCOMPARE(m_tc->catalog().tableNames(), QStringList());
}

QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_registration.moc"
