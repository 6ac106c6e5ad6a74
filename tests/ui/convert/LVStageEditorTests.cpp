/*
 * Tests the generated stage editor, which builds one control for each parameter that a convert
 * stage's table shows. Edits travel from a control to the stage as actions in the converter's undo
 * manager, and on undo or redo the controls follow the stage. Fixture::add makes a stage by ID,
 * adds it to the converter and clears the history, so every undo in a test reverts only that
 * test's own edits. The cases cover single edits, slider drags, reset, the watermark text and
 * token round trip, the image picker grid, a stored mode that is outside the parameter's modes,
 * fields that appear or hide with another parameter's value, the position control and a width that
 * brings the height along.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "TestApplication.hpp"
#include "TestPhotos.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertWatermarkImage.hpp"
#include "convert/stages/LVWatermarkTextToken.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/convert/LVColorWell.hpp"
#include "ui/convert/LVImagePicker.hpp"
#include "ui/convert/LVPositionControl.hpp"
#include "ui/convert/LVStageEditor.hpp"
#include "ui/convert/LVWatermarkTextField.hpp"
#include "util/Localization.hpp"

namespace {

using lv::ui::LVStageEditor;

// SetUp creates the QApplication; each test then builds its editors inside its body, after SetUp
// has run.
struct Fixture : ::testing::Test {
    void SetUp() override { lv::ui::test::ensureApplication(); }

    std::shared_ptr<LVConvertStage> add(std::int32_t id) {
        auto stage = LVConvertStage::convertStageWithID(id);
        EXPECT_TRUE(converter.addStage(stage));
        // Clearing the history means adding the stage is not an undo step, so canUndo and undo
        // afterwards see only the edits the test makes.
        converter.undoManager().removeAllActions();
        return stage;
    }
    LVBitmapConverter converter;
};

// Every kind gets an editor from its table; every shown parameter has a control.
TEST_F(Fixture, EveryKindGetsAGeneratedEditor) {
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        // Only kinds with a non-negative stageID are built and checked.
        if (kind.stageID < 0) continue;
        auto stage = LVConvertStage::convertStageWithID(kind.stageID);
        // The class name is printed with any failure so that it names the kind that did not build.
        ASSERT_TRUE(stage) << kind.className;
        LVStageEditor editor(stage);
        for (const LVStageParameter& p : stage->parameters()) {
            // Folded groups have no control; the curves editor edits the curves.
            if (p.editorHint == LVEditorHint::Hidden || p.editorHint == LVEditorHint::Curve) {
                // Parameters hinted Hidden or Curve must have no control of their own.
                EXPECT_EQ(editor.controlForParameter(p.name), nullptr) << p.name;
                continue;
            }
            EXPECT_NE(editor.controlForParameter(p.name), nullptr)
                << kind.className << "." << p.name;
            // Every shown row is labelled from the table (check boxes carry their own label).
            if (editor.isParameterShown(p.name) &&
                !qobject_cast<QCheckBox*>(editor.controlForParameter(p.name))) {
                // A label is the localized table label followed by a colon. Check boxes are left
                // out because their text serves as their label.
                EXPECT_EQ(
                    editor.labelForParameter(p.name),
                    QString::fromStdString(lv::localized(stage->parameterLabel(p.index))) + ":")
                    << p.name;
            }
        }
    }
}

// A control edit changes the parameter; the converter's undo restores it; the control follows.
TEST_F(Fixture, EditsGoThroughTheConvertersUndoManager) {
    // Each case gives a stage ID, the parameter to edit, a lambda that works its control as a user
    // would, and the value the stage must then hold.
    struct Case {
        std::int32_t stageID;
        const char* parameter;
        std::function<void(QWidget*)> edit;
        lvp::Value expected;
    };
    // Numeric rows are containers whose spin box is found by the object name "spin"; pop-ups,
    // check boxes and colour wells are the control itself.
    const std::vector<Case> cases = {
        {9, "gamma", [](QWidget* w) { w->findChild<QDoubleSpinBox*>("spin")->setValue(3.0); },
         lvp::Value(3.0)},
        {18, "temperature", [](QWidget* w) { w->findChild<QSpinBox*>("spin")->setValue(5000); },
         lvp::Value(std::int64_t(5000))},
        {5, "scaleMode",
         [](QWidget* w) {
             auto* popup = static_cast<QComboBox*>(w);
             popup->setCurrentIndex(2);
             // Qt emits activated only for choices made by the user, never for setCurrentIndex, so
             // the test emits it itself.
             emit popup->activated(2);
         },
         lvp::Value(std::int64_t(2))},
        {30, "removesExistingKeywords",
         [](QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(true); }, lvp::Value(true)},
        {36, "borderColor",
         [](QWidget* w) {
             auto* well = static_cast<lv::ui::LVColorWell*>(w);
             // The expected value comes from valueForColor, so the case does not depend on how a
             // colour is stored.
             emit well->colorChosen(QColor(255, 0, 0));
         },
         lv::ui::LVColorWell::valueForColor(QColor(255, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        auto stage = add(c.stageID);
        // indexOf gives a negative index for a name the table lacks, which the ASSERT_GE on the
        // next line stops.
        const int index = stage->parameters().indexOf(c.parameter);
        ASSERT_GE(index, 0);
        const lvp::Value before = stage->parameter(index);
        LVStageEditor editor(stage);
        QWidget* control = editor.controlForParameter(c.parameter);
        ASSERT_NE(control, nullptr);
        // After the edit the stage holds the new value; one undo must bring back the old value and
        // one redo the new one, so each edit is a single action.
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
    // setValue(1000) takes the slider to its top, which the row maps to the gamma maximum of 4.4.
    auto stage = add(9);  // Gamma 1.0…4.4
    LVStageEditor editor(stage);
    QWidget* row = editor.controlForParameter("gamma");
    auto* slider = row->findChild<QSlider*>("slider");
    auto* spin = row->findChild<QDoubleSpinBox*>("spin");
    ASSERT_TRUE(slider && spin);
    const lvp::Value before = stage->parameter(0);
    // The pressed and released signals bracket the drag, and the three positions in between must
    // fold into a single undo step.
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
    // Nothing is left to undo, which proves the intermediate slider positions recorded no actions
    // of their own.
    EXPECT_FALSE(converter.undoManager().canUndo());
}

TEST_F(Fixture, ResetIsOneStepAndTheControlsFollow) {
    auto stage = add(10);  // Exposure
    LVStageEditor editor(stage);
    // The defaults are captured from the new stage before any parameter changes.
    const lvp::Dictionary defaults = stage->dictionaryRepresentation();
    // Every numeric parameter that has a maximum is set to that maximum, so reset has something to
    // change. The history is then cleared, leaving reset as the only action.
    for (std::size_t i = 0; i < stage->parameters().size(); ++i)
        if (stage->parameters()[i].isNumeric() && stage->parameters()[i].maximum)
            stage->setParameter(int(i), lvp::Value(*stage->parameters()[i].maximum));
    converter.undoManager().removeAllActions();
    editor.reset();
    EXPECT_EQ(stage->dictionaryRepresentation(), defaults);
    converter.undoManager().undo();
    // A single undo brings back all the maxima, so the whole reset was one action.
    EXPECT_NE(stage->dictionaryRepresentation(), defaults);
}

// The watermark text field turns an array of strings and token dictionaries into editable text,
// where a token appears as a tag in angle brackets, and back again.
TEST(LVWatermarkTextField, TextAndTokensRoundTrip) {
    lvp::Array pieces;
    pieces.emplace_back("© ");
    pieces.push_back(
        LVWatermarkTextToken(LVWatermarkTextToken::kOwner, {}).dictionaryRepresentation());
    pieces.emplace_back(", ");
    lvp::Dictionary settings;
    // This date setting cannot be written in the text. valueForText keeps it by matching tokens
    // against the previous value.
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
    // With an empty previous value, "<b>" names no token and stays a string, while the owner's
    // display name becomes a token, which gives two pieces.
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
    // Each case pairs a stage ID with the UserDefaults key under which that kind remembers the
    // last folder chosen.
    struct Case {
        std::int32_t stageID;
        std::string_view folderKey;
    };
    const std::vector<Case> cases = {{23, LVDefaultsKey::kLastFolderAlphaMask},
                                     {15, LVDefaultsKey::kLastFolderWatermarkImage}};
    // makePhoto reuses an existing file of the same name; the two sizes give one landscape and one
    // portrait photo.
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
        // The photos come first, in the order given, and then the bundled pictures, starting with
        // the stage's current default.
        EXPECT_EQ(picker->candidates()[0], photos[0]);
        EXPECT_EQ(picker->candidates()[1], photos[1]);
        EXPECT_EQ(picker->candidates()[2].string(), before.stringOr(""));

        picker->showGrid();
        QListWidget* grid = picker->grid();
        ASSERT_EQ(grid->count(), int(picker->candidates().size()));
        // Clicking row 1 chooses photos[1]: the stage value, the picker's path and the remembered
        // folder must all change together.
        emit grid->itemClicked(grid->item(1));
        EXPECT_EQ(stage->valueForKey("imageURL").stringOr(""), photos[1].string());
        EXPECT_EQ(picker->path(), photos[1].string());
        EXPECT_EQ(lvp::UserDefaults::standard().string(c.folderKey),
                  photos[1].parent_path().string());

        // A single undo restores both the stage value and the path the picker shows.
        converter.undoManager().undo();
        EXPECT_EQ(stage->valueForKey("imageURL"), before);
        EXPECT_EQ(picker->path(), before.stringOr(""));

        // By keyboard: the grid has it, the arrows move, Return chooses; Escape closes.
        QFrame* popup = picker->showGrid();
        // showGrid gives the grid keyboard focus; Right moves from row 0 to row 1, and Return
        // chooses that row and closes the popup.
        EXPECT_EQ(QApplication::focusWidget(), grid);
        grid->setCurrentRow(0);
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Return);
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(picker->path(), photos[1].string());
        converter.undoManager().undo();
        picker->showGrid();
        // Escape closes the popup without choosing, so the path is still the one the earlier undo
        // restored.
        QTest::keyClick(grid, Qt::Key_Escape);
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(picker->path(), before.stringOr(""));
    }
}

// A mode value that is none of the parameter's modes (Grayscale method 9 from a damaged preset)
// is kept as the archive read it and shown as "Unknown (9)" after the modes, never as a blank
// pop-up or as a mode the action does not run; choosing a mode replaces it, undo brings it back.
TEST_F(Fixture, AModeOutsideTheModesShowsAsUnknown) {
    // The method is written as a real outside every mode into a fresh stage's archive, and the
    // stage is then rebuilt from that archive.
    lvp::Dictionary archive = LVConvertStage::convertStageWithID(22)->dictionaryRepresentation();
    archive.set("method", lvp::Value(9.0));
    auto stage = LVConvertStage::stageWithDictionary(archive);
    ASSERT_TRUE(stage);
    ASSERT_TRUE(converter.addStage(stage));
    converter.undoManager().removeAllActions();
    LVStageEditor editor(stage);
    auto* popup = qobject_cast<QComboBox*>(editor.controlForParameter("method"));
    ASSERT_NE(popup, nullptr);
    // The pop-up holds one item for each mode, plus one extra item at index modes for the unknown
    // value.
    const int modes =
        int(stage->parameters()[stage->parameters().indexOf("method")].modeList.size());
    ASSERT_EQ(popup->count(), modes + 1);
    EXPECT_EQ(popup->currentIndex(), modes);
    EXPECT_EQ(popup->currentText(), QStringLiteral("Unknown (9)"));
    EXPECT_EQ(stage->valueForKey("method"), lvp::Value(9));

    popup->setCurrentIndex(0);
    // Choosing a known mode replaces 9 and removes the extra item, so the count drops back to
    // modes.
    emit popup->activated(0);
    EXPECT_EQ(stage->valueForKey("method"), lvp::Value(0));
    EXPECT_EQ(popup->count(), modes);
    converter.undoManager().undo();
    // Undo brings back 9, and with it the Unknown item.
    EXPECT_EQ(stage->valueForKey("method"), lvp::Value(9));
    EXPECT_EQ(popup->currentText(), QStringLiteral("Unknown (9)"));
}

// The Scale editor shows the fields of its mode only, labelled as the mode calls them, and follows
// a change of mode made in the editor or elsewhere (undo).
TEST_F(Fixture, TheScaleEditorShowsTheFieldsOfItsMode) {
    auto stage = add(5);
    LVStageEditor editor(stage);
    // The editor is shown, so isVisibleTo reflects the layout rather than only the widget's own
    // flag.
    editor.resize(400, 400);
    editor.show();
    struct Case {
        int mode;
        std::vector<const char*> shown;
        QString edgeLabel;
    };
    // For each scale mode the table lists which of the four modal fields are shown and, where it
    // is checked, the label of scaleToEdge; an empty label skips that check.
    const std::vector<Case> cases = {
        {0, {"scaleInPercentage"}, {}},
        {1, {"scaleToEdge"}, QStringLiteral("Long edge:")},
        {2, {"scaleToEdge"}, QStringLiteral("Short edge:")},
        {3, {"scaleToMegapixels"}, {}},
        {4, {"scaleToEdge", "scaleToEdge2"}, QStringLiteral("Long edge:")},
        {5, {"scaleToEdge", "scaleToEdge2"}, QStringLiteral("Width:")},
    };
    const std::vector<const char*> modal = {"scaleInPercentage", "scaleToEdge", "scaleToEdge2",
                                            "scaleToMegapixels"};
    auto* popup = static_cast<QComboBox*>(editor.controlForParameter("scaleMode"));
    ASSERT_EQ(popup->count(), 6);
    EXPECT_EQ(popup->itemText(5), QStringLiteral("Width and Height"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        popup->setCurrentIndex(c.mode);
        emit popup->activated(c.mode);
        for (const char* name : modal) {
            const bool expected =
                std::find(c.shown.begin(), c.shown.end(), std::string_view(name)) != c.shown.end();
            EXPECT_EQ(editor.isParameterShown(name), expected) << name;
            // The editor's record of a shown row and the control's actual visibility must agree
            // for every modal field.
            EXPECT_EQ(editor.controlForParameter(name)->isVisibleTo(&editor), expected) << name;
        }
        if (!c.edgeLabel.isEmpty()) {
            EXPECT_EQ(editor.labelForParameter("scaleToEdge"), c.edgeLabel);
        }
        EXPECT_TRUE(editor.isParameterShown("enlarges"));
    }
    // The last case chose mode 5 after mode 4, so one undo returns to 4, and the label and the
    // second edge field follow that undo.
    converter.undoManager().undo();  // back to mode 4
    EXPECT_EQ(popup->currentIndex(), 4);
    EXPECT_EQ(editor.labelForParameter("scaleToEdge"), QStringLiteral("Long edge:"));
    EXPECT_TRUE(editor.isParameterShown("scaleToEdge2"));
}

// The watermark text editor: offsets in the unit chosen only, tile spacing only while tiling,
// the text colour only without the (hollow) outline, and the 3 × 3 position control.
TEST_F(Fixture, TheWatermarkTextEditorShowsWhatApplies) {
    // Initially the offsets are in percent, tiling is off and the outline is on, so the text
    // colour row is hidden.
    auto stage = add(14);
    LVStageEditor editor(stage);
    EXPECT_TRUE(editor.isParameterShown("textOffsetXInPercent"));
    EXPECT_FALSE(editor.isParameterShown("textOffsetXInPixels"));
    EXPECT_FALSE(editor.isParameterShown("tileOffsetXInPercent"));
    EXPECT_FALSE(editor.isParameterShown("color"));
    EXPECT_TRUE(editor.isParameterShown("outlineColor"));

    auto* unit =
        static_cast<QComboBox*>(editor.controlForParameter("textOffsetXCalculatesInPercent"));
    // Item 0 of the unit pop-up means pixels and is stored as false; the pixel offset row replaces
    // the percent offset row.
    unit->setCurrentIndex(0);
    emit unit->activated(0);  // pixels
    EXPECT_EQ(stage->valueForKey("textOffsetXCalculatesInPercent"), lvp::Value(false));
    EXPECT_TRUE(editor.isParameterShown("textOffsetXInPixels"));
    EXPECT_FALSE(editor.isParameterShown("textOffsetXInPercent"));

    static_cast<QCheckBox*>(editor.controlForParameter("tiles"))->setChecked(true);
    EXPECT_TRUE(editor.isParameterShown("tileOffsetXInPercent"));
    // Turning the outline off shows the text colour and hides the outline width.
    static_cast<QCheckBox*>(editor.controlForParameter("hasOutline"))->setChecked(false);
    EXPECT_TRUE(editor.isParameterShown("color"));
    EXPECT_FALSE(editor.isParameterShown("outlineWidth"));

    auto* position =
        qobject_cast<lv::ui::LVPositionControl*>(editor.controlForParameter("textPositionMask"));
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->button(2, 2)->isChecked());  // the default: bottom right (10)
    // Each button click writes the mask value immediately, and undo checks the previously chosen
    // button again.
    position->button(0, 0)->click();
    EXPECT_EQ(stage->valueForKey("textPositionMask"), lvp::Value(5));  // top left
    position->button(1, 1)->click();
    EXPECT_EQ(stage->valueForKey("textPositionMask"), lvp::Value(0));  // centre
    converter.undoManager().undo();
    EXPECT_TRUE(position->button(0, 0)->isChecked());
}

// Typing in the watermark text updates the stage (and so the preview) at every keystroke; the run
// of typing is one undo step.
TEST_F(Fixture, WatermarkTextFollowsTypingAsOneUndoStep) {
    auto stage = add(14);
    const lvp::Value before = stage->valueForKey("tokens");
    LVStageEditor editor(stage);
    int changes = 0;
    // Counting stageChanged shows that each keystroke updates the stage: two characters typed give
    // two changes.
    QObject::connect(&editor, &LVStageEditor::stageChanged, [&] { ++changes; });
    auto* field = qobject_cast<lv::ui::LVWatermarkTextField*>(editor.controlForParameter("tokens"));
    ASSERT_NE(field, nullptr);
    QLineEdit* line = field->lineEdit();
    line->setFocus();
    line->end(false);
    QTest::keyClicks(line, QStringLiteral(" ©"));
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(stage->valueForKey("tokens").array());
    // The typed characters become the last element of the tokens array, as one string piece.
    EXPECT_EQ(stage->valueForKey("tokens").array()->back(), lvp::Value(" ©"));
    // editingFinished ends the run of typing; a single undo then reverts all of it and leaves
    // nothing more to undo.
    emit line->editingFinished();
    converter.undoManager().undo();
    EXPECT_EQ(stage->valueForKey("tokens"), before);
    EXPECT_FALSE(converter.undoManager().canUndo());
}

// Choosing a picture takes its size, so a fixed-size watermark is not drawn distorted; a new
// width brings the height along.
TEST_F(Fixture, ChoosingAWatermarkPictureTakesItsProportions) {
    auto stage = add(15);
    // The size method is set and the history cleared before the editor exists, so choosing the
    // picture is the first action.
    stage->setValueForKey("imageSizeMethod", lvp::Value(0));
    converter.undoManager().removeAllActions();
    const auto logo = lv::ui::test::makePhoto("wide-logo.jpg", 300, 100);
    LVStageEditor editor(stage);
    editor.setPickerPhotos({logo});
    auto* picker = qobject_cast<lv::ui::LVImagePicker*>(editor.controlForParameter("imageURL"));
    ASSERT_NE(picker, nullptr);
    picker->showGrid();
    emit picker->grid()->itemClicked(picker->grid()->item(0));
    // The 300 × 100 picture sets the width to 300 and the height to 100.
    EXPECT_EQ(stage->valueForKey("imageWidth"), lvp::Value(300));
    EXPECT_EQ(stage->valueForKey("imageHeight"), lvp::Value(100));
    auto* width = editor.controlForParameter("imageWidth")->findChild<QSpinBox*>("spin");
    ASSERT_NE(width, nullptr);
    // A width of 150 keeps the 3:1 ratio, so the height becomes 150 / 3 = 50, and the height spin
    // box shows the same value.
    width->setValue(150);
    EXPECT_EQ(stage->valueForKey("imageHeight"), lvp::Value(50));
    EXPECT_EQ(editor.controlForParameter("imageHeight")->findChild<QSpinBox*>("spin")->value(), 50);
    // A single undo reverts the width edit together with the height change it brought.
    converter.undoManager().undo();
    EXPECT_EQ(stage->valueForKey("imageWidth"), lvp::Value(300));
    EXPECT_EQ(stage->valueForKey("imageHeight"), lvp::Value(100));
}
