// Tests of convert presets and their store: the file form, snapshots equal to the converter,
// first-use seeding, the preset menu's edits, hostile names and files, and the safe save.
#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "../support/ScratchDir.hpp"
#include "convert/LVConvertPreset.hpp"
#include "convert/LVConvertPresetStore.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/LVPathManager.hpp"

namespace fs = std::filesystem;

namespace {

// Each test's files stay below "presets/", in a folder of their own.
fs::path scratch(const std::string& name) {
    return lv::test::scratchDir("presets/" + name);
}

// Names are sorted, so checks do not depend on the order in which the directory lists them.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reads the whole file as bytes, for before-and-after comparisons.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stage made for ID 5 is cast to LVConvertScale. Mode 1 is set, and the edge is set through
// the generic parameter call, the same call the tests later use to read and change it.
std::shared_ptr<LVConvertStage> scaleStage(double edge) {
    auto scale = std::dynamic_pointer_cast<LVConvertScale>(LVConvertStage::convertStageWithID(5));
    scale->setScaleMode(1);
    scale->setParameter(LVConvertScale::kScaleToEdge, lvp::Value(edge));
    return scale;
}

// A rename pattern of two tokens: the literal "web_" and a kind-0 token whose settings start at 1
// with three digits.
lvp::Dictionary renamePattern() {
    return lvp::Dictionary{
        {"Tokens",
         lvp::Array{"web_",
                    lvp::Dictionary{{"kind", 0},
                                    {"settings", lvp::Dictionary{{"RenameStartIndex", 1},
                                                                 {"RenameNumberOfDigits", 3}}}}}}};
}

// A converter set up unlike the defaults in every field.
void setUp(LVBitmapConverter& c) {
    c.setImageFormat(LVImageFormatTIFF);
    c.setImageColorModel(LVColorModelGray);
    c.setImageColorDepth(LVColorDepth16);
    c.setImageHasAlpha(true);
    c.setImageQuality(0.65);
    c.setImageTIFFCompression(LVTIFFCompressionLZW);
    c.setRenameSettings(lvp::Value(renamePattern()));
    // Three stages, so that removing index 2 and moving index 0 to 1 each change the chain.
    c.addStage(scaleStage(1024));
    c.addStage(LVConvertStage::convertStageWithID(22));
    c.addStage(LVConvertStage::convertStageWithID(7));
}

// The fixture gives each test a root named after it, with an empty shipped-presets folder in its
// resources, a path manager and registered defaults.
struct ConvertPresetStore : ::testing::Test {
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = scratch(test);
        fs::create_directories(root / "resources" / "DefaultPresets" / "Convert");
        // paths is optional because the LVPathManager can only be built once root is known.
        paths.emplace(root / "data", root / "config", root / "cache", root / "resources");
        defaults = std::make_unique<lvp::UserDefaults>(root / "config" / "settings.plist");
        // The registered defaults supply the first-use flag, which starts true.
        defaults->registerDefaults(LVBitmapConverter::userDefaultsDictionary());
    }
    // Writes default presets named `names` (one scale stage each) into the resources.
    void shipDefaults(std::initializer_list<const char*> names) {
        std::vector<LVPresetFolder::Entry> files;
        // The edge rises by 100 before each use, so the presets get 200, 300, 400 and so on, and
        // no two are equal.
        double edge = 100;
        for (const char* n : names) {
            LVConvertPreset p(n, std::nullopt, 1, 1, 0, false, 0.8, 0, {scaleStage(edge += 100)});
            files.push_back({n, p.dictionaryRepresentation()});
        }
        ASSERT_TRUE(
            LVPresetFolder(paths->convertPresetsInResourcesFolder(), "convertpreset").save(files));
    }
    // Each call makes a new store over the same folders and defaults, as a fresh start of the
    // program would.
    LVConvertPresetStore store() { return LVConvertPresetStore(*paths, *defaults); }
    std::vector<std::string> names(const LVConvertPresetStore& s) {
        std::vector<std::string> out;
        // A preset without a name shows as "(none)".
        for (const auto& p : s.userPresets()) out.push_back(p.name().value_or("(none)"));
        return out;
    }
    fs::path userFolder() const { return paths->convertPresetsFolder(); }

