// Date comparison, the shared pattern tables, EXIF date text and ISO 8601 dates.
#include "util/Dates.hpp"

#include "platform/foundation/DateFormatter.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace lv {

namespace {

// The positions are the stored identifiers, so entries must keep their order; entry 0 "" means no
// date part.
constexpr std::array<std::string_view, 16> kDateFormats = {
    "",           "MMMM dd, yyyy", "MMM dd, yyyy", "dd MMMM yyyy", "dd MMM yyyy",
    "yyyy-MM-dd", "MM-dd-yyyy",    "dd-MM-yyyy",   "yyyy",         "yy",
    "MMMM",       "MMM",           "MM",           "dd",           "EEEE",
    "EEE"};

constexpr std::array<std::string_view, 13> kTimeFormats = {
    "",   "HH:mm:ss", "hh:mm:ss a", "HH:mm",      "hh:mm a", "HH",     "hh a",
    "mm", "ss",       "HH-mm-ss",   "hh-mm-ss a", "HH-mm",   "hh-mm a"};

// A negative or too large index gives "", the same as index 0: entry(kTimeFormats, 13) is "".
template <std::size_t N>
std::string_view entry(const std::array<std::string_view, N>& table, std::int64_t index) {
    return index >= 0 && static_cast<std::uint64_t>(index) < N
               ? table[static_cast<std::size_t>(index)]
               : std::string_view{};
}

constexpr std::string_view kExifPattern = "yyyy:MM:dd HH:mm:ss";

// One formatter for all EXIF text, shared across threads (it locks internally). POSIX English
// keeps the digits ASCII whatever the user's locale.
const lvp::DateFormatter& exifFormatter() {
    // A function-local static, so it is created once, on the first call, even when several threads
    // call at once.
    static const lvp::DateFormatter formatter =
        *lvp::DateFormatter::create(kExifPattern, "en_US_POSIX");
    return formatter;
}

}  // namespace

