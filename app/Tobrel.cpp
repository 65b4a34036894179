#include "app/Forms.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tobrel"));
    app.setApplicationVersion(QStringLiteral(TOBREL_VERSION));
    auto MainForm = createForms(TMainForm::Options{});
    MainForm->showMaximized();
    return QApplication::exec();
}
