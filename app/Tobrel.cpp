#include "app/Forms.h"
#include "ops/InstanceLock.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tobrel"));
    app.setApplicationVersion(QStringLiteral(TOBREL_VERSION));
    InstanceLock lock(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Vinmark.mdb")));
    if (!lock.tryLock()) {
        QMessageBox::warning(nullptr, QStringLiteral("Tobrel"), lock.refusalText());
        return 1;
    }
    TMainForm::Options options;
    options.startupNotice = lock.takeOverText();
    auto MainForm = createForms(options);
    MainForm->showMaximized();
    return QApplication::exec();
}
