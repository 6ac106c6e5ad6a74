// The filter: comparisons of the predicate model, every row template's predicate on a table of
// records, date rows around month ends and daylight-saving changes, and rows written as text.
#include <gtest/gtest.h>

#include <cstdlib>

#include "GroupTestSupport.hpp"
#include "library/LVFilterRowParser.hpp"
#include "library/LVPredicateRowTemplate.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "util/Dates.hpp"

// Failures show predicates as text.
void PrintTo(const LVPredicate& p, std::ostream* os) {
    *os << p.description();
}

namespace {

using lvp::Value;
using lvtest::photo;
using P = LVPredicate;
using T = LVRowTemplateKind;
// Both text options together; a predicate's description prints them as the "[cd]" suffix, as the
// expected text at the end of Comparisons shows.
constexpr auto kCD = LVTextOptions::CaseInsensitive | LVTextOptions::DiacriticInsensitive;

// Evaluates each predicate against one photo. Numbers compare across integer and floating values
// (Value(2000000) against a size of 2,000,000). Text operators are case- and accent-sensitive
// unless the options say otherwise. MATCHES must cover the whole name, since "IMG" alone fails. A
// regex that does not compile, such as "(", evaluates to false instead of throwing. An empty AND
// is true and an empty OR is false.
TEST(LVPredicate, Comparisons) {
    // The path supplies the file name "IMG_0042.JPG" and the parent folder "Été 2020", which the
    // name and folder rows below test against.
    auto f = photo({.size = 2'000'000,
                    .colorModel = "RGB",
                    .rating = 3,
                    .keywords = {"Beach party", "sea"},
                    .path = "/home/ann/Pictures/Été 2020/IMG_0042.JPG"});
    // One row of the table: a predicate and whether it should keep the photo above.
    struct Case {
        P predicate;
        bool expected;
    } cases[] = {
        {P(), true},
        {P::comparison("filteredFileSize", kLVGreaterThanPredicateOperator, Value(1.5e6)), true},
        {P::comparison("filteredFileSize", kLVLessThanOrEqualToPredicateOperator, Value(2000000)),
         true},
        {P::comparison("filteredRating", kLVEqualToPredicateOperator, Value(3.0)), true},
        {P::comparison("filteredRating", kLVNotEqualToPredicateOperator, Value(3)), false},
        {P::comparison("filteredIsFlagged", kLVEqualToPredicateOperator, Value(0)), true},
        // Different kinds never compare, except as "not equal".
        {P::comparison("filteredRating", kLVEqualToPredicateOperator, Value("3")), false},
        {P::comparison("filteredRating", kLVNotEqualToPredicateOperator, Value("3")), true},
        {P::comparison("noSuchKey", kLVEqualToPredicateOperator, Value(1)), false},
        {P::comparison("filteredFileName", kLVBeginsWithPredicateOperator, Value("img")), false},
        {P::comparison("filteredFileName", kLVBeginsWithPredicateOperator, Value("img"),
                       LVComparisonModifier::Direct, kCD),
         true},
        {P::comparison("filteredFileName", kLVEndsWithPredicateOperator, Value(".JPG")), true},
        {P::comparison("filteredFileName", kLVLikePredicateOperator, Value("IMG_00??.*")), true},
        {P::comparison("filteredFileName", kLVLikePredicateOperator, Value("IMG_0?.*")), false},
        {P::comparison("filteredFileName", kLVMatchesPredicateOperator, Value("img_[0-9]+\\.jpg"),
                       LVComparisonModifier::Direct, kCD),
         true},
        {P::comparison("filteredFileName", kLVMatchesPredicateOperator, Value("IMG")), false},
        {P::comparison("filteredFileName", kLVMatchesPredicateOperator, Value("(")), false},
        {P::comparison("filteredParentFolderName", kLVContainsPredicateOperator, Value("ete"),
                       LVComparisonModifier::Direct, kCD),
         true},
        {P::comparison("filteredParentFolderName", kLVContainsPredicateOperator, Value("ete")),
         false},
        {P::comparison("filteredKeywords", kLVContainsPredicateOperator, Value("beach"),
                       LVComparisonModifier::Any, LVTextOptions::CaseInsensitive),
         true},
        {P::comparison("filteredKeywords", kLVContainsPredicateOperator, Value("beach"),
                       LVComparisonModifier::Any),
         false},
        {P::comparison("filteredKeywords", kLVContainsPredicateOperator, Value("A"),
                       LVComparisonModifier::All, LVTextOptions::CaseInsensitive),
         true},
        {P::comparison("filteredFileSize", kLVContainsPredicateOperator, Value("2")), false},
        {P::andPredicate({}), true},
        {P::orPredicate({}), false},
        {P::notPredicate(P()), false},
        {P::orPredicate({P::notPredicate(P()), P()}), true},
    };
    // The predicate's description goes into the failure message, so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(c.predicate.evaluate(*f), c.expected) << c.predicate.description();
    // A photo without keywords matches no "any" row.
    EXPECT_FALSE(P::comparison("filteredKeywords", kLVContainsPredicateOperator, Value("beach"),
                               LVComparisonModifier::Any, kCD)
                     .evaluate(*photo({})));
    // A description puts the modifier first, the options in brackets after the operator, and the
    // value in double quotes, with an embedded quote escaped by a backslash.
    EXPECT_EQ(P::comparison("filteredKeywords", kLVContainsPredicateOperator, Value("be\"ach"),
                            LVComparisonModifier::Any, kCD)
                  .description(),
              "ANY filteredKeywords CONTAINS[cd] \"be\\\"ach\"");
}

// numberFromText accepts decimals, signs, exponents and "a / b" fractions with spaces around. For
// example, "1/250" gives 0.004. It refuses units, letters, empty text, "inf" and division by zero.
TEST(LVPredicateRowTemplate, NumberText) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"1/250", 0.004},        {"2.8", 2.8},
                 {"  1 / 60 ", 1.0 / 60}, {"+3", 3.0},
                 {"-0.5", -0.5},          {"1e3", 1000.0},
                 {"abc", std::nullopt},   {"5/0", std::nullopt},
                 {"1/x", std::nullopt},   {"2 MB", std::nullopt},
                 {"", std::nullopt},      {"inf", std::nullopt}};
    // Presence is checked first, so the value comparison below reads *c.value only when both sides
    // hold a number.
    for (const auto& c : cases) {
        const std::optional<double> n = LVPredicateRowTemplate::numberFromText(c.text);
        ASSERT_EQ(n.has_value(), c.value.has_value()) << c.text;
        if (n) {
            // EXPECT_DOUBLE_EQ allows a few units in the last place, so 1.0 / 60 and the parsed "1
            // / 60" need not match bit for bit.
            EXPECT_DOUBLE_EQ(*n, *c.value) << c.text;
        }
    }
}