    fs::path root;
    std::optional<LVPathManager> paths;
    std::unique_ptr<lvp::UserDefaults> defaults;
};

}  // namespace

TEST(LVConvertPreset, SavedFromConverterAndReadBackFromItsFileEqualsTheConverter) {
    fs::path dir = scratch("roundtrip");
    LVBitmapConverter converter;
    setUp(converter);
    LVConvertPreset preset = LVConvertPreset::presetFromConverter("Gray web", converter);
    // The file name follows the numbered form the store uses.
    const fs::path file = dir / "001_Gray web.convertpreset";
    ASSERT_TRUE(lvp::PropertyList::writeFile(lvp::Value(preset.dictionaryRepresentation()), file,
                                             lvp::PropertyListFormat::Xml));
    std::optional<LVConvertPreset> read = LVConvertPresetStore::presetFromFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name(), "Gray web");
    // The preset read back equals the converter it was taken from.
    EXPECT_TRUE(LVConvertPreset::isSettingsEqualToPreset(converter, *read));

    // Each field takes part in the comparison.
    std::vector<std::function<void(LVBitmapConverter&)>> edits = {
        [](auto& c) { c.setImageFormat(LVImageFormatPNG); },
        [](auto& c) { c.setImageColorModel(LVColorModelRGB); },
        [](auto& c) { c.setImageColorDepth(LVColorDepth8); },
        [](auto& c) { c.setImageHasAlpha(false); },
        [](auto& c) { c.setImageQuality(0.66); },
        [](auto& c) { c.setImageTIFFCompression(LVTIFFCompressionPackBits); },
        [](auto& c) { c.setRenameSettings(lvp::Value()); },
        [](auto& c) { c.removeStageAtIndex(2); },
        [](auto& c) { c.stageAtIndex(0)->setParameter(LVConvertScale::kScaleToEdge, 1025.0); },
        [](auto& c) { c.moveStagesAtIndexes(lv::IndexSet(0), lv::IndexSet(1)); },
    };
    // Each edit changes one field and is undone through the converter's undo manager before the
    // next, so every edit is compared against the original settings alone. A field left out of the
    // comparison would leave the first check true.
    for (std::size_t i = 0; i < edits.size(); ++i) {
        edits[i](converter);
        EXPECT_FALSE(LVConvertPreset::isSettingsEqualToPreset(converter, *read)) << "edit " << i;
        converter.undoManager().undo();
        EXPECT_TRUE(LVConvertPreset::isSettingsEqualToPreset(converter, *read)) << "undo " << i;
    }
}

TEST(LVConvertPreset, ApplyingGivesTheConverterCopiesNeverTheSameStages) {
    LVBitmapConverter source;
    setUp(source);
    LVConvertPreset preset = LVConvertPreset::presetFromConverter("P", source);
    // The snapshot holds its own stage objects, not the converter's.
    EXPECT_NE(preset.stages()[0].get(), source.stageAtIndex(0).get());

    LVBitmapConverter target;
    // Applying hands the target new stage objects too.
    preset.applyToConverter(target);
    EXPECT_TRUE(LVConvertPreset::isSettingsEqualToPreset(target, preset));
    EXPECT_NE(target.stageAtIndex(0).get(), preset.stages()[0].get());
    // Editing the converter afterwards leaves the preset alone, and copies are deep.
    target.stageAtIndex(0)->setParameter(LVConvertScale::kScaleToEdge, 10.0);
    // The copy's stage is edited after the converter's. The preset still holds 1024, so neither
    // the converter (10) nor the copy (20) shares its stage.
    LVConvertPreset copy = preset;
    copy.stages()[0]->setParameter(LVConvertScale::kScaleToEdge, 20.0);
    EXPECT_EQ(preset.stages()[0]->parameter(LVConvertScale::kScaleToEdge).realOr(0), 1024.0);
}

