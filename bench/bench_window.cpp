// The long operations as a user drives them through the main window, each
// beside a reference doing the same work, in every repetition:
//
//   QT_QPA_PLATFORM=offscreen bench_window ROOT CATALOG.mdb [REPS=3]
//
// ROOT is a tree made by gen_tree, CATALOG.mdb a catalogue made by gen_catalog
// (copied into a temporary folder, the original is left alone). Each run:
// types the disk name "Bench", chooses Folder and ROOT, clicks START, then
// 登録, then searches every disk for "旅行", analyses the folders of Bench and
// searches them for models, then clicks Cancel right after 登録 (while the
// disk's old table is replaced), during the registration's writing and during
// a scan. Message boxes are answered as soon as they show.
//
// After each 登録, the disk's search index is built in the background while the
// window stays live: the time from the end of 登録 until it is ready, against
// the registration's own time.
// For each operation: the wall time (the click's handler, boxes included), the
// largest gap between ticks of a 5 ms timer on the window's thread, and the
// peak resident memory while it ran. Cancel: from the click on the button to
// the cancelled status text (and to the cancel message box).
// References: find with hidden names pruned, the sqlite3 shell's .import of
// the registered rows, and the core loops of the search, the analysis and the
// model search run on a copy of the same tables.
#include "BenchHost.h"
#include "BenchUtil.h"
#include "app/Forms.h"
#include "db/Catalog.h"
#include "db/TableDataset.h"
#include "db/TableKinds.h"
#include "ops/FileSearch.h"
#include "ops/FolderAnalysis.h"
#include "ops/ModelDetection.h"
#include "ops/OperationHost.h"
#include "ops/SearchIndex.h"
#include "ops/TableCreator.h"
#include "views/DiskList.h"
#include "views/FolderAnal.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const QString Disk = QStringLiteral("Bench");
const QString Keyword = QStringLiteral("旅行");

double msSince(const QElapsedTimer& clock, qint64 ns) {
    return double(clock.nsecsElapsed() - ns) / 1e6;
}

// Resident memory now and at its peak since the last reset, in MB.
long statusMB(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::atol(line + n + 1);
    }
    std::fclose(f);
    return kb / 1024;
}
// Processor time of the whole process (every thread), in ms.
double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}
void resetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// With TOBREL_BENCH_STALLS=MS set, the window thread's stack is printed to
// stderr each MS ms that it goes without a tick while an operation runs:
// where a stall comes from (build with symbols; c++filt reads the names).
class StallReporter {
public:
    explicit StallReporter(int ms) : m_ms(ms), m_window(pthread_self()) {
        struct sigaction sa {};
        sa.sa_handler = [](int) {
            void* frames[48];
            const int n = backtrace(frames, 48);
            const char mark[] = "---- window thread stalled:\n";
            (void)!write(2, mark, sizeof mark - 1);
            backtrace_symbols_fd(frames, n, 2);
        };
        sigaction(SIGUSR2, &sa, nullptr);
        m_thread = std::thread([this] { watch(); });
    }
    ~StallReporter() {
        m_stop = true;
        m_thread.join();
    }
    void ticked(qint64 ns) { m_lastTick = ns; }
    void setArmed(bool armed) { m_armed = armed; }
    void setClock(const QElapsedTimer* clock) { m_clock = clock; }

private:
    void watch() {
        const qint64 limit = qint64(m_ms) * 1000000;
        qint64 next = 0;
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!m_armed || m_clock == nullptr)
                continue;
            const qint64 now = m_clock->nsecsElapsed();
            if (now - m_lastTick >= limit && now >= next) {
                pthread_kill(m_window, SIGUSR2);
                next = now + limit; // once per further MS ms of the same stall
            }
        }
    }
    int m_ms;
    pthread_t m_window;
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_armed{false};
    std::atomic<qint64> m_lastTick{0};
    const QElapsedTimer* m_clock = nullptr;
};

// A 5 ms timer on the window's thread: the largest gap between its ticks
// while armed, and a hook run on every tick.
class Ticker : public QObject {
public:
    Ticker(const QElapsedTimer& clock, StallReporter* stalls) : m_clock(clock), m_stalls(stalls) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &Ticker::tick);
        m_timer.start();
    }
    void arm() {
        m_last = m_clock.nsecsElapsed();
        m_maxGap = 0;
        m_armed = true;
        if (m_stalls != nullptr) {
            m_stalls->ticked(m_last);
            m_stalls->setArmed(true);
        }
    }
    // The largest gap, the one up to now included.
    double disarm() {
        tick();
        m_armed = false;
        if (m_stalls != nullptr)
            m_stalls->setArmed(false);
        onTick = nullptr;
        return m_maxGap;
    }
    std::function<void()> onTick;

