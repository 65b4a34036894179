#pragma once

class QCoreApplication;
class QLocale;
class QTranslator;

// Loads Qt's own Japanese texts (standard buttons such as キャンセル, はい;
// the file dialogs) for every locale but English, whose users get Qt's
// English. Qt's file comes from Debian's qt6-translations-l10n; without it
// Qt's texts stay English. Returns the installed translator, owned by app
// (deleting it uninstalls it), or null when none was loaded.
QTranslator* installTranslations(QCoreApplication& app, const QLocale& locale);
