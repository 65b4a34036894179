#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// The update check run by the update wizard at start. It reads the update
// description, compares versions and writes one log line; it never downloads
// or runs anything.
//
// The update description, TobrelUp.inf, is a small INI-like text file in UTF-8:
//
//     ; comment lines start with ';' or '#'
//     [Tobrel]
//     Version=1.0.0.2        ; required: one to four numbers with points
//     Date=24/12/2026        ; optional, dd/mm/yyyy, shown as it is
//     Info=New search        ; optional, one line shown to the user
//
// Keys are matched without regard to letter case; blanks around keys and
// values are dropped; a ';' or '#' after a value begins a comment. Only the
// section [Tobrel] is read (keys before any section count as in it), so one
// file can describe other products too. Missing parts of a version count as
// 0, so 1.1 equals 1.1.0.0.
class UpdateCheck {
    Q_DECLARE_TR_FUNCTIONS(UpdateCheck)

public:
    enum class Outcome {
        NoInformation, // the description is not there
        UpToDate,      // it names the running version or an older one
        NewVersion,    // it names a newer version
        Unreadable,    // it is there but cannot be read or has no valid Version
    };

    struct Description {
        QString version;
        QString date;
        QString info;
    };

    struct Result {
        Outcome outcome = Outcome::NoInformation;
        QString available; // the version the description names
        QString date;
        QString info;
        QString detail; // why it is unreadable
    };

    // location: a local path or file: URL of the description; empty means
    // TobrelUp.inf in folder.
    UpdateCheck(QString folder, QString location, QString runningVersion);

    [[nodiscard]] static bool parse(const QString& text, Description& out, QString& error);
    // -1, 0, 1 like a comparison; versions must be valid.
    [[nodiscard]] static int compareVersions(const QString& a, const QString& b);
    [[nodiscard]] static bool isValidVersion(const QString& version);

    [[nodiscard]] QString descriptionPath() const;
    [[nodiscard]] Result run() const;
    // The text the wizard shows for a result.
    [[nodiscard]] QString message(const Result& result) const;
    // Appends "dd/mm/yyyy hh:mm <message>" to WUPDATE.LOG in the folder; false
    // when the log cannot be written.
    bool appendLog(const Result& result,
                   const QDateTime& when = QDateTime::currentDateTime()) const;

private:
    QString m_folder;
    QString m_location;
    QString m_running;
};
