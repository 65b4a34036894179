#include "FakeHost.h"

#include "ops/WorkerHost.h"
#include "ops/WorkerThread.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>

class TestWorkerHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void progressBurstShowsTheLatestOnce();
};

// Progress made while the window's thread was busy reaches it as one update
// with the latest value, still after the texts sent before it and before
// those sent after the burst.
void TestWorkerHost::progressBurstShowsTheLatestOnce() {
    QObject window;
    FakeHost shown;
    std::atomic_bool cancel{false};
    WorkerHost host(&window, shown, cancel);
    QSemaphore burstSent;
    runOnWorkerThread([&] {
        // The window's thread is held busy until the whole burst is queued.
        host.post([&] { burstSent.acquire(); });
        host.setStatusText(0, QStringLiteral("before"));
        for (int percent = 1; percent <= 100; ++percent)
            host.setProgress(percent);
        host.setStatusText(0, QStringLiteral("after"));
        burstSent.release();
        // Everything sent so far has been shown once this returns.
        host.onWindow([] {});
    });
    QCOMPARE(shown.progressLog, QList<int>{100});
    QCOMPARE(shown.statusLog, QStringList({QStringLiteral("0:before"), QStringLiteral("0:after")}));
    QCOMPARE(shown.progress, 100);
}

QTEST_GUILESS_MAIN(TestWorkerHost)
#include "tst_workerhost.moc"
