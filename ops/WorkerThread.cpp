#include "ops/WorkerThread.h"

#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

void runOnWorkerThread(const std::function<void()>& job) {
    std::exception_ptr error;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // What the job sent to the window before it ended is delivered before
    // the loop quits: finished is queued after it.
    loop.exec();
    thread->wait();
    if (error)
        std::rethrow_exception(error);
}
