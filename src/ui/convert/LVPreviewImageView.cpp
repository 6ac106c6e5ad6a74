#include "ui/convert/LVPreviewImageView.hpp"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace lv::ui {

LVPreviewImageView::LVPreviewImageView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void LVPreviewImageView::setImage(const QImage& image) {
    image_ = image;
    update();
}

void LVPreviewImageView::setShowsWarning(bool warning) {
    warning_ = warning;
    update();
}

void LVPreviewImageView::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    update();
}

void LVPreviewImageView::setLocation(QPointF location) {
    location_ = {std::clamp(location.x(), -0.5, 0.5), std::clamp(location.y(), -0.5, 0.5)};
    update();
}

QRectF LVPreviewImageView::imageRect() const {
    if (image_.isNull()) return {};
    const double dpr = devicePixelRatioF();  // images come in device pixels
    QSizeF size(image_.width() / dpr, image_.height() / dpr);
    // Fitted, never enlarged.
    const double fit = std::min({1.0, width() / size.width(), height() / size.height()});
    size = QSizeF(std::trunc(size.width() * fit * zoom_), std::trunc(size.height() * fit * zoom_));
    QPointF origin(std::trunc((width() - size.width()) / 2),
                   std::trunc((height() - size.height()) / 2));
    if (size.width() > width()) origin.rx() -= std::trunc(location_.x() * (size.width() - width()));
    if (size.height() > height())
        origin.ry() -= std::trunc(location_.y() * (size.height() - height()));
    return {origin, size};
}

void LVPreviewImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (warning_) {
        const QIcon icon = QIcon::fromTheme(QStringLiteral("dialog-warning"),
                                            style()->standardIcon(QStyle::SP_MessageBoxWarning));
        const QRect r(width() / 2 - 24, height() / 2 - 24, 48, 48);
        icon.paint(&p, r);
        return;
    }
    if (image_.isNull()) return;
    const QRectF r = imageRect();
    // A checkerboard in the palette's tones shows transparency.
    QPixmap tile(16, 16);
    tile.fill(palette().color(QPalette::Base));
    {
        QPainter t(&tile);
        const QColor dark = palette().color(QPalette::AlternateBase).darker(110);
        t.fillRect(0, 0, 8, 8, dark);
        t.fillRect(8, 8, 8, 8, dark);
    }
    p.fillRect(r, QBrush(tile));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, image_);
}

void LVPreviewImageView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        const double before = zoom_;
        setZoom(delta.y() > 0 ? zoom_ * std::sqrt(2.0) : zoom_ / std::sqrt(2.0));
        const QRectF r = imageRect();
        if (before != zoom_ && r.contains(event->position()))
            setLocation({(event->position().x() - r.left()) / r.width() - 0.5,
                         (event->position().y() - r.top()) / r.height() - 0.5});
    } else {
        const QRectF r = imageRect();
        setLocation(location_ - QPointF(r.width() > width() ? delta.x() / r.width() : 0,
                                        r.height() > height() ? delta.y() / r.height() : 0));
    }
    emit zoomChanged(zoom_, location_);
    event->accept();
}

void LVPreviewImageView::mousePressEvent(QMouseEvent* event) {
    dragFrom_ = event->position();
    locationFrom_ = location_;
}

void LVPreviewImageView::mouseMoveEvent(QMouseEvent* event) {
    const QRectF r = imageRect();
    const QPointF d = event->position() - dragFrom_;
    const double ox = r.width() - width(), oy = r.height() - height();
    setLocation(locationFrom_ - QPointF(ox > 0 ? d.x() / ox : 0, oy > 0 ? d.y() / oy : 0));
    emit zoomChanged(zoom_, location_);
}

}  // namespace lv::ui
