/*
 * Tests DiskCopy, which copies one disk table and its facts row from one catalogue to another;
 * each catalogue is either a file (SQLite) or a database on a shared server. Each case opens new
 * catalogues through open, or skips when no server can be had, fills the source with makeDisk, and
 * compares rows read back in stored order by stored. The cases check that rows, integer types,
 * NULLs, escapes and non-UTF-8 names arrive exactly, and that a table whose name differs only in
 * letter case is replaced only after the host's question is answered yes. They also check that a
 * cancel or failure leaves the target's tables, rows and facts as they were, with no hidden
 * 'tobrel:copy:' table left. Bad requests must be refused before anything is written.
 */
#include "FakeHost.h"
#include "PgServer.h"
#include "TempCatalog.h"

#include "db/Identifier.h"
#include "db/TableKinds.h"
#include "db/Transaction.h"
#include "ops/DiskCopy.h"
#include "ops/DiskFacts.h"
#include "ops/ScanRun.h"
#include "ops/SearchIndex.h"
#include "ops/TableCreator.h"
#include "scan/FileNameCodec.h"
#include "scan/VolumeIdentity.h"

#include <QtTest>

#include <unistd.h>

namespace {

// Where a catalogue of a case lives.
enum Engine { File, Server };

// Stops the copy at the `after`-th look at the cancel flag.
class CancellingHost : public FakeHost {
public:
    // after counts looks at the flag: 1 stops at the very first look, and a large value
    // effectively never stops.
    explicit CancellingHost(int after) : m_after(after) {}
    [[nodiscard]] bool cancelRequested() const override {
        // Because || stops early, ++m_looks runs only while the base flag is clear; mutable lets
        // this const override count.
        return FakeHost::cancelRequested() || ++m_looks >= m_after;
    }

private:
    int m_after;
    mutable int m_looks = 0;
};

// Bytes of a name from an old archive: Shift_JIS, and two bytes valid in no encoding.
const QByteArray LegacyBytes("/mnt/old/\x83\x65\x83\x58\x83\x67/\xff\xfe.txt");

// Rows that the bulk copy's text format and the engines' types could get
// wrong: IDs out of order and not from 0, escapes, NULLs, empty texts, the
// copy's own NULL marker as a text, a name that is not UTF-8.
QList<QVariantList> trickyRows() {
    // The legacy path is decoded the way stored names are, and its part after the last / becomes
    // FileName.
    const QString legacy = decodeFileName(LegacyBytes);
    const QString name = legacy.mid(legacy.lastIndexOf(u'/') + 1);
    // IDs are 7, 2, 40, 3, 0, 11, and FileSize is text; the backslash values, the control
    // characters and the empty EX must arrive as plain text.
    return {
        {7, "Disk", "/", "/a/tab\there.txt", "tab\there.txt", "12", ".txt"},
        {2, "Disk", "/", "/a/line\nfeed\r\n", "line\nfeed\r\n", "0", ""},
        {40, "Disk", "/", "/a/back\\slash\\N", "\\N", "-1", QVariant()},
        {3, "Disk", "/", "/a/ctl\x01\b\f\v'", "ctl\x01\b\f\v'", QVariant(), "\\."},
        {0, "Disk", "/mnt/old/", legacy, name, "9", ".txt"},
        {11, "Disk", "/", "/写真/旅行.tar.gz", "旅行.tar.gz", "1234567", ".gz"},
    };
}

// The label is split into whether it is set and its value, so an unset label differs from an empty
// one, and two facts compare as plain lists.
QVariantList factsRow(const DiskFacts& f) {
    return {f.disk,
            f.uuid,
            f.label.has_value(),
            f.label.value_or(QString()),
            f.fsType,
            f.capacity,
            f.free,
            f.scanRoot,
            f.scanMode,
            f.filter,
            f.registeredAt,
            f.updatedAt,
            f.files,
            f.totalSize,
            f.outcome,
            f.partial,
            f.version};
}

} // namespace

class TestDiskCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copiesRowsFactsAndIndexExactly_data();
    void copiesRowsFactsAndIndexExactly();
    void sameNameIsReplacedOnlyWhenAgreed_data();
    void sameNameIsReplacedOnlyWhenAgreed();
    void cancelOrFailureLeavesTargetAsItWas_data();
    void cancelOrFailureLeavesTargetAsItWas();
    void refusedBeforeAnythingIsWritten_data();
    void refusedBeforeAnythingIsWritten();

private:
    // A new, empty catalogue; null (the case skipped) when no server can be had.
    std::unique_ptr<Catalog> open(Engine engine);
    static void makeDisk(Catalog& catalog, const QString& name, const QList<QVariantList>& rows);
    // Every row in stored order, with each engine's row key left out.
    static QList<QVariantList> stored(Catalog& catalog, const QString& table);
    // Names of leftover tables matching 'tobrel:copy:%', found in the server's tobrel schema or in
    // sqlite_master.
    static QStringList hiddenTables(Catalog& catalog);

    // Holds every file catalogue of the run; m_serial numbers both the files and the server
    // databases, so no two cases share one.
    QTemporaryDir m_dir;
    int m_serial = 0;
};

std::unique_ptr<Catalog> TestDiskCopy::open(Engine engine) {
    QString location = m_dir.filePath(QStringLiteral("c%1.mdb").arg(++m_serial));
    if (engine == Server) {
        QString why;
        // A null server means none can be had; open then returns null and the case skips.
        PgServer* server = PgServer::shared(&why);
        if (server == nullptr)
            return nullptr;
        PgServer::exportPassword();
        // The database name joins the process ID and the serial, so concurrent runs and cases do
        // not collide.
        const QString db = QStringLiteral("copy%1_%2").arg(::getpid()).arg(m_serial);
        if (!server->createDatabase(db, &why))
            qFatal("cannot create a test database: %s", qPrintable(why));
        location = server->url(db);
    }
    auto catalog = std::make_unique<Catalog>();
    // Only Failed is fatal; any other result counts as opened.
    if (catalog->open(location) == Catalog::OpenResult::Failed)
        qFatal("cannot open a catalogue: %s", qPrintable(catalog->lastError()));
    return catalog;
}

// Declares var; a null result is handed to TOBREL_REQUIRE_PG, which is the skip case that open's
// comment describes.
#define OPEN_OR_SKIP(var, engine)                                                                  \
    const std::unique_ptr<Catalog> var = open(engine);                                             \
    if (!var) {                                                                                    \
        TOBREL_REQUIRE_PG(pg_);                                                                    \
        (void)pg_;                                                                                 \
    }

void TestDiskCopy::makeDisk(Catalog& catalog, const QString& name,
                            const QList<QVariantList>& rows) {
    // Built from the disk column lines, so the table has the columns the seven-value INSERT fills;
    // all rows go in one transaction.
    catalog.exec(TableCreator::createStatementFor(catalog, name, TableCreator::diskColumnLines()));
    Transaction transaction(catalog);
    for (const QVariantList& row : rows)
        catalog.exec(
            QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?)").arg(quotedIdentifier(name)),
            row);
    transaction.commit();
}

QList<QVariantList> TestDiskCopy::stored(Catalog& catalog, const QString& table) {
    // Ordered by the engine's row key, so rows come back in stored order, not ID order; the key
    // itself is not selected.
    return queryRows(catalog, QStringLiteral("SELECT \"ID\",\"HDDName\",\"DRIVEName\",\"Path\","
                                             "\"FileName\",\"FileSize\",\"EX\" FROM %1 ORDER BY %2")
                                  .arg(quotedIdentifier(table), catalog.rowKey()));
}

QStringList TestDiskCopy::hiddenTables(Catalog& catalog) {
    // On the server, only ordinary tables (relkind 'r') in the tobrel schema are counted.
    const QString sql =
        catalog.isServer()
            ? QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                             "c.relnamespace WHERE n.nspname = 'tobrel' AND c.relkind = 'r' AND "
                             "c.relname LIKE 'tobrel:copy:%'")
            : QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'tobrel:copy:%'");
    QStringList names;
    for (const QVariantList& row : queryRows(catalog, sql))
        names.append(row.value(0).toString());
    return names;
}

