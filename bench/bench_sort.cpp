// Grid sorting as a user drives it, run by hand:
//
//   QT_QPA_PLATFORM=offscreen bench_sort DIR [REPS]
//
// DIR/Vinmark.mdb must hold a disk table "Big" (gen_catalog DIR/Vinmark.mdb
// Big:1000000). Starts the main window on it with the browser page in front,
// then per repetition clicks the header of ID, Path, FileName and FileSize
// three times each (ascending, descending, own order) and times each click
// to the painted first screen of the new order (the window repaints while
// the rest of the order is read) and to the whole order in place. Meanwhile
// a 10 ms timer on the window's thread counts its ticks: the longest gap
// between two says how long the window was held. Prints each run and the
// medians, and the process's CPU time per click (the work itself, whatever
// else the machine runs).
#include "BenchUtil.h"
#include "app/Forms.h"
#include "app/Main.h"
#include "db/TableDataset.h"
#include "views/HDDFormUnit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// The longest time the window's thread went without serving its timer.
class StallMeter {
public:
    StallMeter() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
            m_since.restart();
        });
    }
    void start() {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    double stop() {
        m_timer.stop();
        return std::max(m_longest, m_since.nsecsElapsed() / 1e6);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// User and system time of every thread of the process, in ms.
double cpuMs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

void clickHeader(QTableView* grid, int section) {
    QHeaderView* header = grid->horizontalHeader();
    grid->horizontalScrollBar()->setValue(0);
    grid->scrollTo(grid->model()->index(grid->currentIndex().row(), section));
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_sort DIR [REPS]\n");
        return 2;
    }
    const QString dir = args.at(1);
    const int reps = args.size() > 2 ? args.at(2).toInt() : 5;
    if (!QFile::exists(QDir(dir).filePath(QStringLiteral("Vinmark.mdb")))) {
        std::fprintf(stderr, "no DIR/Vinmark.mdb: gen_catalog DIR/Vinmark.mdb Big:1000000\n");
        return 2;
    }

    TMainForm::Options o;
    o.folder = dir;
    o.updateWizard = false;
    o.startupWaits = false;
    auto m = createForms(o);
    m->resize(1400, 860);
    m->show();
    QCoreApplication::processEvents();
    m->guard([&] { m->HDDTableCreate(QStringLiteral("Big")); });
    TformHDD* b = m->browserPage();
    if (b == nullptr || b->dataset() == nullptr || !b->dataset()->isOpen())
        qFatal("no table Big in %s", qPrintable(dir));
    m->pager()->setCurrentWidget(b);
    QCoreApplication::processEvents();
    (void)m->grab();
    std::printf("%d rows\n", b->dataset()->recordCount());

    const QStringList columns{QStringLiteral("ID"), QStringLiteral("Path"),
                              QStringLiteral("FileName"), QStringLiteral("FileSize")};
    const char* steps[3] = {"ascending", "descending", "own order"};
    std::map<QString, std::vector<double>> first, whole, held, cpu;
    StallMeter stalls;
    QElapsedTimer t;
    double firstAt = -1;
    // The first reset of a click: the new first screen, painted as soon as
    // the window's thread gets to it.
    QObject::connect(b->dataset(), &TableDataset::reset, b, [&] {
        if (firstAt >= 0)
            return;
        firstAt = 0;
        QTimer::singleShot(0, b, [&] {
            (void)m->grab();
            firstAt = t.nsecsElapsed() / 1e6;
        });
    });
    for (int r = 0; r < reps; ++r) {
        for (const QString& column : columns) {
            const int section = b->dataset()->fieldIndex(column);
            for (const char* step : steps) {
                const QString key = column + u' ' + QLatin1String(step);
                firstAt = -1;
                const double cpu0 = cpuMs();
                stalls.start();
                t.start();
                clickHeader(b->DBGrid1, section);
                QCoreApplication::processEvents();
                (void)m->grab(); // the whole order in place, painted
                whole[key].push_back(t.nsecsElapsed() / 1e6);
                held[key].push_back(stalls.stop());
                cpu[key].push_back(cpuMs() - cpu0);
                first[key].push_back(firstAt > 0 ? firstAt : whole[key].back());
                std::printf("run %d: %-22s first screen %7.1f ms, whole order %7.1f ms, "
                            "CPU %7.1f ms, window held at most %6.1f ms\n",
                            r + 1, qPrintable(key), first[key].back(), whole[key].back(),
                            cpu[key].back(), held[key].back());
                std::fflush(stdout);
            }
        }
    }
    std::printf("medians over %d runs:\n", reps);
    for (const QString& column : columns) {
        for (const char* step : steps) {
            const QString key = column + u' ' + QLatin1String(step);
            std::printf("  %-22s first screen %7.1f ms, whole order %7.1f ms, CPU %7.1f ms, "
                        "window held at most %6.1f ms\n",
                        qPrintable(key), median(first[key]), median(whole[key]), median(cpu[key]),
                        median(held[key]));
        }
    }
    std::printf("peak RSS %ld MB\n", peakRssKiB() / 1024);
    m->catalog().disconnect();
    return 0;
}
