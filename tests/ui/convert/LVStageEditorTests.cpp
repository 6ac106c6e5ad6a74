#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "TestApplication.hpp"
#include "TestPhotos.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVWatermarkTextToken.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/convert/LVColorWell.hpp"
#include "ui/convert/LVImagePicker.hpp"
#include "ui/convert/LVStageEditor.hpp"
#include "ui/convert/LVWatermarkTextField.hpp"

namespace {

using lv::ui::LVStageEditor;

struct Fixture : ::testing::Test {
    void SetUp() override { lv::ui::test::ensureApplication(); }

    std::shared_ptr<LVConvertStage> add(std::int32_t id) {
        auto stage = LVConvertStage::convertStageWithID(id);
        EXPECT_TRUE(converter.addStage(stage));
        converter.undoManager().removeAllActions();
        return stage;
    }
    LVBitmapConverter converter;
};

// Every kind gets an editor from its table; every shown parameter has a control.
TEST_F(Fixture, EveryKindGetsAGeneratedEditor) {
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        if (kind.stageID < 0) continue;
        auto stage = LVConvertStage::convertStageWithID(kind.stageID);
        ASSERT_TRUE(stage) << kind.className;
        LVStageEditor editor(stage);
        for (const LVStageParameter& p : stage->parameters()) {
            if (p.name.starts_with("collapsed") || kind.stageID == 2) continue;
            if (p.type == LVParameterType::PointArray || p.type == LVParameterType::Data) continue;
            EXPECT_NE(editor.controlForParameter(p.name), nullptr)
                << kind.className << "." << p.name;
        }
    }
}

