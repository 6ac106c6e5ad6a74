// The viewer's zoom and pan arithmetic: fit, zooming around a point, the pan limits.
#include <gtest/gtest.h>

#include "ui/shell/LVFullSizeViewerZoom.hpp"

namespace {

LVFullSizeViewerZoom zoomFor(QSizeF image, QSizeF view) {
    LVFullSizeViewerZoom zoom;
    zoom.setViewSize(view);
    zoom.setImageSize(image);
    return zoom;
}

TEST(LVFullSizeViewerZoom, FitShrinksLargePhotosAndNeverEnlargesSmallOnes) {
    struct Case {
        QSizeF image, view;
        double fit;
        QRectF rect;
    } cases[] = {
        {{6000, 4000}, {1500, 1000}, 0.25, {0, 0, 1500, 1000}},
        {{4000, 6000},
         {1500, 1000},
         1000.0 / 6000,
         {1500 / 2.0 - 4000 / 12.0, 0, 4000 / 6.0, 1000}},
        {{800, 600}, {1600, 1000}, 1.0, {400, 200, 800, 600}},  // shown at 100 %, centred
    };
    for (const Case& c : cases) {
        LVFullSizeViewerZoom zoom = zoomFor(c.image, c.view);
        EXPECT_TRUE(zoom.isFit());
        EXPECT_DOUBLE_EQ(zoom.fitZoom(), c.fit);
        EXPECT_DOUBLE_EQ(zoom.zoom(), c.fit);
        EXPECT_EQ(zoom.imageRect(), c.rect);
        EXPECT_FALSE(zoom.canPan());
    }
}

TEST(LVFullSizeViewerZoom, ZoomingKeepsThePointUnderThePointer) {
    LVFullSizeViewerZoom zoom = zoomFor({6000, 4000}, {1500, 1000});
    // (300, 200) shows photo pixel (1200, 800) when fitted; at 100 % it still does.
    zoom.setZoom(1.0, {300, 200});
    EXPECT_FALSE(zoom.isFit());
    EXPECT_EQ(zoom.imageRect(), QRectF(-900, -600, 6000, 4000));
    EXPECT_TRUE(zoom.canPan());
    zoom.zoomIn({300, 200});
    EXPECT_DOUBLE_EQ(zoom.zoom(), 1.25);
    const QRectF r = zoom.imageRect();
    EXPECT_DOUBLE_EQ((300 - r.left()) / 1.25, 1200);
    EXPECT_DOUBLE_EQ((200 - r.top()) / 1.25, 800);

    // The view's centre without a pointer; the limits hold.
    zoom.setZoom(100);
    EXPECT_DOUBLE_EQ(zoom.zoom(), LVFullSizeViewerZoom::kMaximumZoom);
    zoom.setZoom(0.0001);
    EXPECT_DOUBLE_EQ(zoom.zoom(), LVFullSizeViewerZoom::kMinimumZoom);
}

TEST(LVFullSizeViewerZoom, PanningStopsAtTheEdgesAndCentresWhatIsSmaller) {
    LVFullSizeViewerZoom zoom = zoomFor({6000, 500}, {1500, 1000});
    zoom.setZoom(1.0, {0, 0});
    // Wider than the view: no edge comes away from the view's edge.
    zoom.pan({5000, 0});
    EXPECT_EQ(zoom.imageRect().left(), 0);
    zoom.pan({-20000, 0});
    EXPECT_EQ(zoom.imageRect().right(), 1500);
    // Lower than the view: centred, whatever the pan.
    zoom.pan({0, 300});
    EXPECT_EQ(zoom.imageRect().top(), 250);

    // A resize keeps the photo point at the centre.
    LVFullSizeViewerZoom big = zoomFor({6000, 4000}, {1500, 1000});
    big.setZoom(1.0);
    const QPointF before = QPointF(750, 500) - big.imageRect().topLeft();
    big.setViewSize({1000, 800});
    EXPECT_EQ(QPointF(500, 400) - big.imageRect().topLeft(), before);
    // A fitted photo stays fitted.
    big.zoomToFit();
    big.setViewSize({3000, 2000});
    EXPECT_TRUE(big.isFit());
    EXPECT_DOUBLE_EQ(big.zoom(), 0.5);
    big.pan({100, 100});
    EXPECT_EQ(big.imageRect(), QRectF(0, 0, 3000, 2000));
}

TEST(LVFullSizeViewerZoom, ZoomingOutStopsAtFit) {
    LVFullSizeViewerZoom zoom = zoomFor({6000, 4000}, {1500, 1000});
    zoom.setZoom(0.3);
    zoom.zoomOut({750, 500});  // 0.24 would pass the fitted 0.25
    EXPECT_TRUE(zoom.isFit());
    zoom.zoomOut({750, 500});  // below fit when asked again
    EXPECT_FALSE(zoom.isFit());
    EXPECT_DOUBLE_EQ(zoom.zoom(), 0.2);
}

}  // namespace
