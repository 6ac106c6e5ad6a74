// LVCurvesGraph: the editing rules of the curves editor, without drawing — control points on a
// 0…255 grid (input level x, output level y), the curve through them (the same natural spline the
// Curves stage applies to the pixels), and what a press, a drag and a release do to the points.
//
// Rules: points stay ordered by strictly increasing x; a moved point keeps at least one level from
// its neighbours and stays in 0…255. A press within 8 levels of a point selects it; else a press
// within 8 levels of the curve adds a point on the curve there; else nothing happens. Dragging
// moves the selected point (or all points) by the offset from the press; with the axis constraint
// the first clear movement (one axis leading by a level or more) fixes the axis for the drag. On
// release, points whose 2 × 2 boxes overlap a neighbour are merged away while more than two remain.
// Threads: a plain value.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/graphics/AffineTransform.hpp"

namespace lv::ui {

class LVCurvesGraph {
  public:
    using Points = std::vector<lvp::Point>;
    static constexpr double kMaxLevel = 255;

    // Points as the stage holds them; both the initial and the current points, point 0 selected.
    void setControlPoints(Points points);
    const Points& controlPoints() const { return current_; }
    std::size_t selectedIndex() const { return selected_; }

    // The curve's point at grid x; nullopt outside 0…255 or with fewer than two points.
    std::optional<lvp::Point> locationAtX(double x) const;
    // The curve sampled at x = 0…255, outputs clamped to 0…255 (empty with fewer than 2 points).
    std::vector<double> curve() const;

    // A press at a grid point: selects or adds a point and returns true when a drag should
    // follow; false (nothing changed) otherwise.
    bool press(lvp::Point grid);
    // The drag from the press point by (dx, dy) grid units; `constrainAxis` holds the movement to
    // one axis, `movesAll` moves every point.
    void drag(double dx, double dy, bool constrainAxis, bool movesAll);
    // The end of a drag: merges overlapping neighbours.
    void release();

    // The keyboard's steps, each a whole edit (no merging: a point is removed only on purpose).
    // Selects point `index` (clamped to the points); returns whether the selection changed.
    bool selectPoint(std::size_t index);
    // Moves the selected point by (dx, dy) levels within the rules above; returns whether it moved.
    bool nudgeSelected(double dx, double dy);
    // A point on the curve halfway between the selected point and the next one (the previous one
    // for the last point), selected; false when they are too close for one between.
    bool addPointNextToSelected();
    // Removes the selected point while more than two remain; the one before it is selected.
    bool removeSelected();

    // The constraint of a proposed point at `index` among the current points.
    lvp::Point layoutPoint(lvp::Point proposed, std::size_t index) const;

  private:
    void shiftPoints(const std::vector<std::size_t>& indexes, double dx, double dy);
    void tryToMergePoint(std::size_t index);

    Points initial_;
    Points current_;
    std::size_t selected_ = 0;
    enum class Axis { Undecided, Horizontal, Vertical } axis_ = Axis::Undecided;
};

}  // namespace lv::ui
