/*
 * Tests the metadata controls against a converter: picking a mode in the pop-up or ticking a group
 * box changes the converter's metadata policy, one undo step per change. Helpers find a box by its
 * object name, build a removed-groups mask from groups, and select a mode the way a user pick
 * does. The test moves through strip-all, keep-with-exceptions and keep-all. It then carries the
 * policy through a preset's dictionary into a second converter and undoes everything back to
 * keep-all.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "TestApplication.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertPreset.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/imageio/MetadataPolicy.hpp"
#include "ui/convert/LVMetadataControls.hpp"

namespace {

using lv::ui::LVMetadataControls;
using lvp::MetadataGroup;

// Looks a box up by object name among the group boxes; returns nullptr when none matches, so
// callers check before dereferencing.
QCheckBox* box(const LVMetadataControls& c, const char* name) {
    for (QCheckBox* b : c.groupBoxes())
        if (b->objectName() == QLatin1String(name)) return b;
    return nullptr;
}

// ORs each group's flag into one mask; for example {Location, MakerNotes} sets both bits, and an
// empty list gives 0.
std::uint32_t bits(std::initializer_list<MetadataGroup> groups) {
    std::uint32_t r = 0;
    for (MetadataGroup g : groups) r |= static_cast<std::uint32_t>(g);
    return r;
}

void choose(LVMetadataControls& c, LVMetadataControls::Mode mode) {
    const int row = c.modePopup()->findData(int(mode));
    // setCurrentIndex alone does not emit activated, which Qt sends only for user picks; emitting
    // it makes the controls react as they would to a click.
    c.modePopup()->setCurrentIndex(row);
    emit c.modePopup()->activated(row);
}

TEST(LVMetadataControls, EditsThePolicyUndoablyAndPresetsCarryIt) {
    lv::ui::test::ensureApplication();
    LVBitmapConverter converter;
    // Clearing the undo stack first lets the loop at the end undo exactly the edits this test
    // makes.
    converter.undoManager().removeAllActions();
    LVMetadataControls controls(converter);
    ASSERT_EQ(controls.groupBoxes().size(), lvp::metadataGroupNames().size());
    EXPECT_EQ(controls.modePopup()->currentData().toInt(), LVMetadataControls::KeepAll);
    // In keep-all mode the group boxes are hidden; they appear only with exceptions, as checked
    // below.
    EXPECT_FALSE(controls.groupBoxes()[0]->isVisibleTo(&controls));

    choose(controls, LVMetadataControls::StripAll);
    EXPECT_EQ(converter.metadataPolicy(), lvp::MetadataPolicy::stripAll());

    // Exceptions start from what strip-all removes; unticking the camera keeps it.
    choose(controls, LVMetadataControls::KeepWithExceptions);
    EXPECT_TRUE(controls.groupBoxes()[0]->isVisibleTo(&controls));
    ASSERT_NE(box(controls, "camera"), nullptr);
    EXPECT_TRUE(box(controls, "camera")->isChecked());
    EXPECT_FALSE(box(controls, "icc")->isChecked());
    box(controls, "camera")->click();
    EXPECT_EQ(converter.metadataPolicy().removed,
              lvp::MetadataPolicy::kAllButProfile & ~bits({MetadataGroup::Camera}));

    // From keep-all, the list opens empty and stays open while nothing is ticked.
    choose(controls, LVMetadataControls::KeepAll);
    EXPECT_TRUE(converter.metadataPolicy().keepsAll());
    choose(controls, LVMetadataControls::KeepWithExceptions);
    EXPECT_EQ(controls.modePopup()->currentData().toInt(), LVMetadataControls::KeepWithExceptions);
    box(controls, "gps")->click();
    box(controls, "makernotes")->click();
    const std::uint32_t chosen = bits({MetadataGroup::Location, MetadataGroup::MakerNotes});
    EXPECT_EQ(converter.metadataPolicy().removed, chosen);

    // A preset made now carries the policy through its archive into another converter, whose
    // controls show it.
    const LVConvertPreset preset = LVConvertPreset::presetFromConverter("Private", converter);
    const LVConvertPreset reread =
        LVConvertPreset::presetFromDictionary(preset.dictionaryRepresentation());
    LVBitmapConverter other;
    reread.applyToConverter(other);
    EXPECT_EQ(other.metadataPolicy().removed, chosen);
    LVMetadataControls otherControls(other);
    EXPECT_EQ(otherControls.modePopup()->currentData().toInt(),
              LVMetadataControls::KeepWithExceptions);
    EXPECT_TRUE(box(otherControls, "gps")->isChecked());
    EXPECT_FALSE(box(otherControls, "camera")->isChecked());

    // Each change was one step; the controls follow undo.
    converter.undoManager().undo();
    // One undo reverts only the last click, the maker-notes tick, so Location alone stays removed.
    EXPECT_EQ(converter.metadataPolicy().removed, bits({MetadataGroup::Location}));
    EXPECT_TRUE(box(controls, "gps")->isChecked());
    EXPECT_FALSE(box(controls, "makernotes")->isChecked());
    while (converter.undoManager().canUndo()) converter.undoManager().undo();
    EXPECT_TRUE(converter.metadataPolicy().keepsAll());
}

}  // namespace
