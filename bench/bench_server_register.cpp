// New registration on a catalogue on a PostgreSQL server, timed side by side
// with its reference in every repetition, taking turns:
//   registration  vs  psql: the same table statement, then
//                     \copy ... FROM a CSV of the same rows (one transaction)
// The server is a throwaway cluster of the benchmark's own (as the tests
// start it), so both sides meet the same server settings.
//
//   bench_server_register [ROWS=1000000] [REPS=5] [ROOT]
//
// The test server writes nothing through to the disk; with
// TOBREL_BENCH_FSYNC=on it does, as a real server does, and each commit
// waits for the disk.
//
// Without ROOT the listed paths are made up (files that are not there, in
// folders of 100, as a scan of a large disk lists them); with ROOT the tree
// is scanned first and its files are registered.

#include "BenchHost.h"
#include "BenchUtil.h"
#include "PgServer.h"
#include "db/Catalog.h"
#include "db/TableDataset.h"
#include "ops/DetectionList.h"
#include "ops/DiscardedTables.h"
#include "ops/Registration.h"
#include "ops/ScanRun.h"
#include "ops/TableCreator.h"
#include "scan/FilesProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const QString Disk = QStringLiteral("Bench");
const QString Reference = QStringLiteral("BenchRef");

void makeUpList(DetectionList& list, int rows) {
    static const char* const Ext[] = {".jpg", ".txt", ".pdf", ".mp4", "", ".tar.gz"};
    for (int i = 0; i < rows; ++i) {
        list.append(QStringLiteral("/media/bench/BACKUP/projekt%1/sub%2/file_%3%4")
                        .arg(i / 10000, 3, 10, QLatin1Char('0'))
                        .arg(i / 100 % 100, 2, 10, QLatin1Char('0'))
                        .arg(i, 7, 10, QLatin1Char('0'))
                        .arg(QLatin1String(Ext[i % 6])));
    }
}

void scanList(DetectionList& list, const QString& root) {
    QuietHost host;
    TFilesProcess files;
    ScanRun run(files, list, host, [](const QString&) {});
    files.setFileProcessCallback([&run](TFilesProcess*, const QString& f, qint64, bool& abort) {
        return run.fileFound(f, abort);
    });
    run.begin();
    run.execute({1, {}, root, QStringLiteral("*.*")}, QStringLiteral("Tobrel"));
    run.finish();
}

double registerOnce(const QString& address, const DetectionList& list) {
    Catalog catalog;
    if (catalog.open(address) != Catalog::OpenResult::Opened) {
        std::fprintf(stderr, "%s\n", qPrintable(catalog.lastError()));
        std::exit(1);
    }
    // The table a repetition before replaced goes first, untimed.
    (void)DiscardedTables::dropAll(catalog);
    QuietHost host;
    TableDataset table(catalog);
    Registration reg(catalog, host, list, table);
    QElapsedTimer t;
    t.start();
    const Registration::Outcome outcome = reg.registNew(Disk);
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (outcome != Registration::Outcome::Finished || reg.written() != list.count()) {
        std::fprintf(stderr, "registration did not finish\n");
        std::exit(1);
    }
    return s;
}

// psql with the server's address and password, its output dropped; wall seconds.
double psqlSeconds(const PgServer& server, const QString& db, const QStringList& commands) {
    std::vector<QByteArray> args{PgServer::clientProgram(QStringLiteral("psql")).toLocal8Bit(),
                                 "-X",
                                 "-q",
                                 "-v",
                                 "ON_ERROR_STOP=1",
                                 "-h",
                                 "127.0.0.1",
                                 "-p",
                                 QByteArray::number(server.port()),
                                 "-U",
                                 PgServer::user().toUtf8(),
                                 "-d",
                                 db.toUtf8()};
    for (const QString& c : commands) {
        args.push_back("-c");
        args.push_back(c.toUtf8());
    }
    std::vector<const char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(a.constData());
    return timeProgramMs(argv, nullptr, "/dev/null") / 1000;
}

QString tableIn(const QString& name) {
    return QStringLiteral("%1.\"%2\"").arg(QLatin1String(Catalog::ServerSchema), name);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int reps = argc > 2 ? std::atoi(argv[2]) : 5;
    const QString root = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    QString why;
    PgServer server;
    if (!server.start(&why)) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(why));
        return 1;
    }
    PgServer::exportPassword();
    const QString db = QStringLiteral("bench");
    if (!server.createDatabase(db, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    const QString address = server.url(db);
    const bool durable = qEnvironmentVariable("TOBREL_BENCH_FSYNC") == QLatin1String("on");
    if (durable)
        (void)psqlSeconds(server, db,
                          {QStringLiteral("ALTER SYSTEM SET fsync = on"),
                           QStringLiteral("SELECT pg_reload_conf()")});
    std::printf("server writes %s to the disk\n", durable ? "through" : "not through");

    DetectionList list;
    if (root.isEmpty())
        makeUpList(list, rows);
    else
        scanList(list, root);
    std::printf("%d listed paths\n", list.count());

    // The reference loads what the registration wrote. The disk's search
    // index is not there while it is written: only the key's index is.
    (void)registerOnce(address, list);
    QString indexes;
    (void)server.runSql(db,
                        QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = "
                                       "'tobrel' AND tablename = 'Bench'"),
                        &indexes, nullptr);
    std::printf("indexes on the disk after its registration: %s\n", qPrintable(indexes));
    QTemporaryDir work;
    const QString csv = work.filePath(QStringLiteral("bench.csv"));
    (void)psqlSeconds(
        server, db,
        {QStringLiteral("\\copy %1 TO '%2' WITH (FORMAT csv)").arg(tableIn(Disk), csv)});
    Catalog catalog;
    (void)catalog.open(address);
    const QString create =
        TableCreator::createStatementFor(catalog, Reference, TableCreator::diskColumnLines());
    const QString drop = QStringLiteral("DROP TABLE IF EXISTS ") + tableIn(Reference);
    const QStringList load{
        QStringLiteral("SET search_path = tobrel"), create,
        QStringLiteral("\\copy %1 FROM '%2' WITH (FORMAT csv)").arg(tableIn(Reference), csv)};

    std::vector<double> tRef, tReg, ratio;
    for (int i = 0; i < reps; ++i) {
        (void)psqlSeconds(server, db, {drop, QStringLiteral("CHECKPOINT")});
        const double ref = psqlSeconds(server, db, load);
        (void)psqlSeconds(server, db, {QStringLiteral("CHECKPOINT")});
        const double reg = registerOnce(address, list);
        tRef.push_back(ref);
        tReg.push_back(reg);
        ratio.push_back(reg / ref);
        std::printf("rep %d: psql \\copy %.3f s  registration %.3f s (x%.2f)\n", i + 1, ref, reg,
                    reg / ref);
        std::fflush(stdout);
    }
    std::printf("median of %d, %d rows: psql \\copy %.3f s  registration %.3f s  ratio x%.2f\n",
                reps, list.count(), median(tRef), median(tReg), median(ratio));
    std::printf("peak RSS: %ld KiB\n", peakRssKiB());
    return 0;
}
