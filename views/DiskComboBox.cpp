/*
 * Emits aboutToDropDown before the base class opens the popup, so a directly connected slot
 * refills the list first.
 */
#include "views/DiskComboBox.h"

DiskComboBox::DiskComboBox(QWidget* parent) : QComboBox(parent) {}

void DiskComboBox::showPopup() {
    Q_EMIT aboutToDropDown();
    QComboBox::showPopup();
}
