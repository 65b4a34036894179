#pragma once

#include "ops/OperationHost.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

// The OperationHost a long operation sees on its worker thread. Status texts
// and progress are queued to the window's thread in the order they are made;
// messages and confirmations wait there for the user's answer, so the
// operation goes on in the order the window shows. Cancel is the window's
// atomic flag, read between records.
class WorkerHost : public OperationHost {
public:
    // window: the object whose thread shows everything; host: the window's side.
    WorkerHost(QObject* window, OperationHost& host, std::atomic_bool& cancel);

    void setStatusText(int panel, const QString& text) override;
    // Entering progress mode is waited for: the window shows that the
    // operation runs before its first record is touched.
    void setProgressMode(bool progress) override;
    void setProgress(int percent) override;
    void information(const QString& text) override;
    void warning(const QString& text) override;
    [[nodiscard]] bool confirm(const QString& text) override;
    [[nodiscard]] bool question(const QString& text) override;
    [[nodiscard]] bool cancelRequested() const override { return m_cancel.load(); }
    void clearCancel() override { m_cancel.store(false); }
    // The window's thread is never blocked by the operation: nothing to pump.
    void processEvents() override {}

    void post(std::function<void()> fn) override;
    void onWindow(const std::function<void()>& fn) override;

private:
    // The latest progress, and whether an update showing it is queued.
    struct PendingProgress {
        std::atomic_int percent{0};
        std::atomic_bool queued{false};
    };

    QPointer<QObject> m_window;
    OperationHost& m_host;
    std::atomic_bool& m_cancel;
    std::shared_ptr<PendingProgress> m_progress = std::make_shared<PendingProgress>();
};
