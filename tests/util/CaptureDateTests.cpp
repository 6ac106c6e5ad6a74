// Tests of the capture date read from a photo's properties: the order of its sources and the ISO
// 8601 forms of XMP and IPTC dates.
#include "util/CaptureDate.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "util/Dates.hpp"

namespace {

using lvp::Dictionary;
using lvp::Value;

// Reads EXIF-style text, with colons in the date and a space before the time, as a local
// wall-clock date. Every expected value below is built with this reader.
std::optional<lvp::Date> local(const char* exifText) {
    return lv::dateFromExifString(exifText);
}

// Presence is compared first and ASSERT returns early, so a missing date never reaches the
// dereference. Dates are then compared as seconds since the epoch, with what labelling the
// failure.
void expectSameDate(const std::optional<lvp::Date>& actual,
                    const std::optional<lvp::Date>& expected, const char* what) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (actual) {
        EXPECT_DOUBLE_EQ(actual->unixSeconds(), expected->unixSeconds()) << what;
    }
}

// Dates as written: a zone offset is kept beside the wall-clock time and never moves it.
TEST(IsoDates, XmpAndIptcForms) {
    struct Case {
        const char* text;
        std::optional<lvp::Date> expected;
        std::optional<std::int32_t> offset;
    };
    // Offsets are seconds east of UTC: +02:00 is 2 × 3600 = 7200, and -0530 is -(5 × 3600 + 30 ×
    // 60) = -19800. A bare +02 reads as whole hours, but a one-digit +2 fails the whole text. The
    // .25 fraction adds 0.25 s to the instant. An impossible day such as 30 February is rejected
    // rather than rolled over.
    const Case cases[] = {
        {"2009", local("2009:01:01 00:00:00"), {}},
        {"2009-05", local("2009:05:01 00:00:00"), {}},
        {"2009-05-06", local("2009:05:06 00:00:00"), {}},
        {"2009-00-00", local("2009:01:01 00:00:00"), {}},  // unknown month and day
        {"2009:05:06", local("2009:05:06 00:00:00"), {}},
        {"2009-05-06T07:08", local("2009:05:06 07:08:00"), {}},
        {"2009-05-06T07:08:09", local("2009:05:06 07:08:09"), {}},
        {"2009-05-06T07:08:09Z", local("2009:05:06 07:08:09"), 0},
        {"2009-05-06T07:08:09+02:00", local("2009:05:06 07:08:09"), 7200},
        {"2009-05-06T07:08:09-0530", local("2009:05:06 07:08:09"), -19800},
        {"2009-05-06T07:08:09+02", local("2009:05:06 07:08:09"), 7200},
        {"2015-06-07T08:09:10.25Z",
         lvp::Date::fromUnixSeconds(local("2015:06:07 08:09:10")->unixSeconds() + 0.25), 0},
        {"", std::nullopt, {}},
        {"last summer", std::nullopt, {}},
        {"09-05-06", std::nullopt, {}},
        {"2009-13-01", std::nullopt, {}},
        {"2009-02-30", std::nullopt, {}},  // no such day, not 2 March
        {"2009-05-06T25:00", std::nullopt, {}},
        {"2009-05-06T07", std::nullopt, {}},
        {"2009-05-06T07:08:09 junk", std::nullopt, {}},
        {"2009-05-06T07:08:09+2", std::nullopt, {}},
        {"2009-05-06T07:08:09+24:00", std::nullopt, {}},
    };
    // Each text goes through both readers. The date and offset one must give the expected offset
    // whenever it reads a date, and the date-only one must agree on the date.
    for (const Case& c : cases) {
        const auto written = lv::writtenDateFromIsoText(c.text);
        expectSameDate(written ? std::optional(written->date) : std::nullopt, c.expected, c.text);
        if (written) EXPECT_EQ(written->offset, c.offset) << c.text;
        expectSameDate(lv::dateFromIsoText(c.text), c.expected, c.text);
    }
}

TEST(IsoDates, ZoneOffsets) {
    // +0545 without a colon reads as 5 × 3600 + 45 × 60 = 20700. A sign is required unless the
    // text is Z, minutes must be below 60, and trailing space fails.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"+02:00", 7200}, {"-05:30", -19800}, {"+0545", 20700}, {"Z", 0},
        {"+00:00", 0},    {"   :  ", {}},     {"", {}},         {"+2", {}},
        {"02:00", {}},    {"+02:60", {}},     {"+02:00 ", {}},
    };
    for (const auto& [text, offset] : cases)
        EXPECT_EQ(lv::zoneOffsetFromText(text), offset) << text;
    // Written offsets always have a sign, two-digit hours, a colon and two-digit minutes, and zero
    // takes a plus sign.
    EXPECT_EQ(lv::zoneOffsetText(7200), "+02:00");
    EXPECT_EQ(lv::zoneOffsetText(-19800), "-05:30");
    EXPECT_EQ(lv::zoneOffsetText(0), "+00:00");
}

