#include "views/ProjectFrm.h"

#include "app/Main.h"

TfrmProject::TfrmProject(TMainForm& main, QWidget* parent) : QWidget(parent), m_main(main) {
    setObjectName(QStringLiteral("frmProject"));
    setWindowTitle(QStringLiteral("ファイルの設定"));
}