private:
    void tick() {
        if (!m_armed)
            return;
        const qint64 now = m_clock.nsecsElapsed();
        m_maxGap = std::max(m_maxGap, double(now - m_last) / 1e6);
        m_last = now;
        if (m_stalls != nullptr)
            m_stalls->ticked(now);
        if (onTick)
            onTick();
    }
    const QElapsedTimer& m_clock;
    StallReporter* m_stalls;
    QTimer m_timer;
    bool m_armed = false;
    qint64 m_last = 0;
    double m_maxGap = 0;
};

// Answers every message box once it shows (Yes where there is one, else OK)
// and notes when each text first showed.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(const QElapsedTimer& clock) : m_clock(clock) {
        qApp->installEventFilter(this);
    }
    std::map<QString, qint64> shownAt; // text -> ns on the clock
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && event->type() == QEvent::Show && !m_seen.contains(box)) {
            m_seen.append(box);
            shownAt[box->text()] = m_clock.nsecsElapsed();
            texts.append(box->text());
            if (box->icon() == QMessageBox::Critical || box->icon() == QMessageBox::Warning)
                std::fprintf(stderr, "box: %s\n", qPrintable(box->text()));
            QTimer::singleShot(0, box, [box] {
                QAbstractButton* b = box->button(QMessageBox::Yes);
                if (b == nullptr)
                    b = box->button(QMessageBox::Ok);
                if (b != nullptr)
                    b->click();
                else
                    box->reject();
            });
        }
        return false;
    }

private:
    const QElapsedTimer& m_clock;
    QList<QPointer<QMessageBox>> m_seen;
};

// The core references run without a window; a warning is printed, not thrown.
class ReferenceHost : public QuietHost {
public:
    void warning(const QString& text) override {
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
    }
};

struct Figures {
    std::vector<double> wall, gap, ref, peak;
    void add(double w, double g, double r, long p) {
        wall.push_back(w);
        gap.push_back(g);
        ref.push_back(r);
        peak.push_back(double(p));
    }
};

void click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

// Types text as key presses, one character at a time (keyClicks takes Latin-1 only).
void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The registered disk copied into a catalogue of the references, beside the generated disks.
void copyDiskTable(const QString& from, const QString& to) {
    Catalog ref;
    (void)ref.open(to);
    ref.exec(QStringLiteral("DROP TABLE IF EXISTS ") + Disk);
    ref.exec(TableCreator::createStatement(Disk, TableCreator::diskColumnLines()));
    ref.exec(QStringLiteral("ATTACH DATABASE '%1' AS w").arg(from));
    ref.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM w.%1").arg(Disk));
    ref.exec(QStringLiteral("DETACH DATABASE w"));
}

// The CSV of the seven columns registered, for the shell to import.

