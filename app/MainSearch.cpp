// The keyword search on one disk and on every disk.
#include "app/Main.h"

void TMainForm::searchFile(const QString& HDD, const QString& text) {
    Q_UNUSED(HDD);
    Q_UNUSED(text);
}

void TMainForm::releaseFilter() {}

void TMainForm::searchFileAll(const QString& HDD, const QString& text) {
    Q_UNUSED(HDD);
    Q_UNUSED(text);
}
