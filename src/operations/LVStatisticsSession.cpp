// Sessions of the usage record and their dictionary form.
#include "operations/LVStatisticsSession.hpp"

#include <algorithm>
#include <cstdint>

namespace {

// This reads a non-negative counter. A missing value, a non-integer or a negative one gives 0, so
// a stored -5 reads as 0.
std::uint64_t counter(const lvp::Dictionary& d, std::string_view key) {
    const lvp::Value* v = d.find(key);
    if (!v || !v->isInteger()) return 0;
    std::int64_t n = v->integerOr(0);
    return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

// Any number, integer or real, is taken as seconds since the reference date. A missing or
// non-numeric value leaves the date absent, which makes the session incomplete.
std::optional<lvp::Date> date(const lvp::Dictionary& d, std::string_view key) {
    const lvp::Value* v = d.find(key);
    if (!v || !v->isNumber()) return std::nullopt;
    return lvp::Date{v->realOr(0)};
}

lvp::Value number(std::uint64_t n) {
    // Property lists hold signed integers; the counters never get near the limit in practice.
    return lvp::Value(static_cast<std::int64_t>(std::min<std::uint64_t>(n, INT64_MAX)));
}

}  // namespace

// Keys absent from d leave the defaults, so an empty dictionary gives a session with all counts at
// zero and no dates or version.
LVStatisticsSession LVStatisticsSession::fromDictionary(const lvp::Dictionary& d) {
    LVStatisticsSession s;
    s.convertedCount = counter(d, "ConvertedCount");
    s.convertedSize = counter(d, "ConvertedSize");
    s.renamedCount = counter(d, "RenamedCount");
    s.renamedSize = counter(d, "RenamedSize");
    if (const lvp::Value* v = d.find("SessionAppVersion"); v && v->isString())
        s.sessionAppVersion = v->stringOr("");
    s.sessionStartDate = date(d, "SessionStartDate");
    s.sessionEndDate = date(d, "SessionEndDate");
    return s;
}

lvp::Dictionary LVStatisticsSession::dictionaryRepresentation() const {
    lvp::Dictionary d;
    d.set("ConvertedCount", number(convertedCount));
    d.set("ConvertedSize", number(convertedSize));
    d.set("RenamedCount", number(renamedCount));
    d.set("RenamedSize", number(renamedSize));
    // Optional fields are left out rather than written empty, so fromDictionary reads them back as
    // absent.
    if (sessionAppVersion) d.set("SessionAppVersion", lvp::Value(*sessionAppVersion));
    if (sessionStartDate)
        d.set("SessionStartDate", lvp::Value(sessionStartDate->secondsSinceReference));
    if (sessionEndDate) d.set("SessionEndDate", lvp::Value(sessionEndDate->secondsSinceReference));
    return d;
}
