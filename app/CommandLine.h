#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class Catalog;
class InstanceLock;
class TerminalHost;

// The program without its window: scan, list, search, export, delete and
// copy on the same catalogue and with the same operations as the window. Exit codes:
// 0 done, 1 failed (or cancelled, or refused), 2 bad usage.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum Exit { Done = 0, Failed = 1, BadUsage = 2 };

    // Whether the arguments ask for the command line rather than the window:
    // the first one is a command or --help, or --catalogue with more after it
    // (the window takes --catalogue ADDRESS alone).
    [[nodiscard]] static bool wanted(int argc, char** argv);
    // Runs the command; a QCoreApplication must exist.
    [[nodiscard]] static int run(int argc, char** argv);

    CommandLine();
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    [[nodiscard]] static QString helpText();

private:
    // What the arguments said, checked against what the command takes.
    struct Arguments {
        QString command;
        QStringList positional;
        QHash<QString, QString> values; // option name (without --) -> value
        QStringList flags;
        bool help = false;
        [[nodiscard]] bool has(const QString& flag) const { return flags.contains(flag); }
    };

    [[nodiscard]] int dispatch(const QStringList& args);
    // Fills m_args; returns the usage error, empty when the arguments are good.
    [[nodiscard]] QString parse(const QStringList& args);
    [[nodiscard]] int usageError(const QString& text);
    [[nodiscard]] int failed(const QString& text);

    // Takes the lock and opens the catalogue; false (told) when it cannot.
    // Only a scan and a copy make a catalogue that is not there.
    [[nodiscard]] bool openCatalogue(bool create);
    // The same for the catalogue at `path` (a file or a server address), the
    // file's lock kept in `lock`; null (told) when it cannot be opened.
    [[nodiscard]] std::unique_ptr<Catalog> openAt(const QString& path, bool create,
                                                  std::unique_ptr<InstanceLock>& lock);
    [[nodiscard]] std::unique_ptr<Catalog> openServerCatalogue(const QString& address);
    [[nodiscard]] QString cataloguePath() const;
    // A catalogue's location as given: a server address as it is, a file
    // made absolute, and when empty the window's catalogue.
    [[nodiscard]] static QString locationOf(const QString& given);

    [[nodiscard]] int scan();
    [[nodiscard]] int list();
    [[nodiscard]] int search();
    [[nodiscard]] int exportTable();
    [[nodiscard]] int deleteDisk();
    [[nodiscard]] int copyDisk();

    // Standard output; false when it could not be written (a full disk, a closed pipe).
    [[nodiscard]] static bool print(const QByteArray& bytes);

    Arguments m_args;
    std::unique_ptr<TerminalHost> m_host;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<Catalog> m_catalog;
    // The second catalogue of a copy, the first one being the source.
    std::unique_ptr<InstanceLock> m_targetLock;
    std::unique_ptr<Catalog> m_target;
};
