// Folder analysis and model search on a large disk table, timed side by side.
//
//   bench_folder [RECORDS=1000000] [REPS=3] [tree|unique] [notree]
//   bench_folder CATALOG.mdb TABLE [REPS=3]   (a catalogue made by gen_catalog)
//
// The disk table is generated here: paths laid out like the walker
// benchmark's tree (folders up to eight deep, 20-300 files each, one folder
// in eight named QX-####, file names word_index.ext so that names repeat
// across folders), or with every file name unique ("unique": every path is
// accepted, the folder table gets as many rows as the disk).
//
// The analysis fills the result page's folder tree as it writes, unless
// "notree" is given; run both ways to compare time and peak memory. With the
// tree, the page's first screen is timed too: the drive and its folders, the
// widest folder opened, the first names of the fullest folder's files and
// the grid brought to a folder's first row.
#include "BenchHost.h"
#include "BenchUtil.h"
#include "db/Catalog.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/Transaction.h"
#include "ops/FolderAnalysis.h"
#include "ops/FolderFileModel.h"
#include "ops/FolderTree.h"
#include "ops/FolderTreeModel.h"
#include "ops/ModelDetection.h"
#include "ops/OperationHost.h"
#include "ops/TableCreator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Processor time of this process: steadier than wall time on a shared machine.
// Resident memory now, in MB.
long rssMB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Prints, with TOBREL_BENCH_STEPS set, the time at which each status text appears.
class StepHost : public QuietHost {
public:
    StepHost() : m_steps(qEnvironmentVariableIsSet("TOBREL_BENCH_STEPS")) { m_clock.start(); }
    void setStatusText(int panel, const QString& text) override {
        if (m_steps && panel == 0)
            std::printf("  %7.3f s  cpu %7.3f s  rss %5ld MB  %s\n", m_clock.elapsed() / 1000.0,
                        cpuSeconds(), rssMB(), qPrintable(text));
    }
    void warning(const QString& text) override {
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
    }
    void processEvents() override { QCoreApplication::processEvents(); }

private:
    bool m_steps;
    QElapsedTimer m_clock;
};

