// The single-disk search as the window runs it, against the bare engine:
//
//   QT_QPA_PLATFORM=offscreen bench_search_gui /tmp/search_bench.mdb [REPS]
//
// Starts the program on the catalogue (linked into a temporary folder, never
// compacted) and times TMainForm::searchFile on BIG, including the browser's
// count, column fit and the first paint of the grid, beside the bare
// "SELECT count(*) FROM BIG WHERE Path LIKE '%kw%'". Medians of REPS runs.
#include "BenchUtil.h"
#include "app/Forms.h"
#include "db/SqlStatement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "usage: bench_search_gui CATALOG.mdb [REPS]\n";
        return 2;
    }
    const int reps = args.size() > 1 ? args.at(1).toInt() : 7;
    QTemporaryDir dir;
    if (!QFile::link(QFileInfo(args.first()).absoluteFilePath(),
                     dir.filePath(QStringLiteral("Vinmark.mdb")))) {
        out << "cannot link the catalogue\n";
        return 1;
    }
    TMainForm::Options options;
    options.folder = dir.path();
    options.updateWizard = false;
    options.startupWaits = false;
    std::unique_ptr<TMainForm> main = createForms(options);
    main->resize(1400, 860);
    main->show();
    QCoreApplication::processEvents();

    const QString big = QStringLiteral("BIG");
    out << "window search on " << big << " (" << reps << " runs, medians in ms)\n";
    out << "keyword      bare    search  ratio\n";
    for (const QString& kw :
         {QStringLiteral("QX-512"), QStringLiteral("2019"), QStringLiteral("旅行"),
          QStringLiteral("写真"), QStringLiteral("txt"), QStringLiteral("media")}) {
        std::vector<double> bare;
        std::vector<double> search;
        for (int r = 0; r < reps; ++r) {
            for (int turn = 0; turn < 2; ++turn) {
                QElapsedTimer t;
                if ((turn + r) % 2 == 0) {
                    t.start();
                    SqlStatement st(
                        main->catalog().handle(),
                        QStringLiteral("SELECT count(*) FROM %1 WHERE Path LIKE ?1").arg(big));
                    st.bindText(1, u'%' + kw + u'%');
                    (void)st.step();
                    bare.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
                } else {
                    t.start();
                    main->searchFile(big, kw);
                    QCoreApplication::processEvents(); // the first screen painted
                    search.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
                }
            }
        }
        const double b = median(bare);
        const double s = median(search);
        out << qSetFieldWidth(10) << Qt::left << kw << qSetFieldWidth(8) << Qt::right
            << QString::number(b, 'f', 1) << QString::number(s, 'f', 1) << qSetFieldWidth(7)
            << QString::number(s / b, 'f', 2) << qSetFieldWidth(0) << '\n';
        out.flush();
    }
    return 0;
}
