// Locale-aware date formatting and parsing with Unicode (CLDR) date patterns, over ICU.
//
// Patterns are the CLDR pattern language ("yyyy-MM-dd", "MMMM", "EEEE", "hh:mm a", quoted
// literals in '…'). Locales are ICU or POSIX identifiers ("de_DE", "fr_FR.UTF-8", "C"); the empty
// identifier means the user's locale (see userLocaleIdentifier). Time zones are IANA identifiers
// ("Europe/Berlin", "UTC"); the empty identifier means the system's zone (TZ, else
// /etc/localtime) as ICU found it when first asked; a formatter keeps the zone it was made with.
//
// Ownership: a DateFormatter owns its ICU formatter; it is move-only, and a moved-from one must
// not be used.
// Threads: a DateFormatter may be shared between threads; calls are serialised by an internal
// lock. stringFromDate() (the free function) keeps a small cache of formatters per thread.
// Errors: creation fails (nullopt, *error filled) for an invalid pattern (a letter that names no
// field, an unterminated quote) or an unknown time zone; an unknown locale falls back to ICU's
// root data rather than failing.
#pragma once

#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lvp {

// The locale of dates shown to the user: the first non-empty of LC_ALL, LC_TIME and LANG, without
// its encoding and modifier ("de_DE.UTF-8@euro" → "de_DE"); "C", "POSIX" or nothing give
// "en_US_POSIX". Read anew on every call, so a changed environment takes effect at once.
std::string userLocaleIdentifier();

class DateFormatter {
  public:
    static std::optional<DateFormatter> create(std::string_view pattern,
                                               std::string_view localeIdentifier = {},
                                               std::string_view timeZoneIdentifier = {},
                                               LVError* error = nullptr);

    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    ~DateFormatter();

    std::string stringFromDate(Date date) const;
    std::string stringFromDate(std::chrono::system_clock::time_point time) const;

    // Strict parse: the whole text must match the pattern (trailing spaces and NULs, as EXIF
    // writers leave them, are ignored); impossible dates such as month 0 fail. nullopt on failure.
    std::optional<Date> dateFromString(std::string_view text) const;

    const std::string& pattern() const;
    // The resolved identifiers actually in use (e.g. "de_DE", "Europe/Berlin").
    const std::string& localeIdentifier() const;
    const std::string& timeZoneIdentifier() const;

  private:
    struct Impl;
    explicit DateFormatter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The locale's own pattern for a date style and a time style (CLDR "medium" is e.g. "MMM d, y" and
// "h:mm:ss a" in en_US); None leaves that part out. Both None give "".
enum class DateStyle { None, Short, Medium, Long, Full };
std::string localizedDatePattern(DateStyle dateStyle, DateStyle timeStyle,
                                 std::string_view localeIdentifier = {});

// The locale's pattern for a template of fields (a CLDR skeleton): "y" → "y" in en_US and "y年" in
// ja_JP, "MMMM" → "LLLL", "HH:mm" → "HH:mm". A skeleton the locale data cannot serve is returned
// as it is.
std::string localizedPatternFromTemplate(std::string_view skeleton,
                                         std::string_view localeIdentifier = {});

// Formats with a formatter cached per thread for (pattern, locale, zone); "" for an invalid
// pattern.
std::string stringFromDate(Date date, std::string_view pattern,
                           std::string_view localeIdentifier = {},
                           std::string_view timeZoneIdentifier = {});

}  // namespace lvp
