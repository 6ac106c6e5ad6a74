// LVGroupRulePreset: a named, ordered list of group rules (first rule = top level of the group
// tree), with its dictionary form {"name": string, "rules": [rule dictionaries]} and the edits the
// preset editor makes on its rule rows.
//
// Reading never fails: a missing name reads as "", entries of "rules" that are no dictionary are
// skipped.
// Threads: a plain value; concurrent reads are safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "library/LVGroupRule.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"

namespace LVGroupRulePresetKey {
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kRules = "rules";
}  // namespace LVGroupRulePresetKey

class LVGroupRulePreset {
  public:
    LVGroupRulePreset() = default;
    LVGroupRulePreset(std::string name, LVGroupRules rules)
        : name_(std::move(name)), rules_(std::move(rules)) {}

    // nullopt when the value is not a dictionary.
    static std::optional<LVGroupRulePreset> presetFromValue(const lvp::Value& value);
    static LVGroupRulePreset presetFromDictionary(const lvp::Dictionary& dictionary);
    lvp::Dictionary dictionaryRepresentation() const;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const LVGroupRules& rules() const { return rules_; }
    void setRules(LVGroupRules rules) { rules_ = std::move(rules); }

    // ---- Editing the rule rows (the preset editor) ----
    // Inserts a File Type rule after `row` (at the end when `row` is past it).
    void insertRuleAfter(std::size_t row);
    // Removes the rule at `row`; refused (false) when it is the only rule or `row` is past the end.
    bool removeRuleAt(std::size_t row);
    bool canRemoveRule() const { return rules_.size() > 1; }
    // Sets the row's group-by code; the time range becomes 0 (year for Time Range, unused
    // otherwise). False when `row` is past the end.
    bool setGroupByAt(std::size_t row, std::int32_t groupBy);
    // Sets the time range of a Time Range row; false for another row or one past the end.
    bool setTimeRangeAt(std::size_t row, std::int32_t timeRange);

    // What the editor checks on confirmation: a preset must have a name. False with the alert's
    // texts ("A preset must have a name." / "Please enter a name.") in *error otherwise.
    bool validateForSaving(LVError* error = nullptr) const;

    friend bool operator==(const LVGroupRulePreset&, const LVGroupRulePreset&) = default;

  private:
    std::string name_;
    LVGroupRules rules_;
};
