#pragma once

#include <QString>

#include <functional>

// The only way a long operation reaches the user: the main window implements
// it, tests fake it. Panel numbers follow the status bar (0 text, 1 progress,
// 2 auxiliary text).
class OperationHost {
public:
    virtual ~OperationHost() = default;

    virtual void setStatusText(int panel, const QString& text) = 0;
    // Panel 1 as a progress bar (true) or as text (false).
    virtual void setProgressMode(bool progress) = 0;
    virtual void setProgress(int percent) = 0;

    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    [[nodiscard]] virtual bool confirm(const QString& text) = 0;
    // A question answered はい or いいえ, いいえ the default; true for はい.
    [[nodiscard]] virtual bool question(const QString& text) = 0;

    // The shared cancel flag.
    [[nodiscard]] virtual bool cancelRequested() const = 0;
    virtual void clearCancel() = 0;

    // Lets pending window events run (repaints, a Cancel click).
    virtual void processEvents() = 0;

    // Window work of an operation (lists, captions, pages), run on the
    // window's thread: queued after what was sent before (post), or waited
    // for (onWindow, which throws what fn threw). A host that lives on the
    // window's thread runs it at once.
    virtual void post(std::function<void()> fn) { fn(); }
    virtual void onWindow(const std::function<void()>& fn) { fn(); }
};
