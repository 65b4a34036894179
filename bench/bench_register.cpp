// Scan into the detection list and new registration of the listed files,
// each timed side by side with its reference in every repetition:
//   scan          vs  find ROOT -name '.*' -prune -o -type f -print > /dev/null
//   registration  vs  sqlite3 shell: .import of a CSV of the same seven
//                     columns into the same table, in one transaction
// Also: the cost of one commit per record (the old way) on a sample, the
// delay of a cancel during both runs, and the peak memory.
//
//   bench_register ROOT [REPS] [WORKDIR]

#include "BenchUtil.h"
#include "db/Catalog.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "ops/DetectionList.h"
#include "ops/OperationHost.h"
#include "ops/Registration.h"
#include "ops/ScanRun.h"
#include "ops/TableCreator.h"
#include "scan/FilesProcess.h"
#include "scan/Volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// A host whose cancel flag can be raised from another thread, as a click
// landing at any moment would be.
class BenchHost : public OperationHost {
public:
    void setStatusText(int, const QString&) override {}
    void setProgressMode(bool) override {}
    void setProgress(int) override {}
    void information(const QString&) override {}
    void warning(const QString& text) override {
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
    }
    bool confirm(const QString&) override { return true; }
    bool question(const QString&) override { return true; }
    bool cancelRequested() const override { return cancel.load(std::memory_order_relaxed); }
    void clearCancel() override { cancel = false; }
    void processEvents() override { QCoreApplication::processEvents(); }
    std::atomic<bool> cancel{false};
};

double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

double scanOnce(const QString& root, DetectionList& list, BenchHost& host) {
    list.clear();
    TFilesProcess files;
    ScanRun run(files, list, host, [](const QString&) {});
    files.setFileProcessCallback([&run](TFilesProcess*, const QString& f, qint64, bool& abort) {
        return run.fileFound(f, abort);
    });
    QElapsedTimer t;
    t.start();
    host.clearCancel();
    run.begin();
    run.execute({1, {}, root, QStringLiteral("*.*")}, QStringLiteral("Tobrel"));
    return seconds(t);
}

void removeDb(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

double registerOnce(const QString& dbPath, const DetectionList& list, BenchHost& host,
                    Registration::Outcome* outcome = nullptr) {
    removeDb(dbPath);
    Catalog catalog;
    (void)catalog.open(dbPath);
    TableDataset table(catalog);
    Registration reg(catalog, host, list, table);
    QElapsedTimer t;
    t.start();
    const Registration::Outcome o = reg.registNew(QStringLiteral("Bench"));
    const double s = seconds(t);
    if (outcome != nullptr)
        *outcome = o;
    return s;
}

// The CSV of what the registration wrote, for the shell to import.

// The shell's script: the same table statement, then .import in one transaction.
void writeImportScript(const QString& path, const QString& csv) {
    QFile f(path);
    (void)f.open(QIODevice::WriteOnly);
    f.write(TableCreator::createStatement(QStringLiteral("Bench"), TableCreator::diskColumnLines())
                .toUtf8());
    f.write(";\n.mode csv\nBEGIN;\n.import " + QFile::encodeName(csv) + " Bench\nCOMMIT;\n");
}

// The old way on a sample: one INSERT committed per record.
double perRecordCommitSeconds(const QString& dbPath, const DetectionList& list, int n) {
    removeDb(dbPath);
    Catalog catalog;
    (void)catalog.open(dbPath);
    BenchHost host;
    (void)TableCreator(catalog, host).CreateTable(QStringLiteral("Bench"));
    SqlStatement insert(catalog.handle(), Registration::insertStatement(QStringLiteral("Bench")));
    const VolumeResolver volumes;
    RecordFacts facts(volumes);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n && i < list.count(); ++i) {
        facts.load(list.utf8At(i));
        insert.bindInt(1, i);
        insert.bindText(2, QStringLiteral("Bench"));
        insert.bindText(3, QString::fromUtf8(facts.drive));
        insert.bindText(4, QString::fromUtf8(facts.path));
        insert.bindText(5, QString::fromUtf8(facts.fileName));
        insert.bindText(6, QString::fromUtf8(facts.size));
        insert.bindText(7, QString::fromUtf8(facts.ex));
        insert.run();
        insert.reset();
    }
    return seconds(t);
}

