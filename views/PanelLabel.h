#pragma once

#include <QLabel>

// A status bar panel: as wide as `preferred` (or its text, when longer)
// while the window has room, down to `minimum` when it has not, so that the
// panels never hold the window wider than a small screen.
class PanelLabel : public QLabel {
    Q_OBJECT
public:
    PanelLabel(int preferred, int minimum, QWidget* parent);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    int m_preferred;
    int m_minimum;
};