// Builds the values of one filter row; tag and unit default to 0, and options and date keep
// whatever LVFilterRowValues starts with.
LVFilterRowValues row(std::string key, std::int32_t op, std::string text = {}, std::int64_t tag = 0,
                      std::int64_t unit = 0) {
    LVFilterRowValues v;
    v.key = std::move(key);
    v.operatorType = op;
    v.text = std::move(text);
    v.tag = tag;
    v.unit = unit;
    return v;
}

// Each template kind turns row values into a predicate, or into nullopt when the row's tag names
// no choice that kind knows.
TEST(LVPredicateRowTemplate, PredicateOfEveryTemplate) {
    using O = LVPredicateOperator;
    // Compares presence first, then the predicates themselves with operator==, which the PrintTo
    // above renders as text on failure.
    auto expect = [](T kind, const LVFilterRowValues& v, std::optional<P> expected) {
        const auto got = LVPredicateRowTemplate::predicate(kind, v);
        ASSERT_EQ(got.has_value(), expected.has_value()) << v.key << " " << v.text;
        if (got) {
            EXPECT_EQ(*got, *expected);
        }
    };
    const auto gt = kLVGreaterThanPredicateOperator;
    const auto eq = kLVEqualToPredicateOperator;
    const auto ne = kLVNotEqualToPredicateOperator;
    // An empty value shows every photo.
    for (T kind : {T::AvoidEmptyString, T::ParentFolder, T::Keywords, T::Number, T::FileSize,
                   T::ConstantNumber})
        expect(kind, row("filteredFileName", eq), P());
    // A plain text row passes its key, operator and text straight into one comparison.
    expect(T::AvoidEmptyString, row("filteredCameraModel", O::kLVContainsPredicateOperator, "EOS"),
           P::comparison("filteredCameraModel", kLVContainsPredicateOperator, Value("EOS")));
    // A folder row wraps its single comparison in a one-element OR.
    expect(T::ParentFolder, row("filteredParentFolderName", eq, "2020"),
           P::orPredicate({P::comparison("filteredParentFolderName", eq, Value("2020"))}));
    // A keywords row adds the Any modifier, so one matching keyword is enough.
    expect(T::Keywords, row("filteredKeywords", kLVContainsPredicateOperator, "beach"),
           P::comparison("filteredKeywords", kLVContainsPredicateOperator, Value("beach"),
                         LVComparisonModifier::Any));
    // A Number row parses its text with numberFromText, so "1/60" becomes 1/60 of a second.
    expect(
        T::Number, row("filteredImageExposureTime", kLVLessThanPredicateOperator, "1/60"),
        P::comparison("filteredImageExposureTime", kLVLessThanPredicateOperator, Value(1.0 / 60)));
    // The unit scales the size by powers of 1000: unit 2 turns "1.5" into 1,500,000 bytes, unit 0
    // keeps bytes, and unit 3 turns "3" into 3e9.
    expect(T::FileSize, row("filteredFileSize", gt, "1.5", 0, 2),
           P::comparison("filteredFileSize", gt, Value(1'500'000.0)));
    // "2.2" scaled by a million must compare equal to exactly 2,200,000.
    expect(T::FileSize, row("filteredFileSize", gt, "2.2", 0, 2),
           P::comparison("filteredFileSize", gt, Value(2'200'000.0)));
    expect(T::FileSize, row("filteredFileSize", gt, "700", 0),
           P::comparison("filteredFileSize", gt, Value(700.0)));
    expect(T::FileSize, row("filteredFileSize", gt, "3", 0, 3),
           P::comparison("filteredFileSize", gt, Value(3e9)));
    // A ConstantNumber row compares against its text read as a number.
    expect(T::ConstantNumber, row("filteredImageColorDepth", eq, "16"),
           P::comparison("filteredImageColorDepth", eq, Value(16.0)));
    // A MenuTag row ignores the text and compares against the tag itself.
    expect(T::MenuTag, row("filteredLabel", eq, "", 5),
           P::comparison("filteredLabel", eq, Value(5)));
    // A color mode row ignores the key and always compares filteredImageColorMode; tag 2 stands
    // for "CMYK".
    expect(T::ColorMode, row("", ne, "", 2),
           P::comparison("filteredImageColorMode", ne, Value("CMYK")));
    // Tag 3 names no color mode here, so no predicate results.
    expect(T::ColorMode, row("", eq, "", 3), std::nullopt);
    // Tag 8 compares the TIFF flag with true.
    expect(T::FileType, row("", eq, "", 8), P::comparison("filteredIsTIFFFile", eq, Value(true)));
    // Tag 2 (JPEG or RAW) with "is" becomes an OR of the two flags.
    expect(T::FileType, row("", eq, "", 2),
           P::orPredicate({P::comparison("filteredIsJPEGFile", eq, Value(true)),
                           P::comparison("filteredIsRAWFile", eq, Value(true))}));
    // With "is not" the same tag becomes an AND of two not-equal comparisons, so a photo is kept
    // only when it is neither.
    expect(T::FileType, row("", ne, "", 2),
           P::andPredicate({P::comparison("filteredIsJPEGFile", ne, Value(true)),
                            P::comparison("filteredIsRAWFile", ne, Value(true))}));
    // An unknown file type tag gives no predicate.
    expect(T::FileType, row("", eq, "", 9), std::nullopt);
    // "In the last" with empty text is an empty field and shows every photo, like the other empty
    // rows above.
    expect(T::Date, row("filteredCaptureDate", eq, "", kLVDateRowInLast), P());
    // A date tag outside the known periods gives no predicate.
    expect(T::Date, row("filteredCaptureDate", eq, "", 9), std::nullopt);

    // The modifier and options of the row pass through.
    auto withOptions = row("filteredOwner", kLVBeginsWithPredicateOperator, "Ann");
    // kCD set on the row must reach the comparison unchanged, along with the Direct modifier.
    withOptions.options = kCD;
    expect(T::AvoidEmptyString, withOptions,
           P::comparison("filteredOwner", kLVBeginsWithPredicateOperator, Value("Ann"),
                         LVComparisonModifier::Direct, kCD));
}

