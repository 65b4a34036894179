// Folder analysis and model detection.
#include "app/Main.h"

void TMainForm::FolderAnalysys(const QString& HDD) {
    Q_UNUSED(HDD);
}

bool TMainForm::RegistFolder2(int num, int totalnum, const QString& HDD) {
    Q_UNUSED(num);
    Q_UNUSED(totalnum);
    Q_UNUSED(HDD);
    return false;
}

void TMainForm::SearchQXModel(const QString& HDD) {
    Q_UNUSED(HDD);
}

void TMainForm::QXModelSerch(const QString& HDD) {
    Q_UNUSED(HDD);
}

void TMainForm::QXModelReg(const QString& HDD, bool flag, QListWidget* LBox) {
    Q_UNUSED(HDD);
    Q_UNUSED(flag);
    Q_UNUSED(LBox);
}

void TMainForm::QXModelCreate(const QString& lst) {
    Q_UNUSED(lst);
}
