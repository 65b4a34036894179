// Times copying a disk between a file catalogue and a server catalogue, both
// ways, against the two shells piping the same rows through CSV:
//
//   gen_catalog /tmp/copy.mdb BIG:1000000
//   PGPASSWORD=... bench_copy /tmp/copy.mdb postgresql://USER@HOST:PORT/DB [REPS [WORKDIR]]
//
// file to server: DiskCopy of BIG into the server, against
//   sqlite3 -csv FILE 'SELECT <the seven columns> FROM "BIG" ORDER BY rowid'
//     | psql ADDRESS -c '\copy tobrel."REF" (<columns>) from stdin csv'
// server to file: DiskCopy of BIG back into a new file catalogue in WORKDIR,
//   against
//   psql ADDRESS -c '\copy tobrel."BIG" (<columns>) to stdout csv'
//     | sqlite3 REF.mdb '.import --csv /dev/stdin REF'
// Every run writes into a fresh table (the references' tables made first with
// the program's own statement, so types agree); the search index is not
// built in either. Medians of REPS runs, alternating.
#include "BenchHost.h"
#include "BenchUtil.h"
#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "ops/DiscardedTables.h"
#include "ops/DiskCopy.h"
#include "ops/TableCreator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <vector>

namespace {

const QString Columns =
    QStringLiteral("\"ID\",\"HDDName\",\"DRIVEName\",\"Path\",\"FileName\",\"FileSize\",\"EX\"");

// A shell pipeline's wall time in s; fails the run when it fails.
double pipelineSeconds(const QString& command) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-ec"), command});
    p.waitForFinished(-1);
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw DbError(QStringLiteral("failed: ") + command);
    return s;
}

QString shellQuoted(const QString& s) {
    QString q = s;
    q.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + q + u'\'';
}

void freshTable(Catalog& catalog, const QString& name) {
    catalog.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quotedIdentifier(name));
    catalog.exec(TableCreator::createStatementFor(catalog, name, TableCreator::diskColumnLines()));
}

void dropTable(Catalog& catalog, const QString& name) {
    catalog.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quotedIdentifier(name));
    (void)DiscardedTables::dropAll(catalog);
}

double copySeconds(Catalog& from, Catalog& to) {
    QuietHost host;
    DiskCopy copy(from, to, host);
    QElapsedTimer t;
    t.start();
    if (copy.copy(QStringLiteral("BIG")) != DiskCopy::Outcome::Finished)
        throw DbError(QStringLiteral("the copy did not finish"));
    return double(t.nsecsElapsed()) / 1e9;
}

QString row(const char* name, qint64 rows, double reference, double ours) {
    return QString::fromUtf8(name).leftJustified(18) + QString::number(rows).rightJustified(9) +
           QString::number(reference, 'f', 3).rightJustified(11) +
           QString::number(ours, 'f', 3).rightJustified(9) +
           QString::number(ours / reference, 'f', 2).rightJustified(7) + u'\n';
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        out << "usage: bench_copy CATALOG.mdb postgresql://USER@HOST:PORT/DB [REPS [WORKDIR]]\n";
        return 2;
    }
    const QString file = args.at(0);
    const QString address = args.at(1);
    const int reps = args.size() > 2 ? args.at(2).toInt() : 5;
    const QString dir = args.size() > 3 ? args.at(3) : QStringLiteral("/tmp");
    const QString back = dir + QStringLiteral("/bench_copy_back.mdb");
    const QString reference = dir + QStringLiteral("/bench_copy_ref.mdb");
    Catalog local;
    Catalog server;
    if (local.open(file) != Catalog::OpenResult::Opened ||
        server.open(address) != Catalog::OpenResult::Opened) {
        out << "cannot open " << file << " or " << address << ": " << local.lastError()
            << server.lastError() << '\n';
        return 1;
    }
    const qint64 rows = local.scalar(QStringLiteral("SELECT count(*) FROM \"BIG\"")).toLongLong();
    const QString toServer =
        QStringLiteral("sqlite3 -csv %1 %2 | psql -q -X %3 -c %4")
            .arg(shellQuoted(file),
                 shellQuoted(QStringLiteral("SELECT %1 FROM \"BIG\" ORDER BY rowid").arg(Columns)),
                 shellQuoted(address),
                 shellQuoted(
                     QStringLiteral("\\copy tobrel.\"REF\" (%1) from stdin csv").arg(Columns)));
    const QString toFile =
        QStringLiteral("psql -q -X %1 -c %2 | sqlite3 %3 %4")
            .arg(shellQuoted(address),
                 shellQuoted(
                     QStringLiteral("\\copy tobrel.\"BIG\" (%1) to stdout csv").arg(Columns)),
                 shellQuoted(reference),
                 shellQuoted(QStringLiteral(".import --csv /dev/stdin REF")));
    try {
        std::vector<double> refUp;
        std::vector<double> oursUp;
        std::vector<double> refDown;
        std::vector<double> oursDown;
        for (int r = 0; r < reps; ++r) {
            freshTable(server, QStringLiteral("REF"));
            refUp.push_back(pipelineSeconds(toServer));
            dropTable(server, QStringLiteral("BIG"));
            oursUp.push_back(copySeconds(local, server));

            {
                QFile::remove(reference);
                Catalog ref;
                (void)ref.open(reference);
                freshTable(ref, QStringLiteral("REF"));
            }
            refDown.push_back(pipelineSeconds(toFile));
            QFile::remove(back);
            Catalog target;
            (void)target.open(back);
            oursDown.push_back(copySeconds(server, target));
        }
        out << "BIG, " << reps << " runs each, medians in s\n";
        out << "direction              rows  reference     copy  ratio\n";
        out << row("file to server", rows, median(refUp), median(oursUp));
        out << row("server to file", rows, median(refDown), median(oursDown));
        out << "peak memory " << peakRssKiB() / 1024 << " MiB\n";
        dropTable(server, QStringLiteral("REF"));
        dropTable(server, QStringLiteral("BIG"));
    } catch (const std::exception& e) {
        out << "failed: " << e.what() << '\n';
        return 1;
    }
    QFile::remove(back);
    QFile::remove(reference);
    return 0;
}
