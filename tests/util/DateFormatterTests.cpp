// Tests of CLDR-pattern date formatting through ICU: every pattern of the date and time tables in
// three real locales, the user's locale from the environment, strict parsing and errors.
#include "platform/foundation/DateFormatter.hpp"
#include "util/Dates.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

// Sunday 2023-01-08 15:04:05 UTC.
const lvp::Date kSunday = lvp::Date::fromUnixSeconds(1673190245);

// Holds one locale's expected localized names; the locale string is passed unchanged to
// DateFormatter::create, so the "fr_FR.UTF-8" row also requires create to accept a codeset suffix.
struct LocaleNames {
    const char* locale;
    const char* monthLong;
    const char* monthShort;
    const char* weekdayLong;
    const char* weekdayShort;
    const char* pm;
};
const LocaleNames kLocales[] = {
    {"en_US", "January", "Jan", "Sunday", "Sun", "PM"},
    {"de_DE", "Januar", "Jan.", "Sonntag", "So.", "PM"},
    {"fr_FR.UTF-8", "janvier", "janv.", "dimanche", "dim.", "PM"},
};

// Expected text per table entry; {M} long month, {m} short month, {W} / {w} weekday, {a} PM.
const char* const kDateExpected[16] = {
    "",           "{M} 08, 2023", "{m} 08, 2023", "08 {M} 2023", "08 {m} 2023", "2023-01-08",
    "01-08-2023", "08-01-2023",   "2023",         "23",          "{M}",         "{m}",
    "01",         "08",           "{W}",          "{w}"};
// Indexed like lv::timeFormats(); entry 0 stays empty because the loops below start at 1, skipping
// the table's empty first pattern.
const char* const kTimeExpected[13] = {
    "",   "15:04:05", "03:04:05 {a}", "15:04",        "03:04 {a}", "15",       "03 {a}",
    "04", "05",       "15-04-05",     "03-04-05 {a}", "15-04",     "03-04 {a}"};

// Replaces every occurrence of each placeholder, e.g. "08 {m} 2023" with the de_DE row gives "08
// Jan. 2023". The search resumes where the inserted name begins, which terminates only because no
// name contains a placeholder.
std::string expand(std::string text, const LocaleNames& names) {
    const std::map<std::string, std::string> fields = {{"{M}", names.monthLong},
                                                       {"{m}", names.monthShort},
                                                       {"{W}", names.weekdayLong},
                                                       {"{w}", names.weekdayShort},
                                                       {"{a}", names.pm}};
    for (const auto& [field, value] : fields)
        for (auto at = text.find(field); at != std::string::npos; at = text.find(field, at))
            text.replace(at, field.size(), value);
    return text;
}

// Formats in UTC, so the expected text is kSunday's UTC wall clock, 15:04:05. A pattern that fails
// to compile is reported with the pattern and yields an empty string, so the caller's comparison
// fails too instead of dereferencing an empty formatter.
std::string format(const LocaleNames& names, const std::string& pattern) {
    auto formatter = lvp::DateFormatter::create(pattern, names.locale, "UTC");
    EXPECT_TRUE(formatter) << pattern;
    return formatter ? formatter->stringFromDate(kSunday) : std::string();
}

// Each pattern is checked against its expectation with the same index, so the expectation arrays
// must stay in the tables' order.
TEST(DateFormatter, EveryTablePatternInThreeLocales) {
    for (const LocaleNames& names : kLocales) {
        for (std::size_t i = 1; i < lv::dateFormats().size(); ++i)
            EXPECT_EQ(format(names, std::string(lv::dateFormats()[i])),
                      expand(kDateExpected[i], names))
                << names.locale << " date pattern " << i;
        for (std::size_t i = 1; i < lv::timeFormats().size(); ++i)
            EXPECT_EQ(format(names, std::string(lv::timeFormats()[i])),
                      expand(kTimeExpected[i], names))
                << names.locale << " time pattern " << i;
        // A combined pattern as rename tokens use it.
        EXPECT_EQ(format(names, lv::stringFromDateFormat(1, 2)),
                  expand(std::string(kDateExpected[1]) + " " + kTimeExpected[2], names));
    }
}

// 15:04 UTC becomes 16:04 in Berlin (UTC+1 in January) and 00:04 the next day in Tokyo (UTC+9), so
// the date part must move with the zone, not only the hour.
TEST(DateFormatter, ZonesShiftTheWallClock) {
    auto berlin = lvp::DateFormatter::create("yyyy-MM-dd HH:mm", "en_US", "Europe/Berlin");
    auto tokyo = lvp::DateFormatter::create("yyyy-MM-dd HH:mm", "en_US", "Asia/Tokyo");
    ASSERT_TRUE(berlin && tokyo);
    EXPECT_EQ(berlin->stringFromDate(kSunday), "2023-01-08 16:04");
    EXPECT_EQ(tokyo->stringFromDate(kSunday), "2023-01-09 00:04");
    EXPECT_EQ(berlin->timeZoneIdentifier(), "Europe/Berlin");
    // Summer time in Berlin is UTC+2.
    const auto july = berlin->dateFromString("2023-07-14 11:30");
    ASSERT_TRUE(july);
    EXPECT_EQ(july->unixSeconds(), 1689327000.0);  // 2023-07-14 09:30 UTC
}