void TestDiskCopy::copiesRowsFactsAndIndexExactly_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("file to server") << int(File) << int(Server);
    QTest::newRow("server to file") << int(Server) << int(File);
    QTest::newRow("file to file") << int(File) << int(File);
    QTest::newRow("server to server") << int(Server) << int(Server);
}

void TestDiskCopy::copiesRowsFactsAndIndexExactly() {
    QFETCH(int, from);
    QFETCH(int, to);
    OPEN_OR_SKIP(source, Engine(from));
    OPEN_OR_SKIP(target, Engine(to));
    makeDisk(*source, QStringLiteral("Disk"), trickyRows());
    VolumeIdentity volume;
    volume.uuid = QStringLiteral("0b9c1f3e-2d4a-4c5b-9e8f-112233445566");
    volume.fsType = QStringLiteral("ext4");
    volume.capacity = 4'000'787'030'016; // beyond 32 bits, as most disks are
    volume.free = 3'221'225'472;
    ScanChoices choices;
    choices.driveName = QStringLiteral("/mnt/old/");
    choices.filter = QStringLiteral("*.*");
    // A scan is recorded as started and then finished, so the source has a complete facts row to
    // copy.
    DiskFactsTable(*source).started(QStringLiteral("Disk"), volume, choices, false,
                                    QStringLiteral("1.0"));
    DiskFactsTable(*source).ended(QStringLiteral("Disk"), QString::fromLatin1(DiskFacts::Finished));
    const std::optional<DiskFacts> facts = DiskFactsTable(*source).read(QStringLiteral("Disk"));
    QVERIFY(facts.has_value());

    FakeHost host;
    DiskCopy copy(*source, *target, host);
    // Asked for as "disk"; diskName reports the stored spelling that the copy found.
    QCOMPARE(copy.copy(QStringLiteral("disk")), DiskCopy::Outcome::Finished);
    QCOMPARE(copy.diskName(), QStringLiteral("Disk"));
    QVERIFY(host.warnings.isEmpty());
    QVERIFY(host.questions.isEmpty());
    QCOMPARE(host.messages, QStringList{QStringLiteral("「Disk」をコピーしました（6件）")});
    QVERIFY(host.status[0].startsWith(QStringLiteral(" コピー終了：... Errusped Time(sec) = ")));
    QVERIFY(!host.progressMode);

    const QList<QVariantList> rows = stored(*target, QStringLiteral("Disk"));
    // Both sides are read in stored order, so the copy must keep the source's row order, not sort
    // by ID.
    QCOMPARE(rows, stored(*source, QStringLiteral("Disk")));
    QCOMPARE(rows.size(), 6);
    for (const QVariantList& row : rows)
        QCOMPARE(row.at(0).typeId(), QMetaType::LongLong);
    QCOMPARE(rows.at(2).at(6), QVariant());      // NULL stays NULL
    QCOMPARE(rows.at(2).at(4), QVariant("\\N")); // the copy's NULL marker as a text
    QVERIFY(rows.at(1).at(6).isValid());         // an empty text is not NULL
    // The non-UTF-8 name encodes back to exactly the original bytes.
    QCOMPARE(encodeFileName(rows.at(4).at(3).toString()), LegacyBytes);

    const std::optional<DiskFacts> copied = DiskFactsTable(*target).read(QStringLiteral("Disk"));
    QVERIFY(copied.has_value());
    QCOMPARE(factsRow(*copied), factsRow(*facts));

    QVERIFY(hiddenTables(*target).isEmpty());
    const std::atomic_bool stop{false};
    // The search index is built as a separate step after the copy, with a stop flag that is never
    // raised.
    QVERIFY(copy.buildSearchIndex(stop));
    QCOMPARE(SearchIndex(*target).state(QStringLiteral("Disk")), SearchIndex::State::Ready);
    QVERIFY(!target->inTransaction());
}

void TestDiskCopy::sameNameIsReplacedOnlyWhenAgreed_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("agree");
    QTest::newRow("file to server, yes") << int(File) << int(Server) << true;
    QTest::newRow("file to server, no") << int(File) << int(Server) << false;
    QTest::newRow("server to file, yes") << int(Server) << int(File) << true;
    QTest::newRow("server to file, no") << int(Server) << int(File) << false;
}

