// CLDR-pattern date formatting and strict parsing through ICU's SimpleDateFormat.
#include "platform/foundation/DateFormatter.hpp"

#include "platform/foundation/ErrorCodes.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <list>
#include <mutex>
#include <tuple>

namespace lvp {

namespace {

icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// "de_DE.UTF-8@euro" → "de_DE"; the C locale reads as ICU's POSIX English.
std::string icuLocaleFromPosix(std::string_view id) {
    std::string_view base = id.substr(0, id.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX") return "en_US_POSIX";
    // Only the encoding and modifier are cut: "fr_FR.UTF-8" gives "fr_FR". An identifier that is
    // only ".UTF-8" leaves an empty base and falls back to en_US_POSIX.
    return std::string(base);
}

double udateFromDate(Date d) {
    // ICU's UDate counts milliseconds since the Unix epoch as a double, so 1.5 seconds becomes
    // 1500.0.
    return d.unixSeconds() * 1000.0;
}

// ICU silently formats unknown pattern letters as nothing; a typo should fail loudly instead.
bool isValidPattern(std::string_view pattern) {
    // Each letter that is a CLDR pattern field; any other ASCII letter outside quotes rejects the
    // pattern.
    constexpr std::string_view kPatternLetters = "GyYuUrQqMLwWdDFgEecabBhHKkmsSAzZOvVXx";
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                ++i;  // '' is a literal quote, inside or outside quotes
                continue;
            }
            // Quotes toggle literal mode. In "yyyy'T'HH" the T is skipped, "yyyy-jj" fails on j,
            // and "HH 'h" fails because the quote never closes.
            quoted = !quoted;
        } else if (!quoted && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) &&
                   kPatternLetters.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return !quoted;
}

}  // namespace

std::string userLocaleIdentifier() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable is passed over like an unset one, so LC_ALL="" still lets LC_TIME
        // decide.
        if (value && *value) return icuLocaleFromPosix(value);
    }
    return "en_US_POSIX";
}

struct DateFormatter::Impl {
    std::mutex mutex;  // ICU formatters are not documented as safe for concurrent use
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::string pattern;
    std::string locale;
    std::string timeZone;
};

DateFormatter::DateFormatter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

std::optional<DateFormatter> DateFormatter::create(std::string_view pattern,
                                                   std::string_view localeIdentifier,
                                                   std::string_view timeZoneIdentifier,
                                                   LVError* error) {
    auto impl = std::make_unique<Impl>();
    impl->pattern = std::string(pattern);
    impl->locale =
        localeIdentifier.empty() ? userLocaleIdentifier() : icuLocaleFromPosix(localeIdentifier);

    std::unique_ptr<icu::TimeZone> zone;
    if (timeZoneIdentifier.empty()) {
        zone.reset(icu::TimeZone::createDefault());
    } else {
        zone.reset(icu::TimeZone::createTimeZone(fromUtf8(timeZoneIdentifier)));
        // ICU reports an unknown identifier by returning its special unknown zone rather than
        // null, so both outcomes are rejected here.
        if (!zone || *zone == icu::TimeZone::getUnknown()) {
            LVError::fill(
                error, LVErrorDomain, LVErrorCode::kGeneral, "Unknown time zone.",
                "There is no time zone named \"" + std::string(timeZoneIdentifier) + "\".");
            return std::nullopt;
        }
    }
    icu::UnicodeString zoneId;
    zone->getID(zoneId);
    impl->timeZone = toUtf8(zoneId);

    // An invalid pattern skips ICU construction and goes straight to the shared error branch
    // below, with the same message as an ICU failure.
    UErrorCode status = isValidPattern(pattern) ? U_ZERO_ERROR : U_INVALID_FORMAT_ERROR;
    if (U_SUCCESS(status))
        impl->format = std::make_unique<icu::SimpleDateFormat>(
            fromUtf8(pattern), icu::Locale::createCanonical(impl->locale.c_str()), status);
    if (U_FAILURE(status)) {
        LVError::fill(error, LVErrorDomain, LVErrorCode::kGeneral, "Invalid date pattern.",
                      "The date pattern \"" + impl->pattern + "\" cannot be used (" +
                          u_errorName(status) + ").");
        return std::nullopt;
    }
    // The zone is released only once the formatter exists; on any earlier return, the unique_ptr
    // deletes it. adoptTimeZone takes ownership.
    impl->format->adoptTimeZone(zone.release());
    // Non-lenient parsing rejects out-of-range fields such as month 13, instead of rolling them
    // into the next year.
    impl->format->setLenient(false);
    return DateFormatter(std::move(impl));
}