// A control edit changes the parameter; the converter's undo restores it; the control follows.
TEST_F(Fixture, EditsGoThroughTheConvertersUndoManager) {
    struct Case {
        std::int32_t stageID;
        const char* parameter;
        std::function<void(QWidget*)> edit;
        lvp::Value expected;
    };
    const std::vector<Case> cases = {
        {9, "gamma", [](QWidget* w) { w->findChild<QDoubleSpinBox*>("spin")->setValue(3.0); },
         lvp::Value(3.0)},
        {18, "temperature", [](QWidget* w) { w->findChild<QSpinBox*>("spin")->setValue(5000); },
         lvp::Value(std::int64_t(5000))},
        {5, "scaleMode",
         [](QWidget* w) {
             auto* popup = static_cast<QComboBox*>(w);
             popup->setCurrentIndex(2);
             emit popup->activated(2);
         },
         lvp::Value(std::int64_t(2))},
        {30, "removesExistingKeywords",
         [](QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(true); }, lvp::Value(true)},
        {36, "borderColor",
         [](QWidget* w) {
             auto* well = static_cast<lv::ui::LVColorWell*>(w);
             emit well->colorChosen(QColor(255, 0, 0));
         },
         lv::ui::LVColorWell::valueForColor(QColor(255, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        auto stage = add(c.stageID);
        const int index = stage->parameters().indexOf(c.parameter);
        ASSERT_GE(index, 0);
        const lvp::Value before = stage->parameter(index);
        LVStageEditor editor(stage);
        QWidget* control = editor.controlForParameter(c.parameter);
        ASSERT_NE(control, nullptr);
        c.edit(control);
        EXPECT_EQ(stage->parameter(index), c.expected);
        ASSERT_TRUE(converter.undoManager().canUndo());
        converter.undoManager().undo();
        EXPECT_EQ(stage->parameter(index), before);
        converter.undoManager().redo();
        EXPECT_EQ(stage->parameter(index), c.expected);
    }
}

TEST_F(Fixture, ASliderDragIsOneUndoStepAndSpinBoxFollows) {
    auto stage = add(9);  // Gamma 1.0…4.4
    LVStageEditor editor(stage);
    QWidget* row = editor.controlForParameter("gamma");
    auto* slider = row->findChild<QSlider*>("slider");
    auto* spin = row->findChild<QDoubleSpinBox*>("spin");
    ASSERT_TRUE(slider && spin);
    const lvp::Value before = stage->parameter(0);
    emit slider->sliderPressed();
    slider->setValue(100);
    slider->setValue(500);
    slider->setValue(1000);
    emit slider->sliderReleased();
    EXPECT_DOUBLE_EQ(stage->parameter(0).realOr(0), 4.4);
    EXPECT_DOUBLE_EQ(spin->value(), 4.4);
    converter.undoManager().undo();
    EXPECT_EQ(stage->parameter(0), before);
    EXPECT_DOUBLE_EQ(spin->value(), before.realOr(0));
    EXPECT_FALSE(converter.undoManager().canUndo());
}

TEST_F(Fixture, ResetIsOneStepAndTheControlsFollow) {
    auto stage = add(10);  // Exposure
    LVStageEditor editor(stage);
    const lvp::Dictionary defaults = stage->dictionaryRepresentation();
    for (std::size_t i = 0; i < stage->parameters().size(); ++i)
        if (stage->parameters()[i].isNumeric() && stage->parameters()[i].maximum)
            stage->setParameter(int(i), lvp::Value(*stage->parameters()[i].maximum));
    converter.undoManager().removeAllActions();
    editor.reset();
    EXPECT_EQ(stage->dictionaryRepresentation(), defaults);
    converter.undoManager().undo();
    EXPECT_NE(stage->dictionaryRepresentation(), defaults);
}

TEST(LVWatermarkTextField, TextAndTokensRoundTrip) {
    lvp::Array pieces;
    pieces.emplace_back("© ");
    pieces.push_back(
        LVWatermarkTextToken(LVWatermarkTextToken::kOwner, {}).dictionaryRepresentation());
    pieces.emplace_back(", ");
    lvp::Dictionary settings;
    settings.set("DateFormatID", lvp::Value(2));
    pieces.push_back(LVWatermarkTextToken(LVWatermarkTextToken::kCaptureDate, settings)
                         .dictionaryRepresentation());
    const lvp::Value value{pieces};
    const QString text = lv::ui::LVWatermarkTextField::textForValue(value);
    EXPECT_TRUE(text.startsWith(QStringLiteral("© <")));
    // Unchanged text gives the same tokens, settings kept.
    EXPECT_EQ(lv::ui::LVWatermarkTextField::valueForText(text, value), value);
    // A token typed by its name becomes a token; an unknown <tag> stays text.
    const QString owner = QString::fromStdString(
        LVWatermarkTextToken(LVWatermarkTextToken::kOwner, {}).displayTokenName());
    const lvp::Value typed =
        lv::ui::LVWatermarkTextField::valueForText(QStringLiteral("<b>") + owner, lvp::Value());
    ASSERT_TRUE(typed.array());
    ASSERT_EQ(typed.array()->size(), 2u);
    EXPECT_EQ(*(*typed.array())[0].string(), "<b>");
    EXPECT_TRUE(LVWatermarkTextToken::fromValue((*typed.array())[1]).has_value());
}

}  // namespace

// The mask and watermark pictures are chosen in the small grid: the photos being converted, then
// the bundled pictures; a choice is one undo step and remembers its folder under the kind's key.
TEST_F(Fixture, ImagePickerOffersThePhotosAndTheBundledPictures) {
    struct Case {
        std::int32_t stageID;
        std::string_view folderKey;
    };
    const std::vector<Case> cases = {{23, LVDefaultsKey::kLastFolderAlphaMask},
                                     {15, LVDefaultsKey::kLastFolderWatermarkImage}};
    const std::vector<std::filesystem::path> photos = {
        lv::ui::test::makePhoto("picker-a.jpg", 120, 90),
        lv::ui::test::makePhoto("picker-b.jpg", 90, 120)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stageID);
        auto stage = add(c.stageID);
        const lvp::Value before = stage->valueForKey("imageURL");
        LVStageEditor editor(stage);
        editor.setPickerPhotos(photos);
        auto* picker = qobject_cast<lv::ui::LVImagePicker*>(editor.controlForParameter("imageURL"));
        ASSERT_NE(picker, nullptr);
        // The bundled default is shown as chosen and offered after the photos.
        EXPECT_EQ(picker->path(), before.stringOr(""));
        ASSERT_GT(picker->candidates().size(), photos.size());
        EXPECT_EQ(picker->candidates()[0], photos[0]);
        EXPECT_EQ(picker->candidates()[1], photos[1]);
        EXPECT_EQ(picker->candidates()[2].string(), before.stringOr(""));

        picker->showGrid();
        QListWidget* grid = picker->grid();
        ASSERT_EQ(grid->count(), int(picker->candidates().size()));
        emit grid->itemClicked(grid->item(1));
        EXPECT_EQ(stage->valueForKey("imageURL").stringOr(""), photos[1].string());
        EXPECT_EQ(picker->path(), photos[1].string());
        EXPECT_EQ(lvp::UserDefaults::standard().string(c.folderKey),
                  photos[1].parent_path().string());

        converter.undoManager().undo();
        EXPECT_EQ(stage->valueForKey("imageURL"), before);
        EXPECT_EQ(picker->path(), before.stringOr(""));
    }
}