void TestDiskCopy::sameNameIsReplacedOnlyWhenAgreed() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, agree);
    OPEN_OR_SKIP(source, Engine(from));
    OPEN_OR_SKIP(target, Engine(to));
    makeDisk(*source, QStringLiteral("Backup"), trickyRows());
    // The target already holds "backup"; names that differ only in letter case count as the same,
    // so the copy must ask before replacing it.
    const QList<QVariantList> old{{0, "backup", "/", "/old.txt", "old.txt", "1", ".txt"}};
    makeDisk(*target, QStringLiteral("backup"), old);
    const std::atomic_bool stop{false};
    QVERIFY(SearchIndex(*target).build(QStringLiteral("backup"), stop));

    FakeHost host;
    host.questionAnswer = agree;
    DiskCopy copy(*source, *target, host);
    QCOMPARE(copy.copy(QStringLiteral("Backup")),
             agree ? DiskCopy::Outcome::Finished : DiskCopy::Outcome::Refused);
    QCOMPARE(host.questions,
             QStringList{QStringLiteral("「backup」は既に登録されています。置き換えますか？")});
    QVERIFY(host.warnings.isEmpty());
    // Yes leaves only Backup with the source rows; no keeps backup with its one old row.
    const QString kept = agree ? QStringLiteral("Backup") : QStringLiteral("backup");
    QCOMPARE(diskTableNames(target->tableNames()), QStringList{kept});
    QCOMPARE(stored(*target, kept), agree ? stored(*source, QStringLiteral("Backup")) : old);
}

void TestDiskCopy::cancelOrFailureLeavesTargetAsItWas_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("cancelAfter"); // 0: a row the target cannot take, last
    QTest::newRow("cancel, file to server") << int(File) << int(Server) << 4000;
    QTest::newRow("cancel, server to file") << int(Server) << int(File) << 4000;
    QTest::newRow("cancel before the first row") << int(File) << int(Server) << 1;
    QTest::newRow("ID the server refuses") << int(File) << int(Server) << 0;
}

void TestDiskCopy::cancelOrFailureLeavesTargetAsItWas() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, cancelAfter);
    OPEN_OR_SKIP(source, Engine(from));
    OPEN_OR_SKIP(target, Engine(to));
    // Enough rows that some have reached the target before the stop (the
    // bulk copy sends a quarter of a megabyte at a time).
    QList<QVariantList> rows;
    const QString folder = QStringLiteral("/data/") + QString(60, u'd');
    // Each row is about 100 bytes, so 5000 rows make roughly half a megabyte, more than one
    // quarter-megabyte batch.
    for (int i = 0; i < 5000; ++i)
        rows.append({i, "Big", "/", QStringLiteral("%1/file%2.bin").arg(folder).arg(i),
                     QStringLiteral("file%1.bin").arg(i), "100", ".bin"});
    // The text ID "x" goes into the SQLite source without complaint but is refused by the server;
    // it is placed last, so rows have already been sent when the copy fails.
    if (cancelAfter == 0)
        rows.append({"x", "Big", "/", "/data/x", "x", "1", ""});
    makeDisk(*source, QStringLiteral("Big"), rows);
    // The target's own Big table and its facts must survive every outcome unchanged.
    const QList<QVariantList> old{{5, "Big", "/", "/old.txt", "old.txt", "1", ".txt"}};
    makeDisk(*target, QStringLiteral("Big"), old);
    DiskFacts facts;
    facts.disk = QStringLiteral("Big");
    facts.uuid = QStringLiteral("old-uuid");
    facts.outcome = QString::fromLatin1(DiskFacts::Finished);
    DiskFactsTable(*target).store(facts);
    const QStringList tablesBefore = target->tableNames();

    // For the failure row no cancel ever comes, so only the bad row stops the copy.
    CancellingHost host(cancelAfter == 0 ? std::numeric_limits<int>::max() : cancelAfter);
    // The question is answered yes, so the copy gets past the existing Big table and actually
    // starts writing.
    host.questionAnswer = true;
    DiskCopy copy(*source, *target, host);
    const DiskCopy::Outcome outcome = copy.copy(QStringLiteral("Big"));
    if (cancelAfter == 0) {
        QCOMPARE(outcome, DiskCopy::Outcome::Failed);
        QCOMPARE(host.warnings.size(), 1);
        QVERIFY(
            host.warnings.at(0).startsWith(QStringLiteral("コピー中にエラーが発生しました。\n")));
        QVERIFY(
            host.warnings.at(0).endsWith(QStringLiteral("\nコピー先のカタログは元のままです。")));
    } else {
        QCOMPARE(outcome, DiskCopy::Outcome::Cancelled);
        QCOMPARE(host.messages, QStringList{QStringLiteral("HDDのコピーがキャンセルされました")});
        // copied counts the rows sent before the stop.
        QVERIFY(copy.copied() < 5000);
    }
    QVERIFY(host.status[0].startsWith(QStringLiteral(" コピー中断：... Errusped Time(sec) = ")));
    QVERIFY(!host.progressMode);

    QCOMPARE(stored(*target, QStringLiteral("Big")), old);
    // No table was added or lost, and the hidden-table check below also covers the work tables.
    QCOMPARE(target->tableNames(), tablesBefore);
    QVERIFY(hiddenTables(*target).isEmpty());
    QCOMPARE(DiskFactsTable(*target).read(QStringLiteral("Big"))->uuid, QStringLiteral("old-uuid"));
    QVERIFY(!target->inTransaction());
    // The source connection can go on working after a read stopped half-way.
    QCOMPARE(source->scalar(QStringLiteral("SELECT count(*) FROM \"Big\"")).toInt(), rows.size());
}