struct Rng {
    quint64 s;
    quint64 next() {
        quint64 z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int range(int lo, int hi) { return lo + int(next() % quint64(hi - lo + 1)); }
};

const char* const words[] = {"report", "IMG",  "data",   "backup", "Project",  "notes",
                             "写真",   "資料", "議事録", "旅行",   "ファイル", "テスト"};
const char* const exts[] = {".jpg", ".txt", ".pdf", ".docx", ".mp3", ".png", "", ".JPG"};
const char* const folders[] = {"Documents", "写真", "Music",       "資料",         "Work",
                               "old files", "2014", "Bob's stuff", "プロジェクト", "misc"};

void makeDisk(Catalog& c, qint64 records, bool unique) {
    c.exec(TableCreator::createStatement("Disk", TableCreator::diskColumnLines()));
    SqlStatement ins(c.handle(), "INSERT INTO Disk VALUES (?,?,?,?,?,?,?)");
    Rng r{quint64(records) * 7919u + 1};
    std::deque<std::pair<std::string, int>> queue;
    int top = 0;
    qint64 id = 0;
    Transaction transaction(c);
    auto folderName = [&](int i) {
        if (r.range(0, 7) == 0)
            return "QX-" + std::to_string(1000 + r.range(0, 8999));
        return std::string(folders[r.next() % 10]) + " " + std::to_string(i);
    };
    while (id < records) {
        if (queue.empty())
            queue.emplace_back("/media/u/BACKUP/" + folderName(top++), 1);
        auto [dir, depth] = queue.front();
        queue.pop_front();
        const int files = int(std::min<qint64>(r.range(20, 300), records - id));
        for (int i = 0; i < files; ++i, ++id) {
            const std::string name = std::string(words[r.next() % 12]) + "_" +
                                     std::to_string(unique ? id : i) + exts[r.next() % 8];
            const std::string path = dir + "/" + name;
            ins.reset();
            ins.bindInt(1, id);
            ins.bindText(2, "Disk");
            ins.bindText(3, "/media/u/BACKUP/");
            ins.bindText(4, QString::fromStdString(path));
            ins.bindText(5, QString::fromStdString(name));
            ins.bindText(6, "0");
            ins.bindText(7, QString());
            ins.run();
        }
        if (depth < 8) {
            const int subs = r.range(1, 5);
            for (int i = 0; i < subs; ++i)
                queue.emplace_back(dir + "/" + folderName(i), depth + 1);
        }
    }
    transaction.commit();
}

// What the tree holds, in bytes, counted from its parts.
qint64 treeBytes(const FolderTree& tree) {
    qint64 bytes = 0;
    for (int i = 0; i < tree.folderCount(); ++i) {
        const FolderTree::Folder& f = tree.folder(i);
        bytes += qint64(sizeof f) + f.name.capacity() * 2 +
                 qint64(f.children.capacity() * sizeof(int)) +
                 qint64(f.files.capacity() * sizeof(qint64));
    }
    return bytes;
}

// The folder with the most children and the one with the most files.
std::pair<int, int> widestAndFullest(const FolderTree& tree) {
    int widest = 0, fullest = 0;
    for (int i = 1; i < tree.folderCount(); ++i) {
        if (tree.folder(i).children.size() > tree.folder(widest).children.size())
            widest = i;
        if (tree.folder(i).files.size() > tree.folder(fullest).files.size())
            fullest = i;
    }
    return {widest, fullest};
}

// Reads what a view shows for the children of parent; the number of rows.
int touchChildren(const QAbstractItemModel& m, const QModelIndex& parent) {
    int rows = 0;
    for (int r = 0; r < m.rowCount(parent); ++r, ++rows) {
        const QModelIndex i = m.index(r, 0, parent);
        if (m.data(i, Qt::DisplayRole).toString().isNull() && m.hasChildren(i))
            --rows;
    }
    return rows;
}

struct PageTimes {
    std::vector<double> firstLevel, expand, files, gridMove; // ms
};

void timePage(Catalog& c, TableDataset& folders, const QString& table,
              const std::shared_ptr<FolderTree>& tree, PageTimes& out) {
    QElapsedTimer t;
    const auto [widest, fullest] = widestAndFullest(*tree);
    FolderTreeModel model;
    t.start();
    model.setTree(tree);
    int shown = touchChildren(model, {});
    if (model.rowCount() == 1)
        shown += touchChildren(model, model.index(0, 0));
    out.firstLevel.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    shown += touchChildren(model, model.indexOf(widest));
    out.expand.push_back(t.nsecsElapsed() / 1e6);
    FolderFileModel files(c);
    t.restart();
    files.showFolder(table, tree, fullest);
    out.files.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    // The last folder made: its first row lies furthest down the grid.
    folders.setCurrentRow(folders.rowOfKey(tree->folder(tree->folderCount() - 1).firstRow));
    out.gridMove.push_back(t.nsecsElapsed() / 1e6);
    std::printf("  tree: %d folders, %.1f MB; widest folder %zu subfolders, fullest %zu files; "
                "%d folders and %d files shown\n",
                tree->folderCount(), treeBytes(*tree) / 1048576.0,
                tree->folder(widest).children.size(), tree->folder(fullest).files.size(), shown,
                files.rowCount());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool given = argc > 2 && QByteArray(argv[1]).endsWith(".mdb");
    const qint64 records = !given && argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const int reps = std::max(1, argc > (given ? 3 : 2) ? atoi(argv[given ? 3 : 2]) : 3);
    const bool unique = !given && argc > 3 && QByteArray(argv[3]) == "unique";
    const bool withTree = given || argc <= 4 || QByteArray(argv[4]) != "notree";
    const QString disk = given ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Disk");

    QTemporaryDir dir;
    Catalog c;
    if (c.open(given ? QString::fromLocal8Bit(argv[1]) : dir.filePath("Vinmark.mdb")) ==
        Catalog::OpenResult::Failed)
        return 1;
    QElapsedTimer t;
    t.start();
    if (!given) {
        makeDisk(c, records, unique);
        std::printf("generated %lld records (%s) in %.2f s; peak RSS so far %ld MB\n", records,
                    unique ? "unique" : "tree", t.elapsed() / 1000.0, peakRssKiB() / 1024);
    }

    StepHost host;
    TableDataset folders(c);
    std::vector<double> analysis, search, analysisCpu, searchCpu;
    int accepted = 0, found = 0;
    PageTimes page;
    for (int i = 0; i < reps; ++i) {
        folders.setSortById(true); // as the result page orders it
        t.restart();
        double cpu = cpuSeconds();
        {
            // Gone before the model search, as the window's analysis is.
            auto tree = std::make_shared<FolderTree>();
            FolderAnalysis op(c, host, folders);
            if (withTree)
                op.setFolderTree(tree.get());
            if (const auto outcome = op.FolderAnalysys(disk);
                outcome != FolderAnalysis::Outcome::Finished) {
                std::printf("the analysis ended with outcome %d\n", int(outcome));
                return 1;
            }
            analysis.push_back(t.elapsed() / 1000.0);
            analysisCpu.push_back(cpuSeconds() - cpu);
            accepted = op.Grid1().rowCount() - 1;
            if (withTree)
                timePage(c, folders, disk + "Folders", tree, page);
        }

        ModelDetection md(c, host, folders);
        t.restart();
        cpu = cpuSeconds();
        if (md.QXModelSerch(disk + "Folders") != ModelDetection::Outcome::Finished)
            return 1;
        search.push_back(t.elapsed() / 1000.0);
        searchCpu.push_back(cpuSeconds() - cpu);
        found = int(md.candidates().size());
        std::printf("run %d: analysis %.2f s (cpu %.2f), model search %.2f s (cpu %.2f)\n", i + 1,
                    analysis.back(), analysisCpu.back(), search.back(), searchCpu.back());
    }
    std::printf("folder table rows %d, models %d\n", accepted, found);
    std::printf("median: folder analysis %.2f s (cpu %.2f), model search %.2f s (cpu %.2f); "
                "peak RSS %ld MB\n",
                median(analysis), median(analysisCpu), median(search), median(searchCpu),
                peakRssKiB() / 1024);
    if (withTree)
        std::printf("median page: drive and its folders %.3f ms, widest folder opened %.3f ms, "
                    "first files %.3f ms, grid to a folder's first row %.3f ms\n",
                    median(page.firstLevel), median(page.expand), median(page.files),
                    median(page.gridMove));
    else
        std::printf("(no folder tree)\n");
    return 0;
}
