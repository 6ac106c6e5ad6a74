// RGB histograms counted by the engine's kernel, and the view that draws them.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include "ui/panels/LVHistogramView.hpp"
#include "ui/panels/LVRGBHistogram.hpp"

namespace {

std::optional<LVRGBHistogram> histogramOf(const QImage& image) {
    // RGBX8888 gives four bytes a pixel, in R, G, B, unused order, whatever format the caller
    // passed.
    const QImage rgbx = image.convertToFormat(QImage::Format_RGBX8888);
    // The descriptor takes the data pointer, then the height, width and bytes per row, in that
    // order.
    return LVRGBHistogram::compute({const_cast<uchar*>(rgbx.constBits()),
                                    static_cast<std::uint64_t>(rgbx.height()),
                                    static_cast<std::uint64_t>(rgbx.width()),
                                    static_cast<std::uint64_t>(rgbx.bytesPerLine())});
}

TEST(LVRGBHistogram, CountsFractionsPerChannel) {
    // Three quarters of the pixels (30, 100, 200), one quarter (200, 100, 30); rows are padded.
    QImage image(10, 4, QImage::Format_RGB32);
    image.fill(QColor(30, 100, 200));
    // One row of ten out of forty pixels is a quarter of the picture.
    for (int x = 0; x < 10; ++x) image.setPixelColor(x, 3, QColor(200, 100, 30));
    const auto histogram = histogramOf(image);
    ASSERT_TRUE(histogram);
    const auto& c = histogram->channels();
    // Red 30 covers 30 of the 40 pixels: 0.75.
    EXPECT_DOUBLE_EQ(c[0][30], 0.75);
    EXPECT_DOUBLE_EQ(c[0][200], 0.25);
    EXPECT_DOUBLE_EQ(c[1][100], 1.0);
    EXPECT_DOUBLE_EQ(c[2][200], 0.75);
    EXPECT_DOUBLE_EQ(c[2][30], 0.25);
    // The peak is 1.0 because green bin 100 holds every pixel.
    EXPECT_DOUBLE_EQ(histogram->peak(), 1.0);
    const auto red = histogram->outline(0);
    // 510 points: the start (0, 0), two points for each of bins 1 to 254, and the end (255, 0);
    // bins 0 and 255 are not drawn.
    ASSERT_EQ(red.size(), 2u * 254 + 2);
    EXPECT_EQ(red.front(), (LVRGBHistogram::Point{0, 0}));
    EXPECT_EQ(red.back(), (LVRGBHistogram::Point{255, 0}));
    // Bin 30 of red runs from x = 30 to 31 at 0.75 of the 256-high space.
    EXPECT_EQ(red[2 * 30 - 1], (LVRGBHistogram::Point{30, 192}));
    EXPECT_EQ(red[2 * 30], (LVRGBHistogram::Point{31, 192}));

    // An empty descriptor gives no histogram at all.
    EXPECT_FALSE(LVRGBHistogram::compute({}));
}

TEST(LVRGBHistogram, PureBlackOrWhiteHasNothingToDraw) {
    // Pure black and pure white fall only in bins 0 and 255, which the peak and the outline leave
    // out, so the peak is 0 and nothing is drawn.
    for (const QColor color : {QColor(Qt::black), QColor(Qt::white)}) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        const auto histogram = histogramOf(image);
        ASSERT_TRUE(histogram);
        EXPECT_EQ(histogram->peak(), 0.0);
        EXPECT_TRUE(histogram->outline(0).empty());
    }
}

TEST(LVHistogramView, GrayPictureDrawsThreeCoincidingShapes) {
    QImage gray(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        // x × 4 gives levels 0 to 252 in steps of 4; each is one column of 64 pixels, 64 of 4096,
        // so 1/64.
        for (int x = 0; x < 64; ++x) gray.setPixelColor(x, y, QColor(x * 4, x * 4, x * 4));
    }
    LVHistogramView view;
    // At 256 pixels wide, each bin is one pixel of the view.
    view.resize(256, 100);
    QSignalSpy arrived(&view, &LVHistogramView::histogramChanged);
    view.setImage(gray);
    // The histogram is counted off the calling thread, so the test waits for the signal.
    ASSERT_TRUE(arrived.wait(5000));
    ASSERT_TRUE(view.histogram());
    const auto& c = view.histogram()->channels();
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[1], c[2]);

    // Levels 0, 4, 8 … each hold 1/64 of the pixels: the bins of those levels reach the top and
    // the three fills lie on one another there; the bins between stay empty.
    const QImage pixels = view.grab().toImage();
    // Three half-transparent fills over the base colour, in red, green, blue order, give the
    // colour where all three shapes overlap.
    QImage expected(1, 1, QImage::Format_RGB32);
    expected.fill(view.palette().base().color());
    {
        QPainter painter(&expected);
        for (const QColor fill :
             {QColor(255, 0, 0, 128), QColor(0, 255, 0, 128), QColor(0, 0, 255, 128)}) {
            painter.fillRect(0, 0, 1, 1, fill);
        }
    }
    const QColor all = expected.pixelColor(0, 0);
    // x = 128 is bin 128 (4 × 32), a full bin; x = 130 lies between filled bins and shows only the
    // base colour.
    const QColor full = pixels.pixelColor(128, 50);
    // The tolerance of 2 allows for rounding in the blending.
    EXPECT_NEAR(full.red(), all.red(), 2);
    EXPECT_NEAR(full.green(), all.green(), 2);
    EXPECT_NEAR(full.blue(), all.blue(), 2);
    EXPECT_EQ(pixels.pixelColor(130, 50), view.palette().base().color());
}

TEST(LVHistogramView, OnlyTheLatestPictureCounts) {
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(QColor(180, 0, 0));
    QImage blue(32, 32, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 180));
    LVHistogramView view;
    QSignalSpy arrived(&view, &LVHistogramView::histogramChanged);
    view.setImage(red);
    // The blue picture replaces the red one before the red count can finish.
    view.setImage(blue);
    ASSERT_TRUE(arrived.wait(5000));
    // A pending red result would be delivered by this call and would either replace the histogram
    // or raise the signal count.
    QCoreApplication::processEvents();  // a late result for the red picture would land here
    ASSERT_TRUE(view.histogram());
    // Blue 180 fills every pixel of the blue picture.
    EXPECT_DOUBLE_EQ(view.histogram()->channels()[2][180], 1.0);
    EXPECT_EQ(arrived.count(), 1);

    // A null image clears the histogram at once, without waiting.
    view.setImage(QImage());
    EXPECT_FALSE(view.histogram());
}

}  // namespace
