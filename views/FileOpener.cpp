/*
 * Opens a stored file path with the desktop and reports failures only through the failed signal,
 * as ready-made text. open first runs stat on the encoded path, so a missing file or a permission
 * error is described here rather than by another program. When a launcher program is set, it is
 * run on the file URL; on a normal exit, its exit code is mapped to a reason and the last line it
 * wrote to error output is appended. With no launcher set, or a launcher that fails to start,
 * QDesktopServices opens the URL instead. Each launcher process is freed with deleteLater, either
 * when it finishes or when it fails to start.
 */
#include "views/FileOpener.h"

#include "scan/FileNameCodec.h"

#include <QDesktopServices>
#include <QProcess>

#include <cerrno>
#include <sys/stat.h>

namespace {

// The last line the launcher wrote to its error output: its own words,
// shown after ours.
QString lastLine(const QByteArray& text) {
    // Empty error output gives a single empty line, so the result is empty and nothing is appended
    // to the reason.
    const QList<QByteArray> lines = text.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.constLast().trimmed());
}

} // namespace

FileOpener::FileOpener(QObject* parent) : QObject(parent) {}

QString FileOpener::notFoundText(const QString& storedPath) {
    // NotFound is a translatable constant used both here and for exit code 2, so both texts begin
    // alike.
    const QString head = tr(NotFound);
    //: Between "file not found" and the file's path.
    return head + tr("：\n") + displayFileName(storedPath) +
           tr("\nディスクが接続されているか、「実際に接続しているドライブ」の選択を"
              "確かめてください。");
}

QString FileOpener::cannotOpenText(const QString& storedPath, const QString& reason) {
    return tr("ファイルを開けません：\n") + displayFileName(storedPath) + u'\n' + reason;
}

QString FileOpener::launcherReason(int exitCode) {
    // The exit codes of xdg-open.
    switch (exitCode) {
    case 2: {
        const QString head = tr(NotFound);
        //: Ends the sentence "file not found".
        return head + tr("。");
    }
    case 3:
        return tr(NoProgram);
    case 4:
        return tr("ファイルを開くプログラムが失敗しました。");
    case 5:
        return tr("ファイルを読む権限がありません。");
    default:
        // Example: exit code 7 gives "…異常終了しました（終了コード 7）。".
        return tr("ファイルを開くプログラムが異常終了しました（終了コード %1）。").arg(exitCode);
    }
}

void FileOpener::open(const QString& storedPath) {
    const QByteArray bytes = encodeFileName(storedPath);
    struct stat st {};
    // A path that encodes to no bytes is never passed to stat and counts as not found (ENOENT).
    if (bytes.isEmpty() || ::stat(bytes.constData(), &st) != 0) {
        // errno is read right after stat fails, before any other call can change it.
        const int error = bytes.isEmpty() ? ENOENT : errno;
        // Permission errors reuse the reason for exit code 5; every other stat failure is reported
        // as not found.
        if (error == EACCES || error == EPERM) {
            Q_EMIT failed(cannotOpenText(storedPath, launcherReason(5)));
            return;
        }
        Q_EMIT failed(notFoundText(storedPath));
        return;
    }
    // With no launcher set, the platform's desktop service opens the file directly.
    if (m_launcher.isEmpty()) {
        openWithService(storedPath);
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(m_launcher);
    // The URL carries the exact bytes of a name that is not UTF-8.
    process->setArguments({QString::fromLatin1(fileUrl(storedPath).toEncoded())});
    // Standard output is discarded, while standard error is kept for lastLine.
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this,
            [this, process, storedPath] { launcherEnded(process, storedPath); });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, storedPath](QProcess::ProcessError error) {
                // Only FailedToStart is handled here; a crash also emits finished, where
                // launcherEnded reports it.
                if (error != QProcess::FailedToStart)
                    return;
                // No launcher on this system: the platform's service is all there is.
                process->deleteLater();
                openWithService(storedPath);
            });
    process->start();
}

void FileOpener::openWithService(const QString& storedPath) {
    // openUrl returning false is reported as the no-program reason.
    if (!QDesktopServices::openUrl(fileUrl(storedPath)))
        Q_EMIT failed(cannotOpenText(storedPath, tr(NoProgram)));
}

void FileOpener::launcherEnded(QProcess* process, const QString& storedPath) {
    process->deleteLater();
    // A normal exit with code 0 is success and emits nothing.
    if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0)
        return;
    // A crash has no meaningful exit code, so a generic abnormal-end text is used instead of
    // launcherReason.
    QString reason = process->exitStatus() == QProcess::NormalExit
                         ? launcherReason(process->exitCode())
                         : tr("ファイルを開くプログラムが異常終了しました。");
    const QString said = lastLine(process->readAllStandardError());
    if (!said.isEmpty())
        reason += u'\n' + said;
    Q_EMIT failed(cannotOpenText(storedPath, reason));
}
