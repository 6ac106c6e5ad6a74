// Date helpers: comparison of dates that may be absent, the date and time pattern tables offered
// wherever the user picks a date format, the EXIF date-time text form and the ISO 8601 forms of
// XMP and IPTC dates.
//
// Dates are lvp::Date; "absent" is std::nullopt. Patterns are CLDR patterns, rendered by
// lvp::DateFormatter in the user's locale. Every function is thread-safe; the tables and the
// shared EXIF formatter are created once on first use.
#pragma once

#include "platform/value/Value.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace lv {

// Both absent → 0, absent first → -1, absent second → +1, otherwise earlier < later.
int compareDate(const std::optional<lvp::Date>& a, const std::optional<lvp::Date>& b);
// Both absent → true, exactly one absent → false, otherwise the same instant.
bool isEqualDate(const std::optional<lvp::Date>& a, const std::optional<lvp::Date>& b);

// True when both are absent or |date - fromDate| ≤ rangeSeconds; false when exactly one is absent.
bool isDateInTimeRange(const std::optional<lvp::Date>& date,
                       const std::optional<lvp::Date>& fromDate, double rangeSeconds);

// The 16 date patterns and 13 time patterns; entry 0 of each is "" (no date / no time part). The
// positions are what settings store as date and time format identifiers.
std::span<const std::string_view> dateFormats();
std::span<const std::string_view> timeFormats();

// The combined pattern: the date pattern, a space when both parts are non-empty, the time pattern.
// An identifier outside its table (from a damaged preset) counts as 0.
std::string stringFromDateFormat(std::int64_t dateFormat, std::int64_t timeFormat);
// The other way: the first (date, time) identifiers whose combined pattern is `pattern`; nullopt
// when none is, and for "" (no date, no time).
std::optional<std::pair<std::int64_t, std::int64_t>> dateFormatIDs(std::string_view pattern);

// The date formatted with stringFromDateFormat's pattern in the user's locale (or the given one)
// and the current time zone; "" when both identifiers select no part.
std::string stringFromDate(lvp::Date date, std::int64_t dateFormat, std::int64_t timeFormat,
                           std::string_view localeIdentifier = {});

// EXIF "yyyy:MM:dd HH:mm:ss" in the current time zone. Absent or unparsable text → nullopt
// (including the all-zero and blank dates some cameras write).
std::optional<lvp::Date> dateFromExifString(std::optional<std::string_view> text);
std::string exifString(lvp::Date date);

// A date as a file writes it: the wall-clock time, read in the current time zone as EXIF dates
// are, and the zone offset the text states beside it (seconds east of UTC), if any. The offset
// never moves the date: 17:02 at +02:00 is 17:02 on every machine, so names, groups and filters
// made from it are the same wherever they are made.
struct WrittenDate {
    lvp::Date date;
    std::optional<std::int32_t> offset;
};

// XMP and IPTC dates: "2009", "2009-05", "2009-05-06", then "T07:08", ":09", ".25" and a zone
// ("Z", "+02:00", "+0200"); IPTC's date and time joined by "T" ("2009-05-06T07:08:09+02:00").
// Unknown months and days ("2009-00-00") read as the first. Anything else → nullopt.
std::optional<WrittenDate> writtenDateFromIsoText(std::string_view text);
// The same without the offset.
std::optional<lvp::Date> dateFromIsoText(std::string_view text);

// A zone offset as EXIF's OffsetTime tags and ISO 8601 write it ("+02:00", "-05:30", "+0200",
// "Z"), in seconds east of UTC; nullopt for anything else (EXIF's blank "   :  ").
std::optional<std::int32_t> zoneOffsetFromText(std::string_view text);
// "+02:00", "-05:30", "+00:00".
std::string zoneOffsetText(std::int32_t seconds);

}  // namespace lv
