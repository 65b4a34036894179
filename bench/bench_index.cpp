// The search index against the scan, side by side:
//
//   gen_catalog /tmp/i1m.mdb BIG:1000000
//   bench_index /tmp/i1m.mdb [REPS [forms]]
//
// First the index as the program builds it (in steps, as in the background):
// build time, and the catalogue's size before and after. Then for each
// keyword, the one-disk search as the window's worker runs it, without and
// with the index (the row keys, then the browser's dataset opened on them
// and the first screen of 40 rows read), and the all-disk copy of the same
// keyword. Medians of REPS runs. With "forms", each other index form tried
// is built on a copy of the catalogue in one statement and its build time,
// size and candidate query time are printed as well.
#include "BenchHost.h"
#include "BenchUtil.h"
#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/TableDataset.h"
#include "db/TableKinds.h"
#include "ops/FileSearch.h"
#include "ops/OperationHost.h"
#include "ops/SearchIndex.h"
#include "ops/TableCreator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Pages in use: what a compaction would leave.
qint64 fileSize(Catalog& catalog, const QString&) {
    return catalog
        .scalar(QStringLiteral("SELECT (p.page_count - f.freelist_count) * s.page_size FROM "
                               "pragma_page_count p, pragma_freelist_count f, pragma_page_size s"))
        .toLongLong();
}