TEST(LVConvertPreset, FileFormWritesOptionalKeysOnlyWhenThereIsSomethingToWrite) {
    // Arguments: no name, an unset value, format 4, model 1, depth 0, alpha on, quality 0.8,
    // compression 0 and no stages.
    LVConvertPreset bare(std::nullopt, std::nullopt, 4, 1, 0, true, 0.8, 0, {});
    lvp::Dictionary d = bare.dictionaryRepresentation();
    // keys() is compared as an ordered list, so the six main keys must come in this order, and
    // name, renameSettings and stages must be absent.
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"format", "colorModel", "colorDepth", "hasAlpha",
                                                  "quality", "TIFFCompression"}));
    // Reading back the bare form gives no stages, no name and no rename settings, with the written
    // values intact.
    LVConvertPreset back = LVConvertPreset::presetFromDictionary(d);
    EXPECT_TRUE(back.stages().empty());
    EXPECT_FALSE(back.name());
    EXPECT_FALSE(back.renameSettings());
    EXPECT_EQ(back.format(), 4);
    EXPECT_TRUE(back.hasAlpha());
}

TEST(LVConvertPreset, DamagedDictionariesReadAsDefaultsAndDropBadStages) {
    const lvp::Dictionary damaged{
        {"name", 42},                      // not a string: no name
        {"format", "jpeg"},                // not a number: 0
        {"colorModel", 5000000000LL},      // clamped into 32 bits
        {"colorDepth", lvp::Array{}},      // 0
        {"hasAlpha", "yes"},               // false
        {"quality", lvp::Dictionary{}},    // 0
        {"TIFFCompression", -5000000000},  // clamped
        {"renameSettings", "IMG_"},        // not a dictionary: none
        {"stages", lvp::Array{7, "x", lvp::Dictionary{{"stageID", 99}},
                              lvp::Dictionary{{"stageID", 22}}, lvp::Dictionary{}}},
    };
    // This reading returns a preset, not an optional, so it cannot refuse: wrong types fall back
    // to the values noted beside each key.
    LVConvertPreset p = LVConvertPreset::presetFromDictionary(damaged);
    EXPECT_FALSE(p.name());
    EXPECT_EQ(p.format(), 0);
    // 5000000000 is past INT32_MAX, so it clamps there; -5000000000 likewise clamps to INT32_MIN.
    EXPECT_EQ(p.colorModel(), INT32_MAX);
    EXPECT_EQ(p.colorDepth(), 0);
    EXPECT_FALSE(p.hasAlpha());
    EXPECT_EQ(p.quality(), 0.0);
    EXPECT_EQ(p.TIFFCompression(), INT32_MIN);
    EXPECT_FALSE(p.renameSettings());
    ASSERT_EQ(p.stages().size(), 2u);  // the grayscale stage and the stage without an identifier
    // The two non-dictionary entries and the unknown stageID 99 are dropped, so 22 is first of
    // what remains.
    EXPECT_EQ(p.stages()[0]->stageID(), 22);
    // A "stages" entry that is not a list gives an empty chain.
    EXPECT_TRUE(LVConvertPreset::presetFromDictionary({{"stages", "none"}}).stages().empty());
}

// The shipped defaults are copied into the user folder on the first load.
TEST_F(ConvertPresetStore, FirstUseCopiesTheDefaultsNumberedAndClearsTheFlag) {
    shipDefaults({"Web", "Print", "Thumbs"});
    auto s = store();
    // The flag is true before the first load, from the registered defaults.
    EXPECT_TRUE(defaults->boolValue("ConvertPresetsIsDefault"));
    ASSERT_TRUE(s.loadPresetsFromUserDefaults());
    // Presets keep the shipped order and are numbered 001, 002 and 003 in that order.
    EXPECT_EQ(names(s), (std::vector<std::string>{"Web", "Print", "Thumbs"}));
    EXPECT_EQ(entries(userFolder()),
              (std::vector<std::string>{"001_Web.convertpreset", "002_Print.convertpreset",
                                        "003_Thumbs.convertpreset"}));
    // The load clears the flag, so the copying happens once.
    EXPECT_FALSE(defaults->boolValue("ConvertPresetsIsDefault"));

    // A later start reads the user folder, even once it has been emptied.
    for (const auto& e : fs::directory_iterator(userFolder())) fs::remove(e.path());
    auto later = store();
    // With the flag cleared, the emptied folder gives an empty list and the defaults are not
    // copied again.
    ASSERT_TRUE(later.loadPresetsFromUserDefaults());
    EXPECT_TRUE(later.userPresets().empty());
}

