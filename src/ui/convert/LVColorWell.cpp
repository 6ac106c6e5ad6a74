/*
 * Draws a colour swatch on a tool button and lets the user pick a new colour from the Qt colour
 * dialog with alpha, emitting colorChosen only for a real change; setColor updates the shown
 * colour and tooltip without emitting. The two static helpers convert between the stages' colour
 * values and QColor.
 */
#include "ui/convert/LVColorWell.hpp"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <algorithm>
#include <vector>

#include "convert/LVStageParameter.hpp"
#include "util/Localization.hpp"

namespace lv::ui {

LVColorWell::LVColorWell(QWidget* parent) : QToolButton(parent) {
    setMinimumSize(44, 22);
    connect(this, &QToolButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(
            color_, this, QString::fromStdString(lv::localized("Choose a Color")),
            QColorDialog::ShowAlphaChannel);
        // A cancelled dialog returns an invalid colour and picking the current colour is ignored,
        // so colorChosen always means a change.
        if (chosen.isValid() && chosen != color_) {
            setColor(chosen);
            emit colorChosen(chosen);
        }
    });
}

void LVColorWell::setColor(const QColor& color) {
    color_ = color;
    setToolTip(color.name(QColor::HexArgb));
    update();
}

void LVColorWell::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    QPainter p(this);
    // The swatch sits 5 pixels inside the button; its outline is shrunk by one pixel so it stays
    // within the swatch.
    const QRect swatch = rect().adjusted(5, 5, -5, -5);
    // Checks behind a translucent colour show its alpha.
    p.fillRect(swatch, QBrush(palette().color(QPalette::Mid), Qt::Dense4Pattern));
    p.fillRect(swatch, color_);
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

QColor LVColorWell::colorForValue(const lvp::Value& value) {
    std::vector<double> c;
    // Components are clamped to 0…1 and the colour space is not read: two components are gray and
    // alpha ({0.5, 1} gives opaque mid gray), four are RGB and alpha, any other count gives black.
    if (const lvp::Value* components = value.find("components"); components && components->array())
        for (const lvp::Value& v : *components->array())
            c.push_back(std::clamp(v.realOr(0), 0.0, 1.0));
    if (c.size() == 2) return QColor::fromRgbF(float(c[0]), float(c[0]), float(c[0]), float(c[1]));
    if (c.size() == 4) return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
    return QColor(Qt::black);
}

lvp::Value LVColorWell::valueForColor(const QColor& color) {
    // Colours of any spec, such as HSV or CMYK, are converted to RGB first, so the value's
    // components are red, green, blue, alpha.
    const QColor rgb = color.toRgb();
    return LVStageArchive::makeColor("sRGB", {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()});
}

}  // namespace lv::ui
