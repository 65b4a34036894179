#include "app/CatalogueChoice.h"
#include "app/CommandLine.h"
#include "app/Forms.h"
#include "app/Translations.h"
#include "db/PgConnection.h"
#include "ops/CatalogLocation.h"
#include "ops/InstanceLock.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>

#include <memory>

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
    TMainForm::Options options;
    // The catalogue's folder keeps the update files too, and the local
    // catalogue a server that cannot be reached gives way to.
    options.folder = CatalogLocation::folderFor(QCoreApplication::applicationDirPath());
    options.settingsFile = TMainForm::userSettingsFile();
    options.catalogue = CatalogueChoice::forWindow(
        CatalogueChoice::fromArguments(QCoreApplication::arguments()), options.settingsFile);
    // One program at a time works on a catalogue file; a server's catalogue
    // is shared by every program that names it.
    std::unique_ptr<InstanceLock> lock;
    if (!PgConnection::isServerAddress(options.catalogue)) {
        const QString file = options.catalogue.isEmpty()
                                 ? QDir(options.folder).filePath(QStringLiteral("Vinmark.mdb"))
                                 : QFileInfo(options.catalogue).absoluteFilePath();
        lock = std::make_unique<InstanceLock>(file);
        if (!lock->tryLock()) {
            QMessageBox::warning(nullptr, QStringLiteral("Tobrel"), lock->refusalText());
            return 1;
        }
        options.startupNotice = lock->takeOverText();
    }
    auto MainForm = createForms(options);
    MainForm->showOnScreen();
    return QApplication::exec();
}