TEST_F(ConvertPresetStore, MenuEditsRewriteTheFolderInListOrder) {
    shipDefaults({"A", "B", "C"});
    auto s = store();
    ASSERT_TRUE(s.loadPresetsFromUserDefaults());
    LVBitmapConverter converter;
    // These settings differ from every shipped preset, so only presets saved from this converter
    // match it.
    setUp(converter);

    // Delete the second of three: the former third is now 002.
    ASSERT_TRUE(s.removePreset(1));
    // Files are rewritten in list order: C moves from 003 to 002, and B's file is gone.
    EXPECT_EQ(entries(userFolder()),
              (std::vector<std::string>{"001_A.convertpreset", "002_C.convertpreset"}));

    // Save as new: "My Preset", then "My Preset 2", then "My Preset 3" is proposed.
    EXPECT_EQ(s.proposedNewPresetName(), "My Preset");
    // Each save takes the proposal, which skips taken names: "My Preset", then "My Preset 2",
    // leaving "My Preset 3" next.
    ASSERT_TRUE(s.saveAsNewPreset(s.proposedNewPresetName(), converter));
    ASSERT_TRUE(s.saveAsNewPreset(s.proposedNewPresetName(), converter));
    EXPECT_EQ(s.proposedNewPresetName(), "My Preset 3");
    LVError error;
    // A name already in the list is refused.
    EXPECT_FALSE(s.saveAsNewPreset("A", converter, &error));
    EXPECT_EQ(error.description, "A preset named “A” already exists.");
    // The list is A, C, My Preset, My Preset 2. Both saved presets match the converter, and the
    // first match, index 2, is returned.
    EXPECT_EQ(s.indexOfPresetMatching(converter), 2u);

    // Rename changes the file name; a name another preset has is refused, its own is fine.
    ASSERT_TRUE(s.renamePreset(0, "Alpha"));
    // "C" belongs to index 1 and is refused. Index 0 keeping its own name "Alpha" is allowed.
    EXPECT_FALSE(s.renamePreset(0, "C"));
    EXPECT_TRUE(s.renamePreset(0, "Alpha"));
    // Renaming rewrites the file name, while the number stays the list position.
    EXPECT_EQ(
        entries(userFolder()),
        (std::vector<std::string>{"001_Alpha.convertpreset", "002_C.convertpreset",
                                  "003_My Preset.convertpreset", "004_My Preset 2.convertpreset"}));

    // Save current over "C": its file now equals the converter, under the old name.
    ASSERT_TRUE(s.saveCurrentPreset(1, converter));
    auto reread = LVConvertPresetStore::presetFromFile(userFolder() / "002_C.convertpreset");
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->name(), "C");
    EXPECT_TRUE(LVConvertPreset::isSettingsEqualToPreset(converter, *reread));
    // C now comes first among the matches, at index 1.
    EXPECT_EQ(s.indexOfPresetMatching(converter), 1u);

    // Restoring brings the defaults back as they came and keeps the user's presets: "Alpha"
    // (a default renamed), the two made here, and "C" as it was saved over, under a free name.
    ASSERT_TRUE(s.restoreDefaultPresets());
    // Restored defaults come first, in shipped order, and the user's presets follow in their
    // earlier order. The edited C differs from the shipped C, so it is kept as "C 2".
    EXPECT_EQ(names(s), (std::vector<std::string>{"A", "B", "C", "Alpha", "C 2", "My Preset",
                                                  "My Preset 2"}));
    EXPECT_EQ(entries(userFolder()),
              (std::vector<std::string>{"001_A.convertpreset", "002_B.convertpreset",
                                        "003_C.convertpreset", "004_Alpha.convertpreset",
                                        "005_C 2.convertpreset", "006_My Preset.convertpreset",
                                        "007_My Preset 2.convertpreset"}));
    // "C 2" at index 4 is the first preset equal to the converter; "My Preset" at 5 comes later.
    EXPECT_EQ(s.indexOfPresetMatching(converter), 4u);  // the edited "C", kept
    // Restoring again changes nothing: the defaults are there as they came.
    ASSERT_TRUE(s.restoreDefaultPresets());
    // Still 7 presets: restoring does not add the defaults twice.
    EXPECT_EQ(names(s).size(), 7u);
}

