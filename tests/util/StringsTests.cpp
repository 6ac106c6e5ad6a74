// Tests of the string helpers: file-size text, trailing-number split, common paths, comparison.
#include "util/Strings.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using lv::StringCompareOptions;
// The flags combine with |, as in kCase | kNumeric below.
constexpr auto kNone = StringCompareOptions::None;
constexpr auto kCase = StringCompareOptions::CaseInsensitive;
constexpr auto kNumeric = StringCompareOptions::Numeric;
constexpr auto kDiacritic = StringCompareOptions::DiacriticInsensitive;

TEST(StringFromFileSize, DecimalUnitsAndPrecision) {
    struct Case {
        std::uint64_t bytes;
        unsigned precision;
        const char* expected;
    };
    // The units are decimal, dividing by 1000 per step through B, KB, MB, GB and TB. precision is
    // the number of digits after the point, applied even to bytes.
    const Case cases[] = {
        {0, 0, "0 B"},
        {999, 0, "999 B"},
        {1000, 0, "1 KB"},  // the division happens at 1000, not above it
        {1500, 1, "1.5 KB"},
        {1000000, 2, "1.00 MB"},
        {1234567890, 2, "1.23 GB"},
        {999999, 0, "1000 KB"},  // rounding after the last division does not move the unit
        {1000000000000ull, 0, "1 TB"},
        {1000000000000000ull, 0, "1000 TB"},  // no unit beyond TB
        {std::numeric_limits<std::uint64_t>::max(), 1, "18446744.1 TB"},
        {1, 3, "1.000 B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lv::stringFromFileSize(c.bytes, c.precision), c.expected)
            << c.bytes << " bytes at precision " << c.precision;
}

// A precision of four billion must not build a string of that many digits; the result stays under
// 64 characters and still begins with the 1.50 of 1500 bytes as KB.
TEST(StringFromFileSize, HugePrecisionIsBounded) {
    const std::string s = lv::stringFromFileSize(1500, 4000000000u);
    EXPECT_LT(s.size(), 64u);
    EXPECT_EQ(s.substr(0, 4), "1.50");
}

// Only the last run of digits is taken, and the cases include digits outside ASCII; before and
// after receive the text on either side.
TEST(IndexStringFromName, SplitsTheLastDigitRun) {
    struct Case {
        std::string name, index, before, after;
    };
    const Case cases[] = {
        {"IMG_0012", "0012", "IMG_", ""},
        {"Photo 3 copy", "3", "Photo ", " copy"},
        {"Holiday", "", "Holiday", ""},
        {"shot12.final", "12", "shot", ".final"},
        {"a1b22c", "22", "a1b", "c"},
        {"2023-05-01", "01", "2023-05-", ""},
        {"123", "123", "", ""},
        {"", "", "", ""},
        {"\xE5\x86\x99\xE7\x9C\x9F\xEF\xBC\x91\xEF\xBC\x92", "\xEF\xBC\x91\xEF\xBC\x92",
         "\xE5\x86\x99\xE7\x9C\x9F", ""},                      // 写真１２: full-width digits
        {"x\xD9\xA3\xD9\xA4y", "\xD9\xA3\xD9\xA4", "x", "y"},  // Arabic-Indic ٣٤
        {"\xFF"
         "9\x80",
         "9", "\xFF", "\x80"},  // broken UTF-8 stays intact
        {"caf\xC3\xA9 7 \xC3\xA9t\xC3\xA9", "7", "caf\xC3\xA9 ", " \xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        // Starting both outputs as "stale" shows they are overwritten, even when the result is
        // empty.
        std::string before = "stale", after = "stale";
        EXPECT_EQ(lv::indexStringFromName(c.name, &before, &after), c.index) << c.name;
        EXPECT_EQ(before, c.before) << c.name;
        EXPECT_EQ(after, c.after) << c.name;
        // The overload without output pointers returns the same digits, and before, index and
        // after rebuild the name with no byte lost or added.
        EXPECT_EQ(before + lv::indexStringFromName(c.name) + after, c.name);  // nothing lost
    }
}

TEST(CommonPathForPaths, DeepestSharedFolder) {
    using Paths = std::vector<std::string>;
    struct Case {
        Paths paths;
        std::optional<std::string> expected;
    };
    // The cases show that an empty list gives nothing and one path comes back whole, even a file.
    // Absolute against relative or differing first components give nothing, and paths sharing only
    // the root give "/". Repeated and trailing slashes are ignored, and folders match by whole
    // component, not by character prefix.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"/a/b/photo.jpg"}, "/a/b/photo.jpg"},
        {{"/home/ann/Photos/a.jpg", "/home/ann/Photos/b.jpg"}, "/home/ann/Photos"},
        // Case is ignored; the spelling comes from the case-insensitively smallest path.
        {{"/Users/Ann/Photos/a.jpg", "/users/ann/photos/2023/b.jpg"}, "/users/ann/photos"},
        {{"photos/a.jpg", "scans/b.jpg"}, std::nullopt},  // first component differs
        {{"/a/x.jpg", "a/x.jpg"}, std::nullopt},          // absolute against relative
        {{"/home/x.jpg", "/media/y.jpg"}, "/"},
        {{"/a/b/", "/a/b/c", "/a//b/d"}, "/a/b"},
        // "/P/2023-06" sorts between "/P/2023" and "/P/2023/b.jpg" but is not inside "/P/2023".
        {{"/P/2023", "/P/2023-06/a.jpg", "/P/2023/b.jpg"}, "/P"},
        {{"/x/\xC3\x84pfel/1.jpg", "/x/\xC3\xA4PFEL/2.jpg"}, "/x/\xC3\x84pfel"},  // Äpfel / äPFEL
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lv::commonPathForPaths(c.paths), c.expected)
            << (c.paths.empty() ? std::string("(none)") : c.paths.front());
    }
}

// The cases show that an absent string sorts before every present one, the empty string included,
// and two absent strings are equal.
TEST(CompareString, NilTolerantWithOptions) {
    using S = std::optional<std::string>;
    struct Case {
        S a, b;
        StringCompareOptions options;
        int order;
        bool equal;
    };
    // Orders are exactly -1, 0 or 1, since the swapped check negates them.
    const Case cases[] = {
        {std::nullopt, std::nullopt, kNone, 0, true},
        {std::nullopt, "a", kNone, -1, false},
        {"a", std::nullopt, kNone, 1, false},
        {std::nullopt, "", kNone, -1, false},  // the empty string is present
        {"a", "b", kNone, -1, false},
        {"a", "ab", kNone, -1, false},
        {"B", "a", kNone, -1, false},  // code point order
        {"B", "a", kCase, 1, false},
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", kCase, 0, true},                       // Straße: full case folding
        {"\xC3\x84pfel", "\xC3\xA4pfel", kCase, 0, true},  // Äpfel
        {"\xC3\x84pfel", "\xC3\xA4pfel", kNone, -1, false},
        {"file2", "file10", kNone, 1, false},
        {"file2", "file10", kNumeric, -1, false},
        {"file007", "file7", kNumeric, 0, true},
        {"x9y", "x10a", kNumeric, -1, false},
        {"IMG_2.JPG", "img_10.jpg", kCase | kNumeric, -1, false},
        {"\xC3\xA9t\xC3\xA9", "ete", kDiacritic, 0, true},  // été
        {"\xC3\x89mile", "emile", kCase | kDiacritic, 0, true},
        {"\xC3\x89mile", "emile", kCase, 1, false},
    };
    for (const Case& c : cases) {
        const std::string label = c.a.value_or("(absent)") + " vs " + c.b.value_or("(absent)");
        EXPECT_EQ(lv::compareString(c.a, c.b, c.options), c.order) << label;
        // Swapping the arguments must negate the order, so each option set gives an antisymmetric
        // comparison.
        EXPECT_EQ(lv::compareString(c.b, c.a, c.options), -c.order) << label << " (swapped)";
        // In every case isEqualString is true exactly when the order is 0.
        EXPECT_EQ(lv::isEqualString(c.a, c.b, c.options), c.equal) << label;
    }
}

}  // namespace
