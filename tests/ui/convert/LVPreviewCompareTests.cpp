// Tests of the preview's comparison and output line: before and after share one place split by a
// divider the pointer drags, at any zoom; the output's pixel size and the estimated file size
// follow the setup and the quality.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <filesystem>

#include "TestApplication.hpp"
#include "TestPhotos.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "convert/stages/LVConvertWatermarkText.hpp"
#include "library/LVFile.hpp"
#include "operations/LVFileConvertItem.hpp"
#include "ui/convert/LVPreviewImageView.hpp"
#include "ui/convert/LVPreviewPane.hpp"
#include "ui/convert/LVPreviewRenderer.hpp"

namespace {

namespace fs = std::filesystem;
using lv::ui::LVPreviewImageView;

QImage filled(int w, int h, Qt::GlobalColor color) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(color);
    return image;
}

QColor pixelAt(QWidget& w, QPointF at) {
    return w.grab().toImage().pixelColor(at.toPoint());
}

struct Compare : lv::ui::test::ApplicationFirst, ::testing::Test {
    void SetUp() override {
        lv::ui::test::ensureApplication();
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    LVPreviewImageView view;
};

TEST_F(Compare, BeforeAndAfterShareOnePlaceSplitByADraggedDivider) {
    // A reducing chain: the result is half the original's size, yet it is drawn over the very
    // same rectangle, so the two compare at the original's scale.
    view.setComparison(filled(200, 100, Qt::red), filled(100, 50, Qt::blue), false);
    const QRectF r = view.imageRect();
    EXPECT_EQ(r.size(), QSizeF(200, 100));
    EXPECT_EQ(view.afterRect(), r);
    // Below the divider's grip and above nothing else drawn.
    const double y = r.top() + r.height() * 0.75;
    EXPECT_EQ(pixelAt(view, {r.left() + r.width() * 0.25, y}), QColor(Qt::red));
    EXPECT_EQ(pixelAt(view, {r.left() + r.width() * 0.75, y}), QColor(Qt::blue));

    // Dragging the divider to 80 % shows the original up to there.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPointF(view.dividerX(), y).toPoint());
    QTest::mouseMove(&view, QPointF(r.left() + r.width() * 0.8, y).toPoint());
    QTest::mouseRelease(&view, Qt::LeftButton, {},
                        QPointF(r.left() + r.width() * 0.8, y).toPoint());
    EXPECT_NEAR(view.splitPosition(), 0.8, 0.01);
    EXPECT_EQ(pixelAt(view, {r.left() + r.width() * 0.75, y}), QColor(Qt::red));
    EXPECT_EQ(pixelAt(view, {r.left() + r.width() * 0.9, y}), QColor(Qt::blue));

    // A drag away from the divider does not move it.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPointF(r.left() + 10, y).toPoint());
    QTest::mouseMove(&view, QPointF(r.left() + 60, y).toPoint());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPointF(r.left() + 60, y).toPoint());
    EXPECT_NEAR(view.splitPosition(), 0.8, 0.01);

    // Zoomed in and panned, both images move together and the divider stays in sight.
    view.setComparison(filled(800, 600, Qt::red), filled(400, 300, Qt::blue), false);
    view.setZoom(4);
    view.setLocation({0.5, 0.0});
    EXPECT_EQ(view.afterRect(), view.imageRect());
    EXPECT_GT(view.dividerX(), 0);
    EXPECT_LT(view.dividerX(), view.width());
    EXPECT_EQ(pixelAt(view, {view.dividerX() - 20, 250.0}), QColor(Qt::red));
    EXPECT_EQ(pixelAt(view, {view.dividerX() + 20, 250.0}), QColor(Qt::blue));

    // An enlarging chain: the result is the larger; both are shown at its size.
    view.setZoom(1);
    view.setComparison(filled(100, 50, Qt::red), filled(200, 100, Qt::blue), false);
    EXPECT_EQ(view.imageRect().size(), QSizeF(200, 100));
}

