/*
 * Chooses the catalogue the window opens and screens server addresses before they are remembered.
 * fromArguments picks --catalogue out of the command line, stored and store read and write one key
 * of an INI settings file, and forWindow prefers the command line's value over the stored one.
 * refusal checks, in order, an empty address, the server form, and a password found by
 * holdsPassword.
 */
#include "app/CatalogueChoice.h"

#include "db/PgConnection.h"

#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

QString CatalogueChoice::fromArguments(const QStringList& arguments) {
    const QString option = QStringLiteral("--catalogue");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == option && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (arg.startsWith(option + u'='))
            return arg.mid(option.size() + 1);
    }
    return {};
}

QString CatalogueChoice::stored(const QString& settingsFile) {
    if (settingsFile.isEmpty())
        return {};
    const QSettings settings(settingsFile, QSettings::IniFormat);
    return settings.value(QLatin1String(SettingsKey)).toString().trimmed();
}

void CatalogueChoice::store(const QString& settingsFile, const QString& address) {
    if (settingsFile.isEmpty())
        return;
    QSettings settings(settingsFile, QSettings::IniFormat);
    // Removing the key makes stored() give empty, the local file, again.
    if (address.isEmpty())
        settings.remove(QLatin1String(SettingsKey));
    else
        settings.setValue(QLatin1String(SettingsKey), address);
    settings.sync();
}

QString CatalogueChoice::forWindow(const QString& given, const QString& settingsFile) {
    return !given.isEmpty() ? given : stored(settingsFile);
}

bool CatalogueChoice::holdsPassword(const QString& address) {
    // Read before any parse: an address QUrl cannot take (several hosts)
    // still shows "user:password@" in front of its hosts.
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const QString rest = scheme >= 0 ? address.mid(scheme + 3) : address;
    const qsizetype at = rest.indexOf(u'@');
    const qsizetype slash = rest.indexOf(u'/');
    if (at >= 0 && (slash < 0 || at < slash) && rest.left(at).contains(u':'))
        return true;
    const qsizetype question = address.indexOf(u'?');
    if (question < 0)
        return false;
    const QUrlQuery query(address.mid(question + 1));
    // Keys match without letter case, so "PASSWORD=x" counts too.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString CatalogueChoice::refusal(const QString& address) {
    if (address.trimmed().isEmpty())
        return tr("サーバーのアドレスを入力してください。");
    if (!PgConnection::isServerAddress(address.trimmed()))
        return tr("サーバーのアドレスは postgresql:// で始めてください"
                  "（例: postgresql://利用者@ホスト:5432/データベース）。");
    if (holdsPassword(address))
        return tr("パスワードを含むアドレスは保存できません。アドレスからパスワードを除き、"
                  "パスワードは ~/.pgpass か環境変数 PGPASSWORD に置いてください。");
    return {};
}