// Parsing must consume the whole text and reject impossible fields: missing seconds, day 32 (not
// rolled over into February) and one trailing character all fail.
TEST(DateFormatter, ParsingIsStrict) {
    auto formatter = lvp::DateFormatter::create("yyyy:MM:dd HH:mm:ss", "en_US_POSIX", "UTC");
    ASSERT_TRUE(formatter);
    EXPECT_EQ(formatter->dateFromString("2023:01:08 15:04:05")->unixSeconds(), 1673190245.0);
    EXPECT_FALSE(formatter->dateFromString("2023:01:08 15:04"));
    EXPECT_FALSE(formatter->dateFromString("2023:01:32 15:04:05"));
    EXPECT_FALSE(formatter->dateFromString("2023:01:08 15:04:05x"));
}

// The error pointer is optional; the second call passes none and must still just fail. Doubled
// quotes produce a literal apostrophe and are valid, and error is reset so the zone message comes
// from its own call. The free stringFromDate returns an empty string for a bad pattern.
TEST(DateFormatter, ErrorsAreReported) {
    LVError error;
    EXPECT_FALSE(lvp::DateFormatter::create("yyyy 'unterminated", "en_US", "UTC", &error));
    EXPECT_EQ(error.domain, LVErrorDomain);
    EXPECT_EQ(error.description, "Invalid date pattern.");
    EXPECT_FALSE(lvp::DateFormatter::create("yyyy-jj", "en_US", "UTC"));  // no such letter
    EXPECT_TRUE(lvp::DateFormatter::create("'Day' d 'o''clock' ''", "en_US", "UTC"));
    error = {};
    EXPECT_FALSE(lvp::DateFormatter::create("yyyy", "en_US", "Mars/Olympus_Mons", &error));
    EXPECT_EQ(error.description, "Unknown time zone.");
    EXPECT_EQ(lvp::stringFromDate(kSunday, "yyyy 'unterminated", "en_US", "UTC"), "");
}

// Runs a test body with a chosen locale environment and restores the original afterwards.
class UserLocale : public ::testing::Test {
  protected:
    // Records each variable before the test changes it, keeping unset (nullopt) apart from
    // set-to-empty so TearDown restores exactly that state.
    void SetUp() override {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
    }
    // Restores saved values and unsets variables that were absent, so one test's locale never
    // leaks into the next.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // A null argument unsets the variable, while an empty string sets it to empty; the precedence
    // cases rely on both.
    void set(const char* lcAll, const char* lcTime, const char* lang) {
        const char* values[] = {lcAll, lcTime, lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(kNames[i], values[i], 1);
            else
                unsetenv(kNames[i]);
        }
    }
    // Order must match set's parameters: LC_ALL, LC_TIME, LANG.
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_TIME", "LANG"};
    std::map<std::string, std::optional<std::string>> saved_;
};

// LC_ALL wins over LC_TIME, which wins over LANG; codeset and @modifier are dropped; empty values
// fall through; C and POSIX map to en_US_POSIX, and a POSIX LC_ALL is not overridden by LANG.
TEST_F(UserLocale, EnvironmentPrecedence) {
    struct Case {
        const char *lcAll, *lcTime, *lang, *expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "en_US_POSIX"},
        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {nullptr, "fr_FR.UTF-8@euro", "de_DE.UTF-8", "fr_FR"},
        {"en_GB.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "en_GB"},
        {"", "", "C.UTF-8", "en_US_POSIX"},
        {"POSIX", nullptr, "de_DE", "en_US_POSIX"},
    };
    // set writes all three variables each time, so no case inherits values from the previous one.
    for (const Case& c : cases) {
        set(c.lcAll, c.lcTime, c.lang);
        EXPECT_EQ(lvp::userLocaleIdentifier(), c.expected);
    }
}

TEST_F(UserLocale, TablesRenderInTheUsersLocale) {
    // Noon UTC keeps the same day in every zone from UTC-11 to UTC+11.
    const lvp::Date noon = lvp::Date::fromUnixSeconds(1673179200);  // Sunday 2023-01-08 12:00 UTC
    set(nullptr, nullptr, "de_DE.UTF-8");
    // No locale argument: the German LANG applies; date entry 14 is the long weekday and entry 3
    // is "dd MMMM yyyy"-style text.
    EXPECT_EQ(lv::stringFromDate(noon, 14, 0), "Sonntag");
    EXPECT_EQ(lv::stringFromDate(noon, 3, 0), "08 Januar 2023");
    set("fr_FR.UTF-8", nullptr, "de_DE.UTF-8");
    // LC_ALL now overrides LANG, so entry 10 (long month) is French; the 0/0 pair selects no
    // pattern and gives empty text.
    EXPECT_EQ(lv::stringFromDate(noon, 10, 0), "janvier");
    EXPECT_EQ(lv::stringFromDate(noon, 0, 0), "");
    auto formatter = lvp::DateFormatter::create("EEEE");
    ASSERT_TRUE(formatter);
    // A formatter created without a locale reports the identifier derived from the environment,
    // stripped of its codeset.
    EXPECT_EQ(formatter->localeIdentifier(), "fr_FR");
}

}  // namespace