// Wraps one key and its text as a dictionary value, the shape of one metadata group such as
// {Exif}.
Value exif(const char* key, const char* text) {
    return Value(Dictionary{{key, text}});
}

// One order for every reader: the original date, then the creation dates XMP and IPTC state (a
// scan's date of the photograph), then xmp:CreateDate, EXIF's digitising date and last the file's
// modification date.
TEST(CaptureDate, TakesTheFirstSourceThatReads) {
    // Shared by several cases, so each case adds only sources that should outrank these two.
    const Value modified(Dictionary{{"DateTime", "2023:03:04 10:00:00"}});
    const Value digitized = exif("DateTimeDigitized", "2022:02:02 02:02:02");
    struct Case {
        const char* what;
        Dictionary properties;
        std::optional<lvp::Date> expected;
    };
    // The cases walk down the order, each adding a higher source above lower ones and expecting
    // the higher one to win. IPTC DateCreated and TimeCreated combine into one date, and a
    // TimeCreated that does not read leaves midnight. A zero EXIF date, a number where text
    // belongs, unreadable XMP text and an IPTC group that is text rather than a dictionary are all
    // passed over.
    const Case cases[] = {
        {"EXIF original before everything",
         Dictionary{{"{Exif}", Value(Dictionary{{"DateTimeOriginal", "2001:02:03 04:05:06"},
                                                {"DateTimeDigitized", "2022:02:02 02:02:02"}})},
                    {"{XMP}", Value(Dictionary{{"DateCreated", "2009-05-06"}})}},
         local("2001:02:03 04:05:06")},
        {"a scan: IPTC date before the scanner's digitising and file dates",
         Dictionary{{"{IPTC}",
                     Value(Dictionary{{"DateCreated", "2009-05-06"}, {"TimeCreated", "07:08:09"}})},
                    {"{Exif}", digitized},
                    {"{TIFF}", modified}},
         local("2009:05:06 07:08:09")},
        {"XMP DateCreated before IPTC",
         Dictionary{{"{IPTC}", Value(Dictionary{{"DateCreated", "2011-01-01"}})},
                    {"{XMP}", Value(Dictionary{{"DateCreated", "2009"}})}},
         local("2009:01:01 00:00:00")},
        {"IPTC time with a zone: the time as written",
         Dictionary{{"{IPTC}", Value(Dictionary{{"DateCreated", "2009-05-06"},
                                                {"TimeCreated", "07:08:09-05:00"}})}},
         local("2009:05:06 07:08:09")},
        {"an IPTC time that does not read leaves the day",
         Dictionary{
             {"{IPTC}", Value(Dictionary{{"DateCreated", "2009-05-06"}, {"TimeCreated", "noon"}})}},
         local("2009:05:06 00:00:00")},
        {"xmp:CreateDate before EXIF's digitising date",
         Dictionary{{"{XMP}", Value(Dictionary{{"CreateDate", "2015-06-07T08:09:10Z"}})},
                    {"{Exif}", digitized},
                    {"{TIFF}", modified}},
         local("2015:06:07 08:09:10")},
        {"digitising date before the file's date",
         Dictionary{{"{Exif}", digitized}, {"{TIFF}", modified}}, local("2022:02:02 02:02:02")},
        {"the file's date last", Dictionary{{"{TIFF}", modified}}, local("2023:03:04 10:00:00")},
        {"unreadable and mistyped entries are passed over",
         Dictionary{{"{Exif}", Value(Dictionary{{"DateTimeOriginal", "0000:00:00 00:00:00"},
                                                {"DateTimeDigitized", Value(20220202)}})},
                    {"{XMP}", Value(Dictionary{{"DateCreated", "last summer"}})},
                    {"{IPTC}", Value("2009-05-06")},
                    {"{TIFF}", modified}},
         local("2023:03:04 10:00:00")},
        {"nothing", Dictionary{}, std::nullopt},
    };
    // An empty dictionary yields no date.
    for (const Case& c : cases) expectSameDate(lv::captureDate(c.properties), c.expected, c.what);
}

}  // namespace

