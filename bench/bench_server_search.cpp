// The search and the browser on a server catalogue, timed as the window
// runs them:
//
//   PGPASSWORD=... bench_server_search postgresql://USER@HOST:PORT/DB [ROWS [REPS]]
//
// Disk Big (ROWS rows, 3,000,000 by default) and disk Mil (1,000,000 rows)
// are copied in once and kept for later runs; Big gets its trigram index.
// Then, medians of REPS runs in ms, from the call to the first screen and to
// the whole list of keys (the record count):
//  - a keyword search: the first screen's keys found on a worker's
//    connection (FileSearch::firstRowKeys), the browser's dataset opened with
//    them and its 128 rows read on the window's connection; then every key
//    (FileSearch::rowKeys) handed to the dataset;
//  - the browser of Mil opened the same way;
//  - the same searches again while another connection copies rows into a
//    third disk, as another instance registering would.
#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/ServerCopy.h"
#include "db/TableDataset.h"
#include "ops/FileSearch.h"
#include "ops/SearchIndex.h"
#include "ops/TableCreator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int FirstScreen = 128;
// Rows holding the rare keyword: one in this many.
constexpr qint64 RareEvery = 100000;

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double msSince(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// splitmix64: the same rows on every machine.
struct Rng {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

const char* const Folders[] = {"写真",  "音楽",       "書類",        "仕事",        "旅行",
                               "家族",  "Documents",  "Photos",      "Music",       "src",
                               "build", "My Music",   "Bob's Files", "backup 2014", "Archive",
                               "old",   "Downloads",  "Projects",    "QX-100",      "QX-512",
                               "資料",  "検査データ", "data",        "include"};
const char* const Stems[] = {"IMG_", "DSC",   "写真",  "report ", "見積書_", "track",  "main",
                             "util", "notes", "data_", "movie ",  "設計図-", "archive"};
const char* const Extensions[] = {".jpg", ".png", ".pdf", ".xlsx", ".mp3", ".cpp",
                                  ".h",   ".txt", ".csv", ".mp4",  ".dwg", ".gz"};

// Copies `rows` rows into a new disk table `name`, IDs from 0 in walk-like order.
void makeDisk(Catalog& catalog, const QString& name, qint64 rows, qint64 firstId = 0) {
    if (firstId == 0)
        catalog.exec(
            TableCreator::createStatementFor(catalog, name, TableCreator::diskColumnLines()));
    ServerCopy copy(catalog, name,
                    {QStringLiteral("ID"), QStringLiteral("HDDName"), QStringLiteral("DRIVEName"),
                     QStringLiteral("Path"), QStringLiteral("FileName"), QStringLiteral("FileSize"),
                     QStringLiteral("EX")});
    const QByteArray disk = name.toUtf8();
    const QByteArray drive = "/media/user/" + disk + '/';
    Rng rng{static_cast<std::uint64_t>(firstId) * 7919 + std::uint64_t(qHash(name))};
    QByteArray folder = drive;
    int left = 0;
    for (qint64 id = firstId; id < firstId + rows; ++id) {
        if (left == 0) {
            folder = drive;
            const int depth = 1 + rng.below(6);
            for (int d = 0; d < depth; ++d)
                folder += QByteArray(Folders[rng.below(std::size(Folders))]) + '/';
            left = 1 + rng.below(40);
        }
        --left;
        const QByteArray ext = Extensions[rng.below(std::size(Extensions))];
        QByteArray file = QByteArray(Stems[rng.below(std::size(Stems))]) +
                          QByteArray::number(rng.below(10000)) + ext;
        if (id % RareEvery == 77)
            file = "Zephyrine " + file;
        const QByteArray path = folder + file;
        const QByteArray idText = QByteArray::number(id);
        const QByteArray size = QByteArray::number(rng.below(50000000));
        copy.add({idText, disk, drive, path, file, size, ext});
        if (copy.pending() >= 200000)
            copy.commit();
    }
    copy.commit();
}

qint64 rowCount(Catalog& catalog, const QString& name) {
    if (!catalog.hasTable(name))
        return -1;
    return catalog.scalar(QStringLiteral("SELECT count(*) FROM ") + quotedIdentifier(name))
        .toLongLong();
}

// Reads the first screen as the grid would: every field of the first rows.
void readFirstScreen(TableDataset& ds) {
    const int n = std::min(ds.recordCount(), FirstScreen);
    for (int r = 0; r < n; ++r) {
        for (int f = 0; f < ds.fieldCount(); ++f)
            (void)ds.valueAt(r, f);
    }
}

struct Timing {
    double firstScreen = 0; // ms from the call to the first screen's rows
    double whole = 0;       // ms from the call to every key and the count
    int matches = 0;
};

// As the window searches: the first screen's keys, the dataset opened on
// them and their rows read; then every key, and the dataset completed.
Timing searchToFirstScreen(Catalog& worker, TableDataset& browser, const QString& disk,
                           const QString& keyword) {
    Timing timing;
    QElapsedTimer t;
    t.start();
    std::optional<std::vector<qint64>> first =
        FileSearch::firstRowKeys(worker, disk, keyword, true, TableDataset::FirstScreenRows);
    FileSearch::filterDisk(browser, disk, keyword,
                           first ? std::move(*first) : std::vector<qint64>{});
    readFirstScreen(browser);
    timing.firstScreen = msSince(t);
    browser.completeRowKeys(FileSearch::rowKeys(worker, disk, keyword, true));
    timing.matches = browser.recordCount();
    timing.whole = msSince(t);
    return timing;
}

// As the window opens a disk's browser, the same way.
Timing browserFirstScreen(Catalog& worker, Catalog& window, const QString& disk) {
    Timing timing;
    QElapsedTimer t;
    t.start();
    TableDataset::View view;
    view.sortById = true; // as the browser's dataset is
    TableDataset ds(window);
    ds.setSortById(true);
    ds.setTableName(disk);
    ds.openWithRowKeys(
        TableDataset::firstRowKeysOf(worker, disk, view, TableDataset::FirstScreenRows));
    readFirstScreen(ds);
    timing.firstScreen = msSince(t);
    ds.completeRowKeys(TableDataset::rowKeysOf(worker, disk, view));
    timing.matches = ds.recordCount();
    timing.whole = msSince(t);
    return timing;
}

// Medians of both figures over the runs.
struct Medians {
    std::vector<double> firstScreen;
    std::vector<double> whole;
    int matches = 0;
    void add(const Timing& t) {
        firstScreen.push_back(t.firstScreen);
        whole.push_back(t.whole);
        matches = t.matches;
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "usage: bench_server_search postgresql://USER@HOST:PORT/DB [ROWS [REPS]]\n";
        return 2;
    }
    const QString address = args.at(0);
    const qint64 rows = args.size() > 1 ? args.at(1).toLongLong() : 3000000;
    const int reps = args.size() > 2 ? args.at(2).toInt() : 15;
    Catalog window;
    Catalog worker;
    if (window.open(address) != Catalog::OpenResult::Opened ||
        worker.open(address) != Catalog::OpenResult::Opened) {
        out << "cannot open " << address << ": " << window.lastError() << worker.lastError()
            << '\n';
        return 1;
    }
    const QString big = QStringLiteral("Big");
    const QString mil = QStringLiteral("Mil");
    const QString other = QStringLiteral("Other");
    try {
        for (const auto& [name, n] : {std::pair{big, rows}, std::pair{mil, qint64(1000000)}}) {
            if (rowCount(window, name) == n)
                continue;
            if (window.hasTable(name))
                window.exec(QStringLiteral("DROP TABLE ") + quotedIdentifier(name));
            QElapsedTimer t;
            t.start();
            makeDisk(window, name, n);
            out << name << ": " << n << " rows copied in " << msSince(t) / 1000 << " s\n";
            out.flush();
        }
        QElapsedTimer t;
        t.start();
        SearchIndex(window).build(big, std::atomic_bool{false});
        out << "index of " << big << " ready in " << msSince(t) / 1000 << " s\n";
        if (window.hasTable(other))
            window.exec(QStringLiteral("DROP TABLE ") + quotedIdentifier(other));
        window.exec(
            TableCreator::createStatementFor(window, other, TableCreator::diskColumnLines()));

        const QStringList keywords{QStringLiteral("Zephyrine"), QStringLiteral("QX-512"),
                                   QStringLiteral("検査データ"), QStringLiteral(".jpg")};
        TableDataset browser(window);
        browser.setSortById(true);
        const auto line = [&](const QString& what, const Medians& m) {
            out << "  " << qSetFieldWidth(22) << Qt::left << what << qSetFieldWidth(9) << Qt::right
                << m.matches << qSetFieldWidth(12) << median(m.firstScreen) << qSetFieldWidth(12)
                << median(m.whole) << qSetFieldWidth(0) << '\n';
            out.flush();
        };
        const auto round = [&](const QString& title) {
            out << "\n" << title << " (" << reps << " runs, medians in ms)\n";
            out << "  " << qSetFieldWidth(22) << Qt::left << "what" << qSetFieldWidth(9)
                << Qt::right << "rows" << qSetFieldWidth(12) << "1st screen" << qSetFieldWidth(12)
                << "all keys" << qSetFieldWidth(0) << '\n';
            for (const QString& kw : keywords) {
                Medians m;
                for (int r = 0; r < reps; ++r)
                    m.add(searchToFirstScreen(worker, browser, big, kw));
                line(QStringLiteral("search ") + kw, m);
            }
            Medians m;
            for (int r = 0; r < reps; ++r)
                m.add(browserFirstScreen(worker, window, mil));
            line(QStringLiteral("browser of ") + mil, m);
        };
        round(QStringLiteral("quiet server"));

        // Another instance registers meanwhile: copies into Other, in
        // transactions of 200,000 rows, until the round is over.
        std::atomic_bool stop{false};
        std::atomic<qint64> copied{0};
        QString failure;
        std::thread registering([&] {
            try {
                Catalog registrar;
                if (registrar.open(address) != Catalog::OpenResult::Opened)
                    throw DbError(registrar.lastError());
                while (!stop) {
                    makeDisk(registrar, other, 200000, copied + 1);
                    copied += 200000;
                }
            } catch (const DbError& e) {
                failure = e.text();
            }
        });
        // The copy is under way before the timing starts.
        while (copied == 0 && failure.isEmpty())
            std::this_thread::yield();
        round(QStringLiteral("while another connection copies rows into ") + other);
        stop = true;
        registering.join();
        if (!failure.isEmpty()) {
            out << "the copy failed: " << failure << '\n';
            return 1;
        }
        out << other << ": " << copied << " rows copied meanwhile\n";
    } catch (const DbError& e) {
        out << "failed: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
