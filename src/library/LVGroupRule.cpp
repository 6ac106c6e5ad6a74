// LVGroupRule: the rule record, its dictionary form and the names of its codes.
#include "library/LVGroupRule.hpp"

#include <algorithm>
#include <limits>

#include "library/LVGroupKind.hpp"

namespace {

// A missing key or a non-integer value reads as 0. Values beyond 32 bits are clamped first, for
// example 5000000000 becomes 2147483647, so the cast cannot wrap.
std::int32_t int32From(const lvp::Dictionary& d, std::string_view key) {
    const lvp::Value* v = d.find(key);
    const std::int64_t n = v ? v->integerOr(0) : 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

struct Named {
    std::int32_t code;
    std::string_view name;
};

// Lists the components in editor order; allTimeRanges and timeRangeName both read it.
constexpr Named kTimeRangeNames[] = {
    {kLVTimeRangeYear, "Year"},
    {kLVTimeRangeMonth, "Month"},
    {kLVTimeRangeDay, "Day"},
    {kLVTimeRangeHour, "Hour"},
};

}  // namespace

// groupBy and timeRange are read independently, so a rule missing one entry still gets the other
// as 0.
LVGroupRule LVGroupRule::ruleFromDictionary(const lvp::Dictionary& dictionary) {
    return {int32From(dictionary, LVGroupRuleKey::kGroupBy),
            int32From(dictionary, LVGroupRuleKey::kTimeRange)};
}

lvp::Dictionary LVGroupRule::dictionaryRepresentation() const {
    return {{std::string(LVGroupRuleKey::kGroupBy), lvp::Value(groupBy_)},
            {std::string(LVGroupRuleKey::kTimeRange), lvp::Value(timeRange_)}};
}

std::string_view LVGroupRule::groupByName(std::int32_t groupBy) {
    const LVGroupKind* kind = LVGroupKind::find(groupBy);
    // The name comes from the group-kind table, so the two cannot disagree.
    return kind ? kind->name : std::string_view();
}

std::string_view LVGroupRule::timeRangeName(std::int32_t timeRange) {
    for (const Named& n : kTimeRangeNames)
        if (n.code == timeRange) return n.name;
    return {};
}

const std::vector<std::int32_t>& LVGroupRule::allGroupByCodes() {
    // Built once on first call from the kind table, in the table's order; the static
    // initialization is thread-safe in C++.
    static const std::vector<std::int32_t> codes = [] {
        std::vector<std::int32_t> out;
        for (const LVGroupKind& kind : LVGroupKind::all()) out.push_back(kind.code);
        return out;
    }();
    return codes;
}

const std::vector<std::int32_t>& LVGroupRule::allTimeRanges() {
    static const std::vector<std::int32_t> ranges = [] {
        std::vector<std::int32_t> out;
        for (const Named& n : kTimeRangeNames) out.push_back(n.code);
        return out;
    }();
    return ranges;
}
