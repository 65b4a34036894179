#pragma once

#include <QObject>
#include <QString>

class QProcess;

// Opens a catalogued file with the desktop's program for it and says why
// when that cannot be done. With a launcher program (xdg-open) its exit
// status tells whether a program was found; without one the platform's own
// service (QDesktopServices) is asked, which only knows whether it started.
class FileOpener : public QObject {
    Q_OBJECT
public:
    explicit FileOpener(QObject* parent = nullptr);

    // The program given the file's URL; empty for the platform's service.
    void setLauncher(const QString& program) { m_launcher = program; }
    [[nodiscard]] QString launcher() const { return m_launcher; }

    // Opens the file of a stored path (its exact bytes on the volume). A
    // missing file is reported at once; a launcher's failure when it ends.
    void open(const QString& storedPath);

    // The texts of the failures, for the message to the user.
    [[nodiscard]] static QString notFoundText(const QString& storedPath);
    [[nodiscard]] static QString cannotOpenText(const QString& storedPath, const QString& reason);
    // Why a launcher in the manner of xdg-open ended with this exit code.
    [[nodiscard]] static QString launcherReason(int exitCode);

    static constexpr auto NotFound = QT_TRANSLATE_NOOP("FileOpener", "ファイルが見つかりません");
    static constexpr auto NoProgram =
        QT_TRANSLATE_NOOP("FileOpener", "この種類のファイルを開くプログラムが登録されていません。");

Q_SIGNALS:
    // A message naming the file and the reason it was not opened.
    void failed(const QString& message);

private:
    void openWithService(const QString& storedPath);
    void launcherEnded(QProcess* process, const QString& storedPath);

    QString m_launcher;
};