// A text that is no number where the row wants one is refused with the reason (the filter bar
// marks the row), instead of comparing with 0: "in the last abc days" is not "in the last 0 days".
TEST(LVPredicateRowTemplate, NonNumbersAreRefused) {
    // Each case names the template kind, the row, and a phrase the predicate's problem text must
    // contain.
    struct Case {
        T kind;
        LVFilterRowValues values;
        const char* mentions;
    } cases[] = {
        {T::Number, row("filteredImageExposureTime", kLVLessThanPredicateOperator, "abc"),
         "“abc” is not a number of seconds"},
        {T::Number, row("filteredImageExposureTime", kLVGreaterThanPredicateOperator, "1/0"),
         "“1/0” is not a number of seconds"},
        {T::Number, row("filteredImageFNumber", kLVLessThanPredicateOperator, "1/0"),
         "“1/0” is not an f-number"},
        {T::FileSize, row("filteredFileSize", kLVGreaterThanPredicateOperator, "2 MB", 0, 2),
         "“2 MB” is not a file size"},
        {T::Date, row("filteredCaptureDate", kLVEqualToPredicateOperator, "abc", kLVDateRowInLast),
         "“abc” is not a whole number"},
        {T::Date, row("filteredCaptureDate", kLVEqualToPredicateOperator, "2.5", kLVDateRowInLast),
         "“2.5” is not a whole number"},
        {T::Date, row("filteredCaptureDate", kLVEqualToPredicateOperator, "-3", kLVDateRowInLast),
         "“-3” is not a whole number"},
    };
    // A photo taken just now: an accepted "in the last N days" row would keep it, so evaluating
    // false below shows a refused row keeps nothing.
    const auto recent = photo({.date = lv::exifString(lvp::Date::now())});
    for (const Case& c : cases) {
        // Refusal still yields a predicate; it carries the reason in problem() instead of being
        // nullopt.
        const std::optional<P> p = LVPredicateRowTemplate::predicate(c.kind, c.values);
        ASSERT_TRUE(p) << c.values.text;
        const std::optional<std::string> problem = p->problem();
        ASSERT_TRUE(problem) << c.values.text;
        EXPECT_NE(problem->find(c.mentions), std::string::npos) << *problem;
        EXPECT_FALSE(p->evaluate(*recent)) << c.values.text;
    }
    // White space alone is an empty field; a count with spaces around is a count.
    EXPECT_EQ(*LVPredicateRowTemplate::predicate(
                  T::Number, row("filteredImageFNumber", kLVLessThanPredicateOperator, "  ")),
              P());
    // Spaces around a count are trimmed: " 3 " is read as 3 days, with no problem.
    const auto inLast = LVPredicateRowTemplate::predicate(
        T::Date, row("filteredCaptureDate", kLVEqualToPredicateOperator, " 3 ", kLVDateRowInLast));
    ASSERT_TRUE(inLast);
    EXPECT_FALSE(inLast->problem());
    EXPECT_TRUE(inLast->evaluate(*recent));
}

