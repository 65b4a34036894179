// Times the keyword search against the bare engine, side by side:
//
//   gen_catalog /tmp/search_bench.mdb BIG:1000000 D1:100000 ... D9:100000
//   bench_search /tmp/search_bench.mdb [REPS [ALL_DISK_KEYWORD]]
//
// For each keyword on BIG: the bare count "SELECT count(*) FROM BIG WHERE
// Path LIKE '%kw%'" and the search as the window runs it (the browser's
// dataset opened on BIG with the keyword filter, its count, and the first
// screen of 40 rows read). Then the all-disk search: "AllHDDSearch" made
// afresh and every disk's matches copied into it. Medians of REPS runs.
#include "BenchHost.h"
#include "BenchUtil.h"
#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/TableKinds.h"
#include "ops/FileSearch.h"
#include "ops/OperationHost.h"
#include "ops/TableCreator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

QString likeOf(const QString& keyword) {
    return u'%' + keyword + u'%'; // the benchmark keywords hold no LIKE specials
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "usage: bench_search CATALOG.mdb [REPS [ALL_DISK_KEYWORD]]\n";
        return 2;
    }
    const int reps = args.size() > 1 ? args.at(1).toInt() : 7;
    Catalog catalog;
    if (catalog.open(args.first()) != Catalog::OpenResult::Opened) {
        out << "cannot open " << args.first() << '\n';
        return 1;
    }
    try {
        const QString big = QStringLiteral("BIG");
        TableDataset ds(catalog);
        ds.setSortById(true); // as the browser's dataset is
        out << "single disk, " << big << " (" << reps << " runs, medians in ms)\n";
        out << "keyword      matches    bare    search  ratio\n";
        const QStringList keywords{QStringLiteral("QX-512"), QStringLiteral("2019"),
                                   QStringLiteral("旅行"),   QStringLiteral("写真"),
                                   QStringLiteral("txt"),    QStringLiteral("media")};
        for (const QString& kw : keywords) {
            std::vector<double> bare;
            std::vector<double> search;
            qint64 bareCount = 0;
            int count = 0;
            for (int r = 0; r < reps; ++r) {
                // Alternate which runs first so neither always gets the warm cache.
                for (int turn = 0; turn < 2; ++turn) {
                    QElapsedTimer t;
                    if ((turn + r) % 2 == 0) {
                        t.start();
                        SqlStatement st(
                            catalog.handle(),
                            QStringLiteral("SELECT count(*) FROM %1 WHERE Path LIKE ?1").arg(big));
                        st.bindText(1, likeOf(kw));
                        (void)st.step();
                        bareCount = st.intValue(0);
                        bare.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
                    } else {
                        t.start();
                        FileSearch::filterDisk(ds, big, kw);
                        count = ds.recordCount();
                        for (int row = 0; row < std::min(40, count); ++row) {
                            for (int f = 0; f < ds.fieldCount(); ++f)
                                (void)ds.valueAt(row, f);
                        }
                        search.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
                    }
                }
            }
            if (bareCount != count)
                out << "  COUNTS DIFFER: " << bareCount << " vs " << count << '\n';
            const double b = median(bare);
            const double s = median(search);
            out << qSetFieldWidth(10) << Qt::left << kw << qSetFieldWidth(0) << ' '
                << qSetFieldWidth(8) << Qt::right << count << qSetFieldWidth(8)
                << QString::number(b, 'f', 1) << QString::number(s, 'f', 1) << qSetFieldWidth(7)
                << QString::number(s / b, 'f', 2) << qSetFieldWidth(0) << '\n';
            out.flush();
        }
        ds.close();

        QStringList disks;
        for (const QString& name : catalog.tableNames()) {
            if (isDiskTableName(name))
                disks.append(name);
        }
        const QString allKw = args.size() > 2 ? args.at(2) : QStringLiteral("旅行");
        QuietHost host;
        std::vector<double> all;
        int copied = 0;
        for (int r = 0; r < reps; ++r) {
            QElapsedTimer t;
            t.start();
            if (!TableCreator(catalog, host).CreateTable(AllHDDSearchTable))
                return 1;
            FileSearch search(catalog);
            int fid = search.nextResultId();
            for (const QString& d : std::as_const(disks))
                search.copyMatches(d, allKw, fid);
            copied = fid;
            all.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        out << "all disks (" << disks.size() << " tables), keyword " << allKw << ": " << copied
            << " rows copied, median " << QString::number(median(all), 'f', 1) << " ms (min "
            << QString::number(*std::min_element(all.begin(), all.end()), 'f', 1) << ", max "
            << QString::number(*std::max_element(all.begin(), all.end()), 'f', 1) << ")\n";
    } catch (const DbError& e) {
        out << "failed: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
