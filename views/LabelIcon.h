#pragma once

#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>

class QToolButton;
class QWidget;

// How an image-only button's plate looks: its size in device-independent
// pixels (empty: as wide as the label needs, 36 high), the label's font
// size, and a shade from light to the colour.
struct LabelPlate {
    QColor colour;
    QSize size;
    int fontPixels = 16;
    bool shaded = false;
};

// The picture of an image-only button: its label drawn on a coloured plate,
// so the button shows what assistive technology reads out. Drawn afresh at
// the device pixel ratio of the screen it is shown on, so it stays sharp
// when scaled.
[[nodiscard]] QIcon labelIcon(const QString& label, const LabelPlate& plate);

// A flat image-only button showing `label`, reachable by that name.
[[nodiscard]] QToolButton* labelButton(const QString& objectName, const QString& label,
                                       const LabelPlate& plate, QWidget* parent);
[[nodiscard]] QToolButton* labelButton(const QString& objectName, const QString& label,
                                       const QColor& plate, QWidget* parent);
