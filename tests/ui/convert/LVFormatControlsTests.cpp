#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include "TestApplication.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "ui/convert/LVFormatControls.hpp"

namespace {

TEST(LVFormatControls, ChoosingAFormatResetsItsOptionsInOneStep) {
    lv::ui::test::ensureApplication();
    LVBitmapConverter converter;
    converter.setImageFormat(LVImageFormatTIFF);
    converter.setImageHasAlpha(true);
    converter.setImageQuality(0.3);
    converter.setImageTIFFCompression(LVTIFFCompressionLZW);
    converter.undoManager().removeAllActions();
    lv::ui::LVFormatControls controls(converter);
    ASSERT_NE(controls.currentPanel()->findChild<QComboBox*>("TIFFCompression"), nullptr);

    controls.chooseFormat(LVImageFormatJPEG);
    EXPECT_EQ(converter.imageFormat(), LVImageFormatJPEG);
    EXPECT_DOUBLE_EQ(converter.imageQuality(), 0.8);
    EXPECT_FALSE(converter.imageHasAlpha());
    EXPECT_EQ(converter.imageTIFFCompression(), LVTIFFCompressionNone);
    EXPECT_EQ(controls.formatPopup()->currentData().toInt(), LVImageFormatJPEG);
    EXPECT_EQ(controls.currentPanel()->findChild<QSlider*>("quality")->value(), 80);
    EXPECT_EQ(controls.currentPanel()->findChild<QComboBox*>("TIFFCompression"), nullptr);

    controls.chooseFormat(LVImageFormatPNG);
    EXPECT_TRUE(converter.imageHasAlpha());
    EXPECT_TRUE(controls.currentPanel()->findChild<QCheckBox*>("hasAlpha")->isChecked());

    // Each choice was one step; the controls follow undo.
    converter.undoManager().undo();
    EXPECT_EQ(converter.imageFormat(), LVImageFormatJPEG);
    converter.undoManager().undo();
    EXPECT_EQ(converter.imageFormat(), LVImageFormatTIFF);
    EXPECT_DOUBLE_EQ(converter.imageQuality(), 0.3);
    EXPECT_EQ(converter.imageTIFFCompression(), LVTIFFCompressionLZW);
    EXPECT_EQ(controls.formatPopup()->currentData().toInt(), LVImageFormatTIFF);
    EXPECT_EQ(
        controls.currentPanel()->findChild<QComboBox*>("TIFFCompression")->currentData().toInt(),
        LVTIFFCompressionLZW);

    // An option edit from its control is undoable too.
    auto* depth = controls.currentPanel()->findChild<QComboBox*>("colorDepth");
    // The photo's own depth is offered first, and chosen by default.
    EXPECT_EQ(depth->itemData(0).toInt(), LVColorDepthOriginal);
    const int sixteen = depth->findData(LVColorDepth16);
    depth->setCurrentIndex(sixteen);
    emit depth->activated(sixteen);
    EXPECT_EQ(converter.imageColorDepth(), LVColorDepth16);
    converter.undoManager().undo();
    EXPECT_EQ(converter.imageColorDepth(), LVColorDepthOriginal);

    // A format outside the table shows no panel.
    converter.setImageFormat(42);
    EXPECT_EQ(controls.currentPanel(), nullptr);
}

// The menu and the panels come from the output-format table: every format in its order, and in
// each panel exactly the options its row has. "Lossless" turns the quality off; a setting the
// format cannot hold (a preset's 16-bit JPEG) is said below the panel.
TEST(LVFormatControls, MenuAndPanelsFollowTheFormatTable) {
    lv::ui::test::ensureApplication();
    LVBitmapConverter converter;
    lv::ui::LVFormatControls controls(converter);
    const auto formats = lvp::outputFormats();
    ASSERT_EQ(controls.formatPopup()->count(), int(formats.size()));
    for (int i = 0; i < int(formats.size()); ++i) {
        const lvp::OutputFormat& f = formats[std::size_t(i)];
        EXPECT_EQ(controls.formatPopup()->itemData(i).toInt(), f.number);
        controls.chooseFormat(f.number);
        QWidget* panel = controls.currentPanel();
        ASSERT_NE(panel, nullptr) << f.name;
        EXPECT_EQ(panel->findChild<QSlider*>("quality") != nullptr, f.quality) << f.name;
        EXPECT_EQ(panel->findChild<QCheckBox*>("lossless") != nullptr, f.hasLosslessOption())
            << f.name;
        EXPECT_EQ(panel->findChild<QComboBox*>("TIFFCompression") != nullptr, f.compression)
            << f.name;
        EXPECT_EQ(panel->findChild<QCheckBox*>("hasAlpha") != nullptr, f.alpha) << f.name;
    }

    controls.chooseFormat(LVImageFormatJPEGXL);
    auto* lossless = controls.currentPanel()->findChild<QCheckBox*>("lossless");
    auto* quality = controls.currentPanel()->findChild<QSlider*>("quality");
    EXPECT_TRUE(quality->isEnabled());
    lossless->click();
    EXPECT_TRUE(converter.imageLossless());
    EXPECT_FALSE(quality->isEnabled());
    converter.undoManager().undo();
    EXPECT_FALSE(lossless->isChecked());
    EXPECT_TRUE(quality->isEnabled());

    EXPECT_TRUE(controls.notesLabel()->isHidden());
    controls.chooseFormat(LVImageFormatJPEG);
    converter.setImageColorDepth(LVColorDepth16);  // as a preset may hold it
    EXPECT_FALSE(controls.notesLabel()->isHidden());
    EXPECT_TRUE(controls.notesLabel()->text().contains("JPEG cannot store 16-bit RGB"));
}

}  // namespace
