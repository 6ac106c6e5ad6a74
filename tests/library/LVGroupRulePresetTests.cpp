// Group rules and grouping presets: dictionary forms, the store in the user defaults with its
// current preset and notifications, the grouping pane's edits and the dragged rows' drag data.
#include <gtest/gtest.h>

#include "LibraryTestSupport.hpp"
#include "library/LVGroupRulePresetsManager.hpp"
#include "platform/value/PropertyList.hpp"

namespace {

using lvp::Dictionary;
using lvp::Value;
using R = LVGroupRule;

// Collects the preset names in list order, so a test can compare the whole list in one
// expectation.
std::vector<std::string> names(LVGroupRulePresetsManager& m) {
    std::vector<std::string> out;
    for (const auto& p : m.allPresets()) out.push_back(p->name());
    return out;
}

// Members are built in the order they are declared, so the scratch file exists before the defaults
// open it, and the defaults exist before the manager is given them; reordering these fields would
// hand the manager an unbuilt store.
struct Store {
    std::filesystem::path file = lvtest::scratchDir() / "settings.plist";
    lvp::UserDefaults defaults{file};
    LVGroupRulePresetsManager manager{defaults};
    lvtest::NotificationLog log;

    // Registers the manager's own defaults in the store, which the fresh-installation test relies
    // on when it expects the four default presets.
    Store() { defaults.registerDefaults(LVGroupRulePresetsManager::registeredDefaults()); }
    // Keeps only the entries whose sender is this manager, in the order they were posted, so
    // notifications from other objects never enter a comparison.
    std::vector<std::string> posted() const {
        std::vector<std::string> out;
        for (const auto& e : log.entries)
            if (e.object == &manager) out.push_back(e.name);
        return out;
    }
};

// A time-range rule reads back with groupBy 3 and its range; a missing timeRange reads as 0, a
// non-number groupBy reads as 0, and a timeRange of 1e12 is clamped to 2147483647, the largest
// 32-bit int.
TEST(LVGroupRule, DictionaryFormsReadWithDefaults) {
    EXPECT_EQ(R::ruleFromDictionary(R::ruleGroupByTimeRange(2).dictionaryRepresentation()),
              R(3, 2));
    EXPECT_EQ(R::ruleFromDictionary(Dictionary{{"groupBy", 101}}), R(101, 0));
    EXPECT_EQ(R::ruleFromDictionary(Dictionary{{"groupBy", "x"}, {"timeRange", 1e12}}),
              R(0, 2147483647));
    // The middle "junk" entry is not a dictionary and is dropped; the two readable rules keep
    // their order, and the first, with no timeRange, gets 0.
    const auto preset = LVGroupRulePreset::presetFromDictionary(
        Dictionary{{"name", "Mine"},
                   {"rules", lvp::Array{Value(Dictionary{{"groupBy", 1}}), Value("junk"),
                                        Value(Dictionary{{"groupBy", 3}, {"timeRange", 1}})}}});
    EXPECT_EQ(preset, LVGroupRulePreset("Mine", {R(1, 0), R(3, 1)}));
    EXPECT_EQ(LVGroupRulePreset::presetFromDictionary(preset.dictionaryRepresentation()), preset);
    // A value that is not a dictionary gives no preset at all.
    EXPECT_FALSE(LVGroupRulePreset::presetFromValue(Value(3)));
}

TEST(LVGroupRulePresetsManager, FreshInstallationListsTheDefaults) {
    Store s;
    EXPECT_EQ(names(s.manager), (std::vector<std::string>{"File Type + Format", "Capture Date",
                                                          "File Type + Image Size", "Folder"}));
    // With no stored index, the first preset is current.
    EXPECT_EQ(s.manager.currentPresetIndex(), 0u);
    EXPECT_EQ(s.manager.currentPreset()->rules(),
              (LVGroupRules{R(1, 0), R(101, 0), R(102, 0), R(100, 0)}));
    EXPECT_EQ(s.manager.presetAtIndex(1)->rules(), (LVGroupRules{R(3, 0), R(3, 1), R(3, 2)}));
    EXPECT_EQ(s.manager.presetAtIndex(2)->rules(), (LVGroupRules{R(1, 0), R(201, 0)}));
    EXPECT_EQ(s.manager.presetAtIndex(3)->rules(), (LVGroupRules{R(400, 0)}));
    EXPECT_TRUE(s.posted().empty());  // reading posts nothing
}

TEST(LVGroupRulePresetsManager, DamagedSettingsFallBack) {
    {
        Store s;
        // Neither array element is a dictionary, so no preset can be read, and the stored index 7
        // is out of range.
        s.defaults.set("GroupRulePresets", Value(lvp::Array{Value(1), Value("x")}));
        s.defaults.set("GroupRuleCurrentPresetIndex", Value(7));
        EXPECT_EQ(s.manager.numberOfPresets(), 4u);  // nothing readable: the defaults
        EXPECT_EQ(s.manager.currentPreset()->name(), "File Type + Format");
        // The out-of-range index is reset to 0 and written back to the defaults.
        EXPECT_EQ(s.defaults.integer("GroupRuleCurrentPresetIndex"), 0);
    }
    {
        Store s;
        // A preset with a name but no rules is kept, with an empty rule list.
        s.defaults.set("GroupRulePresets", Value(lvp::Array{Value(Dictionary{{"name", "A"}})}));
        EXPECT_EQ(names(s.manager), std::vector<std::string>{"A"});
        EXPECT_TRUE(s.manager.currentPreset()->rules().empty());
    }
}

TEST(LVGroupRulePresetsManager, EditsKeepTheCurrentPresetAndNotify) {
    Store s;
    s.manager.setCurrentPresetIndex(1);
    // Changing only the current index posts the current-rule notification and not the rules one.
    EXPECT_EQ(s.posted(), std::vector<std::string>{"kLVGroupRulePresetsDidChangeCurrentRule"});
    const auto captureDate = s.manager.currentPreset();
    EXPECT_EQ(captureDate->name(), "Capture Date");

    s.log.entries.clear();
    // Inserting before the current preset moves it from 1 to 2; the same object stays current,
    // only the rules notification is posted, and the new index is stored.
    s.manager.insertPreset(LVGroupRulePreset("New", {R(2, 0)}), 0);
    EXPECT_EQ(s.manager.currentPresetIndex(), 2u);
    EXPECT_EQ(s.manager.currentPreset(), captureDate);
    EXPECT_EQ(s.posted(), std::vector<std::string>{"kLVGroupRulePresetsDidChangeRules"});
    EXPECT_EQ(s.defaults.integer("GroupRuleCurrentPresetIndex"), 2);

    // Moving {0, 1} to 3 in a list of four puts them at 1 and 2; the current preset follows.
    const auto moved = s.manager.movePresetsAtIndexes(lv::IndexSet{0, 1}, 3);
    // Before the move the list is New, Format, Capture Date (current, at 2), Image Size, Folder;
    // inserting the two moved presets before Image Size puts them at 1 and 2, and Capture Date
    // ends at 0.
    EXPECT_EQ(moved, lv::IndexSet::withRange(1, 2));
    EXPECT_EQ(names(s.manager),
              (std::vector<std::string>{"Capture Date", "New", "File Type + Format",
                                        "File Type + Image Size", "Folder"}));
    EXPECT_EQ(s.manager.currentPresetIndex(), 0u);

    // Replacing the current preset makes the new object current.
    s.log.entries.clear();
    // The rules notification comes first, then the current-rule one, because the current object
    // changed.
    ASSERT_TRUE(s.manager.replacePresetAtIndex(0, LVGroupRulePreset("Dates", {R(3, 0)})));
    EXPECT_EQ(s.manager.currentPreset()->name(), "Dates");
    EXPECT_EQ(s.posted(), (std::vector<std::string>{"kLVGroupRulePresetsDidChangeRules",
                                                    "kLVGroupRulePresetsDidChangeCurrentRule"}));

    // Removing another preset keeps the current one; removing the current one makes the first
    // current and posts both notifications.
    s.log.entries.clear();
    // Makes Format (at 2) current in the list Dates, New, Format, Image Size, Folder.
    s.manager.setCurrentPresetIndex(2);
    s.manager.currentPreset();
    s.log.entries.clear();
    // Removing Dates, ahead of the current preset, shifts Format's index from 2 to 1 without
    // changing which preset is current.
    ASSERT_TRUE(s.manager.removePresetAtIndex(0));
    EXPECT_EQ(s.manager.currentPreset()->name(), "File Type + Format");
    EXPECT_EQ(s.manager.currentPresetIndex(), 1u);
    s.log.entries.clear();
    // Removing the current Format leaves New, Image Size, Folder, and the first of these becomes
    // current.
    ASSERT_TRUE(s.manager.removePresetAtIndex(1));
    EXPECT_EQ(s.posted(), (std::vector<std::string>{"kLVGroupRulePresetsDidChangeRules",
                                                    "kLVGroupRulePresetsDidChangeCurrentRule"}));
    EXPECT_EQ(s.manager.currentPresetIndex(), 0u);
    EXPECT_EQ(s.manager.currentPreset()->name(), "New");
    // Indexes past the end are refused with false, for both removal and replacement.
    EXPECT_FALSE(s.manager.removePresetAtIndex(9));
    EXPECT_FALSE(s.manager.replacePresetAtIndex(9, LVGroupRulePreset()));

    // Everything was written: a second store over the same file sees the same list.
    ASSERT_TRUE(s.defaults.synchronize());
    // After synchronize, a second defaults object over the same file reads the same list and
    // index.
    lvp::UserDefaults again(s.file);
    LVGroupRulePresetsManager reread(again);
    EXPECT_EQ(names(reread), names(s.manager));
    EXPECT_EQ(reread.currentPresetIndex(), 0u);
}

TEST(LVGroupRulePresetsManager, UniqueNamesAddAndDuplicate) {
    Store s;
    // Taking "Capture Date 2" makes the next free suffix for that base 3.
    s.manager.insertPreset(LVGroupRulePreset("Capture Date 2", {R(1, 0)}), 3);
    struct Case {
        const char* proposed;
        const char* unique;
    } cases[] = {
        {"My Grouping Preset", "My Grouping Preset"},
        {"Capture Date", "Capture Date 3"},
        {"Capture Date 2", "Capture Date 3"},
        {"Capture Date 0", "Capture Date 0"},
        {"2", "2"},
        {"File Type + Format", "File Type + Format 2"},
    };
    // A trailing number is read as a suffix, so "Capture Date 2" also becomes "Capture Date 3";
    // free names such as "Capture Date 0" and "2" are kept as they are.
    for (const auto& c : cases) EXPECT_EQ(s.manager.uniquePresetName(c.proposed), c.unique);

    // newPreset only builds a preset, with one rule R(1, 0), and does not add it; only the insert
    // that follows makes its name taken.
    const auto added = s.manager.newPreset();
    EXPECT_EQ(added, LVGroupRulePreset("My Grouping Preset", {R(1, 0)}));
    s.manager.insertPreset(added, 1);
    EXPECT_EQ(s.manager.newPreset().name(), "My Grouping Preset 2");
    // The copy's name is made unique like any other, giving suffix 2 because the second newPreset
    // was never inserted.
    const auto copy = s.manager.duplicatePresetAtIndex(1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "My Grouping Preset 2");
    EXPECT_FALSE(s.manager.duplicatePresetAtIndex(99));
    // Six presets are stored at this point, so removal is allowed.
    EXPECT_TRUE(s.manager.canRemovePreset());
}

TEST(LVGroupRulePreset, EditorRows) {
    LVGroupRulePreset p("P", {R(1, 0)});
    // The last remaining rule can never be removed.
    EXPECT_FALSE(p.removeRuleAt(0));  // never without a rule
    p.insertRuleAfter(0);
    ASSERT_TRUE(p.setGroupByAt(1, kLVGroupByTimeRange));
    ASSERT_TRUE(p.setTimeRangeAt(1, kLVTimeRangeDay));
    // Rule 0 groups by 1, not by time range, so its range cannot be set.
    EXPECT_FALSE(p.setTimeRangeAt(0, kLVTimeRangeDay));
    EXPECT_EQ(p.rules(), (LVGroupRules{R(1, 0), R(3, 2)}));
    // Choosing Time Range again resets the range from day (2) back to year (0).
    ASSERT_TRUE(p.setGroupByAt(1, kLVGroupByTimeRange));  // choosing Time Range starts at year
    EXPECT_EQ(p.rules()[1], R(3, 0));
    EXPECT_TRUE(p.removeRuleAt(0));
    EXPECT_EQ(p.rules(), LVGroupRules{R(3, 0)});
    EXPECT_TRUE(p.validateForSaving());
    p.setName("");
    LVError error;
    // An empty name fails validation and fills both the description and the recovery suggestion.
    EXPECT_FALSE(p.validateForSaving(&error));
    EXPECT_EQ(error.description, "A preset must have a name.");
    EXPECT_EQ(error.recoverySuggestion, "Please enter a name.");
}

TEST(LVGroupRulePresetsManager, DraggedRowsOnThePasteboard) {
    const lv::IndexSet rows{0, 2, 5};
    // Index sets survive the round trip through pasteboard data unchanged.
    EXPECT_EQ(LVGroupRulePresetsManager::indexesFromPasteboardData(
                  LVGroupRulePresetsManager::pasteboardData(rows)),
              rows);
    const lvp::Data junk{'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2};
    // A payload with a readable header but a damaged body gives no index set.
    EXPECT_FALSE(LVGroupRulePresetsManager::indexesFromPasteboardData(junk));
    const auto negative =
        lvp::PropertyList::serialize(Value(lvp::Array{Value(-1)}), lvp::PropertyListFormat::Binary);
    // Data that parses but holds a negative index is refused as a whole.
    EXPECT_FALSE(LVGroupRulePresetsManager::indexesFromPasteboardData(*negative));
}

}  // namespace
