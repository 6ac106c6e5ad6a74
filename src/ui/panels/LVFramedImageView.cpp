// The framed picture of the info panel.
#include "ui/panels/LVFramedImageView.hpp"

#include <QPainter>

namespace {

constexpr double kOuterMargin = 10;  // room for the shadow
constexpr double kMat = 6;           // the mat around the picture

}  // namespace

LVFramedImageView::LVFramedImageView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void LVFramedImageView::setImage(const QImage& image) {
    image_ = image;
    update();
}

QRectF LVFramedImageView::imageRect() const {
    if (image_.isNull()) return {};
    const QRectF area = QRectF(rect()).adjusted(kOuterMargin + kMat, kOuterMargin + kMat,
                                                -kOuterMargin - kMat, -kOuterMargin - kMat);
    if (area.width() <= 0 || area.height() <= 0) return {};
    // Never enlarged beyond its pixels at this screen's scale.
    const QSizeF natural = QSizeF(image_.size()) / devicePixelRatioF();
    QSizeF size = natural;
    if (size.width() > area.width() || size.height() > area.height()) {
        size = natural.scaled(area.size(), Qt::KeepAspectRatio);
    }
    return QRectF(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
}

void LVFramedImageView::paintEvent(QPaintEvent*) {
    const QRectF picture = imageRect();
    if (picture.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF mat = picture.adjusted(-kMat, -kMat, kMat, kMat);
    // A soft shadow: a few widening, fading outlines below and to the right.
    QColor shadow = palette().color(QPalette::Shadow);
    for (int i = 4; i >= 1; --i) {
        shadow.setAlphaF(0.06 * (5 - i));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(mat.translated(1.5, 2.5).adjusted(-i, -i, i, i), 2 + i, 2 + i);
    }
    painter.setBrush(palette().color(QPalette::Light));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(mat);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture, image_);
}