TEST_F(ConvertPresetStore, HostileNamesAreRefusedOrKeptInsideTheFolder) {
    auto s = store();
    ASSERT_TRUE(s.loadPresetsFromUserDefaults());
    LVBitmapConverter converter;
    // 201 characters, one past 200.
    const std::string overlong(201, 'x');
    for (const std::string& bad :
         {std::string(""), std::string("   "), std::string("a\nb"), std::string("a\0b", 3),
          std::string("bad\xff"), std::string("\xc0\xaf"), overlong}) {
        LVError error;
        EXPECT_FALSE(s.saveAsNewPreset(bad, converter, &error)) << bad;
        // Every refused name gives the same message.
        EXPECT_EQ(error.description, "This name cannot be used for a preset.");
    }
    EXPECT_TRUE(s.userPresets().empty());

    // Names that would be paths stay names: the file lands in the folder under a safe name.
    for (const char* odd : {"../../evil", "..", ".hidden", "a/b", "Ünïcödé 🙂"})
        ASSERT_TRUE(s.saveAsNewPreset(odd, converter)) << odd;
    // "/" becomes "_" in file names. ".." plus the extension gives "002_...convertpreset", and the
    // number prefix keeps ".hidden" from starting its file name with a dot.
    EXPECT_EQ(entries(userFolder()),
              (std::vector<std::string>{"001_.._.._evil.convertpreset", "002_...convertpreset",
                                        "003_.hidden.convertpreset", "004_a_b.convertpreset",
                                        "005_Ünïcödé 🙂.convertpreset"}));
    // The only entry in data/Presets is the Convert folder, so no name wrote a file beside it.
    EXPECT_EQ(entries(root / "data" / "Presets"), (std::vector<std::string>{"Convert"}));
    auto again = store();
    ASSERT_TRUE(again.loadPresetsFromUserDefaults());
    // Names come back from inside the files, not from the file names, so each returns unchanged.
    EXPECT_EQ(names(again),
              (std::vector<std::string>{"../../evil", "..", ".hidden", "a/b", "Ünïcödé 🙂"}));

    // A name read from a file is not checked, but its file name is still cut to fit.
    const std::string longest =
        LVPresetFolder::fileName(1, std::string(400, 'y') + "\xe2\x82\xac", "convertpreset");
    EXPECT_LE(longest.size(), 255u);
    EXPECT_TRUE(longest.ends_with("y.convertpreset"));
    // The number is not cut to three digits, so 1000 stays "1000"; "/", the control byte and 0xff
    // each become "_".
    EXPECT_EQ(LVPresetFolder::fileName(1000, "x/\x01\xff", "convertpreset"),
              "1000_x___.convertpreset");
}

