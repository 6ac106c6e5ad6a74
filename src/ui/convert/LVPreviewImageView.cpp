// The preview image view: fitted, zoomed and panned, alone or as a before/after comparison.
#include "ui/convert/LVPreviewImageView.hpp"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// How far from the divider a press still takes it, in points.
constexpr double kDividerGrip = 8.0;

}  // namespace

LVPreviewImageView::LVPreviewImageView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Mouse tracking delivers moves without a pressed button, so hovering over the divider can
    // change the cursor.
    setMouseTracking(true);  // the divider's cursor
}

void LVPreviewImageView::setImage(const QImage& image) {
    image_ = image;
    // Leaves comparison and drops the result; warning_ is left as it was.
    after_ = QImage();
    comparing_ = false;
    afterFailed_ = false;
    unsetCursor();
    update();
}

void LVPreviewImageView::setComparison(const QImage& before, const QImage& after, bool failed) {
    image_ = before;
    after_ = after;
    comparing_ = true;
    // A failure counts only when there is no result image; a failed flag that comes with an image
    // still draws the image.
    afterFailed_ = failed && after.isNull();
    warning_ = false;
    update();
}

void LVPreviewImageView::setShowsWarning(bool warning) {
    warning_ = warning;
    update();
}

void LVPreviewImageView::setSplitPosition(double position) {
    position = std::clamp(position, 0.0, 1.0);
    // An unchanged value neither repaints nor emits, so a handler that sets the position back from
    // the signal does not loop.
    if (position == split_) return;
    split_ = position;
    update();
    emit splitPositionChanged(split_);
}

void LVPreviewImageView::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    update();
}

void LVPreviewImageView::setLocation(QPointF location) {
    // The location is a fraction of the overflow on each axis: -0.5 or 0.5 brings that edge of the
    // picture to the view's edge.
    location_ = {std::clamp(location.x(), -0.5, 0.5), std::clamp(location.y(), -0.5, 0.5)};
    update();
}

QSizeF LVPreviewImageView::naturalSize() const {
    // With no original, comparison uses the result's size; otherwise the size is empty and nothing
    // is drawn.
    if (image_.isNull()) return comparing_ && !after_.isNull() ? QSizeF(after_.size()) : QSizeF();
    QSizeF size = image_.size();
    if (comparing_ && !after_.isNull()) {
        // An enlarging chain makes the result the larger one: both are shown at its size.
        const double k =
            std::max({1.0, after_.width() / size.width(), after_.height() / size.height()});
        size *= k;
    }
    return size;
}

QRectF LVPreviewImageView::imageRect() const {
    const QSizeF natural = naturalSize();
    if (natural.isEmpty()) return {};
    const double dpr = devicePixelRatioF();  // images come in device pixels
    // At a ratio of 2, 2000 device pixels become 1000 points.
    QSizeF size(natural.width() / dpr, natural.height() / dpr);
    // Fitted, never enlarged.
    const double fit = std::min({1.0, width() / size.width(), height() / size.height()});
    size = QSizeF(std::trunc(size.width() * fit * zoom_), std::trunc(size.height() * fit * zoom_));
    QPointF origin(std::trunc((width() - size.width()) / 2),
                   std::trunc((height() - size.height()) / 2));
    // Pan applies only on an axis that overflows. In that example, origin x is (500 − 1000) / 2 =
    // −250; location 0.5 takes away 0.5 × 500, giving −500, so the right edge meets the view's
    // right edge.
    if (size.width() > width()) origin.rx() -= std::trunc(location_.x() * (size.width() - width()));
    if (size.height() > height())
        origin.ry() -= std::trunc(location_.y() * (size.height() - height()));
    return {origin, size};
}