namespace {

// Sets TZ for the scope of a test.
struct TimeZoneScope {
    // Keeps the previous TZ, if there was one, for the destructor. tzset() makes the C library
    // take up the new zone at once.
    explicit TimeZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts TZ back as it was, or unsets it if it was unset, then calls tzset again so later code
    // sees the restored zone.
    ~TimeZoneScope() {
        if (saved)
            ::setenv("TZ", saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Empty when TZ was unset before the scope began.
    std::optional<std::string> saved;
};

// Formats the instant as wall-clock time in whatever TZ is current. The cast drops any fractional
// seconds.
std::string wallClock(lvp::Date date) {
    const std::time_t t = static_cast<std::time_t>(date.unixSeconds());
    std::tm tm{};
    // localtime_r fills the caller's tm instead of a shared static one.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

// A photo shows the time its file states on every machine: the date components (names, groups,
// filters) come out alike in any time zone, and the offset stays beside them.
TEST(CaptureDate, TheWrittenTimeInEveryTimeZone) {
    struct Case {
        const char* what;
        Dictionary properties;
        const char* wallClock;
        std::optional<std::int32_t> offset;
    };
    // IPTC -05:00 gives -18000, and EXIF +09:00 gives 32400. OffsetTimeOriginal goes with
    // DateTimeOriginal, and OffsetTime goes with the TIFF DateTime. EXIF without an offset tag has
    // no offset.
    const Case cases[] = {
        {"XMP photoshop:DateCreated with +02:00",
         Dictionary{{"{XMP}", Value(Dictionary{{"DateCreated", "2009-06-03T17:02:00+02:00"}})}},
         "2009-06-03 17:02:00", 7200},
        {"xmp:CreateDate in UTC",
         Dictionary{{"{XMP}", Value(Dictionary{{"CreateDate", "2019-10-16T19:01:00+00:00"}})}},
         "2019-10-16 19:01:00", 0},
        {"IPTC with a zone",
         Dictionary{{"{IPTC}", Value(Dictionary{{"DateCreated", "2009-05-06"},
                                                {"TimeCreated", "23:30:00-05:00"}})}},
         "2009-05-06 23:30:00", -18000},
        {"EXIF with OffsetTimeOriginal",
         Dictionary{{"{Exif}", Value(Dictionary{{"DateTimeOriginal", "2024:05:06 07:08:09"},
                                                {"OffsetTimeOriginal", "+09:00"}})}},
         "2024-05-06 07:08:09", 32400},
        {"EXIF's ModifyDate with OffsetTime",
         Dictionary{{"{TIFF}", Value(Dictionary{{"DateTime", "2024:05:06 07:08:09"}})},
                    {"{Exif}", Value(Dictionary{{"OffsetTime", "-03:00"}})}},
         "2024-05-06 07:08:09", -10800},
        {"EXIF without an offset",
         Dictionary{{"{Exif}", Value(Dictionary{{"DateTimeOriginal", "2024:05:06 07:08:09"}})}},
         "2024-05-06 07:08:09", std::nullopt},
    };
    // EXIF text is read by ICU, which takes the process's zone once; XMP and IPTC text follow TZ
    // as it changes here. The end-to-end tests run whole processes under two zones.
    const auto check = [&](const Case& c, const char* zone) {
        // The ASSERT returns only from the lambda, so the remaining cases and zones still run.
        const auto written = lv::writtenCaptureDate(c.properties);
        ASSERT_TRUE(written) << c.what << " in " << zone;
        EXPECT_EQ(wallClock(written->date), c.wallClock) << c.what << " in " << zone;
        EXPECT_EQ(written->offset, c.offset) << c.what << " in " << zone;
    };
    // First, every case runs, EXIF and TIFF included, in whatever zone the process started with.
    for (const Case& c : cases) check(c, "the process's zone");
    // The filter keeps the three XMP and IPTC cases. Each scope restores TZ before the next zone
    // is set.
    for (const char* zone : {"UTC", "Asia/Kolkata", "America/New_York", "Pacific/Chatham"}) {
        const TimeZoneScope scope(zone);
        for (const Case& c : cases)
            if (!c.properties.find("{Exif}") && !c.properties.find("{TIFF}")) check(c, zone);
    }
}

// A photo without a capture date is dated by its file, and says so.
TEST(CaptureDate, PhotoDateFallsBackToTheFileDates) {
    const lvp::Date taken = *local("2001:02:03 04:05:06");
    const lvp::Date created = *local("2020:01:01 00:00:00");
    const lvp::Date modified = *local("2021:01:01 00:00:00");
    using S = lv::PhotoDateSource;
    struct Case {
        std::optional<lvp::Date> capture, created, modified;
        std::optional<std::pair<lvp::Date, S>> expected;
    };
    // The capture date outranks the file's creation date, which outranks its modification date. A
    // lower source is used only when every higher one is absent, and with none at all there is no
    // date.
    const Case cases[] = {
        {taken, created, modified, std::pair{taken, S::Capture}},
        {std::nullopt, created, modified, std::pair{created, S::FileCreation}},
        {std::nullopt, std::nullopt, modified, std::pair{modified, S::FileModification}},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto date = lv::photoDate(c.capture, c.created, c.modified);
        ASSERT_EQ(date.has_value(), c.expected.has_value());
        if (!date) continue;
        EXPECT_EQ(date->date.unixSeconds(), c.expected->first.unixSeconds());
        EXPECT_EQ(date->source, c.expected->second);
        // isFileDate is true for both file sources and false only for Capture.
        EXPECT_EQ(date->isFileDate(), c.expected->second != S::Capture);
    }
}