TEST_F(ConvertPresetStore, MalformedPresetFilesAreSkippedWithAWarning) {
    shipDefaults({"Good"});
    auto seed = store();
    ASSERT_TRUE(seed.loadPresetsFromUserDefaults());
    const fs::path dir = userFolder();
    // Beside the good preset, the folder gains broken files, a hidden file, a file with another
    // extension, a folder, a fifo and a dangling symlink.
    std::ofstream(dir / "002_garbage.convertpreset") << "not a property list";
    std::ofstream(dir / "003_empty.convertpreset");
    std::ofstream(dir / "004_array.convertpreset")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>";
    // The first 120 bytes of a good file, cut mid-document.
    std::ofstream(dir / "005_truncated.convertpreset")
        << contents(dir / "001_Good.convertpreset").substr(0, 120);
    std::ofstream(dir / "bplist.convertpreset") << "bplist00\xff\xff\xff";
    std::ofstream(dir / ".006_hidden.convertpreset") << contents(dir / "001_Good.convertpreset");
    std::ofstream(dir / "007_other.txt") << contents(dir / "001_Good.convertpreset");
    fs::create_directory(dir / "008_folder.convertpreset");
    // The load must finish with a fifo present, since opening a fifo for reading waits for a
    // writer.
    ASSERT_EQ(::mkfifo((dir / "009_fifo.convertpreset").c_str(), 0600), 0);
    fs::create_symlink("/nonexistent/target", dir / "010_dangling.convertpreset");

    auto s = store();
    ASSERT_TRUE(s.loadPresetsFromUserDefaults());
    // Only the good preset loads.
    EXPECT_EQ(names(s), (std::vector<std::string>{"Good"}));
    std::string all;
    for (const auto& w : s.loadWarnings()) all += w + "\n";
    // Five warnings; the checks below name two of them, for the garbage text and for the property
    // list holding an array.
    EXPECT_EQ(s.loadWarnings().size(), 5u) << all;
    EXPECT_NE(all.find("“002_garbage.convertpreset” was skipped"), std::string::npos) << all;
    EXPECT_NE(all.find("“004_array.convertpreset” was skipped: it does not hold a dictionary."),
              std::string::npos)
        << all;

    // The next save leaves only the list's files (and what is not a preset file).
    ASSERT_TRUE(s.savePresetsToUserDefaults());
    EXPECT_EQ(entries(dir),
              (std::vector<std::string>{".006_hidden.convertpreset", "001_Good.convertpreset",
                                        "007_other.txt", "008_folder.convertpreset",
                                        "009_fifo.convertpreset"}));
}

TEST_F(ConvertPresetStore, AFullDiskLeavesTheOldPresetIntact) {
    shipDefaults({"A", "B"});
    auto s = store();
    ASSERT_TRUE(s.loadPresetsFromUserDefaults());
    const std::string before = contents(userFolder() / "001_A.convertpreset");

    LVBitmapConverter converter;
    setUp(converter);
    // The file-size limit makes every write past 64 bytes fail as a full disk would.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    LVError error;
    // The limit is lifted again straight after the save, before any check, so the checks and later
    // saves can write.
    const bool saved = s.saveCurrentPreset(0, converter, &error);
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(saved);
    // The failure names the file that could not be written.
    EXPECT_EQ(error.description, "The preset file “001_A.convertpreset” could not be written.");
    // The old file is unchanged byte for byte, and the folder holds no extra or partial file.
    EXPECT_EQ(contents(userFolder() / "001_A.convertpreset"), before);
    EXPECT_EQ(entries(userFolder()),
              (std::vector<std::string>{"001_A.convertpreset", "002_B.convertpreset"}));
    // The edit is kept in memory and lands with the next save.
    ASSERT_TRUE(s.savePresetsToUserDefaults());
    auto reread = LVConvertPresetStore::presetFromFile(userFolder() / "001_A.convertpreset");
    EXPECT_TRUE(reread && LVConvertPreset::isSettingsEqualToPreset(converter, *reread));
}

