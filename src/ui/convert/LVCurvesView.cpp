/*
 * Draws the curve graph and turns mouse and keyboard input into LVCurvesGraph steps. Grid
 * coordinates are levels with y up; view coordinates add kInset and flip y, so level (0, 0) sits
 * at pixel (16, 271). A press starts tracking only when the graph accepts it, moves pass offsets
 * from the press point, and release merges points. Each edit emits didUpdate between
 * willStartTracking and didFinishTracking, so a listener can treat a drag or a key edit as one
 * step; noteCurvesViewChanged reports changes to assistive technology.
 */
#include "ui/convert/LVCurvesView.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/convert/LVCurvesViewAccessible.hpp"

namespace lv::ui {
namespace {

// One pixel per level 0…255; with both insets the widget is 288 × 288.
constexpr int kGrid = 256;
constexpr int kSlop = 8;  // presses this far outside the grid still count

}  // namespace

LVCurvesView::LVCurvesView(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    installCurvesViewAccessibility();
}

QSize LVCurvesView::sizeHint() const {
    return {kGrid + 2 * kInset, kGrid + 2 * kInset};
}

// The graph also resets its selection to point 0.
void LVCurvesView::setControlPoints(LVCurvesGraph::Points points) {
    graph_.setControlPoints(std::move(points));
    update();
    noteCurvesViewChanged(this);
}

void LVCurvesView::setCurveColor(const QColor& color) {
    curveColor_ = color;
    update();
}

QPointF LVCurvesView::gridToView(lvp::Point grid) {
    // E.g. level (255, 255) maps to pixel (271, 16).
    return {std::round(grid.x + kInset), std::round(kInset + LVCurvesGraph::kMaxLevel - grid.y)};
}

lvp::Point LVCurvesView::viewToGrid(QPointF view) {
    // The inverse, rounded to whole levels; presses in the slop area give levels outside 0…255,
    // which press() then matches only if within 8 levels of a point or the curve.
    return {std::round(view.x() - kInset),
            std::round(kInset + LVCurvesGraph::kMaxLevel - view.y())};
}

void LVCurvesView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QRectF grid(kInset, kInset, LVCurvesGraph::kMaxLevel, LVCurvesGraph::kMaxLevel);

    // Background: a ramp from dark to light along the input axis shows the levels.
    QLinearGradient ramp(grid.bottomLeft(), grid.bottomRight());
    ramp.setColorAt(0, pal.color(QPalette::Base).darker(115));
    ramp.setColorAt(1, pal.color(QPalette::Base));
    p.fillRect(grid, ramp);
    p.setPen(QPen(pal.color(QPalette::Mid), 1));
    // Five lines each way, at every quarter of 255 levels including both edges.
    for (int i = 0; i <= 4; ++i) {
        const double at = kInset + i * LVCurvesGraph::kMaxLevel / 4;
        p.drawLine(QPointF(at, grid.top()), QPointF(at, grid.bottom()));
        p.drawLine(QPointF(grid.left(), at), QPointF(grid.right(), at));
    }
    p.setPen(QPen(pal.color(QPalette::Mid), 1, Qt::DotLine));
    // The dotted diagonal is the identity curve, output equal to input.
    p.drawLine(grid.bottomLeft(), grid.topRight());