struct OutputLine : ::testing::Test {
    void SetUp() override {
        lv::ui::test::ensureApplication();
        photo = lv::ui::test::makePhoto("estimate.jpg", 900, 600);
        lvp::Dictionary metadata;
        image = LVBitmapConverter::newImageFromFile(photo, &metadata, nullptr);
        ASSERT_TRUE(image);
        this->metadata = metadata;
        file = LVFile::fileWithID(1, photo.string());
    }
    // Shows the photo and waits for the estimate; the line under the preview.
    QString estimate(lv::ui::LVPreviewRenderer& renderer, lv::ui::LVPreviewPane& pane,
                     qint64* bytes) {
        qint64 got = -2;
        QObject context;
        QObject::connect(&renderer, &lv::ui::LVPreviewRenderer::fileSizeEstimated, &context,
                         [&](qint64 b) { got = b; });
        renderer.setSource(image, metadata, std::make_shared<LVFileConvertItem>(file), "x.jpg");
        QElapsedTimer t;
        t.start();
        while (got == -2 && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        *bytes = got;
        return pane.outputLabel()->text();
    }
    fs::path photo;
    std::shared_ptr<const LVImage> image;
    lvp::Dictionary metadata;
    LVFileRef file;
};

TEST_F(OutputLine, TellsTheOutputSizeAndAFileSizeNearTheRealOne) {
    LVBitmapConverter converter;
    converter.setImageFormat(LVImageFormatJPEG);
    converter.setImageQuality(0.9);
    auto scale = std::make_shared<LVConvertScale>();
    scale->setScaleInPercentage(50);  // the default mode: a percentage
    converter.addStage(scale);
    lv::ui::LVPreviewRenderer renderer(converter);
    lv::ui::LVPreviewPane pane(renderer);
    pane.resize(700, 500);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

    qint64 high = 0;
    const QString line = estimate(renderer, pane, &high);
    EXPECT_TRUE(line.startsWith("450 × 300 pixels · about ")) << line.toStdString();
    ASSERT_GT(high, 0);
    // Within 30 % of the file the conversion really writes (bench/lv_size_estimate measures
    // every format on photographs).
    const fs::path written = lv::ui::test::freshFolder("estimate-out") / "x.jpg";
    ASSERT_TRUE(converter.convertFile(LVFileConvertItem(file), written));
    const double real = double(fs::file_size(written));
    EXPECT_GT(high, real * 0.7);
    EXPECT_LT(high, real * 1.3);

    // A lower quality gives a smaller file; no photo, no line.
    converter.setImageQuality(0.2);
    qint64 low = 0;
    estimate(renderer, pane, &low);
    EXPECT_GT(low, 0);
    EXPECT_LT(low, high);
    renderer.setSource(nullptr, {}, nullptr, {});
    EXPECT_EQ(pane.outputLabel()->text(), "");
}

// A watermark text asked larger than the photo holds is fitted, and the pane says so under the
// preview, as the command line does under the file's name.
TEST_F(OutputLine, SaysWhenTheWatermarkTextWasDrawnSmaller) {
    LVBitmapConverter converter;
    auto text = std::make_shared<LVConvertWatermarkText>();
    text->setTokens({std::string("A watermark far too long for this photo at a fifth of it")});
    text->setParameter(LVConvertWatermarkText::kFontSizeInPercent, lvp::Value(20.0));
    converter.addStage(text);
    lv::ui::LVPreviewRenderer renderer(converter);
    lv::ui::LVPreviewPane pane(renderer);
    pane.resize(700, 500);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    qint64 bytes = 0;
    estimate(renderer, pane, &bytes);
    EXPECT_TRUE(pane.notesLabel()->isVisible());
    EXPECT_TRUE(pane.notesLabel()->text().startsWith("The watermark text was drawn at font size "))
        << pane.notesLabel()->text().toStdString();
    // Asked small enough, nothing to say.
    text->setParameter(LVConvertWatermarkText::kFontSizeInPercent, lvp::Value(2.0));
    estimate(renderer, pane, &bytes);
    EXPECT_FALSE(pane.notesLabel()->isVisible());
}

// A chain that reduces a large photo: the preview meets the Scale already small, and an estimate
// carried from there to the output's pixels came out at a third of the file (a WebP of 129 KB
// estimated at 40 KB). From the photo at the output's resolution it is within 30 %, for lossy
// and lossless formats alike.
struct LargeOutputLine : OutputLine {
    void SetUp() override {
        lv::ui::test::ensureApplication();
        // Camera-like detail: a fractal landscape with a little sensor noise.
        photo = lv::ui::test::freshFolder("estimate-large") / "photo.jpg";
        ASSERT_EQ(std::system(("convert -seed 7 -size 2400x1600 plasma:fractal -blur 0x1 "
                               "-attenuate 0.4 +noise Gaussian -quality 90 '" +
                               photo.string() + "'")
                                  .c_str()),
                  0);
        lvp::Dictionary metadata;
        image = LVBitmapConverter::newImageFromFile(photo, &metadata, nullptr);
        ASSERT_TRUE(image);
        this->metadata = metadata;
        file = LVFile::fileWithID(2, photo.string());
    }
};

TEST_F(LargeOutputLine, StaysWithinThirtyPercentAfterAReducingScale) {
    // (A JPEG as lossless JPEG XL is its coded data recompressed: the estimate writes it.)
    struct Case {
        std::int32_t format;
        bool lossless, scales;
    } cases[] = {{LVImageFormatWebP, false, true},
                 {LVImageFormatJPEG, false, true},
                 {LVImageFormatPNG, false, true},
                 {LVImageFormatJPEGXL, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << (c.lossless ? " lossless" : ""));
        LVBitmapConverter converter;
        converter.chooseImageFormat(c.format);
        converter.setImageLossless(c.lossless);
        auto scale = std::make_shared<LVConvertScale>();
        scale->setScaleMode(1);
        scale->setScaleToEdge(1200);
        scale->setEnlarges(false);
        if (c.scales) converter.addStage(scale);
        lv::ui::LVPreviewRenderer renderer(converter);
        lv::ui::LVPreviewPane pane(renderer);
        pane.resize(700, 500);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        qint64 bytes = 0;
        estimate(renderer, pane, &bytes);
        const fs::path written = lv::ui::test::freshFolder("estimate-large-out") /
                                 ("x." + converter.outputSettings().fileExtension());
        ASSERT_TRUE(converter.convertFile(LVFileConvertItem(file), written));
        const double real = double(fs::file_size(written));
        EXPECT_GT(bytes, real * 0.7) << real;
        EXPECT_LT(bytes, real * 1.3) << real;
    }
}

TEST(OutputLineText, SaysSizeAndEstimateOrThatItIsEstimating) {
    using P = lv::ui::LVPreviewPane;
    EXPECT_EQ(P::outputText({}, 100, false), "");
    EXPECT_EQ(P::outputText({6000, 4000}, -1, false), "6000 × 4000 pixels");
    EXPECT_EQ(P::outputText({6000, 4000}, -1, true),
              "6000 × 4000 pixels · estimating the file size…");
    EXPECT_EQ(P::outputText({6000, 4000}, 4200000, false), "6000 × 4000 pixels · about 4.2 MB");
}

}  // namespace
