#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

// The picture of an image-only button: its label drawn on a coloured plate,
// so the button shows what assistive technology reads out.
[[nodiscard]] QIcon labelIcon(const QString& label, const QColor& plate);

// A flat image-only button showing `label`, reachable by that name.
[[nodiscard]] QToolButton* labelButton(const QString& objectName, const QString& label,
                                       const QColor& plate, QWidget* parent);
