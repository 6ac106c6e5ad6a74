// LVCurvesView: the square graph of the Curves editor. It draws the grid, the curve of its
// LVCurvesGraph and a knob per control point (the selected one filled), and turns mouse presses,
// drags (Shift: one axis; Ctrl: all points) and releases into the graph's editing steps.
// The grid sits 16 pixels in from the corner, one pixel per level.
//
// Keyboard: Page Up / Page Down (Home, End) choose the previous / next (first, last) point, the
// arrows move it by a level (Shift: ten), Insert adds a point on the curve after it, Delete removes
// it; each key that changes the points is one edit, told as a drag is (start, update, finish).
// A dashed frame shows the focus. Assistive technology sees the points as items of a list named by
// their levels (LVCurvesViewAccessible).
// Threads: main thread only.
#pragma once

#include <QWidget>

#include "ui/convert/LVCurvesGraph.hpp"

namespace lv::ui {

class LVCurvesView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kInset = 16;

    explicit LVCurvesView(QWidget* parent = nullptr);

    LVCurvesGraph::Points controlPoints() const { return graph_.controlPoints(); }
    void setControlPoints(LVCurvesGraph::Points points);
    const LVCurvesGraph& graph() const { return graph_; }
    // The colour of the curve drawn (follows the channel shown).
    void setCurveColor(const QColor& color);

    QSize sizeHint() const override;

    // Grid and widget coordinates (y up in the grid).
    static QPointF gridToView(lvp::Point grid);
    static lvp::Point viewToGrid(QPointF view);

  signals:
    void willStartTracking();
    void didUpdate();
    void didFinishTracking();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // One keyboard edit, told as a whole drag.
    void editedByKey();

    LVCurvesGraph graph_;
    QColor curveColor_;
    bool tracking_ = false;
    lvp::Point pressPoint_;
};

}  // namespace lv::ui