std::string DateFormatter::stringFromDate(Date date) const {
    icu::UnicodeString out;
    {
        std::lock_guard lock(impl_->mutex);
        // Only the ICU call is locked; the UTF-8 conversion below works on a local string outside
        // the lock.
        impl_->format->format(udateFromDate(date), out);
    }
    return toUtf8(out);
}

std::string DateFormatter::stringFromDate(std::chrono::system_clock::time_point time) const {
    using namespace std::chrono;
    const double micros =
        static_cast<double>(duration_cast<microseconds>(time.time_since_epoch()).count());
    return stringFromDate(Date::fromUnixSeconds(micros / 1e6));
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    const icu::UnicodeString u = fromUtf8(text);
    icu::ParsePosition position(0);
    UDate parsed = 0;
    {
        std::lock_guard lock(impl_->mutex);
        parsed = impl_->format->parse(u, position);
    }
    // An error index marks a mismatch, and an index short of the length means unparsed text is
    // left over. Both positions count UTF-16 units, like u.length().
    if (position.getErrorIndex() >= 0 || position.getIndex() != u.length()) return std::nullopt;
    return Date::fromUnixSeconds(parsed / 1000.0);
}

const std::string& DateFormatter::pattern() const {
    return impl_->pattern;
}
const std::string& DateFormatter::localeIdentifier() const {
    return impl_->locale;
}
const std::string& DateFormatter::timeZoneIdentifier() const {
    return impl_->timeZone;
}

std::string localizedDatePattern(DateStyle dateStyle, DateStyle timeStyle,
                                 std::string_view localeIdentifier) {
    if (dateStyle == DateStyle::None && timeStyle == DateStyle::None) return {};
    // Full leaves the switch and returns kFull after it, so every path returns a value.
    auto icuStyle = [](DateStyle s) {
        switch (s) {
            case DateStyle::None:
                return icu::DateFormat::kNone;
            case DateStyle::Short:
                return icu::DateFormat::kShort;
            case DateStyle::Medium:
                return icu::DateFormat::kMedium;
            case DateStyle::Long:
                return icu::DateFormat::kLong;
            case DateStyle::Full:
                break;
        }
        return icu::DateFormat::kFull;
    };
    const std::string locale =
        localeIdentifier.empty() ? userLocaleIdentifier() : icuLocaleFromPosix(localeIdentifier);
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icuStyle(dateStyle), icuStyle(timeStyle), icu::Locale::createCanonical(locale.c_str())));
    // The factory returns the base class, which can only report a pattern when it is a
    // SimpleDateFormat. A null or other kind of formatter gives "".
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return toUtf8(pattern);
}

std::string localizedPatternFromTemplate(std::string_view skeleton,
                                         std::string_view localeIdentifier) {
    if (skeleton.empty()) return {};
    const std::string locale =
        localeIdentifier.empty() ? userLocaleIdentifier() : icuLocaleFromPosix(localeIdentifier);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale::createCanonical(locale.c_str()),
                                                      status));
    // When the generator cannot be made, or no pattern fits, the skeleton itself is returned as a
    // usable pattern.
    if (U_FAILURE(status) || !generator) return std::string(skeleton);
    const icu::UnicodeString best =
        generator->getBestPattern(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                      skeleton.data(), static_cast<std::int32_t>(skeleton.size()))),
                                  status);
    if (U_FAILURE(status) || best.isEmpty()) return std::string(skeleton);
    return toUtf8(best);
}

std::string stringFromDate(Date date, std::string_view pattern, std::string_view localeIdentifier,
                           std::string_view timeZoneIdentifier) {
    // Most-recently-used first; small, since callers use a handful of patterns at a time.
    struct Entry {
        std::string pattern, locale, zone;
        DateFormatter formatter;
    };
    // One list per thread needs no lock; each formatter still takes its own mutex.
    thread_local std::list<Entry> cache;
    constexpr std::size_t kCacheSize = 16;

    const std::string locale =
        localeIdentifier.empty() ? userLocaleIdentifier() : std::string(localeIdentifier);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->pattern == pattern && it->locale == locale && it->zone == timeZoneIdentifier) {
            // splice moves the hit to the front without invalidating `it`, keeping the list
            // ordered by recent use.
            cache.splice(cache.begin(), cache, it);
            return it->formatter.stringFromDate(date);
        }
    }
    auto formatter = DateFormatter::create(pattern, locale, timeZoneIdentifier);
    // A failed creation is not cached, so an invalid pattern is tried again on every call and
    // gives "" each time.
    if (!formatter) return {};
    std::string result = formatter->stringFromDate(date);
    cache.push_front(Entry{std::string(pattern), locale, std::string(timeZoneIdentifier),
                           std::move(*formatter)});
    // At most 16 entries: the 17th insert drops the back entry, the one used least recently.
    if (cache.size() > kCacheSize) cache.pop_back();
    return result;
}

}  // namespace lvp
