/*
 * Paints the start-up splash at a fixed 500 by 300 size. The gradient, outline and title are drawn
 * once into the pixmap given to QSplashScreen. drawContents paints the list item, the progress bar
 * and the version over it on each repaint. setProgress clamps its value and repaints at once, so
 * the bar moves even while start-up work keeps the event loop busy.
 */
#include "views/Splash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int Width = 500;
constexpr int Height = 300;

// Drawn at the screen's pixel ratio, so the title stays sharp when scaled.
QPixmap background() {
    const qreal ratio = qApp->devicePixelRatio();
    // The pixmap is sized in device pixels and the ratio is set back on it, so the painting below
    // stays in 500 by 300 logical units. At ratio 2 it holds 1000 by 600 pixels.
    QPixmap pix(QSize(Width, Height) * ratio);
    pix.setDevicePixelRatio(ratio);
    QPainter p(&pix);
    QLinearGradient g(0, 0, 0, Height);
    g.setColorAt(0.0, QColor(0xFF, 0xF4, 0xE6));
    g.setColorAt(1.0, QColor(0xF2, 0xD8, 0xB8));
    p.fillRect(QRect(0, 0, Width, Height), g);
    p.setPen(QColor(0xA4, 0x53, 0x02));
    p.drawRect(QRect(0, 0, Width - 1, Height - 1));
    QFont title = p.font();
    title.setPointSize(30);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 40, Width, 80), Qt::AlignCenter, QStringLiteral("Tobrel"));
    return pix;
}

} // namespace

TSplash::TSplash(const QString& version)
    : QSplashScreen(background()), m_version(QStringLiteral("Version: ") + version),
      m_item(tr("データベースファイル読み込み中...")) {
    setObjectName(QStringLiteral("AdvSplashScreen1"));
}

void TSplash::setProgress(int percent) {
    m_progress = std::clamp(percent, 0, 100);
    repaint();
}

void TSplash::drawContents(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPointSize(9);
    painter->setFont(f);
    // The list item.
    painter->setPen(QColor(0xA4, 0x53, 0x02));
    painter->drawText(QRect(150, 180, Width - 160, 50), Qt::AlignLeft | Qt::AlignVCenter, m_item);
    // The progress bar with its value.
    const QRect bar(50, 250, 400, 18);
    painter->setPen(QColor(0x80, 0x60, 0x40));
    painter->setBrush(Qt::white);
    painter->drawRect(bar);
    painter->setBrush(QColor(0xE0, 0x8A, 0x2E));
    painter->setPen(Qt::NoPen);
    // The fill starts one pixel inside the outline and grows with the value: at 50 it is 399 * 50
    // / 100 = 199 wide.
    painter->drawRect(bar.x() + 1, bar.y() + 1, (bar.width() - 1) * m_progress / 100,
                      bar.height() - 1);
    painter->setPen(Qt::black);
    painter->drawText(bar, Qt::AlignCenter, QStringLiteral("%1%").arg(m_progress));
    // The version, bottom left.
    painter->drawText(QRect(280, Height - 26, Width - 290, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      m_version);
}
