/*
 * Writes an operation's messages and progress to standard error and turns SIGINT and SIGTERM into
 * its Cancel. The progress line is drawn with "\r\033[K" (back to the line's start, then erase to
 * its end), so each redraw overwrites the last; m_lineShown records whether such an unfinished
 * line is on screen, so a message, a question or the destructor can wipe or end it first. The
 * constructor installs the signal handlers and the destructor puts back the ones it replaced, so
 * Ctrl+C cancels only while a host exists.
 */
#include "app/TerminalHost.h"

#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

// A signal handler can reach nothing but a static: the one flag it sets.
std::atomic_bool interrupted{false};
// The handler touches this flag, which is well-defined only when the atomic needs no lock.
static_assert(std::atomic_bool::is_always_lock_free);

void onSignal(int signal) {
    // exchange returns the earlier value, so the first signal only sets the flag and a second
    // finds it already set.
    if (interrupted.exchange(true)) {
        // Asked twice: stop now, as the system would have.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

void writeErr(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

// A flag left set by an earlier host is cleared, so a new operation does not start out cancelled.
TerminalHost::TerminalHost() : m_tty(::isatty(STDERR_FILENO) == 1) {
    interrupted = false;
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
}

TerminalHost::~TerminalHost() {
    // Ends an unfinished progress line, so the shell's prompt does not land on it.
    if (m_lineShown)
        writeErr("\n");
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
}

const std::atomic_bool& TerminalHost::cancelFlag() const {
    return interrupted;
}

bool TerminalHost::cancelRequested() const {
    return interrupted.load();
}

void TerminalHost::clearCancel() {
    interrupted = false;
}

void TerminalHost::say(const QString& text) {
    QByteArray out;
    // The message takes the progress line's place instead of following it on the same line.
    if (m_lineShown)
        out = "\r\033[K";
    m_lineShown = false;
    out += text.toUtf8() + '\n';
    writeErr(out);
}

void TerminalHost::showProgressLine() {
    if (!m_tty)
        return;
    // For example, status " 検索中 " at 40 percent shows "検索中 40%".
    writeErr("\r\033[K" + (m_status.trimmed() + u' ' + m_progressText).toUtf8());
    m_lineShown = true;
}

void TerminalHost::setStatusText(int panel, const QString& text) {
    const QString shown = text.trimmed();
    if (panel == 0) {
        // The untrimmed text is kept for the progress line; a blank text clears it and prints
        // nothing.
        m_status = text;
        if (!shown.isEmpty())
            say(shown);
    } else if (panel == 2 && !shown.isEmpty()) {
        // Beside a running operation (the ID reached) it belongs on the
        // progress line; after it (folders not read), it is news.
        if (m_progressMode) {
            m_progressText = shown;
            showProgressLine();
        } else {
            say(shown);
        }
    }
}

void TerminalHost::setProgressMode(bool progress) {
    m_progressMode = progress;
    if (!progress && m_lineShown) {
        writeErr("\r\033[K");
        m_lineShown = false;
    }
}

void TerminalHost::setProgress(int percent) {
    if (!m_progressMode)
        return;
    // Unlike setCounter, a percentage outside progress mode is dropped; both still draw only on a
    // terminal.
    m_progressText = QString::number(percent) + u'%';
    showProgressLine();
}

void TerminalHost::setCounter(const QString& text) {
    m_progressText = text.trimmed();
    showProgressLine();
}

void TerminalHost::information(const QString& text) {
    say(text);
}

void TerminalHost::warning(const QString& text) {
    ++m_warnings;
    say(text);
}

bool TerminalHost::ask(const QString& text) {
    if (m_assumeYes) {
        say(text + tr(" → はい（--yes）"));
        return true;
    }
    // Both standard input and standard error must be terminals: a prompt nobody can see or answer
    // would hang.
    if (::isatty(STDIN_FILENO) != 1 || !m_tty) {
        say(text + tr("\n確かめられないので「いいえ」としました。"
                      "進めるには --yes を付けてください。"));
        return false;
    }
    writeErr((m_lineShown ? QByteArray("\r\033[K") : QByteArray()) +
             (text + QStringLiteral(" [y/N] ")).toUtf8());
    m_lineShown = false;
    QTextStream in(stdin);
    // Only y, yes or はい, in any case, mean yes; an empty line or end of input means no.
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes") ||
           answer == QStringLiteral("はい");
}

bool TerminalHost::confirm(const QString& text) {
    return ask(text);
}

bool TerminalHost::question(const QString& text) {
    return ask(text);
}