// The window's path: keys found (here on the same connection), the browser's
// dataset opened on them and its first screen read.
double firstScreenMs(Catalog& catalog, const QString& table, const QString& keyword, bool index,
                     int& count) {
    QElapsedTimer t;
    t.start();
    std::vector<qint64> keys;
    if (index) {
        keys = FileSearch::rowKeys(catalog, table, keyword, true);
    } else {
        TableDataset found(catalog);
        found.setSortById(true);
        FileSearch::filterDisk(found, table, keyword);
        keys = found.takeRowKeys();
    }
    TableDataset ds(catalog);
    ds.setSortById(true);
    FileSearch::filterDisk(ds, table, keyword, std::move(keys));
    count = ds.recordCount();
    for (int r = 0; r < std::min(40, count); ++r)
        (void)ds.valueAt(r, 3);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double copyMs(Catalog& catalog, const QString& table, const QString& keyword) {
    QuietHost host;
    if (!TableCreator(catalog, host).CreateTable(AllHDDSearchTable))
        throw DbError(QStringLiteral("AllHDDSearch"));
    QElapsedTimer t;
    t.start();
    FileSearch search(catalog);
    int fid = 0;
    (void)search.copyMatches(table, keyword, fid);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void tryForms(QTextStream& out, const QString& source, const QString& table,
              const QStringList& keywords) {
    const QStringList forms{
        QStringLiteral("content='', columnsize=0, detail='none'"),
        QStringLiteral("content='', columnsize=0, detail='full'"),
        QStringLiteral("content='%1', content_rowid='rowid', detail='none'").arg(table),
        QStringLiteral("content='%1', content_rowid='rowid', detail='full'").arg(table)};
    out << "\nindex forms, built in one statement on a copy (candidates: index alone)\n";
    for (const QString& form : forms) {
        const QString copy = source + QStringLiteral(".form.mdb");
        QFile::remove(copy);
        {
            Catalog src;
            (void)src.open(source);
            src.exec(QStringLiteral("VACUUM INTO ?1"), {copy});
        }
        Catalog c;
        (void)c.open(copy);
        const qint64 before = fileSize(c, copy);
        QElapsedTimer t;
        t.start();
        c.exec(QStringLiteral("CREATE VIRTUAL TABLE f USING fts5(Path, %1, tokenize='trigram')")
                   .arg(form));
        c.exec(QStringLiteral("INSERT INTO f (rowid, Path) SELECT rowid, Path FROM %1").arg(table));
        const double build = static_cast<double>(t.elapsed()) / 1000;
        const qint64 after = fileSize(c, copy);
        out << form << "\n  build " << build << " s, +" << (after - before) * 100 / before
            << "% of " << before / 1048576 << " MB\n";
        const bool full = form.contains(QLatin1String("full"));
        for (const QString& kw : keywords) {
            if (!SearchIndex::servesKeyword(kw))
                continue;
            QString phrase = kw;
            phrase.replace(u'"', QLatin1String("\"\""));
            const QString match = full ? u'"' + phrase + u'"' : SearchIndex::matchExpression(kw);
            std::vector<double> ms;
            qint64 n = 0;
            for (int r = 0; r < 5; ++r) {
                QElapsedTimer q;
                q.start();
                n = c.scalar(QStringLiteral("SELECT count(*) FROM f WHERE f MATCH ?1"), {match})
                        .toLongLong();
                ms.push_back(static_cast<double>(q.nsecsElapsed()) / 1e6);
            }
            out << "  " << kw << ": " << n << " candidates, " << median(ms) << " ms\n";
        }
        c.disconnect();
        QFile::remove(copy);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "usage: bench_index CATALOG.mdb [REPS [forms]]\n";
        return 2;
    }
    const QString path = args.first();
    const int reps = args.size() > 1 ? args.at(1).toInt() : 7;
    const QString table = QStringLiteral("BIG");
    const QStringList keywords{
        QStringLiteral("QX-512"), QStringLiteral("2019"), QStringLiteral("議事録"),
        QStringLiteral("旅行"),   QStringLiteral("写真"), QStringLiteral("txt"),
        QStringLiteral("jpg"),    QStringLiteral("DSC"),  QStringLiteral("media")};
    try {
        if (args.size() > 2 && args.at(2) == QLatin1String("forms")) {
            tryForms(out, path, table, keywords);
            return 0;
        }
        Catalog catalog;
        if (catalog.open(path) != Catalog::OpenResult::Opened) {
            out << "cannot open " << path << '\n';
            return 1;
        }
        const qint64 rows =
            catalog.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
        SearchIndex index(catalog);
        index.drop(table);
        const qint64 before = fileSize(catalog, path);
        QElapsedTimer t;
        t.start();
        const std::atomic_bool stop{false};
        (void)index.build(table, stop);
        const double build = static_cast<double>(t.elapsed()) / 1000;
        const qint64 after = fileSize(catalog, path);
        out << table << ": " << rows << " rows, " << before / 1048576 << " MB\n";
        out << "index build (in steps) " << build << " s, +" << (after - before) / 1048576
            << " MB (" << (after - before) * 100 / before << "%)\n\n";

        out << "one disk: keys + dataset + first screen; all disks: copy (medians of " << reps
            << " runs, ms)\n";
        out << "keyword     matches     scan    index   ratio   copy-scan copy-index\n";
        for (const QString& kw : keywords) {
            std::vector<double> scan, indexed, copyScan, copyIndexed;
            int count = 0;
            for (int r = 0; r < reps; ++r) {
                scan.push_back(firstScreenMs(catalog, table, kw, false, count));
                indexed.push_back(firstScreenMs(catalog, table, kw, true, count));
            }
            // The copy without the index: the state line set to unfinished.
            for (int r = 0; r < std::max(1, reps / 2); ++r) {
                copyIndexed.push_back(copyMs(catalog, table, kw));
                catalog.exec(QStringLiteral("UPDATE \"tobrel:search_index\" SET ready = 0"));
                copyScan.push_back(copyMs(catalog, table, kw));
                catalog.exec(QStringLiteral("UPDATE \"tobrel:search_index\" SET ready = 1"));
            }
            out << qSetFieldWidth(10) << Qt::left << kw << qSetFieldWidth(0) << ' '
                << qSetFieldWidth(9) << Qt::right << count << median(scan) << median(indexed)
                << median(scan) / std::max(median(indexed), 0.001) << median(copyScan)
                << median(copyIndexed) << qSetFieldWidth(0) << '\n';
        }
    } catch (const DbError& e) {
        out << "error: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