// An absent date sorts before every present one.
int compareDate(const std::optional<lvp::Date>& a, const std::optional<lvp::Date>& b) {
    if (!a && !b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

bool isEqualDate(const std::optional<lvp::Date>& a, const std::optional<lvp::Date>& b) {
    if (!a || !b) return !a && !b;
    // Exact equality of seconds; isDateInTimeRange is the comparison with a tolerance.
    return a->secondsSinceReference == b->secondsSinceReference;
}

bool isDateInTimeRange(const std::optional<lvp::Date>& date,
                       const std::optional<lvp::Date>& fromDate, double rangeSeconds) {
    if (!date && !fromDate) return true;
    if (!date || !fromDate) return false;
    // The bound is inclusive: a range of 0 matches only the same instant.
    return std::fabs(date->secondsSinceReference - fromDate->secondsSinceReference) <= rangeSeconds;
}

std::span<const std::string_view> dateFormats() {
    return kDateFormats;
}
std::span<const std::string_view> timeFormats() {
    return kTimeFormats;
}

// Example: (5, 3) gives "yyyy-MM-dd HH:mm", (0, 3) gives "HH:mm", (5, 0) gives "yyyy-MM-dd".
std::string stringFromDateFormat(std::int64_t dateFormat, std::int64_t timeFormat) {
    const std::string_view date = entry(kDateFormats, dateFormat);
    const std::string_view time = entry(kTimeFormats, timeFormat);
    std::string pattern(date);
    if (!time.empty()) {
        if (!date.empty()) pattern += ' ';
        pattern += time;
    }
    return pattern;
}

std::optional<std::pair<std::int64_t, std::int64_t>> dateFormatIDs(std::string_view pattern) {
    // Tries every pair in date-major order, skipping (0, 0) whose pattern is "", and returns the
    // first match.
    for (std::size_t d = 0; d < kDateFormats.size(); ++d)
        for (std::size_t t = 0; t < kTimeFormats.size(); ++t)
            if ((d || t) && stringFromDateFormat(std::int64_t(d), std::int64_t(t)) == pattern)
                return std::pair{std::int64_t(d), std::int64_t(t)};
    return std::nullopt;
}

std::string stringFromDate(lvp::Date date, std::int64_t dateFormat, std::int64_t timeFormat,
                           std::string_view localeIdentifier) {
    const std::string pattern = stringFromDateFormat(dateFormat, timeFormat);
    // No pattern means no part selected, so the formatter is not called.
    if (pattern.empty()) return {};
    return lvp::stringFromDate(date, pattern, localeIdentifier);
}

std::optional<lvp::Date> dateFromExifString(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return exifFormatter().dateFromString(*text);
}

std::string exifString(lvp::Date date) {
    return exifFormatter().stringFromDate(date);
}

std::optional<std::int32_t> zoneOffsetFromText(std::string_view t) {
    if (t == "Z") return 0;
    if (t.size() < 3 || (t[0] != '+' && t[0] != '-')) return std::nullopt;
    // Gives -1 for a missing or non-digit pair, which the range check below rejects.
    const auto twoDigits = [&](std::size_t at) -> int {
        if (at + 2 > t.size() || t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9')
            return -1;
        return (t[at] - '0') * 10 + (t[at + 1] - '0');
    };
    const int hours = twoDigits(1);
    std::size_t at = 3;
    int minutes = 0;
    // Minutes are optional and may follow a colon: "+02" is 7200, "+0530" is 19800, "-05:30" is
    // -19800; "+02:" fails because no digits follow.
    if (at < t.size()) {
        if (t[at] == ':') ++at;
        minutes = twoDigits(at);
        at += 2;
    }
    // at must reach the end, so trailing text such as "+02:001" is refused.
    if (hours < 0 || hours > 18 || minutes < 0 || minutes > 59 || at != t.size())
        return std::nullopt;
    return (t[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
}

std::string zoneOffsetText(std::int32_t seconds) {
    // Seconds below a whole minute are dropped: -19800 gives 330 minutes, "-05:30"; 0 gives
    // "+00:00".
    const std::int32_t minutes = std::abs(seconds) / 60;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", seconds < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return buf;
}

std::optional<WrittenDate> writtenDateFromIsoText(std::string_view t) {
    // Defaults make a year alone read as 1 January at midnight.
    int field[6] = {0, 1, 1, 0, 0, 0};
    double fraction = 0;
    std::size_t i = 0;
    // Reads exactly `count` digits; i never passes t.size(), so the subtraction cannot wrap.
    const auto digits = [&](int count, int& out) {
        if (t.size() - i < static_cast<std::size_t>(count)) return false;
        int v = 0;
        for (int k = 0; k < count; ++k) {
            const char c = t[i + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        i += count;
        return true;
    };
    const auto take = [&](char c) {
        if (i < t.size() && t[i] == c) return ++i, true;
        return false;
    };
    if (!digits(4, field[0])) return std::nullopt;
    // Either '-' or ':' separates the parts, so "2009:05:06" reads as well; a day is read only
    // after a second separator.
    if (take('-') || take(':')) {
        if (!digits(2, field[1])) return std::nullopt;
        if ((take('-') || take(':')) && !digits(2, field[2])) return std::nullopt;
    }
    std::optional<std::int32_t> zone;
    // A time needs hours and minutes; seconds and a fraction are optional.
    if (take('T') || take(' ')) {
        if (!digits(2, field[3]) || !take(':') || !digits(2, field[4])) return std::nullopt;
        if (take(':') && !digits(2, field[5])) return std::nullopt;
        // Any number of fraction digits after '.' or ','; the fraction is added after mktime,
        // which takes whole seconds only.
        if (take('.') || take(',')) {
            double scale = 0.1;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9')
                fraction += (t[i++] - '0') * scale, scale /= 10;
        }
        // Whatever follows the time must be a whole zone offset; with no time part there is no
        // zone, so "2009-05-06Z" fails the check below.
        if (i < t.size()) {
            zone = zoneOffsetFromText(t.substr(i));
            if (!zone) return std::nullopt;
            i = t.size();
        }
    }
    if (i != t.size()) return std::nullopt;
    // A month or day of 0 means unknown and reads as the first: "2009-00-00" is 1 January 2009.
    if (field[1] == 0) field[1] = 1;
    if (field[2] == 0) field[2] = 1;
    // A second of 60 is let through as a leap second; mktime carries it into the next minute.
    if (field[1] > 12 || field[3] > 23 || field[4] > 59 || field[5] > 60) return std::nullopt;
    // A day the month does not have (31 February) is no date, not 3 March.
    using namespace std::chrono;
    if (!year_month_day(year(field[0]), month(unsigned(field[1])), day(unsigned(field[2]))).ok())
        return std::nullopt;
    // The wall clock, as EXIF dates are read; the zone stays beside it.
    std::tm tm{};
    tm.tm_year = field[0] - 1900;
    tm.tm_mon = field[1] - 1;
    tm.tm_mday = field[2];
    tm.tm_hour = field[3];
    tm.tm_min = field[4];
    tm.tm_sec = field[5];
    // -1 lets mktime decide daylight saving for the local zone; the written offset plays no part
    // here.
    tm.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&tm);
    // -1 is mktime's failure value but also one second before the epoch, so on 31 December 1969 it
    // is kept as a date.
    if (seconds == -1 && !(field[0] == 1969 && field[1] == 12 && field[2] == 31))
        return std::nullopt;
    return WrittenDate{lvp::Date::fromUnixSeconds(static_cast<double>(seconds) + fraction), zone};
}

std::optional<lvp::Date> dateFromIsoText(std::string_view text) {
    // The same parse, with the offset dropped.
    if (auto written = writtenDateFromIsoText(text)) return written->date;
    return std::nullopt;
}

}  // namespace lv
