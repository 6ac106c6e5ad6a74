// The group tree: building by rules, keys and their order, titles in the user's locale and time
// zone, incremental additions and removals against a rebuild, filtering and sorting, and the
// browser wrappers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "GroupTestSupport.hpp"
#include "library/LVBrowserGroup.hpp"
#include "library/LVBrowserItem.hpp"
#include "library/LVGroup.hpp"
#include "library/LVGroupRulePresetsManager.hpp"
#include "library/LVUTType.hpp"

namespace {

using lvtest::photo;
using lvtest::PhotoFields;
using R = LVGroupRule;

// Gathers the titles of the direct subgroups in the order groups() yields them, so one expectation
// checks both the naming and the sibling order.
std::vector<std::string> titles(const LVGroupRef& g) {
    std::vector<std::string> out;
    for (const auto& s : g->groups()) out.push_back(s->title());
    return out;
}

// makeGroups is what builds the subgroup tree; groupWithItems alone gives a root with its items
// and no subgroups, which the sort tests below use directly.
LVGroupRef grouped(const LVFileArray& items, LVGroupRules rules) {
    auto g = LVGroup::groupWithItems(items, std::move(rules));
    g->makeGroups();
    return g;
}

// The tree as text: titles, nesting and the set of photos of every group (order ignored).
std::string shape(const LVGroupRef& g, int depth = 0) {
    std::vector<std::uint64_t> ids;
    for (const auto& f : g->groupItems()) ids.push_back(f->fileID());
    std::sort(ids.begin(), ids.end());
    // Two spaces of indent per level, so nesting shows in the text; the root is printed at depth
    // 0.
    std::string out(static_cast<std::size_t>(depth) * 2, ' ');
    out += g->title() + " {";
    for (auto id : ids) out += std::to_string(id) + ",";
    out += "}\n";
    // Recurses into each subgroup in its own order, so the text also fixes the order of siblings,
    // not only their contents.
    for (const auto& s : g->groups()) out += shape(s, depth + 1);
    return out;
}

// Type is the first rule and color model the second. Top groups follow the identifier text, so
// "public.jpeg" comes before "public.png". Each type then splits by color model in key order, so
// CMYK comes before RGB.
TEST(LVGroup, TypeGroupsOrderByIdentifierAndSplitByColorModel) {
    lvtest::Locale locale("en_US.UTF-8");
    auto png = photo({.type = "public.png", .colorModel = "Gray"});
    auto jpegRGB = photo({.type = "public.jpeg", .colorModel = "RGB"});
    auto jpegCMYK = photo({.type = "public.jpeg", .colorModel = "CMYK"});
    auto g = grouped({png, jpegRGB, jpegCMYK},
                     {R::ruleGroupBy(kLVGroupByFileType), R::ruleGroupBy(kLVGroupByColorModel)});
    EXPECT_EQ(g->title(), "All Items");
    EXPECT_EQ(g->subtitle(), "3 photos");
    ASSERT_EQ(g->numberOfGroups(), 2u);
    // The key keeps the raw identifier, while the title is the type's readable description, looked
    // up through LVUTType.
    EXPECT_EQ(g->groupAtIndex(0)->key().text, "public.jpeg");
    EXPECT_EQ(g->groupAtIndex(0)->title(),
              LVUTType::typeWithIdentifier("public.jpeg")->typeDescription());
    EXPECT_EQ(titles(g->groupAtIndex(0)), (std::vector<std::string>{"CMYK", "RGB"}));
    EXPECT_EQ(titles(g->groupAtIndex(1)), (std::vector<std::string>{"Gray"}));
    // A subgroup links back to the root that made it.
    EXPECT_EQ(g->groupAtIndex(1)->parentGroup(), g);
    EXPECT_EQ(g->groupAtIndex(0)->numberOfItems(), 2u);
    // An index past the end gives nullptr rather than failing.
    EXPECT_EQ(g->groupAtIndex(5), nullptr);
}

// Year then month puts the photo without a date into its own group, placed first. Each year then
// holds its own month group. A month rule on its own keys on the month alone, so March photos of
// two different years share one group.
TEST(LVGroup, DateRulesNestAndAMonthRuleAloneJoinsYears) {
    lvtest::Locale locale("en_US.UTF-8");
    lvtest::TimeZone zone("UTC");
    auto a = photo({.date = "2012:03:05 10:00:00"});
    auto b = photo({.date = "2013:03:07 11:00:00"});
    auto none = photo({});
    auto nested = grouped({a, b, none}, {R::ruleGroupByTimeRange(kLVTimeRangeYear),
                                         R::ruleGroupByTimeRange(kLVTimeRangeMonth)});
    EXPECT_EQ(titles(nested), (std::vector<std::string>{"No Capture Date", "2012", "2013"}));
    EXPECT_EQ(titles(nested->groupAtIndex(1)), (std::vector<std::string>{"March"}));
    EXPECT_EQ(titles(nested->groupAtIndex(2)), (std::vector<std::string>{"March"}));
    auto months = grouped({a, b}, {R::ruleGroupByTimeRange(kLVTimeRangeMonth)});
    ASSERT_EQ(months->numberOfGroups(), 1u);
    EXPECT_EQ(months->groupAtIndex(0)->numberOfItems(), 2u);
    // The day rule titles by the two-digit day of the month. The hour rule titles by the hour's
    // span, so a 10:00 capture lands in "10:00 - 11:00".
    auto days = grouped({a, b}, {R::ruleGroupByTimeRange(kLVTimeRangeDay),
                                 R::ruleGroupByTimeRange(kLVTimeRangeHour)});
    EXPECT_EQ(titles(days), (std::vector<std::string>{"05", "07"}));
    EXPECT_EQ(titles(days->groupAtIndex(0)), (std::vector<std::string>{"10:00 - 11:00"}));
}

// From 1000 bytes up, the table rounds half up to two significant digits. For example, 1,234,567
// becomes 1,200,000, 1,250,000 becomes 1,300,000 and 999,950 becomes 1,000,000. Everything below
// 1000 maps to 0. The largest 64-bit value maps to 18.4e18 without wrapping.
TEST(LVGroup, SizeClasses) {
    struct Case {
        std::uint64_t bytes, sizeClass;
    } cases[] = {{0, 0},
                 {999, 0},
                 {1000, 1000},
                 {1'234'567, 1'200'000},
                 {1'240'000, 1'200'000},
                 {1'249'999, 1'200'000},
                 {1'250'000, 1'300'000},
                 {999'950, 1'000'000},
                 {1'000'000, 1'000'000},
                 {18'446'744'073'709'551'615ull, 18'400'000'000'000'000'000ull}};
    // Streaming the input size names the failing case.
    for (const auto& c : cases) EXPECT_EQ(LVGroup::sizeClass(c.bytes), c.sizeClass) << c.bytes;

    // One photo has no size, so it forms the first group, "Unknown File Size". The rest fall into
    // groups titled by their size class.
    auto g =
        grouped({photo({.size = 1'260'000}), photo({.size = 1'240'000}), photo({.size = 1'249'999}),
                 photo({.size = 999'950}), photo({.size = 1'000'000}), photo({.size = 999}),
                 photo({.size = 0}), photo({.size = std::nullopt})},
                {R::ruleGroupBy(kLVGroupByFileSize)});
    // 999,950 and 1,000,000 both read "1.0 MB": one group, not two with the same title.
    EXPECT_EQ(titles(g), (std::vector<std::string>{"Unknown File Size", "0.0 B", "1.0 MB", "1.2 MB",
                                                   "1.3 MB"}));
    // The "0.0 B" group holds both the 999-byte and the 0-byte photo, since both have size class
    // 0.
    EXPECT_EQ(g->groupAtIndex(1)->numberOfItems(), 2u);
    // The 1,240,000 and 1,249,999-byte photos both fall in class 1,200,000, while 1,260,000 rounds
    // up to the "1.3 MB" group.
    EXPECT_EQ(g->groupAtIndex(3)->numberOfItems(), 2u);
}

// Each rule is applied to a single photo, and the title of the only group is checked. A missing or
// empty value still yields exactly one group with its own title, never a dropped photo. An empty
// lens text and an absent lens share the same title.
TEST(LVGroup, TitlesOfEveryRule) {
    lvtest::Locale locale("en_US.UTF-8");
    struct Case {
        LVGroupRule rule;
        PhotoFields fields;
        std::string title;
    } cases[] = {
        {R::ruleGroupBy(kLVGroupByAlpha), {.alpha = true}, "Alpha channel"},
        {R::ruleGroupBy(kLVGroupByAlpha), {.alpha = false}, "No alpha channel"},
        {R::ruleGroupBy(kLVGroupByColorModel), {.colorModel = std::nullopt}, "Unknown Color Model"},
        {R::ruleGroupBy(kLVGroupByDepth), {.depth = 16}, "16 bits per channel"},
        {R::ruleGroupBy(kLVGroupByDepth), {.depth = std::nullopt}, "Not defined"},
        {R::ruleGroupBy(kLVGroupByOrientation), {.orientation = 6}, "6 (Rotated 90° CCW)"},
        {R::ruleGroupBy(kLVGroupByOrientation), {.orientation = 9}, "Unknown"},
        {R::ruleGroupBy(kLVGroupByOrientation),
         {.orientation = std::nullopt},
         "Unknown Image Orientation"},
        {R::ruleGroupBy(kLVGroupByMegapixels), {.width = 3001, .height = 2000}, "6.1 megapixels"},
        {R::ruleGroupBy(kLVGroupByMegapixels), {.width = std::nullopt}, "Unknown Image Size"},
        {R::ruleGroupBy(kLVGroupByFileType), {.type = std::nullopt}, "Unknown File Type"},
        {R::ruleGroupBy(kLVGroupByFileType), {.type = "org.example.new"}, "org.example.new"},
        {R::ruleGroupBy(kLVGroupByFileSize), {.size = 1'500'000}, "1.5 MB"},
        {R::ruleGroupBy(kLVGroupByFileSize), {.size = std::nullopt}, "Unknown File Size"},
        {R::ruleGroupByTimeRange(kLVTimeRangeYear), {}, "No Capture Date"},
        {R::ruleGroupBy(kLVGroupByLens),
         {.lens = "RF24-105mm F4 L IS USM"},
         "RF24-105mm F4 L IS USM"},
        {R::ruleGroupBy(kLVGroupByLens), {.lens = ""}, "Unknown Lens"},
        {R::ruleGroupBy(kLVGroupByLens), {}, "Unknown Lens"},
        {R::ruleGroupBy(kLVGroupByRating), {.rating = 3}, "★★★"},
        {R::ruleGroupBy(kLVGroupByRating), {.rating = -1}, "Rejected"},
        {R::ruleGroupBy(kLVGroupByRating), {}, "No Rating"},
        {R::ruleGroupBy(kLVGroupByFolder), {.path = "/photos/2024/p.jpg"}, "/photos/2024"},
    };
    // Every case must produce exactly one subgroup; the ASSERT stops a case before groupAtIndex(0)
    // would return nullptr.
    for (const auto& c : cases) {
        auto g = grouped({photo(c.fields)}, {c.rule});
        ASSERT_EQ(g->numberOfGroups(), 1u) << c.title;
        EXPECT_EQ(g->groupAtIndex(0)->title(), c.title);
    }
    // Nothing and unknown codes split nothing.
    for (std::int32_t code : {0, 4, 999}) {
        // For these codes makeGroups creates no subgroups at all; the root still holds the photo.
        auto g = grouped({photo({})}, {R::ruleGroupBy(code)});
        EXPECT_EQ(g->numberOfGroups(), 0u) << code;
    }
    // A title set with setTitle replaces the derived one on later reads.
    auto g = grouped({photo({})}, {R::ruleGroupBy(kLVGroupByFileType)});
    g->groupAtIndex(0)->setTitle("Mine");
    EXPECT_EQ(g->groupAtIndex(0)->title(), "Mine");
}

// Under the import root, the folder key starts at the root's last component. For example,
// "/shots/Holiday/Lake/a.jpg" under "/shots/Holiday" gives "Holiday/Lake", and a trailing slash on
// the root makes no difference. An empty root, a root that only matches part of a component's text
// ("/shots/Hol") and an unrelated root all give the full parent directory. A file at "/" gives
// "/".
TEST(LVGroup, FolderKeysStartAtTheAddedFolder) {
    struct Case {
        const char* path;
        const char* root;
        const char* folder;
    } cases[] = {
        {"/shots/Holiday/Lake/a.jpg", "/shots/Holiday", "Holiday/Lake"},
        {"/shots/Holiday/a.jpg", "/shots/Holiday/", "Holiday"},
        {"/shots/Holiday/a.jpg", "", "/shots/Holiday"},            // root unknown
        {"/shots/Holiday/a.jpg", "/shots/Hol", "/shots/Holiday"},  // not a folder of the root
        {"/shots/Holiday/a.jpg", "/elsewhere", "/shots/Holiday"},
        {"/a.jpg", "/", "/"},
    };
    for (const Case& c : cases) {
        auto f = photo({.path = c.path});
        f->setImportRoot(c.root);
        // Streams both the path and the root, so a failure names the pair.
        EXPECT_EQ(f->groupItemFolder(), c.folder) << c.path << " in " << c.root;
    }
}

TEST(LVGroup, FolderLensAndRatingGroupsInKeyOrder) {
    lvtest::Locale locale("en_US.UTF-8");
    // Every photo here shares one import root, so folder keys are relative to "Holiday" and sort
    // by their text: Forest before Lake.
    auto inFolder = [](const char* path, PhotoFields fields = {}) {
        fields.path = path;
        auto f = photo(fields);
        f->setImportRoot("/shots/Holiday");
        return f;
    };
    auto top = inFolder("/shots/Holiday/a.jpg", {.rating = 5, .lens = "50mm"});
    auto lake = inFolder("/shots/Holiday/Lake/b.jpg", {.rating = 0, .lens = "24-70mm"});
    auto forest = inFolder("/shots/Holiday/Forest/c.jpg", {.lens = "50mm"});
    auto rejected = inFolder("/shots/Holiday/Forest/d.jpg", {.rating = -1});
    const LVFileArray all = {top, lake, forest, rejected};

    auto folders = grouped(all, {R::ruleGroupBy(kLVGroupByFolder)});
    EXPECT_EQ(titles(folders),
              (std::vector<std::string>{"Holiday", "Holiday/Forest", "Holiday/Lake"}));
    // "Holiday/Forest" holds both forest and rejected.
    EXPECT_EQ(folders->groupAtIndex(1)->numberOfItems(), 2u);

    auto lenses = grouped(all, {R::ruleGroupBy(kLVGroupByLens)});
    // The photo with no lens comes first, then lens names in text order: "24-70mm" before "50mm".
    EXPECT_EQ(titles(lenses), (std::vector<std::string>{"Unknown Lens", "24-70mm", "50mm"}));

    // Unrated and 0 stars are one group; rejected photos come first.
    auto ratings = grouped(all, {R::ruleGroupBy(kLVGroupByRating)});
    EXPECT_EQ(titles(ratings), (std::vector<std::string>{"Rejected", "No Rating", "★★★★★"}));
    // "No Rating" holds lake (0 stars) and forest (no rating).
    EXPECT_EQ(ratings->groupAtIndex(1)->numberOfItems(), 2u);

    // Added one by one, the tree is the same.
    for (const LVGroupRules& rules :
         {LVGroupRules{R::ruleGroupBy(kLVGroupByFolder), R::ruleGroupBy(kLVGroupByRating)},
          LVGroupRules{R::ruleGroupBy(kLVGroupByLens)}}) {
        auto incremental = grouped({}, rules);
        for (auto it = all.rbegin(); it != all.rend(); ++it) incremental->addItems({*it});
        EXPECT_EQ(shape(incremental), shape(grouped(all, rules)));
    }
}

// Titles follow the process locale. In German the month is "März" and the hour range stays
// 24-hour. In Japanese the year and month carry their own suffixes.
TEST(LVGroup, DateTitlesFollowTheLocale) {
    lvtest::TimeZone zone("UTC");
    auto p = photo({.date = "2012:03:05 14:20:00"});
    const LVGroupRules rules = {R::ruleGroupByTimeRange(kLVTimeRangeYear),
                                R::ruleGroupByTimeRange(kLVTimeRangeMonth),
                                R::ruleGroupByTimeRange(kLVTimeRangeHour)};
    // Follows the first subgroup down one level per rule, collecting one title per level. The loop
    // ends when a leaf's groupAtIndex(0) returns nullptr.
    auto path = [&] {
        auto g = grouped({p}, rules);
        std::vector<std::string> out;
        for (auto s = g->groupAtIndex(0); s; s = s->groupAtIndex(0)) out.push_back(s->title());
        return out;
    };
    {
        lvtest::Locale locale("de_DE.UTF-8");
        EXPECT_EQ(path(), (std::vector<std::string>{"2012", "März", "14:00 - 15:00"}));
    }
    {
        lvtest::Locale locale("ja_JP.UTF-8");
        EXPECT_EQ(path()[0], "2012年");
        EXPECT_EQ(path()[1], "3月");
    }
}

// Each zone runs in a fresh process: ICU keeps the zone it found first, so the zone is set before
// anything reads a date, as it is when the program starts.
TEST(LVGroupTimeZoneDeathTest, DateBoundariesInTheLocalTimeZone) {
    // The "threadsafe" style re-runs the test binary for each death test, so the child starts with
    // no date state cached and can set its zone first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* zone;
        const char* date;
        std::vector<std::string> path;  // year › day › hour
    };
    // Each case sits near a local boundary (year end, a clock change or an unusual offset), where
    // converting through the wrong zone would move the photo into another hour, day or year.
    const Case cases[] = {
        // New Year's Eve just before midnight where the year ends first.
        {"Pacific/Auckland", "2012:12:31 23:30:00", {"2012", "31", "23:00 - 00:00"}},
        // Just after clocks went forward (02:00 → 03:00), and within the repeated hour of the
        // change back: each photo stays in the hour and day its camera wrote.
        {"America/New_York", "2021:03:14 03:30:00", {"2021", "14", "03:00 - 04:00"}},
        {"America/New_York", "2021:11:07 01:30:00", {"2021", "07", "01:00 - 02:00"}},
        {"Asia/Kathmandu", "2020:06:01 00:10:00", {"2020", "01", "00:00 - 01:00"}},
    };
    for (const Case& c : cases) {
        // Runs in the child process. tzset makes the C library read the new TZ. LC_ALL fixes
        // English titles, so the expected strings hold.
        auto check = [&] {
            ::setenv("TZ", c.zone, 1);
            ::tzset();
            ::setenv("LC_ALL", "en_US.UTF-8", 1);
            auto g =
                grouped({photo({.date = c.date})}, {R::ruleGroupByTimeRange(kLVTimeRangeYear),
                                                    R::ruleGroupByTimeRange(kLVTimeRangeDay),
                                                    R::ruleGroupByTimeRange(kLVTimeRangeHour)});
            std::vector<std::string> path;
            for (auto s = g->groupAtIndex(0); s; s = s->groupAtIndex(0)) path.push_back(s->title());
            std::string got;
            for (const auto& t : path) got += t + "|";
            // The path goes to stderr so a failing child's output shows what it produced; the
            // empty pattern in EXPECT_EXIT matches any output.
            std::fprintf(stderr, "path %s\n", got.c_str());
            // _Exit ends the child at once, without destructors or atexit handlers. The exit code
            // (0 on a match, 1 otherwise) is the only result EXPECT_EXIT reads.
            std::_Exit(path == c.path ? 0 : 1);
        };
        // Streams the zone and date, so a failure names its case.
        EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "") << c.zone << " " << c.date;
    }
}

// Records covering every key with missing values, for comparing the incremental build with a
// rebuild.
LVFileArray variedPhotos() {
    // The fields cycle with different periods (4, 7, 3, 2, 5, 6, 8, 9), so their combinations vary
    // across the 40 records.
    LVFileArray out;
    const char* dates[] = {"2012:03:05 10:00:00", "2013:03:07 23:00:00", nullptr,
                           "2012:11:30 00:15:00"};
    const char* types[] = {"public.jpeg", "public.png", nullptr, "com.canon.cr2-raw-image"};
    const char* models[] = {"RGB", "Gray", nullptr, "CMYK"};
    for (int i = 0; i < 40; ++i) {
        PhotoFields s;
        // For example, record 0 gets jpeg, no size, the first date, RGB, no depth, no alpha,
        // orientation 1, no width, rating -1, no lens and "/shots/Day 10/p0.jpg". Record 1 gets
        // "/shots/Lake/Day 1/p1.jpg".
        s.type = types[i % 4] ? std::optional<std::string>(types[i % 4]) : std::nullopt;
        s.size = i % 7 == 0 ? std::nullopt : std::optional<std::uint64_t>(i * 123'457ull);
        // The date index (i/3)%4 is 2 for records 6 to 8, and so on every 12, which gives those
        // records no capture date.
        if (dates[(i / 3) % 4]) s.date = dates[(i / 3) % 4];
        s.colorModel =
            models[(i / 2) % 4] ? std::optional<std::string>(models[(i / 2) % 4]) : std::nullopt;
        // Depth alternates between 8 and 16, because 8 << 1 is 16.
        s.depth = i % 5 == 0 ? std::nullopt : std::optional<std::int64_t>(8 << (i % 2));
        s.alpha = i % 6 == 0 ? std::nullopt : std::optional<bool>(i % 3 == 0);
        s.orientation = 1 + i % 8;
        s.width = i % 9 == 0 ? std::nullopt : std::optional<std::int64_t>(1000 + 500 * (i % 4));
        // Ratings run from -1 to 4, so rejected and unrated records both appear.
        s.rating = i % 6 - 1;
        if (i % 5 != 0) s.lens = i % 2 ? "50mm" : "24-70mm";
        s.path = "/shots/" + std::string(i % 3 ? "Lake/" : "") + (i % 4 ? "Day " : "Day 1") +
                 std::to_string(i % 2) + "/p" + std::to_string(i) + ".jpg";
        out.push_back(photo(s));
    }
    return out;
}

// Every default preset is tested, plus two extra rule lists covering file size, orientation, hour,
// lens and rating. The incremental tree must always match a rebuild from the same photos.
TEST(LVGroup, IncrementalAdditionsAndRemovalsEqualARebuild) {
    lvtest::Locale locale("en_US.UTF-8");
    lvtest::TimeZone zone("Europe/Berlin");
    const LVFileArray photos = variedPhotos();
    std::vector<LVGroupRules> presets;
    for (const lvp::Value& v : LVGroupRulePresetsManager::defaultPresets())
        presets.push_back(LVGroupRulePreset::presetFromValue(v)->rules());
    presets.push_back({R::ruleGroupBy(kLVGroupByFileSize), R::ruleGroupBy(kLVGroupByOrientation),
                       R::ruleGroupByTimeRange(kLVTimeRangeHour)});
    presets.push_back({R::ruleGroupBy(kLVGroupByLens), R::ruleGroupBy(kLVGroupByRating)});
    for (const LVGroupRules& rules : presets) {
        // Only the rule count is traced, so a failing preset is known by its length.
        SCOPED_TRACE(rules.size());
        // Added in reverse, in three batches, to a tree that started with a few photos.
        auto incremental = grouped({photos.begin(), photos.begin() + 5}, rules);
        // Reverse iterators with rend() - 5 stop before the first five, so rest runs from
        // photos[39] down to photos[5]: 35 photos, added in batches of 10, 10 and 15.
        LVFileArray rest(photos.rbegin(), photos.rend() - 5);
        incremental->addItems({rest.begin(), rest.begin() + 10});
        incremental->addItems({rest.begin() + 10, rest.begin() + 20});
        incremental->addItems({rest.begin() + 20, rest.end()});
        EXPECT_EQ(shape(incremental), shape(grouped(photos, rules)));

        // Removing every photo of one subgroup removes the subgroup.
        const auto firstGroup = incremental->groupAtIndex(0);
        // Copies the items of the first top-level subgroup so that every one of them can be
        // removed.
        const LVFileArray gone = firstGroup->groupItems();
        LVFileArray remaining;
        for (const auto& f : photos)
            if (std::find(gone.begin(), gone.end(), f) == gone.end()) remaining.push_back(f);
        incremental->removeItems(gone);
        EXPECT_EQ(shape(incremental), shape(grouped(remaining, rules)));
        // The emptied subgroup object itself must be gone from the root's groups, not merely left
        // empty.
        EXPECT_TRUE(std::find(incremental->groups().begin(), incremental->groups().end(),
                              firstGroup) == incremental->groups().end());

        // Photos that come back are not taken out again by a later removal of others.
        incremental->addItems(gone);
        incremental->removeItems({remaining.front()});
        // Expected is the removed group's photos plus every remaining photo except the first,
        // which the last removal took out.
        LVFileArray expected = gone;
        expected.insert(expected.end(), remaining.begin() + 1, remaining.end());
        EXPECT_EQ(shape(incremental), shape(grouped(expected, rules)));
    }
}

TEST(LVGroup, FilteringKeepsMatchingPhotosAndDropsEmptyGroups) {
    lvtest::Locale locale("en_US.UTF-8");
    auto jpeg = photo({.type = "public.jpeg", .rating = 4});
    auto png = photo({.type = "public.png", .rating = 1});
    auto root = grouped({jpeg, png}, {R::ruleGroupBy(kLVGroupByFileType)});
    // Keeps photos whose filteredRating is at least 3: the jpeg (4) passes, the png (1) does not.
    const auto good = LVPredicate::comparison(
        "filteredRating", kLVGreaterThanOrEqualToPredicateOperator, lvp::Value(3));
    const auto pngGroup = root->groupAtIndex(1);
    // groupByFiltering returns a new group and leaves the source as it was.
    auto filtered = pngGroup->groupByFiltering(good);
    EXPECT_EQ(filtered->numberOfItems(), 0u);
    // The empty result still carries the source's title and rules.
    EXPECT_EQ(filtered->title(), pngGroup->title());  // stands in for the group in the browser
    EXPECT_EQ(filtered->groupRules(), pngGroup->groupRules());
    EXPECT_EQ(pngGroup->numberOfItems(), 1u);  // the source is untouched

    // filterItems changes the root in place: the png leaves its items, and its now-empty type
    // group is dropped.
    root->filterItems(good);
    EXPECT_EQ(root->groupItems(), LVFileArray{jpeg});
    ASSERT_EQ(root->numberOfGroups(), 1u);
    EXPECT_EQ(root->groupAtIndex(0)->key().text, "public.jpeg");
}

TEST(LVGroup, SortKindsAndDirections) {
    // The three photos differ in size, date, dimensions and name, so each sort kind gives a
    // different order.
    auto small = photo({.size = 100,
                        .date = "2020:01:01 00:00:00",
                        .width = 10,
                        .height = 30,
                        .path = "/p/b.jpg"});
    auto bigA = photo({.size = 900,
                       .date = "2019:01:01 00:00:00",
                       .width = 10,
                       .height = 20,
                       .path = "/p/c.jpg"});
    auto bigB = photo({.size = 900, .width = 20, .height = 5, .path = "/p/a.jpg"});
    auto order = [&](std::int64_t kind, std::int64_t direction) {
        auto g = LVGroup::groupWithItems({bigB, small, bigA}, {});
        // Each call builds a fresh root in the order bigB, small, bigA, so no sort starts from an
        // earlier one's result.
        g->sortItems(kind, direction);
        std::vector<LVFileRef> out = g->groupItems();
        return out;
    };
    EXPECT_EQ(order(kLVSortByID, kLVSortDescending), (LVFileArray{small, bigA, bigB}));
    // The title sort follows file names: a.jpg (bigB), b.jpg (small), c.jpg (bigA).
    EXPECT_EQ(order(kLVSortByTitle, kLVSortAscending), (LVFileArray{bigB, small, bigA}));
    // Larger first; equal sizes by descending identifier.
    EXPECT_EQ(order(kLVSortByFileSize, kLVSortDescending), (LVFileArray{bigB, bigA, small}));
    EXPECT_EQ(order(kLVSortByFileSize, kLVSortAscending), (LVFileArray{small, bigA, bigB}));
    // No date (bigB has none but a file date is absent too) sorts first.
    EXPECT_EQ(order(kLVSortByDate, kLVSortAscending), (LVFileArray{bigB, bigA, small}));
    // The expected order matches width first, then height. bigA (10 x 20) and small (10 x 30) tie
    // on width and split by height, and bigB (20 x 5) comes last.
    EXPECT_EQ(order(kLVSortByImageSize, kLVSortAscending), (LVFileArray{bigA, small, bigB}));
    // This kind is expected to give the same file-name order as the title sort above.
    EXPECT_EQ(order(7, kLVSortAscending), (LVFileArray{bigB, small, bigA}));

    // Rating (unrated as 0) and camera; names and cameras in the order people read numbers.
    auto r5 = photo({.rating = 5, .model = "EOS R10", .path = "/p/IMG_10.jpg"});
    auto none = photo({.model = "EOS R5", .path = "/p/img_9.jpg"});
    auto r2 = photo({.rating = 2, .path = "/p/IMG_9b.jpg"});
    auto sorted = [&](std::int64_t kind, std::int64_t direction) {
        auto g = LVGroup::groupWithItems({r5, none, r2}, {});
        g->sortItems(kind, direction);
        return g->groupItems();
    };
    // The unrated photo counts as 0 stars, so it sorts below 2 and 5.
    EXPECT_EQ(sorted(kLVSortByRating, kLVSortAscending), (LVFileArray{none, r2, r5}));
    EXPECT_EQ(sorted(kLVSortByRating, kLVSortDescending), (LVFileArray{r5, r2, none}));
    // The photo with no camera model comes first. "EOS R5" precedes "EOS R10", because the digits
    // are compared as numbers.
    EXPECT_EQ(sorted(kLVSortByCamera, kLVSortAscending), (LVFileArray{r2, none, r5}));
    // Names compare without regard to case and with numbers read as numbers, so img_9, IMG_9b,
    // IMG_10 is ascending.
    EXPECT_EQ(sorted(kLVSortByTitle, kLVSortAscending), (LVFileArray{none, r2, r5}));

    auto g = LVGroup::groupWithItems({bigB, small, bigA}, {});
    // The comparator orders by descending file name: c.jpg, b.jpg, a.jpg.
    g->sortWithComparator(
        [](const LVFile& a, const LVFile& b) { return a.fileName() > b.fileName(); });
    EXPECT_EQ(g->groupItems(), (LVFileArray{bigA, small, bigB}));
}

// Null in gives null out for both wrappers. The item's UUID is the file ID in decimal.
// setSubtitleMask narrows the subtitle to the file size.
TEST(LVBrowserWrappers, CacheForwardAndEvaluate) {
    lvtest::Locale locale("en_US.UTF-8");
    EXPECT_EQ(LVBrowserItem::itemWithFile(nullptr), nullptr);
    EXPECT_EQ(LVBrowserGroup::groupWithGroup(nullptr), nullptr);
    auto f = photo({.size = 1'500'000, .rating = 3, .keywords = {"Beach"}});
    auto item = LVBrowserItem::itemWithFile(f);
    EXPECT_EQ(item->browserItemUUID(), std::to_string(f->fileID()));
    EXPECT_EQ(item->browserItemRating(), 3);
    EXPECT_EQ(item->browserItemSubtitle(), "4000x3000  1.5 MB");
    item->setSubtitleMask(kLVSubtitleFileSize);
    EXPECT_EQ(item->browserItemSubtitle(), "1.5 MB");
    item->setBrowserItemTitle("Shown");
    EXPECT_EQ(item->browserItemTitle(), "Shown");
    EXPECT_EQ(item->filterValue("filteredRating"), lvp::Value(3));
    // The keyword "Beach" matches "beach" because the comparison ignores case and Any accepts a
    // match on any one keyword.
    EXPECT_TRUE(LVPredicate::comparison("filteredKeywords", kLVContainsPredicateOperator,
                                        lvp::Value("beach"), LVComparisonModifier::Any,
                                        LVTextOptions::CaseInsensitive)
                    .evaluate(*item));

    auto root = grouped({f, photo({.type = "public.png"})}, {R::ruleGroupBy(kLVGroupByFileType)});
    auto browser = LVBrowserGroup::groupWithGroup(root);
    EXPECT_EQ(browser->browserGroupTitle(), "All Items");
    // The subtitle counts photos, with "photo" singular for a count of one.
    EXPECT_EQ(browser->browserGroupSubtitle(), "2 photos");
    EXPECT_EQ(LVBrowserGroup::groupWithGroup(root->groupAtIndex(1))->browserGroupSubtitle(),
              "1 photo");
    // The root's browserGroupID reads as false.
    EXPECT_FALSE(browser->browserGroupID());
    EXPECT_EQ(browser->numberOfBrowserGroups(), 2u);
    EXPECT_EQ(browser->allBrowserGroups()[1]->browserGroupTitle(), root->groupAtIndex(1)->title());
    // representedObject returns the file the item wraps; index 2 is past both items, so it returns
    // nullptr.
    EXPECT_EQ(browser->browserItemAtIndex(0)->representedObject(), f);
    EXPECT_EQ(browser->browserItemAtIndex(2), nullptr);
    EXPECT_EQ(browser->allBrowserItems().size(), 2u);
}

}  // namespace
