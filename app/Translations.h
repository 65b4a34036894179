#pragma once

class QCoreApplication;
class QLocale;
class QTranslator;

// The program's texts are written in Japanese. When the locale's language is
// English, installs the English translation of them (embedded as
// :/i18n/tobrel_en.qm) and leaves Qt's own texts English. For every other
// locale, the C locale of a service or a test included, the texts stay
// Japanese and Qt's own Japanese texts (standard buttons such as キャンセル,
// はい; the file dialogs) are loaded to match; Qt's file comes from Debian's
// qt6-translations-l10n, without it Qt's texts stay English. Returns the
// installed translator, owned by app (deleting it uninstalls it), or null
// when none was loaded.
QTranslator* installTranslations(QCoreApplication& app, const QLocale& locale);
