// Browser and start-up timings, run by hand:
//
//   bench_browser DIR [ROWS] [TABLES] [REPS]
//
// Uses DIR/Vinmark.mdb when it holds a disk table "Big" (e.g. made by
// gen_catalog: gen_catalog DIR/Vinmark.mdb Big:1000000 Disk001:100 ...);
// otherwise makes it once (a disk table "Big" of ROWS records, default
// 1,000,000, and TABLES - 1 small disk tables, default 200 in all). Then per
// repetition starts the main window on it (no update wizard, no waits) and
// times: start-up to a shown window, HDDTableCreate("Big") with its page
// brought to the front to its first painted screen, and the navigator's
// "last" to the painted last row. Prints
// each run and the medians, and the process's peak memory.
#include "BenchUtil.h"
#include "app/Forms.h"
#include "app/Main.h"
#include "db/Catalog.h"
#include "db/TableDataset.h"
#include "db/Transaction.h"
#include "ops/TableCreator.h"
#include "views/HDDFormUnit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void generate(const QString& file, int rows, int tables) {
    Catalog c;
    if (c.open(file) == Catalog::OpenResult::Failed)
        qFatal("cannot create %s", qPrintable(file));
    if (c.hasTable(QStringLiteral("Big")))
        return;
    std::printf("generating %d rows and %d tables ...\n", rows, tables);
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    Transaction transaction(c);
    c.exec(TableCreator::createStatement(QStringLiteral("Big"), TableCreator::diskColumnLines()));
    c.exec(QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
               "INSERT INTO Big SELECT i, 'Big', '/media/u/BIG/', "
               "'/media/u/BIG/folder' || (i / 1000) || '/sub' || (i % 7) || '/file_' || i || "
               "'.dat', 'file_' || i || '.dat', CAST(i * 37 % 100000000 AS TEXT), '.dat' FROM n"),
           {rows});
    for (int k = 1; k < tables; ++k) {
        const QString name = QStringLiteral("Disk%1").arg(k, 3, 10, QLatin1Char('0'));
        c.exec(TableCreator::createStatement(name, TableCreator::diskColumnLines()));
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 100) INSERT INTO %1 SELECT i, '%1', '/', "
                              "'/data/f' || i || '.txt', 'f' || i || '.txt', '1', '.txt' FROM n")
                   .arg(name));
    }
    transaction.commit();
    std::printf("generated in %.1f s\n", t.elapsed() / 1000.0);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_browser DIR [ROWS] [TABLES] [REPS]\n");
        return 2;
    }
    const QString dir = args.at(1);
    const int rows = args.size() > 2 ? args.at(2).toInt() : 1000000;
    const int tables = args.size() > 3 ? args.at(3).toInt() : 200;
    const int reps = args.size() > 4 ? args.at(4).toInt() : 5;
    QDir().mkpath(dir);
    generate(QDir(dir).filePath(QStringLiteral("Vinmark.mdb")), rows, tables);

    std::vector<double> startup, open, last;
    for (int r = 0; r < reps; ++r) {
        TMainForm::Options o;
        o.folder = dir;
        o.updateWizard = false;
        o.startupWaits = false;
        auto m = createForms(o);
        m->resize(1400, 860);
        QElapsedTimer t;
        t.start();
        m->show(); // runs the start-up sequence (opens "Big", the first disk table)
        QCoreApplication::processEvents();
        (void)m->grab();
        startup.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        m->HDDTableCreate(QStringLiteral("Big"));
        m->pager()->setCurrentWidget(m->browserPage()); // its tab clicked: the page in front
        QCoreApplication::processEvents();
        (void)m->grab(); // the first screen, painted
        open.push_back(t.nsecsElapsed() / 1e6);

        TformHDD& b = *m->browserPage();
        t.restart();
        QTest::mouseClick(b.DBNavigator1->button(DBNavigator::Last), Qt::LeftButton);
        QCoreApplication::processEvents();
        (void)m->grab();
        last.push_back(t.nsecsElapsed() / 1e6);
        const int count = b.dataset()->recordCount();
        if (b.dataset()->currentRow() != count - 1 || b.DBGrid1->currentIndex().row() != count - 1)
            qFatal("navigator last did not reach the last row");

        std::printf("run %d: start-up %.1f ms, open %.1f ms, last %.1f ms\n", r + 1, startup.back(),
                    open.back(), last.back());
        std::fflush(stdout);
        m->catalog().disconnect();
        m.reset();
    }
    std::printf("median: start-up %.1f ms, HDDTableCreate to first screen %.1f ms, "
                "navigator last %.1f ms; peak RSS %ld MB\n",
                median(startup), median(open), median(last), peakRssKiB() / 1024);
    return 0;
}
