#include "app/CommandLine.h"
#include "app/Forms.h"
#include "app/Translations.h"
#include "ops/CatalogLocation.h"
#include "ops/InstanceLock.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMessageBox>

int main(int argc, char** argv) {
    // A command (or --help) runs without a window, and without a display.
    if (CommandLine::wanted(argc, argv)) {
        QCoreApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("Tobrel"));
        app.setApplicationVersion(QStringLiteral(TOBREL_VERSION));
        installTranslations(app, QLocale());
        return CommandLine::run(argc, argv);
    }
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tobrel"));
    app.setApplicationVersion(QStringLiteral(TOBREL_VERSION));
    installTranslations(app, QLocale());
    // The catalogue, its lock and the update files share one folder.
    const QString folder = CatalogLocation::folderFor(QCoreApplication::applicationDirPath());
    InstanceLock lock(QDir(folder).filePath(QStringLiteral("Vinmark.mdb")));
    if (!lock.tryLock()) {
        QMessageBox::warning(nullptr, QStringLiteral("Tobrel"), lock.refusalText());
        return 1;
    }
    TMainForm::Options options;
    options.folder = folder;
    options.startupNotice = lock.takeOverText();
    options.settingsFile = TMainForm::userSettingsFile();
    auto MainForm = createForms(options);
    MainForm->showOnScreen();
    return QApplication::exec();
}
