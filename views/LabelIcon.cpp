#include "views/LabelIcon.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

QIcon labelIcon(const QString& label, const QColor& plate) {
    QFont font;
    font.setPixelSize(16);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int width = std::max(72, metrics.horizontalAdvance(label) + 28);
    const int height = 36;
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(plate.darker(140));
    p.setBrush(plate);
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 7, 7);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, label);
    p.end();
    return QIcon(pixmap);
}

QToolButton* labelButton(const QString& objectName, const QString& label, const QColor& plate,
                         QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QIcon icon = labelIcon(label, plate);
    button->setIcon(icon);
    button->setIconSize(icon.availableSizes().value(0));
    button->setAccessibleName(label);
    button->setToolTip(label);
    return button;
}
