/*
 * Forwards an operation's requests from its worker thread to the window-side OperationHost. post
 * queues a function on the window object's thread and returns at once. onWindow waits there until
 * the function has run and rethrows what it threw. Status texts, leaving progress mode and
 * progress updates go through post; entering progress mode, messages and questions go through
 * onWindow. Both drop the call once the window object is gone.
 */
#include "ops/WorkerHost.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <exception>

WorkerHost::WorkerHost(QObject* window, OperationHost& host, std::atomic_bool& cancel)
    : m_window(window), m_host(host), m_cancel(cancel) {}

void WorkerHost::post(std::function<void()> fn) {
    QObject* window = m_window.data();
    if (window == nullptr)
        return;
    // Already on the window's thread: run directly, since a blocking queued call to one's own
    // thread would deadlock.
    if (QThread::currentThread() == window->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(window, std::move(fn), Qt::QueuedConnection);
}

void WorkerHost::onWindow(const std::function<void()>& fn) {
    QObject* window = m_window.data();
    if (window == nullptr)
        return;
    if (QThread::currentThread() == window->thread()) {
        fn();
        return;
    }
    // Capturing by reference is sound here because the blocking call returns only after the lambda
    // has run.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        window,
        [&] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}

void WorkerHost::setStatusText(int panel, const QString& text) {
    // text is captured by value because post may return before the window runs the lambda.
    post([&host = m_host, panel, text] { host.setStatusText(panel, text); });
}

void WorkerHost::setProgressMode(bool progress) {
    if (progress)
        onWindow([this] { m_host.setProgressMode(true); });
    else
        post([&host = m_host] { host.setProgressMode(false); });
}

void WorkerHost::setProgress(int percent) {
    // One update at a time is queued, and shows the latest value when it
    // runs: the bar repaints at once on each, and a burst of them queued
    // while the window was busy would hold it up for as many repaints.
    m_progress->percent.store(percent);
    if (m_progress->queued.exchange(true))
        return;
    // Example: 40 is stored and queued, then 55 and 70 arrive before it runs and post nothing; the
    // queued update shows 70. The shared pointer keeps the state alive for the queued lambda.
    post([&host = m_host, pending = m_progress] {
        // queued is cleared before percent is read, so a value stored after that read queues a new
        // update instead of being lost.
        pending->queued.store(false);
        host.setProgress(pending->percent.load());
    });
}

void WorkerHost::information(const QString& text) {
    onWindow([&] { m_host.information(text); });
}

void WorkerHost::warning(const QString& text) {
    onWindow([&] { m_host.warning(text); });
}

bool WorkerHost::confirm(const QString& text) {
    bool answer = false;
    onWindow([&] { answer = m_host.confirm(text); });
    return answer;
}

bool WorkerHost::question(const QString& text) {
    bool answer = false;
    onWindow([&] { answer = m_host.question(text); });
    return answer;
}
