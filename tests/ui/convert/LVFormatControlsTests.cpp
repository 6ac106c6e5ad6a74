#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

#include "TestApplication.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "platform/foundation/UndoManager.hpp"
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
    depth->setCurrentIndex(1);
    emit depth->activated(1);
    EXPECT_EQ(converter.imageColorDepth(), LVColorDepth16);
    converter.undoManager().undo();
    EXPECT_EQ(converter.imageColorDepth(), LVColorDepth8);

    // A format outside the table shows no panel.
    converter.setImageFormat(42);
    EXPECT_EQ(controls.currentPanel(), nullptr);
}

}  // namespace
