/*
 * Applies the curve editing rules to two copies of the points: current_ is shown and edited, and
 * initial_ is the snapshot a drag offsets from. Each drag call therefore recomputes positions from
 * the press rather than adding up steps. press() sets the selection and snapshot, drag()
 * recomputes through shiftPoints and layoutPoint, and release() merges and takes a new snapshot.
 * Keyboard steps edit current_ and copy it to initial_ at once. selected_ indexes current_ and is
 * moved when points are inserted or erased.
 */
#include "ui/convert/LVCurvesGraph.hpp"

#include <algorithm>
#include <cmath>

#include "bitmap/LVBitmap.hpp"

namespace lv::ui {
namespace {

// within() compares each axis with <=, so a press exactly 8 levels away on both axes still counts.
constexpr double kPickRadius = 8;  // half of the 16 × 16 box around a point or the curve

bool within(lvp::Point a, lvp::Point b, double radius) {
    return std::abs(a.x - b.x) <= radius && std::abs(a.y - b.y) <= radius;
}

// 2 × 2 boxes centred on the points overlap.
bool overlaps(lvp::Point a, lvp::Point b) {
    // Grid positions are whole levels, so this means at most one level apart on each axis.
    return std::abs(a.x - b.x) < 2 && std::abs(a.y - b.y) < 2;
}

}  // namespace

void LVCurvesGraph::setControlPoints(Points points) {
    initial_ = points;
    current_ = std::move(points);
    selected_ = 0;
    axis_ = Axis::Undecided;
}

std::vector<double> LVCurvesGraph::curve() const {
    std::vector<double> out;
    // Outputs are clamped, since the spline between points can fall outside 0…255.
    const std::vector<lvp::Point> samples =
        LVBitmap::splinePointsInRect(lvp::Rect{{0, 0}, {kMaxLevel, kMaxLevel}}, current_);
    out.reserve(samples.size());
    for (const lvp::Point& p : samples) out.push_back(std::clamp(p.y, 0.0, kMaxLevel));
    return out;
}

std::optional<lvp::Point> LVCurvesGraph::locationAtX(double x) const {
    if (x < 0 || x > kMaxLevel || current_.size() < 2) return std::nullopt;
    const std::vector<double> values = curve();
    if (values.empty()) return std::nullopt;
    // x is rounded to the nearest sample, and the index is held to the last sample; e.g. x = 100.4
    // gives (100, values[100]), the y not rounded.
    const auto i = std::size_t(std::lround(x));
    return lvp::Point{double(i), values[std::min(i, values.size() - 1)]};
}

lvp::Point LVCurvesGraph::layoutPoint(lvp::Point proposed, std::size_t index) const {
    double x = std::round(proposed.x);
    const double y = std::clamp(std::round(proposed.y), 0.0, kMaxLevel);
    // Neighbours bound x one level inside them, the ends by 0 and 255; e.g. neighbours at 50 and
    // 60 turn a proposed x of 72.3 into 72, then 59. With no room between neighbours, high wins,
    // being applied last.
    const double low = index == 0 ? 0 : current_[index - 1].x + 1;
    const double high = index + 1 >= current_.size() ? kMaxLevel : current_[index + 1].x - 1;
    x = std::max(x, low);
    x = std::min(x, high);
    return {x, y};
}

bool LVCurvesGraph::press(lvp::Point grid) {
    axis_ = Axis::Undecided;
    // Existing points are tried first, in order, so the first within range is selected and no
    // point is added.
    for (std::size_t i = 0; i < current_.size(); ++i) {
        if (within(current_[i], grid, kPickRadius)) {
            selected_ = i;
            initial_ = current_;
            return true;
        }
    }
    const std::optional<lvp::Point> onCurve = locationAtX(grid.x);
    if (!onCurve || !within(*onCurve, grid, kPickRadius)) return false;
    // The first point with a greater x marks the insertion place, which keeps x increasing.
    const auto at = std::find_if(current_.begin(), current_.end(),
                                 [&](const lvp::Point& p) { return p.x > onCurve->x; });
    // A point already at that level is selected instead of doubled.
    if (at != current_.begin() && std::prev(at)->x == onCurve->x) {
        selected_ = std::size_t(std::prev(at) - current_.begin());
    } else {
        selected_ = std::size_t(at - current_.begin());
        current_.insert(at, *onCurve);
    }
    // The snapshot includes an inserted point, so the drag that follows offsets it too.
    initial_ = current_;
    return true;
}

// dx and dy are totals from the press. A horizontal lead needs |dx| − 1 ≥ |dy|: dx 3, dy 1 decides
// horizontal; dx 1, dy 1 stays undecided and, while undecided, nothing moves. The axis holds until
// the next press or release.
void LVCurvesGraph::drag(double dx, double dy, bool constrainAxis, bool movesAll) {
    if (constrainAxis) {
        if (axis_ == Axis::Undecided) {
            if (std::abs(dx) - 1 >= std::abs(dy))
                axis_ = Axis::Horizontal;
            else if (std::abs(dy) - 1 >= std::abs(dx))
                axis_ = Axis::Vertical;
        }
        if (axis_ == Axis::Horizontal) dy = 0;
        if (axis_ == Axis::Vertical) dx = 0;
        if (axis_ == Axis::Undecided) dx = dy = 0;
    }
    std::vector<std::size_t> indexes;
    if (movesAll) {
        for (std::size_t i = 0; i < current_.size(); ++i) indexes.push_back(i);
    } else if (selected_ < current_.size()) {
        indexes.push_back(selected_);
    }
    shiftPoints(indexes, dx, dy);
}

// layoutPoint reads neighbours from current_, hence the order. Points at 10 and 11 pushed +5:
// moving 11 first gives 16, then 10 may reach 15; moving 10 first would stop it at 10.
void LVCurvesGraph::shiftPoints(const std::vector<std::size_t>& indexes, double dx, double dy) {
    // Pushing right moves the rightmost first, so a block keeps its order.
    auto move = [&](std::size_t i) {
        if (i >= current_.size() || i >= initial_.size()) return;
        current_[i] = layoutPoint({initial_[i].x + dx, initial_[i].y + dy}, i);
    };
    if (dx > 0)
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) move(*it);
    else
        for (std::size_t i : indexes) move(i);
}

