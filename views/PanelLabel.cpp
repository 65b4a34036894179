/*
 * Its size hint is the larger of the preferred width and the text's width. Its minimum hint is
 * only the fixed minimum width, so a layout may squeeze it that far.
 */
#include "views/PanelLabel.h"

#include <algorithm>

PanelLabel::PanelLabel(int preferred, int minimum, QWidget* parent)
    : QLabel(parent), m_preferred(preferred), m_minimum(minimum) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize PanelLabel::sizeHint() const {
    const QSize text = QLabel::sizeHint();
    return {std::max(m_preferred, text.width()), text.height()};
}

QSize PanelLabel::minimumSizeHint() const {
    return {m_minimum, QLabel::minimumSizeHint().height()};
}
