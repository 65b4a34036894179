#include "views/DriveComboBox.h"

#include "scan/FileNameCodec.h"

#include <QSet>
#include <QSignalBlocker>

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent), m_source(&mountedVolumes) {
    // A long mount point or label must not widen its window past a small
    // screen; the open list shows every entry in full.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
}

void DriveComboBox::refresh(const QString& fallback) {
    const QString previous = currentRoot();
    const QSignalBlocker block(this);
    clear();
    QSet<QString> seen;
    for (const VolumeInfo& v : m_source()) {
        // Virtual file systems have no root to walk; a root mounted twice is listed once.
        if (!v.driveType.has_value() || seen.contains(v.root))
            continue;
        seen.insert(v.root);
        QString text = displayFileName(v.root);
        if (!v.label.isEmpty())
            text += QStringLiteral("  [%1]").arg(v.label);
        text += QStringLiteral("  (%1)").arg(v.fsType);
        addItem(text, v.root);
    }
    int i = findData(previous.isEmpty() ? fallback : previous);
    if (i < 0)
        i = findData(fallback);
    setCurrentIndex(i >= 0 ? i : (count() > 0 ? 0 : -1));
}

bool DriveComboBox::selectRoot(const QString& root) {
    const int i = findData(root);
    if (i < 0)
        return false;
    setCurrentIndex(i);
    return true;
}

void DriveComboBox::showPopup() {
    refresh();
    QComboBox::showPopup();
}
