#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// Which catalogue the window opens: the --catalogue of its command line,
// else the one remembered in the user's settings, else the local file. A
// server address is remembered without a password: the password comes from
// ~/.pgpass or PGPASSWORD, where the server's client looks for it itself.
class CatalogueChoice {
    Q_DECLARE_TR_FUNCTIONS(CatalogueChoice)

public:
    static constexpr auto SettingsKey = "Catalogue/address";

    // The value of --catalogue ADDRESS or --catalogue=ADDRESS; empty when not given.
    [[nodiscard]] static QString fromArguments(const QStringList& arguments);
    // The remembered location; empty: the local file (or no settings file).
    [[nodiscard]] static QString stored(const QString& settingsFile);
    // Remembers a server address for the next start; empty: the local file.
    static void store(const QString& settingsFile, const QString& address);
    // What the window opens: `given` (the command line's) when there is one,
    // else the remembered one; empty for the local file.
    [[nodiscard]] static QString forWindow(const QString& given, const QString& settingsFile);

    // Whether an address carries a password (user:password@ or ?password=).
    [[nodiscard]] static bool holdsPassword(const QString& address);
    // Why a server address cannot be remembered; empty when it can.
    [[nodiscard]] static QString refusal(const QString& address);
};
