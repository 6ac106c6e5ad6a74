/*
 * Tests the curves graph model and its editor. LVCurvesGraph holds control points on a 0–255 grid;
 * press selects or adds a point, drag moves it within limits, and release may merge neighbours.
 * curve() samples the spline at all 256 inputs, and one test checks it against a bitmap's curves
 * on a grey ramp. The last test drives the editor's view with the mouse and checks the stage edit
 * and its single undo step.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <cmath>

#include "TestApplication.hpp"
#include "bitmap/LVBitmap.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/stages/LVConvertCurves.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "ui/convert/LVCurvesEditor.hpp"
#include "ui/convert/LVCurvesGraph.hpp"
#include "ui/convert/LVCurvesView.hpp"

namespace {

using lv::ui::LVCurvesGraph;
using Points = LVCurvesGraph::Points;

LVCurvesGraph graphWith(Points points) {
    LVCurvesGraph g;
    g.setControlPoints(std::move(points));
    return g;
}

TEST(LVCurvesGraph, DragsStayInsideTheGridAndBetweenNeighbours) {
    struct Case {
        const char* name;
        lvp::Point press;
        double dx, dy;
        bool constrain;
        Points expected;
    };
    const Points start = {{20, 20}, {128, 100}, {200, 230}};
    const std::vector<Case> cases = {
        {"first point left stops at 0", {20, 20}, -50, 0, false, {{0, 20}, {128, 100}, {200, 230}}},
        {"middle past right neighbour stops one before",
         {128, 100},
         200,
         0,
         false,
         {{20, 20}, {199, 100}, {200, 230}}},
        {"output clamped to 255", {200, 230}, 0, 90, false, {{20, 20}, {128, 100}, {200, 255}}},
        {"shift mostly sideways keeps the output",
         {128, 100},
         30,
         12,
         true,
         {{20, 20}, {158, 100}, {200, 230}}},
        {"shift mostly up keeps the input",
         {128, 100},
         3,
         40,
         true,
         {{20, 20}, {128, 140}, {200, 230}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LVCurvesGraph g = graphWith(start);
        ASSERT_TRUE(g.press(c.press));
        // Drag offsets count from the press point, not from the previous drag. For the
        // shift-sideways case the point ends at 128 + 30 = 158, not at 128 + 15 + 30.
        g.drag(c.dx / 2, c.dy / 2, c.constrain, false);
        g.drag(c.dx, c.dy, c.constrain, false);
        EXPECT_EQ(g.controlPoints(), c.expected);
    }
}

// The axis comes from the first drag: (10, 2) is horizontal, so the later (10, 60) still moves
// only x, giving 128 + 10 = 138.
TEST(LVCurvesGraph, AxisIsDecidedOnceForTheWholeDrag) {
    LVCurvesGraph g = graphWith({{0, 0}, {128, 128}, {255, 255}});
    ASSERT_TRUE(g.press({128, 128}));
    g.drag(10, 2, true, false);   // horizontal from here on
    g.drag(10, 60, true, false);  // still horizontal although now mostly vertical
    EXPECT_EQ(g.controlPoints()[1], (lvp::Point{138, 128}));
}

TEST(LVCurvesGraph, PressesSelectAddOrDoNothing) {
    LVCurvesGraph g = graphWith({{0, 0}, {255, 255}});
    // Near a point: selected.
    EXPECT_TRUE(g.press({250, 249}));
    EXPECT_EQ(g.selectedIndex(), 1u);
    // On the curve far from points: a new point there, selected and dragged at once.
    EXPECT_TRUE(g.press({100, 104}));
    ASSERT_EQ(g.controlPoints().size(), 3u);
    EXPECT_EQ(g.controlPoints()[1], (lvp::Point{100, 100}));
    EXPECT_EQ(g.selectedIndex(), 1u);
    g.drag(0, 50, false, false);
    EXPECT_EQ(g.controlPoints()[1], (lvp::Point{100, 150}));
    g.release();
    // More than 8 levels from the curve and every point: nothing.
    const Points before = g.controlPoints();
    EXPECT_FALSE(g.press({30, 200}));
    EXPECT_EQ(g.controlPoints(), before);
}

TEST(LVCurvesGraph, ReleaseMergesCloseNeighboursButNeverBelowTwoPoints) {
    LVCurvesGraph three = graphWith({{0, 0}, {100, 100}, {255, 255}});
    ASSERT_TRUE(three.press({100, 100}));
    // x stops at 254, one below the last point's 255, and y is 100 + 154 = 254. Release then
    // merges it into (255, 255), leaving two points.
    three.drag(200, 154, false, false);  // lands at (254, 254), next to the last point
    three.release();
    EXPECT_EQ(three.controlPoints(), (Points{{0, 0}, {255, 255}}));
    EXPECT_EQ(three.selectedIndex(), 0u);

    LVCurvesGraph two = graphWith({{0, 0}, {255, 255}});
    ASSERT_TRUE(two.press({255, 255}));
    // With two points nothing merges. x stops at 1, one past the first point, and y clamps to 0.
    two.drag(-255, -255, false, false);
    two.release();
    EXPECT_EQ(two.controlPoints(), (Points{{0, 0}, {1, 0}}));
}

TEST(LVCurvesGraph, TheCurveIsTheSplineThePixelsUse) {
    const Points points = {{0, 10}, {60, 120}, {190, 90}, {255, 250}};
    LVCurvesGraph g = graphWith(points);
    const std::vector<double> curve = g.curve();
    ASSERT_EQ(curve.size(), 256u);
    // A 256-pixel grey ramp through the bitmap's curves comes out as the drawn curve.
    lvp::DecodedImage ramp;
    // A 256 × 1 bitmap of 32-bit pixels, where pixel x has grey x in each colour channel and an
    // alpha of 255.
    ramp.buffer = lvp::PixelBuffer::allocate(256, 1, 32);
    ramp.format = {8, 32, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 0, {}, {}};
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 4; ++c) ramp.buffer.row(0)[4 * x + c] = std::uint8_t(c == 3 ? 255 : x);
    auto bitmap = LVBitmap::fromDecodedImage(std::move(ramp));
    ASSERT_TRUE(bitmap);
    ASSERT_TRUE(bitmap->applyCurves({points}));
    for (int x = 0; x < 256; ++x) {
        const auto pixel = bitmap->colorAtPoint({double(x), 0});
        ASSERT_TRUE(pixel);
        // The 8-bit table truncates.
        EXPECT_NEAR(pixel->components[0] * 255, std::floor(curve[std::size_t(x)]), 1e-6) << x;
    }
    EXPECT_EQ(g.locationAtX(60)->y, curve[60]);
    // Inputs outside 0–255 give no location, and neither does a graph with a single point.
    EXPECT_FALSE(g.locationAtX(-1));
    EXPECT_FALSE(g.locationAtX(256));
    EXPECT_FALSE(graphWith({{0, 0}}).locationAtX(10));
}

// Mouse on the view: a drag edits the stage as it goes and is one undo step.
TEST(LVCurvesEditor, ADragIsOneUndoStepOnTheStage) {
    lv::ui::test::ensureApplication();
    LVBitmapConverter converter;
    auto stage = std::make_shared<LVConvertCurves>();
    ASSERT_TRUE(converter.addStage(stage));
    // Clears the addStage step so the drag is the only undoable action.
    converter.undoManager().removeAllActions();
    lv::ui::LVCurvesEditor editor(stage);
    lv::ui::LVCurvesView* view = editor.curvesView();
    // The stage starts as the diagonal from (0, 0) to (255, 255), so pressing at (128, 128) lands
    // on the curve and adds a point there.
    const QPoint on = lv::ui::LVCurvesView::gridToView({128, 128}).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, on);
    QTest::mouseMove(view, on + QPoint(0, -20));
    QTest::mouseMove(view, on + QPoint(0, -40));
    QTest::mouseRelease(view, Qt::LeftButton, {}, on + QPoint(0, -40));
    const auto edited = stage->points(LVConvertCurves::kPointsA);
    ASSERT_EQ(edited.size(), 3u);
    // Moving 40 pixels up raises the output by 40, from 128 to 168.
    EXPECT_EQ(edited[1], (lvp::Point{128, 168}));
    // One undo removes both the added point and its move, the view follows, and nothing is left to
    // undo.
    converter.undoManager().undo();
    EXPECT_EQ(stage->points(LVConvertCurves::kPointsA), (Points{{0, 0}, {255, 255}}));
    EXPECT_EQ(view->controlPoints(), (Points{{0, 0}, {255, 255}}));
    EXPECT_FALSE(converter.undoManager().canUndo());
}

}  // namespace
