// LVPredicateRowTemplate: the predicate of each kind of filter row.
#include "library/LVPredicateRowTemplate.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "library/LVFilterProperty.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "util/Localization.hpp"

namespace {

using V = lvp::Value;

// Only these six ASCII characters count as white space; every other byte, including those of UTF-8
// sequences, is treated as text.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view skipSpace(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    return s;
}

// A leading decimal number (locale-independent); advances `s` past it.
std::optional<double> readNumber(std::string_view& s) {
    // Works on a copy so that `s` stays untouched when no number is found; from_chars takes no
    // leading '+', so it is dropped first.
    std::string_view t = s;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars also reads "inf" and "nan"; the finiteness check turns those into no number, as
    // ec does for values out of range.
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    // `end` points into the same buffer, so measuring from s.data() also consumes the dropped '+':
    // "+2.5 MB" leaves " MB".
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    return value;
}

std::string_view trimmed(std::string_view s) {
    s = skipSpace(s);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Used by the templates whose constant needs no rewriting; operator, modifier and options come
// from the row unchanged.
LVPredicate compare(const LVFilterRowValues& row, std::string_view key, V value) {
    return LVPredicate::comparison(key, row.operatorType, std::move(value), row.modifier,
                                   row.options);
}

// ---- Dates in the current time zone ----

std::tm localTime(lvp::Date d) {
    // floor rather than truncation keeps an instant just before 1970 (−0.5 s) in the second it
    // falls in; the callers that need sub-second precision add the fraction back.
    const auto t = static_cast<std::time_t>(std::floor(d.unixSeconds()));
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

lvp::Date fromLocal(std::tm tm) {
    tm.tm_isdst = -1;  // let the zone's rules decide, so days across a DST change stay whole
    return lvp::Date::fromUnixSeconds(static_cast<double>(std::mktime(&tm)));
}

// Only the fields are cleared; fromLocal's mktime turns this local midnight into an instant.
std::tm startOfDay(std::tm tm) {
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    return tm;
}

// `year` counts from 1900 and month0 from 0, as in std::tm. Day 0 of the following month
// normalises to the last day of month0: (124, 1) gives 29. Noon keeps the day away from any
// midnight shifted by daylight saving.
int daysInMonth(int year, int month0) {
    std::tm tm{};
    tm.tm_year = year;
    tm.tm_mon = month0 + 1;
    tm.tm_mday = 0;  // the last day of month0
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    std::mktime(&tm);
    return tm.tm_mday;
}

// `now` moved back by whole calendar months, the day clamped to the target month's length
// (31 March minus one month is 28 or 29 February, not 3 March).
lvp::Date monthsBefore(lvp::Date now, std::int64_t months) {
    // Worked: now is 31 March 2024 10:00 and months is 1, so total = 124·12 + 2 − 1, giving year
    // 124 and month 1 (February). The day is min(31, 29) = 29, so the result is 29 February 10:00
    // plus the original fraction.
    std::tm tm = localTime(now);
    const double fraction = now.unixSeconds() - std::floor(now.unixSeconds());
    const std::int64_t total = tm.tm_year * 12LL + tm.tm_mon - months;
    // Floor division, so a negative total still yields a month in 0…11: a total of −1 gives year
    // −1, month 11.
    tm.tm_year = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
    tm.tm_mon = static_cast<int>(total - tm.tm_year * 12LL);
    tm.tm_mday = std::min(tm.tm_mday, daysInMonth(tm.tm_year, tm.tm_mon));
    return lvp::Date{fromLocal(tm).secondsSinceReference + fraction};
}

lvp::Date daysBefore(lvp::Date now, std::int64_t days) {
    std::tm tm = localTime(now);
    const double fraction = now.unixSeconds() - std::floor(now.unixSeconds());
    // The clamp keeps the cast to int in range; mktime then normalises a day of month far below 1
    // into earlier months and years.
    tm.tm_mday -= static_cast<int>(std::clamp<std::int64_t>(days, -1000000, 1000000));
    return lvp::Date{fromLocal(tm).secondsSinceReference + fraction};
}

// key ≥ from and key ≤ to.
LVPredicate closedRange(std::string_view key, lvp::Date from, lvp::Date to) {
    // Both ends are inclusive, unlike the half-open period below.
    return LVPredicate::andPredicate(
        {LVPredicate::comparison(key, kLVGreaterThanOrEqualToPredicateOperator, V(from)),
         LVPredicate::comparison(key, kLVLessThanOrEqualToPredicateOperator, V(to))});
}

// key ≥ from and key < to: a whole period.
LVPredicate period(std::string_view key, std::tm from, std::tm to) {
    return LVPredicate::andPredicate(
        {LVPredicate::comparison(key, kLVGreaterThanOrEqualToPredicateOperator, V(fromLocal(from))),
         LVPredicate::comparison(key, kLVLessThanPredicateOperator, V(fromLocal(to)))});
}

// next is one calendar day later, not 86,400 seconds later, so mktime keeps a 23- or 25-hour day
// whole.
LVPredicate wholeDay(std::string_view key, std::tm day) {
    std::tm start = startOfDay(day), next = start;
    next.tm_mday += 1;
    return period(key, start, next);
}

std::optional<LVPredicate> datePredicate(const LVFilterRowValues& row, lvp::Date now) {
    const std::string_view key = row.key;
    switch (row.tag) {
        case kLVDateRowInLast: {
            // The text is trimmed, so white space alone also gives constant true.
            if (trimmed(row.text).empty()) return LVPredicate();
            const std::optional<std::int64_t> count =
                LVPredicateRowTemplate::countFromText(row.text);
            if (!count)
                return LVPredicate::refused(lv::formatText(
                    lv::localized("“%@” is not a whole number; “in the last” takes one such as 3."),
                    {std::string(trimmed(row.text))}));
            const std::int64_t n = *count;
            lvp::Date from;
            switch (row.unit) {
                case kLVDateRowDays:
                    from = daysBefore(now, n);
                    break;
                case kLVDateRowWeeks:
                    // Clamped before multiplying so n·7 cannot overflow; daysBefore clamps again
                    // to a million days.
                    from = daysBefore(now, std::clamp<std::int64_t>(n, -200000, 200000) * 7);
                    break;
                case kLVDateRowMonths:
                    from = monthsBefore(now, std::clamp<std::int64_t>(n, -1200000, 1200000));
                    break;
                case kLVDateRowYears:
                    // Years become calendar months: n = 2 goes back 24 months, keeping the
                    // month-end clamping of monthsBefore.
                    from = monthsBefore(now, std::clamp<std::int64_t>(n, -100000, 100000) * 12);
                    break;
                default:
                    // An unknown unit leaves the row out rather than guessing one.
                    return std::nullopt;
            }
            // Photos dated after `now` fall outside this range.
            return closedRange(key, from, now);
        }
        case kLVDateRowOn:
            return wholeDay(key, localTime(row.date));
        case kLVDateRowBefore:
            return LVPredicate::comparison(key, kLVLessThanPredicateOperator, V(row.date));
        case kLVDateRowAfter:
            return LVPredicate::comparison(key, kLVGreaterThanPredicateOperator, V(row.date));
        case kLVDateRowToday:
            return wholeDay(key, localTime(now));
        case kLVDateRowYesterday: {
            // On the 1st, the day becomes 0; the round trip through fromLocal and localTime
            // normalises it to the previous month's last day before wholeDay takes its midnight.
            std::tm day = localTime(now);
            day.tm_mday -= 1;
            day.tm_hour = 12;  // normalised through mktime by wholeDay's period
            return wholeDay(key, localTime(fromLocal(day)));
        }
        case kLVDateRowThisWeek: {
            // tm_wday is 0 on Sunday; a day of month that becomes 0 or negative is normalised by
            // mktime inside period.
            std::tm start = startOfDay(localTime(now));
            start.tm_mday -= start.tm_wday;  // back to Sunday
            std::tm next = start;
            next.tm_mday += 7;
            return period(key, start, next);
        }
        case kLVDateRowThisMonth: {
            std::tm start = startOfDay(localTime(now));
            start.tm_mday = 1;
            std::tm next = start;
            // A December start gives tm_mon 12, which mktime normalises to January of the next
            // year.
            next.tm_mon += 1;
            return period(key, start, next);
        }
        case kLVDateRowThisYear: {
            std::tm start = startOfDay(localTime(now));
            start.tm_mday = 1;
            start.tm_mon = 0;
            std::tm next = start;
            next.tm_year += 1;
            return period(key, start, next);
        }
        default:
            return std::nullopt;
    }
}

// Boolean per-format keys; the JPEG-or-RAW and output-format tags are handled before this lookup.
std::optional<std::string_view> fileTypeKey(std::int64_t tag) {
    switch (tag) {
        case kLVFileTypeRowJPEG:
            return "filteredIsJPEGFile";
        case kLVFileTypeRowRAW:
            return "filteredIsRAWFile";
        case kLVFileTypeRowBMP:
            return "filteredIsBMPFile";
        case kLVFileTypeRowGIF:
            return "filteredIsGIFFile";
        case kLVFileTypeRowJPEG2000:
            return "filteredIsJPEG2000File";
        case kLVFileTypeRowPDF:
            return "filteredIsPDFFile";
        case kLVFileTypeRowPNG:
            return "filteredIsPNGFile";
        case kLVFileTypeRowTIFF:
            return "filteredIsTIFFFile";
        default:
            return std::nullopt;
    }
}

}  // namespace

namespace {

// "a number of seconds" for the exposure time's row (LVFilterProperty), in the user's language.
std::string numberMeaning(std::string_view key, std::string_view fallback) {
    // The property's own wording is used when it has one; otherwise the fallback, localized the
    // same way.
    const LVFilterProperty* property = LVFilterProperty::propertyForKey(key);
    return lv::localized(property && !property->numberMeaning.empty() ? property->numberMeaning
                                                                      : fallback);
}

}  // namespace

// Worked: " 1 / 250 " reads a = 1, skips the space, finds '/', reads b = 250 and returns 0.004; "2
// MB" stops at "MB", which is left over, so nullopt.
std::optional<double> LVPredicateRowTemplate::numberFromText(std::string_view text) {
    std::string_view s = skipSpace(text);
    std::optional<double> a = readNumber(s);
    if (!a) return std::nullopt;
    s = skipSpace(s);
    // Only one '/' is taken: "1/2/3" leaves "/3" and fails the final check.
    if (!s.empty() && s.front() == '/') {
        s = skipSpace(s.substr(1));
        const std::optional<double> b = readNumber(s);
        if (!b || *b == 0) return std::nullopt;
        a = *a / *b;
        s = skipSpace(s);
    }
    // The finiteness check also catches a quotient that overflows, such as 1e300/1e-300.
    if (!s.empty() || !std::isfinite(*a)) return std::nullopt;
    return a;
}

std::optional<std::int64_t> LVPredicateRowTemplate::countFromText(std::string_view text) {
    std::string_view s = trimmed(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // Rejects trailing text ("3.5", "3 days"), negative counts and values beyond int64, which
    // from_chars reports through ec.
    if (ec != std::errc() || end != s.data() + s.size() || n < 0) return std::nullopt;
    return n;
}

std::optional<LVPredicate> LVPredicateRowTemplate::predicate(LVRowTemplateKind kind,
                                                             const LVFilterRowValues& row,
                                                             lvp::Date now) {
    switch (kind) {
        // Only an exactly empty text gives true here; white space alone is compared as written.
        case LVRowTemplateKind::AvoidEmptyString:
            if (row.text.empty()) return LVPredicate();
            return compare(row, row.key, V(row.text));
        case LVRowTemplateKind::ParentFolder:
            if (row.text.empty()) return LVPredicate();
            // A one-member "or" evaluates exactly like its comparison.
            return LVPredicate::orPredicate(
                {compare(row, "filteredParentFolderName", V(row.text))});
        case LVRowTemplateKind::Keywords:
            if (row.text.empty()) return LVPredicate();
            // "is not beach": no keyword is "beach" (a photo without keywords included), not
            // "some keyword is something else".
            if (row.operatorType == kLVNotEqualToPredicateOperator)
                return LVPredicate::notPredicate(
                    LVPredicate::comparison("filteredKeywords", kLVEqualToPredicateOperator,
                                            V(row.text), LVComparisonModifier::Any, row.options));
            return LVPredicate::comparison("filteredKeywords", row.operatorType, V(row.text),
                                           LVComparisonModifier::Any, row.options);
        case LVRowTemplateKind::Number: {
            if (trimmed(row.text).empty()) return LVPredicate();
            const std::optional<double> number = numberFromText(row.text);
            if (!number)
                return LVPredicate::refused(lv::formatText(
                    lv::localized(
                        "“%@” is not %@; write a number such as 2.8 or a fraction such as "
                        "1/250."),
                    {std::string(trimmed(row.text)), numberMeaning(row.key, "a number")}));
            // The parsed double is the constant, so "1/250" compares as 0.004 against the key.
            return compare(row, row.key, V(*number));
        }
        case LVRowTemplateKind::FileSize: {
            if (trimmed(row.text).empty()) return LVPredicate();
            std::string_view s = trimmed(row.text);
            std::optional<double> size = readNumber(s);
            if (!size || !s.empty())
                return LVPredicate::refused(lv::formatText(
                    lv::localized("“%@” is not %@; write the size as a number such as 2.5."),
                    {std::string(trimmed(row.text)), numberMeaning(row.key, "a number")}));
            // Unit tags multiply by 1000 per step: "2.2" with unit 2 (MB) gives 2.2·1000·1000. A
            // unit of 0 or below leaves bytes, and the loop stops after six factors.
            double bytes = *size;
            for (std::int64_t step = 0; step < std::min<std::int64_t>(row.unit, 6); ++step)
                bytes *= 1000;
            // Sizes are whole bytes: 2.2 MB is 2,200,000, not 2,200,000.0000000005.
            return compare(row, row.key, V(std::round(bytes)));
        }
        case LVRowTemplateKind::ConstantNumber: {
            if (row.text.empty()) return LVPredicate();
            std::string_view s = skipSpace(row.text);
            // The constant's leading number is used and any text after it is ignored; a constant
            // with no number compares as 0.
            return compare(row, row.key, V(readNumber(s).value_or(0.0)));
        }
        case LVRowTemplateKind::MenuTag:
            // The tag itself is the constant, so menu items must carry the values stored under the
            // key.
            return compare(row, row.key, V(row.tag));
        case LVRowTemplateKind::ColorMode: {
            static constexpr std::string_view kModes[] = {"RGB", "Gray", "CMYK"};
            // Tags outside 0…2 give no predicate, so the row is left out rather than indexing past
            // kModes.
            if (row.tag < 0 || row.tag > 2) return std::nullopt;
            return compare(row, "filteredImageColorMode", V(kModes[row.tag]));
        }
        case LVRowTemplateKind::FileType: {
            if (row.tag == kLVFileTypeRowJPEGOrRAW) {
                std::vector<LVPredicate> both{compare(row, "filteredIsJPEGFile", V(true)),
                                              compare(row, "filteredIsRAWFile", V(true))};
                // Under != each comparison means "is not JPEG" or "is not RAW", and "and" keeps
                // only files that are neither; any other operator uses "or", keeping files that
                // are either.
                return row.operatorType == kLVNotEqualToPredicateOperator
                           ? LVPredicate::andPredicate(std::move(both))
                           : LVPredicate::orPredicate(std::move(both));
            }
            if (row.tag >= kLVFileTypeRowOutputFormatBase) {
                const lvp::OutputFormat* f = lvp::outputFormatNumbered(
                    static_cast<std::int32_t>(row.tag - kLVFileTypeRowOutputFormatBase));
                if (!f) return std::nullopt;
                // These formats are matched by the type identifier string, with the row's
                // operator.
                return compare(row, "filteredFileType", V(std::string(f->typeIdentifier)));
            }
            const auto key = fileTypeKey(row.tag);
            if (!key) return std::nullopt;
            return compare(row, *key, V(true));
        }
        case LVRowTemplateKind::Date:
            return datePredicate(row, now);
    }
    // Reached only by a kind value outside the enumeration, since every listed kind returns above.
    return std::nullopt;
}

LVPredicate LVPredicateRowTemplate::combine(std::span<const std::optional<LVPredicate>> rows,
                                            bool matchAll) {
    // Rows that gave no predicate (nullopt) are skipped rather than counted as true or false.
    std::vector<LVPredicate> present;
    for (const auto& row : rows)
        if (row) present.push_back(*row);
    if (present.empty()) return LVPredicate();
    // A single row is returned without an and/or wrapper.
    if (present.size() == 1) return present.front();
    return matchAll ? LVPredicate::andPredicate(std::move(present))
                    : LVPredicate::orPredicate(std::move(present));
}