// Raises the cancel flag after `after` seconds from another thread; returns
// the delay between the request and the end of the run.
template <typename Run> double cancelDelay(BenchHost& host, double after, Run run) {
    std::chrono::steady_clock::time_point raised;
    std::thread clicker([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        raised = std::chrono::steady_clock::now();
        host.cancel = true;
    });
    run();
    const auto done = std::chrono::steady_clock::now();
    clicker.join();
    return std::chrono::duration<double>(done - raised).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_register ROOT [REPS] [WORKDIR]\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const int reps = argc > 2 ? std::atoi(argv[2]) : 5;
    const QString work = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();
    const QString ours = work + QStringLiteral("/bench-ours.mdb");
    const QString theirs = work + QStringLiteral("/bench-shell.mdb");
    const QString csv = work + QStringLiteral("/bench.csv");
    const QString script = work + QStringLiteral("/bench-import.sql");
    const QByteArray rootBytes = QFile::encodeName(root);
    BenchHost host;
    DetectionList list;

    // Scan: peak memory first, while nothing else has been allocated.
    const long rssStart = peakRssKiB();
    double s = scanOnce(root, list, host);
    std::printf("first scan: %d files in %.3f s; peak RSS %ld KiB (start %ld KiB)\n", list.count(),
                s, peakRssKiB(), rssStart);
    std::vector<double> tFind, tScan, rScan;
    for (int i = 0; i < reps; ++i) {
        // Hidden names pruned, as the walker does: the same files listed.
        const double f = timeProgramMs({"find", rootBytes.constData(), "-name", ".*", "-prune",
                                        "-o", "-type", "f", "-print"},
                                       nullptr, "/dev/null") /
                         1000;
        const double sc = scanOnce(root, list, host);
        tFind.push_back(f);
        tScan.push_back(sc);
        rScan.push_back(sc / f);
        std::printf("rep %d: find %.3f s  scan %.3f s (x%.2f)\n", i + 1, f, sc, sc / f);
    }
    std::printf("scan median of %d: find %.3f s  scan %.3f s  ratio x%.2f\n", reps, median(tFind),
                median(tScan), median(rScan));

    // Registration against the shell's import of the same rows.
    Registration::Outcome outcome{};
    (void)registerOnce(ours, list, host, &outcome);
    writeCsv(ours, csv);
    writeImportScript(script, csv);
    const QByteArray theirsBytes = QFile::encodeName(theirs);
    const QByteArray scriptBytes = QFile::encodeName(script);
    std::vector<double> tShell, tReg, rReg;
    for (int i = 0; i < reps; ++i) {
        removeDb(theirs);
        const double sh = timeProgramMs({"sqlite3", theirsBytes.constData()},
                                        scriptBytes.constData(), "/dev/null") /
                          1000;
        const double rg = registerOnce(ours, list, host, &outcome);
        tShell.push_back(sh);
        tReg.push_back(rg);
        rReg.push_back(rg / sh);
        std::printf("rep %d: shell .import %.3f s  registration %.3f s (x%.2f)%s\n", i + 1, sh, rg,
                    rg / sh, outcome == Registration::Outcome::Finished ? "" : "  NOT FINISHED");
    }
    std::printf("registration median of %d: shell %.3f s  ours %.3f s  ratio x%.2f\n", reps,
                median(tShell), median(tReg), median(rReg));

    const int sample = 2000;
    const double per = perRecordCommitSeconds(ours, list, sample);
    std::printf("one commit per record: %d records in %.3f s = %.2f ms each, %.0f s per million\n",
                sample, per, per * 1000 / sample, per / sample * 1e6);

    std::vector<double> dScan, dReg;
    for (int i = 0; i < reps; ++i) {
        dScan.push_back(
            cancelDelay(host, 0.3 + 0.037 * i, [&] { (void)scanOnce(root, list, host); }));
        // The scan was cut short: fill the list again for the registration.
        host.clearCancel();
        (void)scanOnce(root, list, host);
        dReg.push_back(cancelDelay(host, 0.3 + 0.037 * i,
                                   [&] { (void)registerOnce(ours, list, host, &outcome); }));
    }
    std::printf(
        "cancel delay, median of %d (max): scan %.1f ms (%.1f)  registration %.1f ms (%.1f)\n",
        reps, median(dScan) * 1000, *std::max_element(dScan.begin(), dScan.end()) * 1000,
        median(dReg) * 1000, *std::max_element(dReg.begin(), dReg.end()) * 1000);
    std::printf("peak RSS at the end: %ld KiB\n", peakRssKiB());
    removeDb(ours);
    removeDb(theirs);
    QFile::remove(csv);
    QFile::remove(script);
    return 0;
}