    const std::vector<double> curve = graph_.curve();
    if (!curve.empty()) {
        QPainterPath path;
        for (std::size_t x = 0; x < curve.size(); ++x) {
            // Samples are placed one per pixel column, with y flipped as in gridToView but not
            // rounded.
            const QPointF at(kInset + double(x), kInset + LVCurvesGraph::kMaxLevel - curve[x]);
            if (x == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        const QColor color = curveColor_.isValid() ? curveColor_ : pal.color(QPalette::Text);
        p.setPen(QPen(color, 2));
        p.drawPath(path);
    }

    const auto& points = graph_.controlPoints();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF at = gridToView(points[i]);
        const bool selected = i == graph_.selectedIndex();
        p.setPen(QPen(pal.color(QPalette::Text), 1.5));
        p.setBrush(selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        // The selected knob is drawn larger, radius 5 against 4.
        p.drawEllipse(at, selected ? 5.0 : 4.0, selected ? 5.0 : 4.0);
    }
    if (hasFocus()) {
        // Around the grid, where the keys act; the selected knob gets a ring of its own.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(pal.color(QPalette::Text), 1.5, Qt::DashLine));
        p.drawRect(grid.adjusted(-6, -6, 6, 6));
        if (graph_.selectedIndex() < points.size()) {
            p.setPen(QPen(pal.color(QPalette::Highlight), 2));
            p.drawEllipse(gridToView(points[graph_.selectedIndex()]), 8.0, 8.0);
        }
    }
}

void LVCurvesView::mousePressEvent(QMouseEvent* event) {
    // The grid widened by kSlop on every side: pixels 8 to 279 on each axis.
    const QRectF area(kInset - kSlop, kInset - kSlop, LVCurvesGraph::kMaxLevel + 2 * kSlop,
                      LVCurvesGraph::kMaxLevel + 2 * kSlop);
    if (event->button() != Qt::LeftButton || !area.contains(event->position())) return;
    pressPoint_ = viewToGrid(event->position());
    // A rejected press starts no tracking and sends no signals, so later moves and the release are
    // ignored.
    if (!graph_.press(pressPoint_)) return;
    noteCurvesViewChanged(this);
    tracking_ = true;
    // willStartTracking goes before didUpdate, so the listener opens its undo group before the
    // press's new or selected point is written.
    emit willStartTracking();
    update();
    emit didUpdate();
}

void LVCurvesView::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_) return;
    const lvp::Point at = viewToGrid(event->position());
    // Shift holds the drag to one axis, Ctrl moves all points.
    graph_.drag(at.x - pressPoint_.x, at.y - pressPoint_.y,
                event->modifiers().testFlag(Qt::ShiftModifier),
                event->modifiers().testFlag(Qt::ControlModifier));
    update();
    emit didUpdate();
}

void LVCurvesView::mouseReleaseEvent(QMouseEvent*) {
    if (!tracking_) return;
    tracking_ = false;
    // Merging happens before the last didUpdate, so the listener gets the merged points before the
    // finish signal.
    graph_.release();
    update();
    emit didUpdate();
    emit didFinishTracking();
    noteCurvesViewChanged(this);
}

void LVCurvesView::editedByKey() {
    // tracking_ stays clear here; the signals alone make the key edit look like a whole drag.
    emit willStartTracking();
    update();
    emit didUpdate();
    emit didFinishTracking();
    noteCurvesViewChanged(this);
}

void LVCurvesView::keyPressEvent(QKeyEvent* event) {
    // Keys are ignored during a mouse drag, so a drag and a key edit never interleave.
    if (tracking_) return;
    const double step = event->modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
    const std::size_t selected = graph_.selectedIndex();
    const std::size_t count = graph_.controlPoints().size();
    bool edited = false;
    bool chosen = false;
    switch (event->key()) {
        case Qt::Key_PageUp:
            // The check before subtracting keeps the unsigned index from wrapping at point 0; Page
            // Down past the last point is clamped by selectPoint, which then reports no change.
            chosen = selected > 0 && graph_.selectPoint(selected - 1);
            break;
        case Qt::Key_PageDown:
            chosen = graph_.selectPoint(selected + 1);
            break;
        case Qt::Key_Home:
            chosen = graph_.selectPoint(0);
            break;
        case Qt::Key_End:
            chosen = count > 0 && graph_.selectPoint(count - 1);
            break;
        case Qt::Key_Left:
            edited = graph_.nudgeSelected(-step, 0);
            break;
        case Qt::Key_Right:
            edited = graph_.nudgeSelected(step, 0);
            break;
        case Qt::Key_Up:
            edited = graph_.nudgeSelected(0, step);
            break;
        case Qt::Key_Down:
            edited = graph_.nudgeSelected(0, -step);
            break;
        case Qt::Key_Insert:
            edited = graph_.addPointNextToSelected();
            break;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            edited = graph_.removeSelected();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    if (edited) {
        editedByKey();
    } else if (chosen) {
        update();
        noteCurvesViewChanged(this);
    }
}

void LVCurvesView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
    // After the view's own focus announcement: the selected point is announced last.
    QMetaObject::invokeMethod(
        this, [this] { noteCurvesViewChanged(this); }, Qt::QueuedConnection);
}

void LVCurvesView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
    noteCurvesViewChanged(this);
}

}  // namespace lv::ui
