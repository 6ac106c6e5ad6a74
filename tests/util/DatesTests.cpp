// Tests of the date helpers: pattern tables, EXIF text in the current zone, comparisons.
#include "util/Dates.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sizes 16 and 13 must match kDateExpected and kTimeExpected in the formatter tests; entry 0 is
// the empty "no part" choice.
TEST(DatePatterns, TablesHaveTheirSizesAndEmptyFirstEntries) {
    ASSERT_EQ(lv::dateFormats().size(), 16u);
    ASSERT_EQ(lv::timeFormats().size(), 13u);
    EXPECT_EQ(lv::dateFormats()[0], "");
    EXPECT_EQ(lv::timeFormats()[0], "");
    EXPECT_EQ(lv::dateFormats()[1], "MMMM dd, yyyy");
    EXPECT_EQ(lv::timeFormats()[12], "hh-mm a");
}

// Joins date and time patterns with one space; an empty or out-of-range side contributes nothing
// and no space, e.g. 5/3 gives "yyyy-MM-dd" + " " + "HH:mm", while 16/1 gives only the time
// pattern.
TEST(DatePatterns, CombinedPattern) {
    struct Case {
        std::int64_t date, time;
        const char* expected;
    };
    const Case cases[] = {
        {5, 3, "yyyy-MM-dd HH:mm"},
        {0, 9, "HH-mm-ss"},
        {2, 0, "MMM dd, yyyy"},
        {0, 0, ""},
        {15, 12, "EEE hh-mm a"},
        // Identifiers from a damaged preset select nothing instead of reading past the table.
        {16, 1, "HH:mm:ss"},
        {-1, 13, ""},
        {1ll << 40, 2, "hh:mm:ss a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lv::stringFromDateFormat(c.date, c.time), c.expected) << c.date << "/" << c.time;
}

// The libc reading of a local wall-clock time: an independent oracle for "the current zone".
double localUnixSeconds(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // -1 lets mktime decide whether daylight saving applies on that date, so the summer case gets
    // the summer offset.
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

TEST(ExifDates, ParseInTheCurrentTimeZone) {
    // Winter and summer, so that a zone with daylight saving is checked on both sides.
    const auto winter = lv::dateFromExifString("2023:01:08 15:04:05");
    // Twenty bytes: the nineteen characters plus a trailing NUL, which must be accepted as EXIF
    // text may carry one.
    const auto summer = lv::dateFromExifString(std::string("2023:07:14 09:30:00\0", 20));
    ASSERT_TRUE(winter && summer);
    EXPECT_EQ(winter->unixSeconds(), localUnixSeconds(2023, 1, 8, 15, 4, 5));
    EXPECT_EQ(summer->unixSeconds(), localUnixSeconds(2023, 7, 14, 9, 30, 0));
    // Formatting must reproduce the exact text, so parse and format agree on zone and layout.
    EXPECT_EQ(lv::exifString(*winter), "2023:01:08 15:04:05");
    EXPECT_EQ(lv::exifString(*summer), "2023:07:14 09:30:00");
}

// Covers absence, the zero and blank placeholder forms, out-of-range month, day and hour, trailing
// text, wrong separators and a missing time.
TEST(ExifDates, RejectsWhatIsNotAnExifDate) {
    const std::optional<std::string> bad[] = {
        std::nullopt,          "",
        "0000:00:00 00:00:00",  // "unknown" as some cameras write it
        "    :  :     :  :  ",  // blank form of the EXIF standard
        "2023:13:01 00:00:00", "2023:02:30 10:00:00",
        "2023:11:15 25:00:00", "2023:11:15 11:13:20 junk",
        "2023-11-15 11:13:20", "2023:11:15",
    };
    for (const auto& text : bad)
        EXPECT_FALSE(lv::dateFromExifString(text)) << text.value_or("(absent)");
}

// Four threads round-trip 500 distinct texts each; e.g. t = 1, i = 12 gives "2011:04:12 12:34:52".
// Each thread counts into its own slot, so the counters need no locking.
TEST(ExifDates, SharedFormatterIsSafeAcrossThreads) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 500; ++i) {
                const std::string text = "20" + std::to_string(10 + t) + ":0" +
                                         std::to_string(1 + i % 9) + ":1" + std::to_string(i % 10) +
                                         " 12:34:5" + std::to_string(i % 10);
                const auto date = lv::dateFromExifString(text);
                if (!date || lv::exifString(*date) != text) ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

// An absent date sorts before any present one and two absent dates compare equal; results are -1,
// 0 or 1.
TEST(DateComparison, NilTolerant) {
    using D = std::optional<lvp::Date>;
    const D none, early = lvp::Date{100.0}, late = lvp::Date{160.5};
    EXPECT_EQ(lv::compareDate(none, none), 0);
    EXPECT_EQ(lv::compareDate(none, early), -1);
    EXPECT_EQ(lv::compareDate(early, none), 1);
    EXPECT_EQ(lv::compareDate(early, late), -1);
    EXPECT_EQ(lv::compareDate(late, early), 1);
    EXPECT_TRUE(lv::isEqualDate(none, none));
    EXPECT_FALSE(lv::isEqualDate(none, early));
    EXPECT_TRUE(lv::isEqualDate(late, lvp::Date{160.5}));

    struct Case {
        D a, b;
        double range;
        bool expected;
    };
    // Two absent dates match at any range, one absent never does; otherwise the gap is compared
    // inclusively in either order: 160.5 - 100 = 60.5 passes at 60.5 but fails at 60.4.
    const Case ranges[] = {
        {none, none, 0, true},     {none, early, 1e9, false}, {early, none, 1e9, false},
        {early, late, 60.5, true}, {late, early, 60.5, true}, {early, late, 60.4, false},
        {early, early, 0, true},
    };
    for (const Case& c : ranges) EXPECT_EQ(lv::isDateInTimeRange(c.a, c.b, c.range), c.expected);
}

}  // namespace
