// Switching the browser to another disk, and deleting a disk.
#include "app/Main.h"

void TMainForm::TableChange(const QString& HDD) {
    Q_UNUSED(HDD);
}

void TMainForm::DeleteTable(const QString& HDD) {
    Q_UNUSED(HDD);
}