void LVCurvesGraph::release() {
    // Only the point at i is ever removed, never its neighbour, and never below two points.
    for (std::size_t i = 0; i < current_.size(); ++i) tryToMergePoint(i);
    initial_ = current_;
    axis_ = Axis::Undecided;
}

void LVCurvesGraph::tryToMergePoint(std::size_t index) {
    auto remove = [&](std::size_t i) {
        current_.erase(current_.begin() + std::ptrdiff_t(i));
        // A removal at or before the selection shifts it down one, except at 0.
        if (i <= selected_ && selected_ > 0) --selected_;
    };
    if (current_.size() <= 2 || index >= current_.size()) return;
    if (index > 0 && overlaps(current_[index], current_[index - 1])) {
        remove(index);
        return;
    }
    if (index + 1 < current_.size() && overlaps(current_[index], current_[index + 1]))
        remove(index);
}

bool LVCurvesGraph::selectPoint(std::size_t index) {
    if (current_.empty()) return false;
    // E.g. with 5 points, index 9 selects point 4.
    index = std::min(index, current_.size() - 1);
    if (index == selected_) return false;
    selected_ = index;
    return true;
}

bool LVCurvesGraph::nudgeSelected(double dx, double dy) {
    if (selected_ >= current_.size()) return false;
    // Nudges start from current_, not the snapshot, and the snapshot follows so a later drag
    // starts here.
    const lvp::Point moved =
        layoutPoint({current_[selected_].x + dx, current_[selected_].y + dy}, selected_);
    if (moved == current_[selected_]) return false;
    current_[selected_] = moved;
    initial_ = current_;
    return true;
}

bool LVCurvesGraph::addPointNextToSelected() {
    if (current_.size() < 2 || selected_ >= current_.size()) return false;
    // The last point pairs with the one before it. Points at 0 and 255 give x = floor(127.5) =
    // 127, inserted at index 1 with the curve's y rounded; points at 10 and 11 give x = 10,
    // refused.
    const std::size_t left = selected_ + 1 < current_.size() ? selected_ : selected_ - 1;
    const double x = std::floor((current_[left].x + current_[left + 1].x) / 2);
    if (x <= current_[left].x || x >= current_[left + 1].x) return false;
    const std::optional<lvp::Point> onCurve = locationAtX(x);
    if (!onCurve) return false;
    current_.insert(current_.begin() + std::ptrdiff_t(left + 1),
                    {onCurve->x, std::round(onCurve->y)});
    selected_ = left + 1;
    initial_ = current_;
    return true;
}

bool LVCurvesGraph::removeSelected() {
    if (current_.size() <= 2 || selected_ >= current_.size()) return false;
    current_.erase(current_.begin() + std::ptrdiff_t(selected_));
    if (selected_ > 0) --selected_;
    initial_ = current_;
    return true;
}

}  // namespace lv::ui