TEST_F(ConvertPresetStore, AFailureMidSaveLeavesEveryFileOldOrComplete) {
    shipDefaults({"A", "B", "C"});
    auto s = store();
    ASSERT_TRUE(s.loadPresetsFromUserDefaults());
    std::map<std::string, std::string> before;
    // Every file's bytes are kept, to compare after the failure.
    for (const auto& name : entries(userFolder())) before[name] = contents(userFolder() / name);

    // The second write fails; the first has already replaced its file completely.
    int writes = 0;
    // The writer replaces the store's file writes: the second call fails with EIO, and the others
    // write atomically.
    s.setWriter([&](const fs::path& path, std::span<const std::uint8_t> bytes, LVError* error) {
        if (++writes == 2)
            return LVError::fill(error, lvp::kFileErrorDomain, EIO, "write failed", "I/O error");
        return lvp::writeFileAtomically(path, bytes, error);
    });
    // Deleting A shifts B and C: 001_B is the first write (a new file), 002_C fails.
    LVError error;
    EXPECT_FALSE(s.removePreset(0, &error));
    EXPECT_EQ(error.description, "The preset file “002_C.convertpreset” could not be written.");
    // Nothing was removed after the failure: the old files are as they were, the new one whole.
    EXPECT_EQ(entries(userFolder()),
              (std::vector<std::string>{"001_A.convertpreset", "001_B.convertpreset",
                                        "002_B.convertpreset", "003_C.convertpreset"}));
    // Each old file is unchanged byte for byte.
    for (const auto& [name, bytes] : before) EXPECT_EQ(contents(userFolder() / name), bytes);
    // The new 001_B is complete and reads as "B".
    auto b = LVConvertPresetStore::presetFromFile(userFolder() / "001_B.convertpreset");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name(), "B");
    EXPECT_EQ(contents(userFolder() / "003_C.convertpreset"), before["003_C.convertpreset"]);
}

TEST(LVConvertPresetDefaults, TheShippedPresetsLoadAndEachHasANameAndKnownStages) {
    // The shipped resources are located from the test executable's path.
    auto resources = LVPathManager::findResourcesFolder(LVPathManager::executablePath());
    ASSERT_TRUE(resources);
    // Only the resources path is real and the others point nowhere, so only the shipped presets
    // are read.
    LVPathManager paths("/nonexistent", "/nonexistent", "/nonexistent", *resources);
    lvp::UserDefaults defaults(scratch("shipped") / "settings.plist");
    LVConvertPresetStore s(paths, defaults);
    std::vector<std::string> warnings;
    std::vector<LVConvertPreset> presets = s.defaultPresets(&warnings);
    // The shipped presets load without warnings.
    EXPECT_TRUE(warnings.empty());
    ASSERT_GE(presets.size(), 4u);
    std::set<std::string> seen;
    // Each has a valid and unique name, a format with a file extension, and only implemented
    // stages.
    for (const auto& p : presets) {
        ASSERT_TRUE(p.name());
        EXPECT_TRUE(LVPresetFolder::validateName(*p.name()));
        EXPECT_TRUE(seen.insert(*p.name()).second) << *p.name();
        EXPECT_FALSE(LVBitmapConverter::fileExtensionForFormat(p.format()).empty());
        for (const auto& stage : p.stages()) EXPECT_TRUE(stage->isImplemented()) << *p.name();
    }
    // The archive preset keeps every pixel and, from a JPEG, the JPEG itself.
    const auto archive = std::find_if(presets.begin(), presets.end(), [](const auto& p) {
        return p.name() == std::string("Archive JPEG XL (lossless)");
    });
    ASSERT_NE(archive, presets.end());
    EXPECT_EQ(archive->format(), LVImageFormatJPEGXL);
    // The archive preset is a JPEG XL preset that reports itself lossless.
    EXPECT_TRUE(archive->lossless());
    // Lossless presets keep the photo's own model and depth (a gray or 16-bit photo stays so).
    for (const char* lossless : {"Archive JPEG XL (lossless)", "PNG Lossless"}) {
        const auto p = std::find_if(presets.begin(), presets.end(), [&](const auto& q) {
            return q.name() == std::string(lossless);
        });
        ASSERT_NE(p, presets.end()) << lossless;
        EXPECT_EQ(p->colorModel(), LVColorModelOriginal) << lossless;
        EXPECT_EQ(p->colorDepth(), LVColorDepthOriginal) << lossless;
    }
    // The two web presets must be present by name.
    for (const char* web : {"Web WebP", "Web AVIF"})
        EXPECT_TRUE(std::any_of(presets.begin(), presets.end(), [&](const auto& p) {
            return p.name() == std::string(web);
        })) << web;
}