QRectF LVPreviewImageView::afterRect() const {
    const QRectF r = imageRect();
    if (after_.isNull() || r.isEmpty()) return r;
    // The result keeps its own proportions inside the shared rectangle (a crop changes them).
    const double k = std::min(r.width() / after_.width(), r.height() / after_.height());
    const QSizeF size(after_.width() * k, after_.height() * k);
    return {r.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

QRectF LVPreviewImageView::visibleImageRect() const {
    return imageRect().intersected(QRectF(rect()));
}

double LVPreviewImageView::dividerX() const {
    // Of the part in view, so that zooming in never pushes the divider out of sight.
    const QRectF r = visibleImageRect();
    // The split fraction is applied to the visible part, not to the whole rectangle.
    return r.left() + split_ * r.width();
}

bool LVPreviewImageView::nearDivider(QPointF position) const {
    const QRectF r = visibleImageRect();
    // A press takes the divider within kDividerGrip points of it horizontally, only within the
    // visible picture vertically, and only in comparison.
    return comparing_ && !r.isEmpty() && std::abs(position.x() - dividerX()) <= kDividerGrip &&
           position.y() >= r.top() && position.y() <= r.bottom();
}

void LVPreviewImageView::paintWarning(QPainter& painter, const QRectF& area) {
    const QIcon icon = QIcon::fromTheme(QStringLiteral("dialog-warning"),
                                        style()->standardIcon(QStyle::SP_MessageBoxWarning));
    const QPointF c = area.center();
    // The icon is 48×48, centred on the area.
    icon.paint(&painter, QRect(int(c.x()) - 24, int(c.y()) - 24, 48, 48));
}

void LVPreviewImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The warning takes the place of everything else, even in comparison.
    if (warning_) {
        paintWarning(p, rect());
        return;
    }
    // With nothing to draw, the icon appears only for a failed result in comparison.
    if (image_.isNull() && !(comparing_ && !after_.isNull())) {
        if (comparing_ && afterFailed_) paintWarning(p, rect());
        return;
    }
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
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!comparing_) {
        p.fillRect(r, QBrush(tile));
        p.drawImage(r, image_);
        return;
    }
    const double x = dividerX();
    const QRectF left(QPointF(r.left(), r.top()), QPointF(x, r.bottom()));
    const QRectF right(QPointF(x, r.top()), QPointF(r.right(), r.bottom()));
    p.save();
    p.setClipRect(left);
    // The checkerboard fills the whole shared rectangle but is clipped to the left of the divider,
    // together with the original.
    p.fillRect(r, QBrush(tile));
    if (!image_.isNull()) p.drawImage(r, image_);
    p.restore();
    p.save();
    p.setClipRect(right);
    if (!after_.isNull()) {
        const QRectF a = afterRect();
        // Behind the result, the checkerboard covers only its own rectangle, so the bands beside a
        // result of other proportions stay unpainted.
        p.fillRect(a, QBrush(tile));
        p.drawImage(a, after_);
    } else if (afterFailed_) {
        paintWarning(p, right);
    }
    p.restore();

    // The divider: a line with a grip, and which side is which.
    const QRectF visible = r.intersected(rect());
    const QColor line = palette().color(QPalette::Highlight);
    p.setRenderHint(QPainter::Antialiasing);
    // A wide line in the Base colour under a thin Highlight line keeps the divider visible on both
    // light and dark pictures.
    p.setPen(QPen(palette().color(QPalette::Base), 3));
    p.drawLine(QPointF(x, visible.top()), QPointF(x, visible.bottom()));
    p.setPen(QPen(line, 1.5));
    p.drawLine(QPointF(x, visible.top()), QPointF(x, visible.bottom()));
    const QPointF grip(x, visible.center().y());
    p.setBrush(palette().color(QPalette::Base));
    // A filled circle with two chevrons pointing outwards shows that the divider moves sideways.
    p.drawEllipse(grip, 9, 9);
    p.drawLine(grip + QPointF(-4, 0), grip + QPointF(-1.5, -3));
    p.drawLine(grip + QPointF(-4, 0), grip + QPointF(-1.5, 3));
    p.drawLine(grip + QPointF(4, 0), grip + QPointF(1.5, -3));
    p.drawLine(grip + QPointF(4, 0), grip + QPointF(1.5, 3));

    const QFontMetricsF metrics(font());
    auto label = [&](const QString& text, bool onLeft) {
        const double w = metrics.horizontalAdvance(text) + 12, h = metrics.height() + 4;
        const double lx = onLeft ? x - w - 8 : x + 8;
        const QRectF box(lx, visible.top() + 8, w, h);
        // A label that would reach past the visible edge is skipped rather than clipped, for
        // example when the divider is near that edge.
        if (onLeft ? box.left() < visible.left() : box.right() > visible.right()) return;
        QPainterPath path;
        path.addRoundedRect(box, h / 2, h / 2);
        QColor shade(0, 0, 0, 150);
        p.fillPath(path, shade);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, text);
    };
    label(QString::fromStdString(lv::localized("Before")), true);
    label(QString::fromStdString(lv::localized("After")), false);
}

void LVPreviewImageView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        const double before = zoom_;
        // Each step is √2, so two steps double the zoom; setZoom clamps the result, which can
        // leave the zoom unchanged at either end.
        setZoom(delta.y() > 0 ? zoom_ * std::sqrt(2.0) : zoom_ / std::sqrt(2.0));
        const QRectF r = imageRect();
        // When the zoom changed and the pointer is on the picture, the pointer's fraction of the
        // new rectangle, shifted by −0.5, becomes the location.
        if (before != zoom_ && r.contains(event->position()))
            setLocation({(event->position().x() - r.left()) / r.width() - 0.5,
                         (event->position().y() - r.top()) / r.height() - 0.5});
    } else {
        const QRectF r = imageRect();
        // Without Ctrl, the wheel pans by its delta as a fraction of the rectangle's size, only on
        // an axis that overflows.
        setLocation(location_ - QPointF(r.width() > width() ? delta.x() / r.width() : 0,
                                        r.height() > height() ? delta.y() / r.height() : 0));
    }
    emit zoomChanged(zoom_, location_);
    event->accept();
}

void LVPreviewImageView::mousePressEvent(QMouseEvent* event) {
    dragFrom_ = event->position();
    // The starting point and location are kept so that a drag pans relative to where it began.
    locationFrom_ = location_;
    draggingDivider_ = event->button() == Qt::LeftButton && nearDivider(event->position());
}

void LVPreviewImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        // Hovering: the divider shows that it moves.
        if (nearDivider(event->position()))
            setCursor(Qt::SplitHCursor);
        else
            unsetCursor();
        return;
    }
    if (draggingDivider_) {
        const QRectF v = visibleImageRect();
        // setSplitPosition clamps, so a drag past the visible picture pins the divider to its
        // edge.
        if (v.width() > 0) setSplitPosition((event->position().x() - v.left()) / v.width());
        return;
    }
    const QRectF r = imageRect();
    const QPointF d = event->position() - dragFrom_;
    const double ox = r.width() - width(), oy = r.height() - height();
    // The location moves by the drag as a fraction of the overflow. Dragging 100 points with 500
    // of overflow changes it by 0.2, which moves the origin by 100 points, so the picture follows
    // the pointer.
    setLocation(locationFrom_ - QPointF(ox > 0 ? d.x() / ox : 0, oy > 0 ? d.y() / oy : 0));
    emit zoomChanged(zoom_, location_);
}

void LVPreviewImageView::mouseReleaseEvent(QMouseEvent*) {
    draggingDivider_ = false;
}

}  // namespace lv::ui