// File type rows judge a photo by its type identifier. A photo with no type is neither JPEG nor
// RAW, so only the "is not" rows keep it.
TEST(LVPredicateRowTemplate, FileTypeRowsOnPhotos) {
    auto jpeg = photo({.type = "public.jpeg"});
    auto raw = photo({.type = "com.canon.cr2-raw-image"});
    auto png = photo({.type = "public.png"});
    auto none = photo({.type = std::nullopt});
    // Evaluates the row's predicate on the four photos and keeps those it matches, in their order;
    // it dereferences the predicate without a check, so every tag used must yield one.
    auto keep = [&](std::int32_t op, std::int64_t tag) {
        const auto p = LVPredicateRowTemplate::predicate(T::FileType, row("", op, "", tag));
        std::vector<LVFileRef> out;
        for (const auto& f : {jpeg, raw, png, none})
            if (p->evaluate(*f)) out.push_back(f);
        return out;
    };
    // The Canon type identifier counts as RAW, so JPEG-or-RAW keeps both.
    EXPECT_EQ(keep(kLVEqualToPredicateOperator, kLVFileTypeRowJPEGOrRAW), (LVFileArray{jpeg, raw}));
    // Neither JPEG nor RAW.
    EXPECT_EQ(keep(kLVNotEqualToPredicateOperator, kLVFileTypeRowJPEGOrRAW),
              (LVFileArray{png, none}));
    // The RAW tag alone keeps only the CR2 photo.
    EXPECT_EQ(keep(kLVEqualToPredicateOperator, kLVFileTypeRowRAW), LVFileArray{raw});
    // "Is not PNG" keeps the photo with no type as well.
    EXPECT_EQ(keep(kLVNotEqualToPredicateOperator, kLVFileTypeRowPNG),
              (LVFileArray{jpeg, raw, none}));
}

// combine skips nullopt rows; true asks for all remaining rows and false for any. The photo is
// rated 4 but not flagged, so the AND fails and the OR holds.
TEST(LVPredicateRowTemplate, CombiningRows) {
    const std::optional<P> rows[] = {
        P::comparison("filteredRating", kLVGreaterThanOrEqualToPredicateOperator, Value(3)),
        std::nullopt, P::comparison("filteredIsFlagged", kLVEqualToPredicateOperator, Value(1))};
    auto rated = photo({.rating = 4});
    EXPECT_FALSE(LVPredicateRowTemplate::combine(rows, true).evaluate(*rated));
    EXPECT_TRUE(LVPredicateRowTemplate::combine(rows, false).evaluate(*rated));
    // When every row is nullopt, nothing constrains the list and the result is the empty
    // predicate.
    const std::optional<P> nothing[] = {std::nullopt};
    EXPECT_EQ(LVPredicateRowTemplate::combine(nothing, true), P());
}

