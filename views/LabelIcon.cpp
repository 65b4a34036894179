/*
 * Builds icons whose picture is a label on a rounded, coloured plate, painted by an icon engine at
 * whatever size Qt asks for. labelIcon wraps a new engine, and labelButton puts that icon on a
 * flat, icon-only tool button. The button's icon size is the plate's own size, and the button uses
 * the label as its accessible name and tooltip. Every size the engine reports or paints goes
 * through fit, so the plate's aspect ratio is kept. draw then scales plate units onto the target
 * rectangle, so the outline, corners and text all grow together.
 */
#include "views/LabelIcon.h"

#include <QFont>
#include <QFontMetrics>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

namespace {

// Paints the plate at whatever size and pixel ratio it is asked for, in
// place of one bitmap that a high-density screen would blow up.
class LabelIconEngine : public QIconEngine {
public:
    LabelIconEngine(QString label, LabelPlate plate) : m_label(std::move(label)), m_plate(plate) {
        if (m_plate.size.isEmpty()) {
            QFont font;
            font.setPixelSize(m_plate.fontPixels);
            font.setBold(true);
            const QFontMetrics metrics(font);
            // Without a given size, the plate is the text's advance plus 28, at least 72 wide, and
            // always 36 high: a label 30 px wide gives 72×36, one 100 px wide gives 128×36.
            m_plate.size = QSize(std::max(72, metrics.horizontalAdvance(m_label) + 28), 36);
        }
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        draw(*painter, actualRect(rect), mode);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // Asked for in device pixels when the screen is scaled: the icon
        // sets the ratio on what it gets back.
        const QSize fitted = fit(size);
        QPixmap pixmap(fitted);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        draw(p, QRectF(QPointF(0, 0), QSizeF(fitted)), mode);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return fit(size); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_plate.size}; }

    QIconEngine* clone() const override { return new LabelIconEngine(*this); }

    QString key() const override { return QStringLiteral("LabelIconEngine"); }

private:
    // The plate's shape kept: as large as asked for, never wider or taller.
    [[nodiscard]] QSize fit(const QSize& size) const {
        // A 128×36 plate asked for 64×64 comes back as 64×18; asked for 256×72 it comes back as
        // 256×72.
        return m_plate.size.scaled(size, Qt::KeepAspectRatio);
    }
    [[nodiscard]] QRectF actualRect(const QRect& rect) const {
        QRectF r(QPointF(0, 0), QSizeF(fit(rect.size())));
        // The fitted plate is centred in the rectangle the caller gave, so a square button shows a
        // wide plate with equal margins above and below.
        r.moveCenter(QRectF(rect).center());
        return r;
    }

    void draw(QPainter& p, const QRectF& target, QIcon::Mode mode) const {
        // Disabled mode keeps the hue and brightness but drops the saturation to 0, giving a grey
        // plate.
        const QColor base = mode == QIcon::Disabled ? QColor::fromHsv(m_plate.colour.hsvHue(), 0,
                                                                      m_plate.colour.value())
                                                    : m_plate.colour;
        const QSizeF logical(m_plate.size);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(target.topLeft());
        // After this, all coordinates, the corner radii and the font's pixel size are in plate
        // units, so the text shrinks with the plate.
        p.scale(target.width() / logical.width(), target.height() / logical.height());
        const QRectF plate(QPointF(0, 0), logical);
        p.setPen(base.darker(140));
        // The shaded plate runs from lighter(150) at the top to the plain colour at the bottom,
        // inset by 1 with radius 8. The flat plate is inset by half a unit with radius 7.
        if (m_plate.shaded) {
            QLinearGradient g(0, 0, 0, logical.height());
            g.setColorAt(0, base.lighter(150));
            g.setColorAt(1, base);
            p.setBrush(g);
            p.drawRoundedRect(plate.adjusted(1, 1, -1, -1), 8, 8);
        } else {
            p.setBrush(base);
            p.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        }
        QFont font;
        font.setPixelSize(m_plate.fontPixels);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(plate, Qt::AlignCenter, m_label);
        p.restore();
    }

    QString m_label;
    LabelPlate m_plate;
};

} // namespace

QIcon labelIcon(const QString& label, const LabelPlate& plate) {
    return QIcon(new LabelIconEngine(label, plate));
}

QToolButton* labelButton(const QString& objectName, const QString& label, const LabelPlate& plate,
                         QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QIcon icon = labelIcon(label, plate);
    button->setIcon(icon);
    // availableSizes always holds exactly the plate size, so the button shows the plate at its
    // natural size.
    button->setIconSize(icon.availableSizes().value(0));
    button->setAccessibleName(label);
    button->setToolTip(label);
    return button;
}

QToolButton* labelButton(const QString& objectName, const QString& label, const QColor& plate,
                         QWidget* parent) {
    // With only a colour, the plate is measured from the label, with a 16 px bold font and no
    // shading.
    return labelButton(objectName, label, LabelPlate{plate, {}, 16, false}, parent);
}
