// The full-size viewer's zoom and pan arithmetic.
#include "ui/shell/LVFullSizeViewerZoom.hpp"

#include <algorithm>
#include <cmath>

void LVFullSizeViewerZoom::setImageSize(const QSizeF& size) {
    image_ = size;
    fit_ = true;
}

void LVFullSizeViewerZoom::setViewSize(const QSizeF& size) {
    if (fit_) {
        view_ = size;
        return;
    }
    // The photo point at the old centre stays at the centre.
    const QPointF centre = viewCentre();
    view_ = size;
    origin_ += viewCentre() - centre;
    clampOrigin();
}

double LVFullSizeViewerZoom::fitZoom() const {
    if (image_.isEmpty() || view_.isEmpty()) return 1.0;
    return std::min({1.0, view_.width() / image_.width(), view_.height() / image_.height()});
}

double LVFullSizeViewerZoom::zoom() const {
    return fit_ ? fitZoom() : zoom_;
}

void LVFullSizeViewerZoom::zoomToFit() {
    fit_ = true;
}

void LVFullSizeViewerZoom::setZoom(double zoom, const QPointF& anchor) {
    if (image_.isEmpty() || view_.isEmpty() || !(zoom > 0)) return;
    const double low = std::min(kMinimumZoom, fitZoom());
    zoom = std::clamp(zoom, low, kMaximumZoom);
    const QRectF before = imageRect();
    const double old = this->zoom();
    // The photo point under the anchor, before and after.
    const QPointF point = (anchor - before.topLeft()) / old;
    fit_ = false;
    zoom_ = zoom;
    origin_ = anchor - point * zoom;
    clampOrigin();
}

void LVFullSizeViewerZoom::zoomOut(const QPointF& anchor) {
    const double next = zoom() / kStep;
    // Stepping out past the fitted size lands on it, as people expect of a "fit" stop.
    if (!fit_ && zoom() > fitZoom() && next <= fitZoom())
        zoomToFit();
    else
        setZoom(next, anchor);
}

void LVFullSizeViewerZoom::pan(const QPointF& delta) {
    if (fit_) return;
    origin_ += delta;
    clampOrigin();
}

void LVFullSizeViewerZoom::clampOrigin() {
    const double w = image_.width() * zoom_, h = image_.height() * zoom_;
    // Overfilling: no edge comes away from the view's edge; smaller: centred.
    origin_.setX(w > view_.width() ? std::clamp(origin_.x(), view_.width() - w, 0.0)
                                   : (view_.width() - w) / 2);
    origin_.setY(h > view_.height() ? std::clamp(origin_.y(), view_.height() - h, 0.0)
                                    : (view_.height() - h) / 2);
}

QRectF LVFullSizeViewerZoom::imageRect() const {
    if (image_.isEmpty()) return {};
    if (!fit_) return {origin_, image_ * zoom_};
    const QSizeF size = image_ * fitZoom();
    return {QPointF((view_.width() - size.width()) / 2, (view_.height() - size.height()) / 2),
            size};
}

bool LVFullSizeViewerZoom::canPan() const {
    const QRectF r = imageRect();
    return r.width() > view_.width() + 0.5 || r.height() > view_.height() + 0.5;
}