// Date rows, each zone in a fresh process (ICU keeps the zone it found first).
class DateRows : public ::testing::Test {
  protected:
    // The threadsafe style re-runs the test binary for each EXPECT_EXIT, so the zone set in the
    // child is the first one ICU sees there.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Reads an EXIF date string in the process's local zone; the test strings are all valid, so the
// optional is dereferenced unchecked.
lvp::Date local(const char* exif) {
    return *lv::dateFromExifString(exif);
}

// Builds a capture-date row of the given period kind. The row date and the reference "now" are the
// same instant, and the check runs on a photo dated photoDate. A row that yields no predicate
// counts as out of range.
bool inRange(std::int64_t kind, const char* now, const char* photoDate, std::int64_t unit = 0,
             std::string text = "1") {
    auto v = row("filteredCaptureDate", 0, std::move(text), kind, unit);
    v.date = local(now);
    const auto p = LVPredicateRowTemplate::predicate(T::Date, v, local(now));
    return p && p->evaluate(*photo({.date = photoDate}));
}

// Runs the whole table in a death-test child under Europe/Berlin and exits with the number of
// failing cases, so the parent expects status 0. Each failure is printed to stderr.
TEST_F(DateRows, PeriodsInTheLocalTimeZone) {
    auto check = [] {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
        // One case: the period kind, the reference time, the photo's time, the expected answer,
        // and for "in the last" rows the unit and count. In the week rows, now is Wednesday 31
        // March, so the week runs from Sunday the 28th at 00:00 to Saturday 3 April at 23:59:59.
        // "In the last 3 weeks" from 31 March 10:00 starts at exactly 10 March 10:00, inclusive.
        // One year back from 29 February 2024 lands on 28 February 2023. A photo one second in the
        // future is not "in the last 2 days".
        struct Case {
            std::int64_t kind;
            const char* now;
            const char* photo;
            bool in;
            std::int64_t unit = 0;
            const char* text = "1";
        } cases[] = {
            // Today on the day clocks go forward (23 hours long): both ends of the day.
            {kLVDateRowToday, "2021:03:28 12:00:00", "2021:03:28 00:00:00", true},
            {kLVDateRowToday, "2021:03:28 12:00:00", "2021:03:28 23:59:59", true},
            {kLVDateRowToday, "2021:03:28 12:00:00", "2021:03:29 00:00:00", false},
            {kLVDateRowToday, "2021:03:28 12:00:00", "2021:03:27 23:59:59", false},
            // Yesterday from the day after the change back (25 hours long).
            {kLVDateRowYesterday, "2021:11:01 00:30:00", "2021:10:31 23:30:00", true},
            {kLVDateRowYesterday, "2021:11:01 00:30:00", "2021:10:31 00:00:00", true},
            {kLVDateRowYesterday, "2021:11:01 00:30:00", "2021:11:01 00:00:00", false},
            {kLVDateRowOn, "2021:10:31 15:00:00", "2021:10:31 02:30:00", true},
            // This month ends where the next one starts.
            {kLVDateRowThisMonth, "2021:02:10 10:00:00", "2021:02:28 23:59:59", true},
            {kLVDateRowThisMonth, "2021:02:10 10:00:00", "2021:03:01 00:00:00", false},
            {kLVDateRowThisYear, "2021:02:10 10:00:00", "2021:01:01 00:00:00", true},
            {kLVDateRowThisYear, "2021:02:10 10:00:00", "2020:12:31 23:59:59", false},
            // This week: from Sunday 00:00 (2021-03-28 was a Sunday).
            {kLVDateRowThisWeek, "2021:03:31 10:00:00", "2021:03:28 00:00:00", true},
            {kLVDateRowThisWeek, "2021:03:31 10:00:00", "2021:03:27 23:59:59", false},
            {kLVDateRowThisWeek, "2021:03:31 10:00:00", "2021:04:03 23:59:59", true},
            {kLVDateRowBefore, "2021:03:31 10:00:00", "2021:03:31 09:59:59", true},
            {kLVDateRowAfter, "2021:03:31 10:00:00", "2021:03:31 10:00:00", false},
            // In the last 3 weeks; months are calendar months (31 March − 1 month = 28 Feb).
            {kLVDateRowInLast, "2021:03:31 10:00:00", "2021:03:10 10:00:00", true, kLVDateRowWeeks,
             "3"},
            {kLVDateRowInLast, "2021:03:31 10:00:00", "2021:03:10 09:59:59", false, kLVDateRowWeeks,
             "3"},
            {kLVDateRowInLast, "2021:03:31 10:00:00", "2021:02:28 10:00:00", true, kLVDateRowMonths,
             "1"},
            {kLVDateRowInLast, "2021:03:31 10:00:00", "2021:02:28 09:00:00", false,
             kLVDateRowMonths, "1"},
            {kLVDateRowInLast, "2024:02:29 10:00:00", "2023:02:28 10:00:00", true, kLVDateRowYears,
             "1"},
            {kLVDateRowInLast, "2021:03:31 10:00:00", "2021:03:31 10:00:01", false, kLVDateRowDays,
             "2"},
        };
        // Failures are counted instead of asserted, because only the exit status leaves the child.
        int failures = 0;
        for (const auto& c : cases) {
            if (inRange(c.kind, c.now, c.photo, c.unit, c.text) != c.in) {
                std::fprintf(stderr, "kind %lld now %s photo %s\n", (long long)c.kind, c.now,
                             c.photo);
                ++failures;
            }
        }
        // std::_Exit ends the child at once, skipping destructors and atexit handlers, with the
        // failure count as its status.
        std::_Exit(failures);
    };
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

// Each phrase must parse into a template kind, key, text, tag and unit. Property names ignore
// case, units map kb to 1 and MB to 2, and menu words become tags, with the text lowercased ("Red"
// is label 1). Quotes around a value are dropped. File type rows always carry the key
// filteredIsJPEGFile.
TEST(LVFilterRowParser, RowsAsText) {
    struct Case {
        const char* text;
        T kind;
        std::string key;
        std::int32_t op;
        std::string value;  // the row's text
        std::int64_t tag = 0, unit = 0;
    } cases[] = {
        {"file size > 2 MB", T::FileSize, "filteredFileSize", kLVGreaterThanPredicateOperator, "2",
         0, 2},
        {"File Size >= 1.5kb", T::FileSize, "filteredFileSize",
         kLVGreaterThanOrEqualToPredicateOperator, "1.5", 0, 1},
        {"file size < 500", T::FileSize, "filteredFileSize", kLVLessThanPredicateOperator, "500", 0,
         0},
        {"capture date in last 3 weeks", T::Date, "filteredCaptureDate",
         kLVEqualToPredicateOperator, "3", kLVDateRowInLast, kLVDateRowWeeks},
        {"modification date is this month", T::Date, "filteredFileModificationDate",
         kLVEqualToPredicateOperator, "", kLVDateRowThisMonth},
        {"file type is RAW", T::FileType, "filteredIsJPEGFile", kLVEqualToPredicateOperator, "raw",
         kLVFileTypeRowRAW},
        {"file type is not jpeg or raw", T::FileType, "filteredIsJPEGFile",
         kLVNotEqualToPredicateOperator, "jpeg or raw", kLVFileTypeRowJPEGOrRAW},
        {"rating >= 3", T::MenuTag, "filteredRating", kLVGreaterThanOrEqualToPredicateOperator, "3",
         3},
        {"rating>=3", T::MenuTag, "filteredRating", kLVGreaterThanOrEqualToPredicateOperator, "3",
         3},
        {"keywords contains holiday", T::Keywords, "filteredKeywords", kLVContainsPredicateOperator,
         "holiday"},
        {"camera model begins with 'EOS R'", T::AvoidEmptyString, "filteredCameraModel",
         kLVBeginsWithPredicateOperator, "EOS R"},
        {"file name is not x.jpg", T::AvoidEmptyString, "filteredFileName",
         kLVNotEqualToPredicateOperator, "x.jpg"},
        {"exposure time < 1/60", T::Number, "filteredImageExposureTime",
         kLVLessThanPredicateOperator, "1/60"},
        {"label is Red", T::MenuTag, "filteredLabel", kLVEqualToPredicateOperator, "red", 1},
        {"color mode is cmyk", T::ColorMode, "filteredImageColorMode", kLVEqualToPredicateOperator,
         "cmyk", 2},
        {"depth = 16", T::ConstantNumber, "filteredImageColorDepth", kLVEqualToPredicateOperator,
         "16", 16},
        {"flash is yes", T::MenuTag, "filteredImageIsFlashFired", kLVEqualToPredicateOperator,
         "yes", 1},
    };
    for (const auto& c : cases) {
        std::string message;
        const auto parsed = LVFilterRowParser::parse(c.text, &message);
        ASSERT_TRUE(parsed) << c.text << ": " << message;
        EXPECT_EQ(parsed->property->templateKind, c.kind) << c.text;
        EXPECT_EQ(parsed->values.key, c.key) << c.text;
        EXPECT_EQ(parsed->values.text, c.value) << c.text;
        EXPECT_EQ(parsed->values.tag, c.tag) << c.text;
        EXPECT_EQ(parsed->values.unit, c.unit) << c.text;
        // Date rows are not checked for their operator; the period lives in the tag, and "in last"
        // parses with "equal to".
        if (c.kind != T::Date) {
            EXPECT_EQ(parsed->values.operatorType, c.op) << c.text;
        }
    }
    // Text rows ignore case and accents; the predicate does what the row says.
    const auto holiday = LVFilterRowParser::parse("keywords contains holiday");
    // The keyword "Holidäy 2020" matches "holiday", so parsed text rows evidently carry case and
    // accent insensitivity.
    EXPECT_TRUE(
        LVFilterRowParser::predicate(*holiday)->evaluate(*photo({.keywords = {"Holidäy 2020"}})));
    // The formats of the output-format table beyond the fixed rows match by type identifier.
    const auto webp = LVFilterRowParser::parse("file type is webp");
    ASSERT_TRUE(webp);
    // Formats from the output-format table get their tag from LVFileTypeRowForOutputFormat and
    // match by the photo's type identifier.
    EXPECT_EQ(webp->values.tag, LVFileTypeRowForOutputFormat(lvp::OutputFormatNumber::kWebP));
    EXPECT_TRUE(
        LVFilterRowParser::predicate(*webp)->evaluate(*photo({.type = "org.webmproject.webp"})));
    EXPECT_FALSE(LVFilterRowParser::predicate(*webp)->evaluate(*photo({.type = "public.jpeg"})));
    const auto notJxl = LVFilterRowParser::parse("file type is not jxl");
    ASSERT_TRUE(notJxl);
    // "Is not jxl" keeps a JPEG.
    EXPECT_TRUE(LVFilterRowParser::predicate(*notJxl)->evaluate(*photo({.type = "public.jpeg"})));
    const auto big = LVFilterRowParser::parse("file size > 2 MB");
    // "> 2 MB" means more than 2,000,000 bytes: 2,000,001 passes and 2,000,000 does not.
    EXPECT_TRUE(LVFilterRowParser::predicate(*big)->evaluate(*photo({.size = 2'000'001})));
    EXPECT_FALSE(LVFilterRowParser::predicate(*big)->evaluate(*photo({.size = 2'000'000})));
}

// A photo whose metadata holds these shooting facts (or none of them).
LVFileRef shot(bool withFacts) {
    // A function-local static, so each call gets the next unused ID starting at 5001 and a
    // matching file name.
    static std::uint64_t nextID = 5000;
    const std::uint64_t id = ++nextID;
    auto f = LVFile::fileWithID(id, "/photos/shot" + std::to_string(id) + ".jpg");
    // Pixel size is always present; the EXIF, TIFF and IPTC facts only when asked for.
    lvp::Dictionary d{{"PixelWidth", 4000}, {"PixelHeight", 3000}};
    if (withFacts) {
        d.set("{Exif}", lvp::Dictionary{{"DateTimeOriginal", "2010:01:20 10:00:00"},
                                        {"ExposureTime", 1.0 / 2000},
                                        {"FNumber", 1.8},
                                        {"FocalLength", 35.0},
                                        {"ISOSpeedRatings", lvp::Array{Value(100)}},
                                        {"Flash", 0}});
        d.set("{TIFF}", lvp::Dictionary{{"Make", "Canon"}, {"Model", "EOS 5D"}});
        d.set("{IPTC}", lvp::Dictionary{{"Keywords", lvp::Array{Value("beach")}}});
    }
    // Loads the dictionary as the photo's properties; type and size are then set on every shot,
    // with or without facts.
    f->fileInfo().reloadAllProperties(d);
    f->setFileType("public.jpeg");
    f->setFileSize(1000);
    return f;
}

// A row about a value never keeps a photo that lacks it, except "is not" and rows that ask for
// the absence itself (not rated, no label).
TEST(LVFilterRowParser, RowsNeverMatchPhotosWithoutTheValue) {
    // Two photos differing only in whether the shooting facts exist.
    const LVFileRef with = shot(true), without = shot(false);
    struct Case {
        const char* row;
        bool keepsWith, keepsWithout;
    } cases[] = {
        {"exposure time < 1/1000", true, false},
        {"exposure time > 1/1000", false, false},
        {"f-number < 2", true, false},
        {"focal length <= 50", true, false},
        {"iso <= 100", true, false},
        {"flash is no", true, false},
        {"capture date before 2011-01-01", true, false},
        {"capture date in last 100 years", true, false},
        {"camera maker is Canon", true, false},
        {"camera maker like *", true, false},
        {"camera maker matches .*", true, false},
        // Absence is what these ask for.
        {"camera maker is not Nikon", true, true},
        {"exposure time is not 1/2000", false, true},
        {"keywords is not beach", false, true},
        {"keywords is not sea", true, true},
        {"rating is 0", true, true},
        {"label is none", true, true},
    };
    // Each row is parsed, turned into a predicate and evaluated on both photos.
    for (const auto& c : cases) {
        std::string message;
        const auto row = LVFilterRowParser::parse(c.row, &message);
        ASSERT_TRUE(row) << c.row << ": " << message;
        const auto p = LVFilterRowParser::predicate(*row);
        ASSERT_TRUE(p) << c.row;
        EXPECT_EQ(p->evaluate(*with), c.keepsWith) << c.row << " on a photo with the value";
        EXPECT_EQ(p->evaluate(*without), c.keepsWithout) << c.row << " on a photo without it";
    }
}

// A day without a time is the whole day: "after" the 14th starts on the 15th.
// (In the process's own time zone: photo dates are read through ICU, which keeps the zone it
// found first.)
TEST(LVFilterRowParser, DaysAreWholeDays) {
    // "After" a bare day starts at the next midnight and "before" ends at that day's midnight, so
    // every instant of the 14th itself is in neither.
    const auto after = LVFilterRowParser::parse("capture date after 2010-01-14");
    const auto before = LVFilterRowParser::parse("capture date before 2010-01-14");
    ASSERT_TRUE(after && before);
    struct Case {
        const char* date;
        bool isAfter, isBefore;
    } cases[] = {
        {"2010:01:13 23:59:59", false, true},
        {"2010:01:14 00:00:00", false, false},
        {"2010:01:14 23:59:59", false, false},
        {"2010:01:15 00:00:00", true, false},
    };
    for (const auto& c : cases) {
        const auto f = photo({.date = c.date});
        EXPECT_EQ(LVFilterRowParser::predicate(*after)->evaluate(*f), c.isAfter) << c.date;
        EXPECT_EQ(LVFilterRowParser::predicate(*before)->evaluate(*f), c.isBefore) << c.date;
    }
    // With a time it is that instant.
    const auto afterTen = LVFilterRowParser::parse("capture date after 2010-01-14 10:00");
    // With a time, "after 10:00" keeps a photo taken one second later on the same day.
    EXPECT_TRUE(LVFilterRowParser::predicate(*afterTen)->evaluate(*photo({.date = "2010:01:14 "
                                                                                  "10:00:01"})));
}

// Patterns that cannot work are refused with the reason instead of matching nothing.
TEST(LVFilterRowParser, BrokenPatternsAreRefused) {
    // Each broken LIKE or MATCHES pattern must fail to parse, with a message naming the fault.
    struct Case {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"file name matches [unclosed", "“[” is not closed by “]”"},
        {"camera model matches (EOS", "parentheses do not pair up"},
        {"lens matches *mm", "is not valid"},
        {"folder like 2020\\", "ends with a lone “\\”"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(LVFilterRowParser::parse(c.text, &message)) << c.text;
        EXPECT_NE(message.find(c.mentions), std::string::npos) << c.text << " → " << message;
    }
    // Escaped wildcards are literal; sound patterns still parse.
    const auto star = LVFilterRowParser::parse("file name like a\\*b*");
    ASSERT_TRUE(star);
    EXPECT_TRUE(LVFilterRowParser::predicate(*star)->evaluate(*photo({.path = "/p/a*b1.jpg"})));
    EXPECT_FALSE(LVFilterRowParser::predicate(*star)->evaluate(*photo({.path = "/p/axb1.jpg"})));
    // A sound regex with an escaped dot still parses.
    EXPECT_TRUE(LVFilterRowParser::parse("file name matches IMG_[0-9]+\\.JPG"));
}

// Each refusal message must name the accepted forms: the property list, the comparisons and
// values, the units or the date shapes.
TEST(LVFilterRowParser, RefusedRowsSayWhatIsAccepted) {
    struct Case {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"size > 2", "the properties are: file name, capture date"},
        {"rating about 3",
         "“rating” takes the comparisons is, is not, <, <=, >, >= with 0|1|2|3|4|5"},
        {"rating >= 7", "0|1|2|3|4|5"},
        {"rating >=", "has no value"},
        {"file size > 2 TB", "with a size in b|kb|mb|gb"},
        {"file size > 1/2 MB", "with a size in"},
        // A value that is no number is named with what the property counts.
        {"width > wide", "“wide” is not a number of pixels"},
        {"exposure time > 1/0", "“1/0” is not a number of seconds"},
        {"iso >= lots", "“lots” is not an ISO speed"},
        {"file size > big MB", "“big MB” is not a file size"},
        {"capture date in last three weeks", "in last N days|weeks|months|years"},
        {"capture date on 2021-02-30", "DATE as YYYY-MM-DD"},
        {"capture date yesterday-ish", "this week"},
        {"file type is psd", "jpeg|raw|jpeg or raw"},
        {"", "starts with no property"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_FALSE(LVFilterRowParser::parse(c.text, &message)) << c.text;
        EXPECT_NE(message.find(c.mentions), std::string::npos) << c.text << " → " << message;
    }
    // The help text lists the properties, including file size.
    EXPECT_NE(LVFilterRowParser::help().find("file size"), std::string::npos);
}

}  // namespace
