// Date comparison, the shared pattern tables and EXIF date text.
#include "util/Dates.hpp"

#include "platform/foundation/DateFormatter.hpp"

#include <array>
#include <cmath>

namespace lv {

namespace {

constexpr std::array<std::string_view, 16> kDateFormats = {
    "",           "MMMM dd, yyyy", "MMM dd, yyyy", "dd MMMM yyyy", "dd MMM yyyy",
    "yyyy-MM-dd", "MM-dd-yyyy",    "dd-MM-yyyy",   "yyyy",         "yy",
    "MMMM",       "MMM",           "MM",           "dd",           "EEEE",
    "EEE"};

constexpr std::array<std::string_view, 13> kTimeFormats = {
    "",   "HH:mm:ss", "hh:mm:ss a", "HH:mm",      "hh:mm a", "HH",     "hh a",
    "mm", "ss",       "HH-mm-ss",   "hh-mm-ss a", "HH-mm",   "hh-mm a"};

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
    static const lvp::DateFormatter formatter =
        *lvp::DateFormatter::create(kExifPattern, "en_US_POSIX");
    return formatter;
}

}  // namespace

int compareDate(const std::optional<lvp::Date>& a, const std::optional<lvp::Date>& b) {
    if (!a && !b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

bool isEqualDate(const std::optional<lvp::Date>& a, const std::optional<lvp::Date>& b) {
    if (!a || !b) return !a && !b;
    return a->secondsSinceReference == b->secondsSinceReference;
}

bool isDateInTimeRange(const std::optional<lvp::Date>& date,
                       const std::optional<lvp::Date>& fromDate, double rangeSeconds) {
    if (!date && !fromDate) return true;
    if (!date || !fromDate) return false;
    return std::fabs(date->secondsSinceReference - fromDate->secondsSinceReference) <= rangeSeconds;
}

std::span<const std::string_view> dateFormats() {
    return kDateFormats;
}
std::span<const std::string_view> timeFormats() {
    return kTimeFormats;
}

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
    for (std::size_t d = 0; d < kDateFormats.size(); ++d)
        for (std::size_t t = 0; t < kTimeFormats.size(); ++t)
            if ((d || t) && stringFromDateFormat(std::int64_t(d), std::int64_t(t)) == pattern)
                return std::pair{std::int64_t(d), std::int64_t(t)};
    return std::nullopt;
}

std::string stringFromDate(lvp::Date date, std::int64_t dateFormat, std::int64_t timeFormat,
                           std::string_view localeIdentifier) {
    const std::string pattern = stringFromDateFormat(dateFormat, timeFormat);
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

}  // namespace lv