void printRow(const char* name, const Figures& f, const char* refName) {
    std::printf("%-22s %9.0f %9.1f %9.1f %9.0f %8.2f %9.0f   (%s)\n", name, median(f.wall),
                median(f.gap), *std::max_element(f.gap.begin(), f.gap.end()), median(f.ref),
                median(f.wall) / median(f.ref), median(f.peak), refName);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_window ROOT CATALOG.mdb [REPS=3]\n");
        return 2;
    }
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QByteArray rootBytes = QFile::encodeName(root);
    const int reps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    QTemporaryDir dir;
    const QString catalogPath = dir.filePath(QStringLiteral("Vinmark.mdb"));
    const QString refPath = dir.filePath(QStringLiteral("reference.mdb"));
    const QString csv = dir.filePath(QStringLiteral("bench.csv"));
    const QString shellDb = dir.filePath(QStringLiteral("shell.mdb"));
    const QString script = dir.filePath(QStringLiteral("import.sql"));
    if (!QFile::copy(QString::fromLocal8Bit(argv[2]), catalogPath) ||
        !QFile::copy(QString::fromLocal8Bit(argv[2]), refPath)) {
        std::fprintf(stderr, "cannot copy the catalogue\n");
        return 1;
    }
    {
        QFile f(script);
        (void)f.open(QIODevice::WriteOnly);
        f.write(TableCreator::createStatement(Disk, TableCreator::diskColumnLines()).toUtf8());
        f.write(";\n.mode csv\nBEGIN;\n.import " + QFile::encodeName(csv) + " Bench\nCOMMIT;\n");
    }

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<StallReporter> stalls;
    if (const int ms = qEnvironmentVariableIntValue("TOBREL_BENCH_STALLS"); ms > 0) {
        stalls = std::make_unique<StallReporter>(ms);
        stalls->setClock(&clock);
    }
    Ticker ticker(clock, stalls.get());
    BoxAnswerer boxes(clock);
    TMainForm::Options options;
    options.folder = dir.path();
    options.updateWizard = false;
    options.startupWaits = false;
    std::unique_ptr<TMainForm> main = createForms(options);
    main->resize(1400, 860);
    main->show();
    QCoreApplication::processEvents();
    const TMainForm::Forms& forms = main->forms();
    TSetupHDDfrm& setup = *forms.SetupHDDfrm;

    // Runs one click through the window: wall ms, the largest gap, peak MB,
    // and how far the peak rose above the resident size before the click.
    struct Run {
        double wall, gap;
        long peak, grown;
    };
    const auto through = [&](QAbstractButton* button) {
        // CLOCK_MONOTONIC seconds, for `perf record -k CLOCK_MONOTONIC --time`.
        const auto mark = [button](const char* when) {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            std::fprintf(stderr, "%s %s %ld.%06ld\n", qPrintable(button->text()), when,
                         long(ts.tv_sec), ts.tv_nsec / 1000);
        };
        mark("from");
        const auto markEnd = qScopeGuard([&] { mark("to"); });
        // Freed memory given back first, so that the rise is what the click holds.
        (void)malloc_trim(0);
        const long before = statusMB("VmRSS");
        resetPeak();
        ticker.arm();
        const qint64 t0 = clock.nsecsElapsed();
        click(button);
        const double wall = msSince(clock, t0);
        const long peak = statusMB("VmHWM");
        return Run{wall, ticker.disarm(), peak, peak - before};
    };
    const auto startScan = [&] {
        main->SetDockTab(QStringLiteral("自動登録"));
        type(setup.HDDEdit, Disk);
        click(setup.RadioButton2);
        setup.selectFolder(root);
    };
    // Clicks Cancel `after` ms once `running` holds, then waits for `stopped`:
    // ms from the click to the status text, and to the box with `message`.
    struct Cancel {
        double status = -1, box = -1;
    };
    const auto cancelDuring = [&](QAbstractButton* start, double after,
                                  const std::function<bool()>& running,
                                  const std::function<bool()>& stopped, const QString& message) {
        Cancel c;
        qint64 runningAt = -1, clickedAt = -1;
        boxes.shownAt.erase(message);
        if (running())
            std::fprintf(stderr, "running before the click: the Cancel may land before the work\n");
        ticker.arm();
        ticker.onTick = [&] {
            const qint64 now = clock.nsecsElapsed();
            if (runningAt < 0 && running())
                runningAt = now;
            if (runningAt >= 0 && clickedAt < 0 && double(now - runningAt) / 1e6 >= after) {
                clickedAt = clock.nsecsElapsed();
                click(setup.CancelBtn);
            }
            if (clickedAt >= 0 && c.status < 0 && stopped())
                c.status = double(now - clickedAt) / 1e6;
        };
        click(start);
        (void)ticker.disarm();
        if (clickedAt < 0)
            std::fprintf(stderr, "the operation ended before Cancel was clicked\n");
        else if (boxes.shownAt.count(message) != 0)
            c.box = double(boxes.shownAt[message] - clickedAt) / 1e6;
        return c;
    };

    Figures scan, reg, index, search, anal, model;
    std::vector<double> cancelScan, cancelScanBox, cancelReg, cancelRegBox, cancelEarly;
    ReferenceHost quiet;
    Catalog ref;
    std::printf("bench_window %s, %d runs; load before: ", argv[1], reps);
    std::fflush(stdout);
    (void)std::system("cat /proc/loadavg");
    for (int rep = 0; rep < reps; ++rep) {
        // Scan: START with a fresh list.
        startScan();
        const double find = timeProgramMs(
            {"find", rootBytes.constData(), "-name", ".*", "-prune", "-o", "-type", "f", "-print"},
            nullptr, "/dev/null");
        Run r = through(setup.OKBtn);
        const int files =
            main->findChild<QListView*>(QStringLiteral("ListBox1"))->model()->rowCount();
        scan.add(r.wall, r.gap, find, r.peak);
        std::printf("run %d: scan %d files %.0f ms (find %.0f), gap %.1f ms, peak %ld MB\n",
                    rep + 1, files, r.wall, find, r.gap, r.peak);

        // Registration of the listed files; the shell imports the same rows.
        double shell = 0;
        if (rep > 0) {
            QFile::remove(shellDb);
            shell = timeProgramMs({"sqlite3", QFile::encodeName(shellDb).constData()},
                                  QFile::encodeName(script).constData(), "/dev/null");
        }
        const double regCpu0 = cpuMs();
        r = through(setup.registBtn);
        const double regCpu = cpuMs() - regCpu0;
        // The search index built in the background, the window's events served
        // meanwhile; timed before the references below take the processors.
        // The processor time of the process too, which the other programs
        // on a shared machine do not stretch.
        {
            resetPeak();
            ticker.arm();
            const qint64 t0 = clock.nsecsElapsed();
            const double cpu0 = cpuMs();
            QEventLoop wait;
            QTimer poll;
            poll.setInterval(100);
            QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
                if (SearchIndex(main->catalog()).state(Disk) == SearchIndex::State::Ready)
                    wait.quit();
            });
            poll.start();
            wait.exec();
            const double built = msSince(clock, t0);
            const double builtCpu = cpuMs() - cpu0;
            const double gap = ticker.disarm();
            index.add(built, gap, r.wall, statusMB("VmHWM"));
            std::printf("run %d: index build %.0f ms after 登録 (%.2f x the registration), gap "
                        "%.1f ms; processor time %.0f ms against the registration's %.0f "
                        "(%.2f x)\n",
                        rep + 1, built, built / r.wall, gap, builtCpu, regCpu, builtCpu / regCpu);
        }

        if (rep == 0) {
            writeCsv(catalogPath, csv);
            copyDiskTable(catalogPath, refPath);
            (void)ref.open(refPath);
            shell = timeProgramMs({"sqlite3", QFile::encodeName(shellDb).constData()},
                                  QFile::encodeName(script).constData(), "/dev/null");
        }
        reg.add(r.wall, r.gap, shell, r.peak);
        std::printf("run %d: registration %.0f ms (shell .import %.0f), gap %.1f ms, peak %ld MB; "
                    "status %s\n",
                    rep + 1, r.wall, shell, r.gap, r.peak, qPrintable(main->statusText(0)));

        // All-disk search; the core copies the same disks' matches.
        main->SetDockTab(QStringLiteral("検索"));
        const QStringList disks = DiskList::entries(forms.SearchFrm->TableCombo);
        QElapsedTimer t;
        t.start();
        int copied = 0;
        {
            (void)TableCreator(ref, quiet).CreateTable(QString::fromLatin1(AllHDDSearchTable));
            FileSearch core(ref);
            int fid = core.nextResultId();
            for (const QString& d : disks)
                copied += core.copyMatches(d, Keyword, fid);
        }
        const double copy = double(t.nsecsElapsed()) / 1e6;
        type(forms.SearchFrm->edtSearch, Keyword);
        click(forms.SearchFrm->rdAll);
        r = through(forms.SearchFrm->btnSearch);
        search.add(r.wall, r.gap, copy, r.peak);
        std::printf("run %d: all-disk search of %lld disks, %d rows: %.0f ms (core copy %.0f), "
                    "gap %.1f ms\n",
                    rep + 1, static_cast<long long>(disks.size()), copied, r.wall, copy, r.gap);

        // Folder analysis and model search of the registered disk.
        TfrmFolderAnal& fa = *forms.frmFolderAnal;
        main->SetDockTab(QString::fromUtf8(TfrmFolderAnal::OwnTab));
        fa.cmbHDDName->setCurrentIndex(fa.cmbHDDName->findText(Disk));
        TableDataset folders(ref);
        t.restart();
        int folderRows = 0;
        {
            FolderAnalysis core(ref, quiet, folders);
            (void)core.FolderAnalysys(Disk);
            folderRows = core.Grid1().rowCount() - 1;
        }
        const double coreAnal = double(t.nsecsElapsed()) / 1e6;
        r = through(fa.btnAnal);
        anal.add(r.wall, r.gap, coreAnal, r.peak);
        std::printf("run %d: folder analysis, %d folder rows: %.0f ms (core %.0f), gap %.1f ms, "
                    "peak %ld MB, %ld MB above the start (%.0f bytes per disk row)\n",
                    rep + 1, folderRows, r.wall, coreAnal, r.gap, r.peak, r.grown,
                    double(r.grown) * 1048576.0 / std::max(1, files));
        t.restart();
        int models = 0;
        {
            ModelDetection core(ref, quiet, folders);
            (void)core.QXModelSerch(Disk + QStringLiteral("Folders"));
            models = int(core.candidates().size());
        }
        const double coreModel = double(t.nsecsElapsed()) / 1e6;
        folders.close();
        r = through(fa.btnModel);
        model.add(r.wall, r.gap, coreModel, r.peak);
        std::printf("run %d: model search, %d models: %.0f ms (core %.0f), gap %.1f ms\n", rep + 1,
                    models, r.wall, coreModel, r.gap);

        // Cancel right after 登録 (the registered disk is being replaced),
        // then during the writing of the records, then during a scan.
        const double after = 300 + 37 * rep;
        main->SetDockTab(QStringLiteral("自動登録"));
        const auto regStopped = [&] {
            return main->statusText(0).startsWith(QStringLiteral(" 登録中断"));
        };
        const QString regCancelled = QStringLiteral("HDDの登録がキャンセルされました");
        Cancel c = cancelDuring(
            setup.registBtn, after, [] { return true; }, regStopped, regCancelled);
        cancelEarly.push_back(c.status);
        std::printf("run %d: Cancel %.0f ms after 登録: status %.1f ms, box %.1f ms\n", rep + 1,
                    after, c.status, c.box);
        c = cancelDuring(
            setup.registBtn, after,
            [&] { return main->statusText(0) == QStringLiteral("登録中...."); }, regStopped,
            regCancelled);
        cancelReg.push_back(c.status);
        cancelRegBox.push_back(c.box);
        std::printf("run %d: Cancel of the registration: status %.1f ms, box %.1f ms\n", rep + 1,
                    c.status, c.box);
        startScan();
        const QString scanning = QStringLiteral(" 検出中..... ");
        c = cancelDuring(
            setup.OKBtn, after,
            [&] {
                return main->statusText(0) == scanning &&
                       main->findChild<QListView*>(QStringLiteral("ListBox1"))
                               ->model()
                               ->rowCount() > 0;
            },
            [&] { return main->statusText(0) != scanning; },
            QStringLiteral("自動Scanがキャンセルされました"));
        cancelScan.push_back(c.status);
        cancelScanBox.push_back(c.box);
        std::printf("run %d: Cancel of the scan: status %.1f ms, box %.1f ms\n", rep + 1, c.status,
                    c.box);
        std::fflush(stdout);
    }

    std::printf("\nmedians of %d runs (ms; gap = largest gap between 5 ms ticks on the window's "
                "thread; peak MB = resident peak while it ran)\n",
                reps);
    std::printf("%-22s %9s %9s %9s %9s %8s %9s\n", "operation", "window", "gap", "gap max",
                "reference", "ratio", "peak MB");
    printRow("scan", scan, "find, hidden pruned");
    printRow("registration", reg, "sqlite3 .import");
    printRow("index build", index, "registration");
    printRow("all-disk search", search, "core copy");
    printRow("folder analysis", anal, "core loop");
    printRow("model search", model, "core loop");
    const auto maxOf = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    };
    std::printf("Cancel click to status text: scan %.1f (max %.1f), registration %.1f (max %.1f)\n",
                median(cancelScan), maxOf(cancelScan), median(cancelReg), maxOf(cancelReg));
    std::printf("Cancel click to message box: scan %.1f (max %.1f), registration %.1f (max %.1f)\n",
                median(cancelScanBox), maxOf(cancelScanBox), median(cancelRegBox),
                maxOf(cancelRegBox));
    std::printf("Cancel 300+ ms after the 登録 click, while the disk's old table is dropped: "
                "%.1f (max %.1f)\n",
                median(cancelEarly), maxOf(cancelEarly));
    std::printf("load after: ");
    std::fflush(stdout);
    (void)std::system("cat /proc/loadavg");
    ref.disconnect();
    main.reset();
    return 0;
}
