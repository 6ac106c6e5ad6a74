// Tests of the capture date read from a photo's properties: the order of its sources and the ISO
// 8601 forms of XMP and IPTC dates.
#include "util/CaptureDate.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "util/Dates.hpp"

namespace {

using lvp::Dictionary;
using lvp::Value;

std::optional<lvp::Date> local(const char* exifText) {
    return lv::dateFromExifString(exifText);
}

lvp::Date utc(int y, int mo, int d, int h, int mi, int s, double fraction = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
    tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    return lvp::Date::fromUnixSeconds(static_cast<double>(timegm(&tm)) + fraction);
}

void expectSameDate(const std::optional<lvp::Date>& actual,
                    const std::optional<lvp::Date>& expected, const char* what) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (actual) {
        EXPECT_DOUBLE_EQ(actual->unixSeconds(), expected->unixSeconds()) << what;
    }
}

TEST(IsoDates, XmpAndIptcForms) {
    struct Case {
        const char* text;
        std::optional<lvp::Date> expected;
    };
    const Case cases[] = {
        {"2009", local("2009:01:01 00:00:00")},
        {"2009-05", local("2009:05:01 00:00:00")},
        {"2009-05-06", local("2009:05:06 00:00:00")},
        {"2009-00-00", local("2009:01:01 00:00:00")},  // unknown month and day
        {"2009:05:06", local("2009:05:06 00:00:00")},
        {"2009-05-06T07:08", local("2009:05:06 07:08:00")},
        {"2009-05-06T07:08:09", local("2009:05:06 07:08:09")},
        {"2009-05-06T07:08:09Z", utc(2009, 5, 6, 7, 8, 9)},
        {"2009-05-06T07:08:09+02:00", utc(2009, 5, 6, 5, 8, 9)},
        {"2009-05-06T07:08:09-0530", utc(2009, 5, 6, 12, 38, 9)},
        {"2015-06-07T08:09:10.25Z", utc(2015, 6, 7, 8, 9, 10, 0.25)},
        {"", std::nullopt},
        {"last summer", std::nullopt},
        {"09-05-06", std::nullopt},
        {"2009-13-01", std::nullopt},
        {"2009-02-30", std::nullopt},  // no such day, not 2 March
        {"2009-05-06T25:00", std::nullopt},
        {"2009-05-06T07", std::nullopt},
        {"2009-05-06T07:08:09 junk", std::nullopt},
        {"2009-05-06T07:08:09+2", std::nullopt},
    };
    for (const Case& c : cases) expectSameDate(lv::dateFromIsoText(c.text), c.expected, c.text);
}

Value exif(const char* key, const char* text) {
    return Value(Dictionary{{key, text}});
}

// One order for every reader: the original date, then the creation dates XMP and IPTC state (a
// scan's date of the photograph), then xmp:CreateDate, EXIF's digitising date and last the file's
// modification date.
TEST(CaptureDate, TakesTheFirstSourceThatReads) {
    const Value modified(Dictionary{{"DateTime", "2023:03:04 10:00:00"}});
    const Value digitized = exif("DateTimeDigitized", "2022:02:02 02:02:02");
    struct Case {
        const char* what;
        Dictionary properties;
        std::optional<lvp::Date> expected;
    };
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
        {"IPTC time with a zone",
         Dictionary{{"{IPTC}", Value(Dictionary{{"DateCreated", "2009-05-06"},
                                                {"TimeCreated", "07:08:09-05:00"}})}},
         utc(2009, 5, 6, 12, 8, 9)},
        {"an IPTC time that does not read leaves the day",
         Dictionary{
             {"{IPTC}", Value(Dictionary{{"DateCreated", "2009-05-06"}, {"TimeCreated", "noon"}})}},
         local("2009:05:06 00:00:00")},
        {"xmp:CreateDate before EXIF's digitising date",
         Dictionary{{"{XMP}", Value(Dictionary{{"CreateDate", "2015-06-07T08:09:10Z"}})},
                    {"{Exif}", digitized},
                    {"{TIFF}", modified}},
         utc(2015, 6, 7, 8, 9, 10)},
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
    for (const Case& c : cases) expectSameDate(lv::captureDate(c.properties), c.expected, c.what);
}

}  // namespace
