// LVGroupRule: one level of the group tree — which photo property splits a group into subgroups
// (groupBy) and, for capture dates, which date component (timeRange) — with its dictionary form
// {"groupBy": integer, "timeRange": integer} as stored in the user defaults.
//
// Reading never fails: a missing or non-numeric entry reads as 0; numbers beyond 32 bits are
// clamped. Codes the program does not know are kept as they are (a newer version may have written
// them) and group nothing.
// Threads: a plain value; concurrent reads are safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value/Value.hpp"

// Group-by codes (the property a rule splits by).
enum LVGroupBy : std::int32_t {
    kLVGroupByNothing = 0,
    kLVGroupByFileType = 1,
    kLVGroupByFileSize = 2,
    kLVGroupByTimeRange = 3,
    kLVGroupByAlpha = 100,
    kLVGroupByColorModel = 101,
    kLVGroupByDepth = 102,
    kLVGroupByOrientation = 200,
    kLVGroupByMegapixels = 201,
    // Ours, beside the photo-format codes: the camera (maker and model), the lens, the rating
    // and the folder below the one the user added (LVFile::groupItemCamera, …).
    kLVGroupByCamera = 300,
    kLVGroupByLens = 301,
    kLVGroupByRating = 302,
    kLVGroupByFolder = 400,
};

// Capture-date components of a kLVGroupByTimeRange rule. A rule compares its one component only:
// a month rule puts the Marches of every year together, so dates nest year › month › day.
enum LVTimeRange : std::int32_t {
    kLVTimeRangeYear = 0,
    kLVTimeRangeMonth = 1,
    kLVTimeRangeDay = 2,
    kLVTimeRangeHour = 3,
};

namespace LVGroupRuleKey {
inline constexpr std::string_view kGroupBy = "groupBy";
inline constexpr std::string_view kTimeRange = "timeRange";
}  // namespace LVGroupRuleKey

class LVGroupRule {
  public:
    LVGroupRule() = default;  // Nothing
    // A rule with the code and time range 0.
    static LVGroupRule ruleGroupBy(std::int32_t groupBy) { return {groupBy, 0}; }
    // A Time Range rule for the component.
    static LVGroupRule ruleGroupByTimeRange(std::int32_t timeRange) {
        return {kLVGroupByTimeRange, timeRange};
    }
    LVGroupRule(std::int32_t groupBy, std::int32_t timeRange)
        : groupBy_(groupBy), timeRange_(timeRange) {}

    static LVGroupRule ruleFromDictionary(const lvp::Dictionary& dictionary);
    lvp::Dictionary dictionaryRepresentation() const;

    std::int32_t groupBy() const { return groupBy_; }
    void setGroupBy(std::int32_t groupBy) { groupBy_ = groupBy; }
    std::int32_t timeRange() const { return timeRange_; }
    void setTimeRange(std::int32_t timeRange) { timeRange_ = timeRange; }

    // The English name of a code ("File Type", "Time Range", …), "" for an unknown code; pass it
    // through lv::localized to show it.
    static std::string_view groupByName(std::int32_t groupBy);
    // "Year", "Month", "Day", "Hour"; "" for an unknown component.
    static std::string_view timeRangeName(std::int32_t timeRange);
    // Every known code in menu order (Nothing first) and every component, for editors and the
    // command line.
    static const std::vector<std::int32_t>& allGroupByCodes();
    static const std::vector<std::int32_t>& allTimeRanges();

    friend bool operator==(const LVGroupRule&, const LVGroupRule&) = default;

  private:
    std::int32_t groupBy_ = kLVGroupByNothing;
    std::int32_t timeRange_ = 0;
};

using LVGroupRules = std::vector<LVGroupRule>;
