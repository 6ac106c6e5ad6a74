// Tests of rename presets: the file form, first-use seeding from the shipped defaults, the
// copy-rename pattern in the user defaults, edits renumbering the files, damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/ScratchDir.hpp"
#include "rename/LVBatchRenamePatternText.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "util/LVPathManager.hpp"

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) {
    // Each test's scratch folder is named after the test, so folders seeded by one test never
    // reach another.
    return lv::test::scratchDir("rename-presets/" + name);
}

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    // Names are sorted so the checks below do not depend on the order the directory is listed in.
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

LVBatchRenameSettings text(const char* pattern) {
    // Dereferenced without a check, so it is only used with patterns known to parse.
    return *LVBatchRenamePatternText::parse(pattern);
}

// Folders in a scratch directory, with the shipped default presets as resources.
struct RenamePresets : ::testing::Test {
    void SetUp() override {
        root = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The shipped default presets are found next to the running test executable; the test
        // stops if they are not there.
        auto resources = LVPathManager::findResourcesFolder(LVPathManager::executablePath());
        ASSERT_TRUE(resources);
        // Data, config and cache folders are all under the test's root, with the found resources
        // as the fourth path.
        paths.emplace(root / "data", root / "config", root / "cache", *resources);
        defaults = std::make_unique<lvp::UserDefaults>(root / "config" / "settings.plist");
    }
    std::vector<std::string> names(const LVBatchRenamer& r) {
        std::vector<std::string> out;
        // A preset with no name is listed as "(none)".
        for (const auto& p : r.presets().userPresets()) out.push_back(p.name().value_or("(none)"));
        return out;
    }
    fs::path root;
    std::optional<LVPathManager> paths;
    std::unique_ptr<lvp::UserDefaults> defaults;
};

}  // namespace

TEST(LVBatchRenamePreset, FileFormAndDamagedDictionaries) {
    LVBatchRenamePreset p("Date and Index", text("{date:yyyy-MM-dd}_{counter:3}"));
    lvp::Dictionary d = p.dictionaryRepresentation();
    // The file form has exactly two keys, Name then Settings.
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"Name", "Settings"}));
    LVBatchRenamePreset back = LVBatchRenamePreset::presetFromDictionary(d);
    EXPECT_EQ(back.name(), "Date and Index");
    EXPECT_EQ(back.renameSettings(), p.renameSettings());

    // Values of the wrong type give a preset with no name and no tokens instead of a failure.
    LVBatchRenamePreset damaged = LVBatchRenamePreset::presetFromDictionary(
        {{"Name", lvp::Array{}}, {"Settings", "not a dictionary"}});
    EXPECT_FALSE(damaged.name());
    EXPECT_TRUE(damaged.renameSettings().tokens().empty());
}

TEST_F(RenamePresets, FirstUseSeedsTheShippedDefaultsAndTheCopyPattern) {
    // With an empty config folder the renamer writes the five shipped defaults as files numbered
    // from 001.
    LVBatchRenamer renamer(*paths, *defaults);
    EXPECT_EQ(names(renamer),
              (std::vector<std::string>{"Date and Index", "Name and Index", "Camera and Time",
                                        "Name with Size", "Lower-case Name"}));
    EXPECT_EQ(entries(paths->renamePresetsFolder()).size(), 5u);
    EXPECT_EQ(entries(paths->renamePresetsFolder()).front(), "001_Date and Index.renamepreset");
    EXPECT_FALSE(defaults->boolValue("RenamePresetsIsDefault"));
    EXPECT_TRUE(renamer.presets().loadWarnings().empty());

    // The copy pattern starts as the first default preset's and keeps the last one used.
    EXPECT_EQ(renamer.renameSettingsForCopying(),
              renamer.presets().userPresets()[0].renameSettings());
    renamer.saveRenameSettingsForCopying(text("{name}_{counter:2}"));
    // A second renamer on the same folders reads the saved copy pattern back and does not seed
    // again, so there are still five presets.
    LVBatchRenamer later(*paths, *defaults);
    EXPECT_EQ(later.renameSettingsForCopying(), text("{name}_{counter:2}"));
    EXPECT_EQ(names(later).size(), 5u);
}

TEST_F(RenamePresets, EditsRenumberTheFilesAndRestoreSelectsTheMatchingDefault) {
    LVBatchRenamer renamer(*paths, *defaults);
    auto& store = renamer.presets();
    // Removing index 3 twice drops the fourth and fifth defaults; index 1 then drops the second of
    // the remaining three, and the files are renumbered 001 and 002.
    ASSERT_TRUE(store.removePreset(3));
    ASSERT_TRUE(store.removePreset(3));
    ASSERT_TRUE(store.removePreset(1));  // the second of three
    EXPECT_EQ(entries(paths->renamePresetsFolder()),
              (std::vector<std::string>{"001_Date and Index.renamepreset",
                                        "002_Camera and Time.renamepreset"}));
    ASSERT_TRUE(
        store.addPreset(LVBatchRenamePreset(store.proposedNewPresetName(), text("{name}"))));
    ASSERT_TRUE(store.addPreset(LVBatchRenamePreset(store.proposedNewPresetName(), text("{dpi}"))));
    // The first two proposed names were taken by the presets just added, so the next proposal is
    // "My Preset 3".
    EXPECT_EQ(store.proposedNewPresetName(), "My Preset 3");
    // "{dpi}" follows the two remaining defaults and "My Preset 1", which puts it at index 3.
    EXPECT_EQ(store.indexOfPresetMatching(text("{dpi}")), 3u);
    // A token's settings make a different pattern.
    EXPECT_FALSE(store.indexOfPresetMatching(text("{name:upper}")));

    // The defaults come back first; the user's own presets stay after them.
    ASSERT_TRUE(store.restoreDefaultPresets());
    // The two defaults that were kept are not doubled: five defaults plus the two user presets
    // make seven, with "{dpi}" last at index 6.
    EXPECT_EQ(store.userPresets().size(), 7u);
    EXPECT_EQ(store.indexOfPresetMatching(text("{name:lower}")), 4u);
    EXPECT_EQ(store.indexOfPresetMatching(text("{dpi}")), 6u);
    EXPECT_EQ(entries(paths->renamePresetsFolder()).back(), "007_My Preset 2.renamepreset");
}

TEST_F(RenamePresets, DamagedFilesAreSkippedWithWarnings) {
    { LVBatchRenamer seed(*paths, *defaults); }
    const fs::path dir = paths->renamePresetsFolder();
    // A truncated plist and a plist whose root is a string, named to sort before and after the
    // seeded files.
    std::ofstream(dir / "000_broken.renamepreset") << "<plist><dict><key>Name</key>";
    std::ofstream(dir / "006_string.renamepreset")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>";
    LVBatchRenamer renamer(*paths, *defaults);
    // The five good presets still load, and each damaged file gives one warning.
    EXPECT_EQ(renamer.presets().userPresets().size(), 5u);
    EXPECT_EQ(renamer.presets().loadWarnings().size(), 2u);
}
