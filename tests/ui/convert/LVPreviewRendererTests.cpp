#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include "TestApplication.hpp"
#include "TestPhotos.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/stages/LVConvertExposure.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "ui/convert/LVPreviewRenderer.hpp"

namespace {

using lv::ui::LVPreviewRenderer;

struct Preview : ::testing::Test {
    void SetUp() override {
        lv::ui::test::ensureApplication();
        lvp::Dictionary metadata;
        image = LVBitmapConverter::newImageFromFile(
            lv::ui::test::makePhoto("preview.jpg", 640, 480), &metadata, nullptr);
        ASSERT_TRUE(image);
        this->metadata = metadata;
        converter.setShouldAutorotate(true);
    }
    // Runs the event loop until the renderer is idle; the last delivered result.
    struct Result {
        QImage original, converted;
        bool failed = false;
        int count = 0;
    };
    Result settle(LVPreviewRenderer& r) {
        Result out;
        QObject context;
        QObject::connect(&r, &LVPreviewRenderer::previewReady, &context,
                         [&](const QImage& o, const QImage& c, bool f) {
                             out = {o, c, f, out.count + 1};
                         });
        QElapsedTimer t;
        t.start();
        while ((r.isBusy() || t.elapsed() < 20) && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
        return out;
    }
    std::shared_ptr<const LVImage> image;
    lvp::Dictionary metadata;
    LVBitmapConverter converter;
};

TEST_F(Preview, ABurstOfEditsRendersOnlyTheLastState) {
    auto exposure = std::make_shared<LVConvertExposure>();
    converter.addStage(exposure);
    LVPreviewRenderer renderer(converter);
    renderer.setAreaSize({200, 150});
    renderer.setSource(image, metadata, nullptr, "preview.jpg");
    ASSERT_EQ(settle(renderer).count, 1);

    // Edits within one turn of the event loop: one render of the last state.
    const int before = renderer.renderCount();
    for (int i = 0; i < 20; ++i) {
        exposure->setParameter(0, lvp::Value(0.5 + i * 0.05));
        renderer.updatePreview();
    }
    const Result burst = settle(renderer);
    EXPECT_EQ(burst.count, 1);
    EXPECT_EQ(renderer.renderCount(), before + 1);

    // Edits spread over several turns while renders run: only the last state is shown.
    for (int i = 0; i < 6; ++i) {
        exposure->setParameter(0, lvp::Value(i % 2 ? 0.6 : 1.9));
        renderer.updatePreview();
        QApplication::processEvents();
    }
    exposure->setParameter(0, lvp::Value(1.4));
    renderer.updatePreview();
    const Result spread = settle(renderer);
    ASSERT_GE(spread.count, 1);
    EXPECT_EQ(spread.count, 1) << "a superseded state was shown";

    // It is the image of the final state, as a fresh renderer makes it.
    LVPreviewRenderer fresh(converter);
    fresh.setAreaSize({200, 150});
    fresh.setSource(image, metadata, nullptr, "preview.jpg");
    const Result reference = settle(fresh);
    ASSERT_FALSE(reference.converted.isNull());
    EXPECT_EQ(spread.converted, reference.converted);
    EXPECT_NE(spread.converted, spread.original);
}

// A new size whose render is superseded before it starts (an edit follows while another render
// runs) still reaches the picture: the next render makes it.
TEST_F(Preview, ANewSizeSurvivesWhenItsRenderIsSuperseded) {
    auto exposure = std::make_shared<LVConvertExposure>();
    converter.addStage(exposure);
    LVPreviewRenderer renderer(converter);
    renderer.setAreaSize({400, 300});
    renderer.setSource(image, metadata, nullptr, "x.jpg");
    ASSERT_EQ(settle(renderer).count, 1);

    exposure->setParameter(0, lvp::Value(1.5));
    renderer.updatePreview();
    QApplication::processEvents();  // a render runs
    renderer.setAreaSize({100, 75});
    QApplication::processEvents();  // the new size's render waits behind it
    exposure->setParameter(0, lvp::Value(0.7));
    renderer.updatePreview();
    const Result r = settle(renderer);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.original.size(), QSize(100, 75));
    EXPECT_EQ(r.converted.size(), QSize(100, 75));
}

TEST_F(Preview, AnEnlargingChainReducesTheSourceSoTheResultFits) {
    auto scale = std::make_shared<LVConvertScale>();
    scale->setParameter(LVConvertScale::kScaleInPercentage, lvp::Value(200.0));
    converter.addStage(scale);
    LVPreviewRenderer renderer(converter);
    renderer.setAreaSize({200, 150});
    renderer.setSource(image, metadata, nullptr, "x.jpg");
    const Result r = settle(renderer);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.original.size(), QSize(100, 75));
    EXPECT_EQ(r.converted.size(), QSize(200, 150));
}

TEST_F(Preview, AFailedConversionIsReportedAndNoPhotoClears) {
    auto scale = std::make_shared<LVConvertScale>();
    scale->setParameter(LVConvertScale::kScaleInPercentage, lvp::Value(1.0));  // below a pixel
    converter.addStage(scale);
    LVPreviewRenderer renderer(converter);
    renderer.setAreaSize({40, 30});
    renderer.setSource(image, metadata, nullptr, "x.jpg");
    const Result r = settle(renderer);
    ASSERT_EQ(r.count, 1);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.converted.isNull());
    EXPECT_FALSE(r.original.isNull());

    QSignalSpy cleared(&renderer, &LVPreviewRenderer::previewCleared);
    renderer.setSource(nullptr, {}, nullptr, {});
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(settle(renderer).count, 0);
}

// Closing the view while a render runs: the renderer waits for it, and nothing is delivered.
TEST_F(Preview, DestroyingTheRendererMidRenderIsSafe) {
    converter.addStage(std::make_shared<LVConvertExposure>());
    for (int i = 0; i < 3; ++i) {
        auto renderer = std::make_unique<LVPreviewRenderer>(converter);
        renderer->setAreaSize({400, 300});
        renderer->setSource(image, metadata, nullptr, "x.jpg");
        QApplication::processEvents();  // the render is queued and starts
        renderer.reset();
        QApplication::processEvents();
    }
    SUCCEED();
}

}  // namespace
