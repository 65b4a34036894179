// The single-disk search as the window runs it, against the bare engine:
//
//   QT_QPA_PLATFORM=offscreen bench_search_gui /tmp/search_bench.mdb [REPS [KEYWORD ...]]
//
// Starts the program on the catalogue (linked into a temporary folder, never
// compacted) and times TMainForm::searchFile on BIG: "first" until the
// browser's grid is first painted with the search's rows, "all" until every
// match is in the grid with its count (and painted), beside the bare
// "SELECT count(*) FROM BIG WHERE Path LIKE '%kw%'". Medians of REPS runs,
// the bare count and the search taking turns.
#include "BenchUtil.h"
#include "app/Forms.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "ops/FileSearch.h"
#include "views/HDDFormUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Calls back on every paint of the object it watches.
class PaintWatch : public QObject {
public:
    PaintWatch(QObject* watched, std::function<void()> painted)
        : QObject(watched), m_painted(std::move(painted)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_painted();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_painted;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "usage: bench_search_gui CATALOG.mdb [REPS [KEYWORD ...]]\n";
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
    QStringList keywords = args.mid(2);
    if (keywords.isEmpty()) {
        keywords = {QStringLiteral("QX-512"), QStringLiteral("2019"), QStringLiteral(".jpg"),
                    QStringLiteral("Photos"), QStringLiteral("旅行"), QStringLiteral("写真"),
                    QStringLiteral("txt"),    QStringLiteral("media")};
    }
    out << "window search on " << big << " (" << reps << " runs, medians in ms)\n";
    out << "keyword     matches    bare   first     all\n";
    for (const QString& kw : std::as_const(keywords)) {
        std::vector<double> bare;
        std::vector<double> first;
        std::vector<double> all;
        int matches = 0;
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
                    continue;
                }
                // Another search shown first, so that this one's first paint is its own.
                main->searchFile(big, QStringLiteral("no such path"));
                QCoreApplication::processEvents();
                const TableDataset& ds = main->browserDataset();
                double firstMs = -1;
                const PaintWatch watch(main->browserPage()->DBGrid1->viewport(), [&] {
                    if (firstMs < 0 && ds.isOpen() &&
                        ds.view().filterPattern == FileSearch::filterPattern(kw))
                        firstMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
                });
                t.start();
                main->searchFile(big, kw);
                QCoreApplication::processEvents(); // the last rows painted
                all.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
                first.push_back(firstMs < 0 ? all.back() : firstMs);
                matches = main->browserDataset().recordCount();
            }
        }
        out << qSetFieldWidth(10) << Qt::left << kw << qSetFieldWidth(8) << Qt::right << matches
            << QString::number(median(bare), 'f', 1) << QString::number(median(first), 'f', 1)
            << QString::number(median(all), 'f', 1) << qSetFieldWidth(0) << '\n';
        out.flush();
    }
    return 0;
}
