// Tests of the bitmap core: orientation table, reading, representations, drawing, saving.
#include <gtest/gtest.h>

#include <numbers>

#include "bitmap/LVBitmap.hpp"

namespace {

struct OrientationRow {
    int orientation;
    bool flipH, flipV;
    double degrees;
    int quarterTurns;
    bool swapsSides;
};

TEST(LVBitmapOrientation, TableOfAllOrientations) {
    const OrientationRow rows[] = {
        {1, false, false, 0, 0, false},   {2, true, false, 0, 0, false},
        {3, false, false, 180, 2, false}, {4, false, true, 0, 0, false},
        {5, false, true, 270, 3, true},   {6, false, false, 270, 3, true},
        {7, false, true, 90, 1, true},    {8, false, false, 90, 1, true},
        {0, false, false, 0, 0, false},   {9, false, false, 0, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.orientation);
        EXPECT_EQ(LVBitmap::flipsHorizontallyFromOrientation(r.orientation), r.flipH);
        EXPECT_EQ(LVBitmap::flipsVerticallyFromOrientation(r.orientation), r.flipV);
        EXPECT_EQ(LVBitmap::rotationAngleInDegreesFromOrientation(r.orientation), r.degrees);
        EXPECT_DOUBLE_EQ(LVBitmap::rotationAngleInRadiansFromOrientation(r.orientation),
                         r.degrees * std::numbers::pi / 180);
        EXPECT_EQ(LVBitmap::bitmapRotationFromOrientation(r.orientation), r.quarterTurns);
        lvp::Size s = LVBitmap::rotatedSize({40, 30}, r.orientation);
        EXPECT_EQ(s, (r.swapsSides ? lvp::Size{30, 40} : lvp::Size{40, 30}));
    }
}

}  // namespace
