// Times the CSV export against the SQLite shell writing the same rows,
// side by side:
//
//   gen_catalog /tmp/export_bench.mdb BIG:1000000
//   bench_export /tmp/export_bench.mdb [REPS [TABLE [OUTDIR]]]
//
// For each page view of TABLE (default BIG): the whole disk by ID (the
// browser's order), in stored order, and filtered by a keyword as a search
// shows it. The shell runs "sqlite3 -csv -header CATALOG '<the export's own
// statement>'" into a file; the export writes the same rows through its
// temporary file in OUTDIR (default /tmp). Medians of REPS runs, alternating.
#include "BenchHost.h"
#include "BenchUtil.h"
#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/TableDataset.h"
#include "ops/CsvExport.h"
#include "ops/FileSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <vector>

namespace {

// The statement with its pattern written in, for the shell.
QString shellStatement(Catalog& catalog, const QString& table, const TableDataset::View& view) {
    QString sql = CsvExport::selectStatement(catalog, table, view);
    QString pattern = TableDataset::likePattern(view.filterPattern);
    pattern.replace(u'\'', QLatin1String("''"));
    return sql.replace(QLatin1String("?1"), u'\'' + pattern + u'\'');
}

double shellSeconds(const QString& db, const QString& sql, const QString& file) {
    QProcess p;
    p.setStandardOutputFile(file);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"),
            {QStringLiteral("-csv"), QStringLiteral("-header"), db, sql});
    p.waitForFinished(-1);
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (p.exitCode() != 0)
        throw DbError(QStringLiteral("sqlite3 failed: ") +
                      QString::fromLocal8Bit(p.readAllStandardError()));
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "usage: bench_export CATALOG.mdb [REPS [TABLE [OUTDIR]]]\n";
        return 2;
    }
    const QString db = args.at(0);
    const int reps = args.size() > 1 ? args.at(1).toInt() : 5;
    const QString table = args.size() > 2 ? args.at(2) : QStringLiteral("BIG");
    const QString dir = args.size() > 3 ? args.at(3) : QStringLiteral("/tmp");
    Catalog catalog;
    if (catalog.open(db) != Catalog::OpenResult::Opened) {
        out << "cannot open " << db << '\n';
        return 1;
    }
    struct Case {
        const char* name;
        TableDataset::View view;
    };
    const std::vector<Case> cases{
        {"whole disk, by ID", {true, false, {}, {}, {}, false}},
        {"whole disk, stored order", {false, false, {}, {}, {}, false}},
        {"search 写真, by ID",
         {true,
          true,
          QStringLiteral("path"),
          FileSearch::filterPattern(QStringLiteral("写真")),
          {},
          false}},
    };
    const QString ours = dir + QStringLiteral("/bench_export_ours.csv");
    const QString theirs = dir + QStringLiteral("/bench_export_sqlite3.csv");
    try {
        out << table << ", " << reps << " runs each, medians in s\n";
        out << "view                        rows     MB  sqlite3   export  ratio\n";
        for (const Case& c : cases) {
            std::vector<double> shell;
            std::vector<double> mine;
            qint64 rows = 0;
            const QString sql = shellStatement(catalog, table, c.view);
            for (int r = 0; r < reps; ++r) {
                shell.push_back(shellSeconds(db, sql, theirs));
                QuietHost host;
                CsvExport csv(catalog, host);
                QElapsedTimer t;
                t.start();
                (void)csv.toFile({table, c.view}, ours);
                mine.push_back(double(t.nsecsElapsed()) / 1e9);
                rows = csv.rowsWritten();
            }
            const double a = median(shell);
            const double b = median(mine);
            out << QString::fromUtf8(c.name).leftJustified(24)
                << QString::number(rows).rightJustified(9)
                << QString::number(double(QFileInfo(ours).size()) / 1e6, 'f', 0).rightJustified(7)
                << QString::number(a, 'f', 3).rightJustified(9)
                << QString::number(b, 'f', 3).rightJustified(9)
                << QString::number(b / a, 'f', 2).rightJustified(7) << '\n';
            out.flush();
        }
    } catch (const std::exception& e) {
        out << "failed: " << e.what() << '\n';
        return 1;
    }
    QFile::remove(ours);
    QFile::remove(theirs);
    return 0;
}
