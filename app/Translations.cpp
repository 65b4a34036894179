/*
 * Loads one translator chosen by the locale's language: English gets the embedded translation of
 * the program's texts, any other language gets Qt's Japanese qtbase file from Qt's translations
 * folder.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator* installTranslations(QCoreApplication& app, const QLocale& locale) {
    auto* translator = new QTranslator(&app);
    const bool loaded = locale.language() == QLocale::English
                            ? translator->load(QStringLiteral(":/i18n/tobrel_en.qm"))
                            // The window's own texts are Japanese: Qt's must match them,
                            // also under the C locale.
                            : translator->load(QLocale(QLocale::Japanese, QLocale::Japan),
                                               QStringLiteral("qtbase"), QStringLiteral("_"),
                                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // A translator that failed to load is deleted here, not left parented to app, and nothing is
    // installed.
    if (!loaded) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}
