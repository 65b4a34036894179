#pragma once

#include <QComboBox>

// A tool window's list of disks. Another program sharing the catalogue may
// register or delete a disk at any time: the list asks to be read again
// each time it drops down, before its entries are shown.
class DiskComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DiskComboBox(QWidget* parent = nullptr);

    void showPopup() override;

Q_SIGNALS:
    // Emitted when the list is about to drop down; a slot connected directly
    // may refill it, and the refilled entries are the ones shown.
    void aboutToDropDown();
};
