// The settings table, the usage record and the end-of-conversion report.
#include "OperationsTestSupport.hpp"
#include "operations/LVConversionReport.hpp"
#include "operations/LVDefaults.hpp"
#include "operations/LVStatisticsManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/value/PropertyList.hpp"

using namespace lvtest;
namespace K = LVDefaultsKey;

namespace {

// Registers the table's defaults into a scratch store, then reads them through LVDefaults. The
// reads show that a stored value is used only when it is present, has the right type and is in
// range; in every other case the registered value is returned.
TEST(Defaults, RegisteredValuesAreFallbacksAndWrongTypesReadAsTheDefault) {
    fs::path dir = scratchDir();
    lvp::UserDefaults store(dir / "settings.plist");
    LVDefaults::registerDefaults(store);
    LVDefaults defaults(store);
    // Every registered key of the table has a registered value of its type.
    for (const LVDefaultEntry& e : LVDefaults::table()) {
        SCOPED_TRACE(std::string(e.key));
        // An unregistered entry must leave its key empty in the store. Every other entry, except
        // the presets key, must hold a registered value that `accepts` allows for that entry.
        if (e.source == LVDefaultEntry::Source::Unregistered) {
            EXPECT_TRUE(store.value(e.key).isNull());
        } else if (e.key != K::kGroupRulePresets) {  // registered by the grouping presets' owner
            EXPECT_TRUE(LVDefaults::accepts(e, store.value(e.key)));
        }
    }
    // The typed accessors and the generic `integer` and `real` getters both return the registered
    // values while nothing is stored.
    EXPECT_EQ(defaults.completionAction(), LVCompletionAction::Stay);
    EXPECT_EQ(defaults.sortDirection(), 100);
    EXPECT_DOUBLE_EQ(defaults.treePanelWidth(), 240.0);
    EXPECT_TRUE(defaults.shouldAutorotate());
    EXPECT_EQ(defaults.integer(K::kConvertImageFormat), 1);
    EXPECT_DOUBLE_EQ(defaults.real(K::kConvertImageQuality), 0.8);

    // A stored value wins; removing it brings the default back.
    store.set(K::kCompletionAction, lvp::Value(std::int64_t(2)));
    // The stored integer 2 reads as ClearPhotoList, so the enum follows the stored number. Once
    // the key is removed, the read falls back to Stay.
    EXPECT_EQ(defaults.completionAction(), LVCompletionAction::ClearPhotoList);
    store.remove(K::kCompletionAction);
    EXPECT_EQ(defaults.completionAction(), LVCompletionAction::Stay);

    // Stored values of the wrong type, or out of range, read as the default.
    const std::pair<std::string_view, lvp::Value> wrong[] = {
        {K::kShowTipsOnLaunch, lvp::Value("yes")},
        {K::kCompletionAction, lvp::Value(std::int64_t(7))},
        {K::kSortDirection, lvp::Value(2.5)},
        {K::kTreePanelWidth, lvp::Value(lvp::Array{})},
        {K::kShouldAutorotate, lvp::Value(std::int64_t(0))},
    };
    // These values go straight into the store, so LVDefaults::set never checks their type. Each
    // one is then rejected on reading: a string for a bool, 7 outside the completion actions, a
    // real for an integer, an array for a real, and an integer 0 for a bool.
    for (const auto& [key, value] : wrong) store.set(key, value);
    EXPECT_TRUE(defaults.showTipsOnLaunch());
    EXPECT_EQ(defaults.completionAction(), LVCompletionAction::Stay);
    EXPECT_EQ(defaults.sortDirection(), 100);
    EXPECT_DOUBLE_EQ(defaults.treePanelWidth(), 240.0);
    EXPECT_TRUE(defaults.shouldAutorotate());
    // A real-typed key takes an integer.
    store.set(K::kInfoPanelWidth, lvp::Value(std::int64_t(300)));
    // The integer 300 is widened to 300.0 for a real key. An integer stored for a bool key is
    // still rejected on reading.
    EXPECT_DOUBLE_EQ(defaults.infoPanelWidth(), 300.0);

    // Writing through the table refuses the wrong type; unregistered keys start absent.
    EXPECT_FALSE(defaults.set(K::kShowTipsOnLaunch, lvp::Value(std::int64_t(1))));
    EXPECT_TRUE(defaults.set(K::kShowTipsOnLaunch, lvp::Value(false)));
    EXPECT_FALSE(defaults.showTipsOnLaunch());
    // Both keys are unregistered, so with nothing stored their accessors read as empty.
    EXPECT_FALSE(defaults.lastFolderExported());
    EXPECT_FALSE(defaults.groupRuleCurrentPresetIndex());
    // The array mixes a string and an integer. Only the string survives the read, which gives a
    // one-element list.
    store.set(K::kUndesirableFileTypes,
              lvp::Value(lvp::Array{lvp::Value("public.png"), lvp::Value(std::int64_t(3))}));
    EXPECT_EQ(defaults.undesirableFileTypes(), std::vector<std::string>{"public.png"});
    // A key that is not in the table is refused.
    EXPECT_FALSE(defaults.set("NoSuchKey", lvp::Value(true)));
}

// Builds one session dictionary. The end date is written only when `end` is given, and a session
// without one stands for a run that never ended.
lvp::Dictionary session(double start, std::optional<double> end, std::int64_t converted = 0) {
    lvp::Dictionary d{{"SessionStartDate", lvp::Value(start)},
                      {"ConvertedCount", lvp::Value(converted)}};
    if (end) d.set("SessionEndDate", lvp::Value(*end));
    return d;
}

// The root dictionary is `extra` with a Sessions array added, so any Sessions key already in
// `extra` is replaced.
void writeRecord(const fs::path& file, lvp::Array sessions, lvp::Dictionary extra = {}) {
    extra.set("Sessions", lvp::Value(std::move(sessions)));
    ASSERT_TRUE(
        lvp::PropertyList::writeFile(lvp::Value(extra), file, lvp::PropertyListFormat::Xml));
}

TEST(Statistics, FirstLaunchWritesOneSessionAndConversionsCount) {
    // The data folder does not exist yet, and `startSession` is expected to create the file at
    // once.
    fs::path file = scratchDir() / "data" / "Statistics.plist";
    {
        LVStatisticsManager stats(file);
        stats.startSession("1.2");
        EXPECT_TRUE(fs::exists(file));
        // Only a.jpg exists, with 300 bytes, and the second path points nowhere. Converting both
        // therefore counts 2 photos but adds only 300 bytes.
        writeText(file.parent_path() / "a.jpg", std::string(300, 'x'));
        LVFileRef photo = LVFile::fileWithID(1, (file.parent_path() / "a.jpg").string());
        photo->reloadFileInfo();
        stats.noteItemsWereConverted({photo, LVFile::fileWithID(2, "/nowhere/b.jpg")});
        EXPECT_EQ(stats.lastConvertedCount(), 2u);
        EXPECT_EQ(stats.lastConvertedSize(), 300u);
        // Three shared URLs raise the total count from 2 to 5, while the size stays at 300.
        stats.noteURLsWereShared({"/x", "/y", "/z"});
        EXPECT_EQ(stats.totalConvertedCount(), 5u);
        EXPECT_EQ(stats.totalConvertedSize(), 300u);
        stats.endSession();
    }
    // A new manager on the same file sees the finished run as one complete previous session. That
    // session carries the counts and the version given to `startSession`.
    LVStatisticsManager again(file);
    ASSERT_EQ(again.previousSessions().size(), 1u);
    const LVStatisticsSession& s = again.previousSessions()[0];
    EXPECT_EQ(s.convertedCount, 5u);
    EXPECT_EQ(s.convertedSize, 300u);
    EXPECT_EQ(s.sessionAppVersion, std::optional<std::string>("1.2"));
    EXPECT_TRUE(s.isComplete());
    EXPECT_EQ(again.correctSessionCount(), 1);
}

// Each case writes a fresh record and asks a new manager whether to ask for a rating. Twenty-three
// ended sessions suffice and 22 do not. An unended session cancels a 23-session record. A single
// unended session with 1000 converted photos suffices on its own, but 999 does not.
TEST(Statistics, TheInvitationScore) {
    fs::path file = scratchDir() / "Statistics.plist";
    auto clean = [](int n) {
        lvp::Array a;
        for (int i = 0; i < n; ++i) a.emplace_back(session(i * 100.0, i * 100.0 + 10));
        return a;
    };
    struct Case {
        const char* what;
        lvp::Array sessions;
        bool due;
    };
    lvp::Array crashed = clean(23);
    crashed.emplace_back(session(5000, std::nullopt));  // a run that did not end
    const Case cases[] = {
        {"22 clean sessions", clean(22), false},
        {"23 clean sessions", clean(23), true},
        {"a crashed session counts against", crashed, false},
        // One crashed session leaves the session term at 0.
        {"1000 converted photos", lvp::Array{lvp::Value(session(0, std::nullopt, 1000))}, true},
        {"999 converted photos", lvp::Array{lvp::Value(session(0, std::nullopt, 999))}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `writeRecord` replaces the whole file, so the cases do not build on each other.
        writeRecord(file, c.sessions);
        LVStatisticsManager stats(file);
        EXPECT_EQ(stats.shouldAskToRateApp(), c.due);
    }
    // Once followed, never again.
    writeRecord(file, clean(30));
    {
        LVStatisticsManager stats(file);
        // The click must be written to the file. A manager opened afterwards still declines, even
        // with 30 clean sessions.
        stats.setAppRateClicked(true);
        EXPECT_FALSE(stats.shouldAskToRateApp());
    }
    EXPECT_FALSE(LVStatisticsManager(file).shouldAskToRateApp());
}

TEST(Statistics, ADamagedRecordIsSetAsideAndOtherKeysAreKept) {
    fs::path dir = scratchDir();
    writeText(dir / "Statistics.plist", "<?xml garbage");
    {
        LVStatisticsManager stats(dir / "Statistics.plist");
        // The unreadable record is set aside under the name given in the warning, and the manager
        // starts with no sessions. The later read shows the set-aside file keeps its bytes
        // unchanged.
        EXPECT_NE(stats.loadWarning().find("Statistics.corrupt.plist"), std::string::npos);
        EXPECT_TRUE(stats.previousSessions().empty());
        stats.startSession();
    }
    EXPECT_EQ(readText(dir / "Statistics.corrupt.plist"), "<?xml garbage");
    // Only the dictionary entry loads, and the string is dropped. Starting a session writes back
    // two sessions, the loaded one and the new one, and leaves the unrelated Other key in place.
    writeRecord(dir / "Statistics.plist", {lvp::Value("not a session"), lvp::Value(session(0, 1))},
                {{"Other", lvp::Value("kept")}});
    {
        LVStatisticsManager stats(dir / "Statistics.plist");
        EXPECT_EQ(stats.previousSessions().size(), 1u);
        stats.startSession();
    }
    auto plist = lvp::PropertyList::readFile(dir / "Statistics.plist");
    ASSERT_TRUE(plist && plist->dictionary());
    EXPECT_EQ(plist->dictionary()->find("Other")->stringOr(""), "kept");
    EXPECT_EQ(plist->dictionary()->find("Sessions")->array()->size(), 2u);
}

// All cases use the same flags, so only the count changes the result. Zero gives a single OK and
// no informative text. One and three switch between singular and plural, add ShowInFolder, and
// quote the folder name.
TEST(ConversionReport, TextsAndButtonsByCount) {
    struct Case {
        std::size_t n;
        const char* subtitle;
        const char* message;
        const char* informative;
        std::vector<LVConversionReport::Button> buttons;
    };
    using B = LVConversionReport::Button;
    const Case cases[] = {
        {0, "No images were converted", "No photos were converted", "", {B::OK}},
        {1,
         "Successfully converted 1 image",
         "1 photo was converted.",
         "The photo was successfully converted to “Out” folder.",
         {B::OK, B::ShowInFolder}},
        {3,
         "Successfully converted 3 images",
         "3 photos were converted.",
         "The photos were successfully converted to “Out” folder.",
         {B::OK, B::ShowInFolder}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        LVConversionReport r = LVConversionReport::make(c.n, "Out", true, true, false);
        EXPECT_EQ(r.notificationTitle, "Converting complete");
        EXPECT_EQ(r.notificationSubtitle, c.subtitle);
        EXPECT_EQ(r.messageText, c.message);
        EXPECT_EQ(r.informativeText, c.informative);
        EXPECT_EQ(r.buttons, c.buttons);
    }
    // The invitation shows the alert even when turned off, with its button when photos were done.
    EXPECT_FALSE(LVConversionReport::make(2, "Out", true, false, false).showsAlert);
    LVConversionReport due = LVConversionReport::make(2, "Out", false, false, true);
    EXPECT_TRUE(due.showsAlert);
    EXPECT_FALSE(due.deliversNotification);
    EXPECT_EQ(due.buttons, (std::vector<B>{B::OK, B::VisitProjectPage, B::ShowInFolder}));
    // With no photos, a due invitation adds no button, so only OK remains.
    EXPECT_EQ(LVConversionReport::make(0, "Out", true, false, true).buttons, std::vector<B>{B::OK});
}

TEST(ConversionReport, AnswersChangeTheSettingAndTheInvitation) {
    fs::path dir = scratchDir();
    lvp::UserDefaults store(dir / "settings.plist");
    LVDefaults::registerDefaults(store);
    LVDefaults defaults(store);
    lvp::Array many;
    // Thirty ended sessions make the invitation due for a report built from these stores.
    for (int i = 0; i < 30; ++i) many.emplace_back(session(i, i + 1.0));
    writeRecord(dir / "Statistics.plist", many);
    LVStatisticsManager stats(dir / "Statistics.plist");

    LVConversionReport r = LVConversionReport::make({}, "Out", defaults, stats);
    EXPECT_TRUE(r.asksToRate);
    // Finishing with OK and the box ticked turns the setting off and marks the invitation ignored.
    // With the invitation no longer due and the setting off, a new report shows no alert.
    r.finish(LVConversionReport::Button::OK, true, defaults, stats);
    EXPECT_FALSE(defaults.showMessageAfterConverting());  // "Don't show again" ticked
    EXPECT_TRUE(stats.appRateIgnored());
    EXPECT_FALSE(LVConversionReport::make({}, "Out", defaults, stats).showsAlert);

    // The page did not open: the invitation is not answered.
    r.finish(LVConversionReport::Button::VisitProjectPage, false, defaults, stats, false);
    EXPECT_FALSE(stats.appRateClicked());
    r.finish(LVConversionReport::Button::VisitProjectPage, false, defaults, stats);
    EXPECT_TRUE(stats.appRateClicked());
    EXPECT_TRUE(defaults.showMessageAfterConverting());
}

}  // namespace
