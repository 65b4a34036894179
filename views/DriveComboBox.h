#pragma once

#include "scan/Volumes.h"

#include <QComboBox>

#include <functional>

// A drop-down list of the mounted volumes that can be walked: root, label and
// file-system type shown, the root (with its trailing '/') as item data. The
// list is read again each time it drops down, so a disk plugged in after
// start-up can be chosen.
class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveComboBox(QWidget* parent = nullptr);

    // Reads the volumes again, keeping the chosen root when it is still there
    // (else `fallback`, else the first volume). Emits no change signals.
    void refresh(const QString& fallback = {});
    // Chooses the volume with this root; false when it is not listed.
    bool selectRoot(const QString& root);
    [[nodiscard]] QString currentRoot() const { return currentData().toString(); }

    // Where the volumes come from (tests give a fixed list).
    void setVolumeSource(std::function<QList<VolumeInfo>()> source) {
        m_source = std::move(source);
    }

    void showPopup() override;

private:
    std::function<QList<VolumeInfo>()> m_source;
};