void TestDiskCopy::refusedBeforeAnythingIsWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sameCatalogue");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("warning");
    // Every row is refused before anything is written, and each must give exactly one warning.
    QTest::newRow("missing disk") << "Nope" << false << int(DiskCopy::Outcome::Missing)
                                  << "テーブル Nope が見つかりません。";
    QTest::newRow("not a disk") << "HostModel" << false << int(DiskCopy::Outcome::Failed)
                                << "「HostModel」はHDDの表ではありません。";
    QTest::newRow("not a name") << "a b" << false << int(DiskCopy::Outcome::Failed)
                                << "「a b」はHDDの表ではありません。";
    // The source has Hostmodel, and the server has HostModel as a model table; creating Hostmodel
    // would remove that table, so the copy refuses.
    QTest::newRow("another kind holds the name")
        << "Hostmodel" << false << int(DiskCopy::Outcome::Failed)
        << "表の作成に失敗しました．\n「HostModel」は機種の表です。大文字・小文字だけが違う名前は"
           "同じ名前と見なされるため、「Hostmodel」を作るとその表が消えてしまいます。作成をやめ"
           "ました。";
    QTest::newRow("same catalogue") << "Disk" << true << int(DiskCopy::Outcome::Failed)
                                    << "コピー元とコピー先が同じカタログです。";
}

void TestDiskCopy::refusedBeforeAnythingIsWritten() {
    QFETCH(QString, name);
    QFETCH(bool, sameCatalogue);
    QFETCH(int, outcome);
    QFETCH(QString, warning);
    OPEN_OR_SKIP(source, File);
    OPEN_OR_SKIP(server, Server);
    makeDisk(*source, QStringLiteral("Disk"), trickyRows());
    makeDisk(*source, QStringLiteral("Hostmodel"), trickyRows());
    server->exec(TableCreator::createStatementFor(*server, QStringLiteral("HostModel"),
                                                  TableCreator::modelColumnLines()));
    // A second connection to the source file, so the same catalogue is reached through a different
    // Catalog object.
    Catalog again;
    QCOMPARE(again.open(source->path()), Catalog::OpenResult::Opened);
    Catalog& target = sameCatalogue ? again : *server;
    const QStringList before = target.tableNames();

    FakeHost host;
    DiskCopy copy(*source, target, host);
    QCOMPARE(int(copy.copy(name)), outcome);
    QCOMPARE(host.warnings, QStringList{warning});
    QVERIFY(host.questions.isEmpty());
    // A refusal leaves the target's tables unchanged and writes no status line at all.
    QCOMPARE(target.tableNames(), before);
    QCOMPARE(host.statusLog, QStringList());
}

QTEST_GUILESS_MAIN(TestDiskCopy)
#include "tst_diskcopy.moc"
