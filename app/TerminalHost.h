#pragma once

#include "ops/OperationHost.h"

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <csignal>

// The OperationHost of the command line. Status texts and messages go to
// standard error, one a line; the progress (a percentage, or the count of
// files found) is a line rewritten in place, and only when standard error is
// a terminal. Questions are answered by --yes, else asked on the terminal,
// else answered いいえ. Ctrl+C (or SIGTERM) is the Cancel: the operation
// stops where the window's Cancel would stop it; a second one ends the
// program at once.
class TerminalHost : public OperationHost {
    Q_DECLARE_TR_FUNCTIONS(TerminalHost)

public:
    TerminalHost();
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    void setStatusText(int panel, const QString& text) override;
    void setProgressMode(bool progress) override;
    void setProgress(int percent) override;
    void information(const QString& text) override;
    void warning(const QString& text) override;
    [[nodiscard]] bool confirm(const QString& text) override;
    [[nodiscard]] bool question(const QString& text) override;
    [[nodiscard]] bool cancelRequested() const override;
    void clearCancel() override;
    void processEvents() override {}

    // The running count of a scan, in place of a percentage.
    void setCounter(const QString& text);
    // A line on standard error, the progress line cleared first.
    void say(const QString& text);

    // Whether questions are answered はい without asking (--yes).
    void setAssumeYes(bool yes) { m_assumeYes = yes; }
    [[nodiscard]] int warnings() const { return m_warnings; }
    [[nodiscard]] const std::atomic_bool& cancelFlag() const;

private:
    void showProgressLine();
    [[nodiscard]] bool ask(const QString& text);

    bool m_assumeYes = false;
    bool m_tty;
    bool m_progressMode = false;
    bool m_lineShown = false;
    QString m_status;
    QString m_progressText;
    int m_warnings = 0;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};
