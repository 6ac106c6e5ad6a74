// LVGroupRulePreset: the preset record, its dictionary form and the rule-row edits of its editor.
#include "library/LVGroupRulePreset.hpp"

#include "platform/foundation/ErrorCodes.hpp"
#include "util/Localization.hpp"

// Only the top-level type is checked here; the dictionary's contents never make reading fail.
std::optional<LVGroupRulePreset> LVGroupRulePreset::presetFromValue(const lvp::Value& value) {
    const lvp::Dictionary* d = value.dictionary();
    if (!d) return std::nullopt;
    return presetFromDictionary(*d);
}

LVGroupRulePreset LVGroupRulePreset::presetFromDictionary(const lvp::Dictionary& dictionary) {
    LVGroupRulePreset preset;
    // A name that is not a string reads as "".
    if (const lvp::Value* name = dictionary.find(LVGroupRulePresetKey::kName))
        preset.name_ = name->stringOr("");
    if (const lvp::Value* rules = dictionary.find(LVGroupRulePresetKey::kRules)) {
        // A rules entry that is not an array leaves the preset with no rules.
        if (const lvp::Array* array = rules->array()) {
            for (const lvp::Value& entry : *array)
                if (const lvp::Dictionary* rule = entry.dictionary())
                    preset.rules_.push_back(LVGroupRule::ruleFromDictionary(*rule));
        }
    }
    return preset;
}

lvp::Dictionary LVGroupRulePreset::dictionaryRepresentation() const {
    lvp::Array rules;
    rules.reserve(rules_.size());
    for (const LVGroupRule& rule : rules_) rules.emplace_back(rule.dictionaryRepresentation());
    return {{std::string(LVGroupRulePresetKey::kName), lvp::Value(name_)},
            {std::string(LVGroupRulePresetKey::kRules), lvp::Value(std::move(rules))}};
}

void LVGroupRulePreset::insertRuleAfter(std::size_t row) {
    // Row 2 of five rules inserts at 3. Any row at or past the end appends, so row 0 on an empty
    // list inserts at 0.
    const std::size_t at = row < rules_.size() ? row + 1 : rules_.size();
    rules_.insert(rules_.begin() + static_cast<std::ptrdiff_t>(at),
                  LVGroupRule::ruleGroupBy(kLVGroupByFileType));
}

bool LVGroupRulePreset::removeRuleAt(std::size_t row) {
    // The only rule is never removed, so an edited preset keeps at least one level.
    if (!canRemoveRule() || row >= rules_.size()) return false;
    rules_.erase(rules_.begin() + static_cast<std::ptrdiff_t>(row));
    return true;
}

bool LVGroupRulePreset::setGroupByAt(std::size_t row, std::int32_t groupBy) {
    if (row >= rules_.size()) return false;
    // The whole rule is replaced, not only its code, so a row switched to Time Range starts at
    // year.
    rules_[row] = LVGroupRule::ruleGroupBy(groupBy);
    return true;
}

bool LVGroupRulePreset::setTimeRangeAt(std::size_t row, std::int32_t timeRange) {
    // Refused unless the row already groups by time range, so the component of another kind is
    // never set.
    if (row >= rules_.size() || rules_[row].groupBy() != kLVGroupByTimeRange) return false;
    rules_[row].setTimeRange(timeRange);
    return true;
}

bool LVGroupRulePreset::validateForSaving(LVError* error) const {
    if (!name_.empty()) return true;
    // The returned value of fill is the result, with the alert's texts filled in when error is
    // given.
    return LVError::fill(error, LVErrorDomain, LVErrorCode::kGeneral,
                         lv::localized("A preset must have a name."), {},
                         lv::localized("Please enter a name."));
}
