// LVGroupRulePresetsManager: the grouping presets in the user defaults, the current preset and the
// grouping pane's edits.
#include "library/LVGroupRulePresetsManager.hpp"

#include <algorithm>
#include <charconv>

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/Localization.hpp"

namespace {

// The stored name is already localized, so default presets keep the language in use when they were
// written.
lvp::Value presetValue(std::string_view englishName, LVGroupRules rules) {
    return lvp::Value(
        LVGroupRulePreset(lv::localized(englishName), std::move(rules)).dictionaryRepresentation());
}

void post(std::string_view name, const void* object) {
    lvp::NotificationCenter::defaultCenter().post(std::string(name), object);
}

// Returns presets.size() when the preset is absent.
std::size_t positionOf(const std::vector<LVGroupRulePresetRef>& presets,
                       const LVGroupRulePresetRef& preset) {
    const auto it = std::find(presets.begin(), presets.end(), preset);
    return static_cast<std::size_t>(it - presets.begin());
}

}  // namespace

LVGroupRulePresetsManager& LVGroupRulePresetsManager::defaultManager() {
    // One shared manager on the standard user defaults, created on first use.
    static LVGroupRulePresetsManager manager(lvp::UserDefaults::standard());
    return manager;
}

LVGroupRulePresetsManager::LVGroupRulePresetsManager(lvp::UserDefaults& defaults)
    : defaults_(defaults) {}

lvp::Array LVGroupRulePresetsManager::defaultPresets() {
    using R = LVGroupRule;
    return {
        presetValue("File Type + Format",
                    {R::ruleGroupBy(kLVGroupByFileType), R::ruleGroupBy(kLVGroupByColorModel),
                     R::ruleGroupBy(kLVGroupByDepth), R::ruleGroupBy(kLVGroupByAlpha)}),
        presetValue("Capture Date", {R::ruleGroupByTimeRange(kLVTimeRangeYear),
                                     R::ruleGroupByTimeRange(kLVTimeRangeMonth),
                                     R::ruleGroupByTimeRange(kLVTimeRangeDay)}),
        presetValue("File Type + Image Size",
                    {R::ruleGroupBy(kLVGroupByFileType), R::ruleGroupBy(kLVGroupByMegapixels)}),
        // Ours: photos come from folders, and people find them by folder first.
        presetValue("Folder", {R::ruleGroupBy(kLVGroupByFolder)}),
    };
}

lvp::Dictionary LVGroupRulePresetsManager::registeredDefaults() {
    return {{std::string(kLVGroupRulePresetsKey), lvp::Value(defaultPresets())}};
}

void LVGroupRulePresetsManager::load() {
    // Set before reading, so the accessors called below do not load again.
    loaded_ = true;
    auto read = [this](const lvp::Array& entries) {
        // Each read starts empty, so falling back to the defaults replaces rather than appends.
        // Entries that are no dictionary are skipped.
        presets_.clear();
        for (const lvp::Value& entry : entries)
            if (auto preset = LVGroupRulePreset::presetFromValue(entry))
                presets_.push_back(std::make_shared<const LVGroupRulePreset>(std::move(*preset)));
    };
    // Start-up registers the defaults; a store used before that (or a list damaged by hand) falls
    // back to them, so there is always a current preset.
    read(defaults_.array(kLVGroupRulePresetsKey));
    if (presets_.empty()) read(defaultPresets());
    const std::int64_t stored = defaults_.integer(kLVGroupRuleCurrentPresetIndexKey);
    currentIndex_ = 0;
    // Stored 2 with four presets keeps 2. Stored 0 keeps the first preset without a write, while 7
    // or -1 resets to 0 and writes the 0 back.
    if (stored > 0 && static_cast<std::uint64_t>(stored) < presets_.size()) {
        currentIndex_ = static_cast<std::size_t>(stored);
    } else if (stored != 0) {
        writeCurrentIndex();  // out of range: the first preset, and say so in the defaults
    }
}

const std::vector<LVGroupRulePresetRef>& LVGroupRulePresetsManager::allPresets() {
    // Loading is lazy: every public accessor goes through here first.
    if (!loaded_) load();
    return presets_;
}

LVGroupRulePresetRef LVGroupRulePresetsManager::presetAtIndex(std::size_t index) {
    const auto& presets = allPresets();
    // An index past the end gives null.
    return index < presets.size() ? presets[index] : nullptr;
}

std::size_t LVGroupRulePresetsManager::currentPresetIndex() {
    allPresets();
    return currentIndex_;
}

void LVGroupRulePresetsManager::writeCurrentIndex() {
    defaults_.set(kLVGroupRuleCurrentPresetIndexKey,
                  lvp::Value(static_cast<std::int64_t>(currentIndex_)));
}

void LVGroupRulePresetsManager::setCurrentPresetIndex(std::size_t index) {
    allPresets();
    // Choosing the current index again neither writes nor posts.
    if (index == currentIndex_) return;
    // The index is not checked here; currentPreset resets an out-of-range index to 0 when it is
    // next read.
    currentIndex_ = index;
    writeCurrentIndex();
    currentPresetDidChange();
}

void LVGroupRulePresetsManager::currentPresetDidChange() {
    // Posted whether or not a preset had been cached: observers that never asked still need to
    // hear that another preset is current.
    current_ = nullptr;
    post(kLVGroupRulePresetsDidChangeCurrentRule, this);
}

// The cached reference is kept until currentPresetDidChange clears it.
LVGroupRulePresetRef LVGroupRulePresetsManager::currentPreset() {
    const auto& presets = allPresets();
    if (!current_) {
        if (currentIndex_ >= presets.size()) {
            currentIndex_ = 0;
            writeCurrentIndex();
        }
        // Caching is no change of the current preset: nothing is posted.
        current_ = presets[currentIndex_];
    }
    return current_;
}

void LVGroupRulePresetsManager::insertPreset(LVGroupRulePreset preset, std::size_t index) {
    // The current preset is taken before the insert so its index can follow it. For example,
    // current at 2 with an insert at 0 becomes 3.
    const LVGroupRulePresetRef current = currentPreset();
    // An index past the end appends.
    index = std::min(index, presets_.size());
    presets_.insert(presets_.begin() + static_cast<std::ptrdiff_t>(index),
                    std::make_shared<const LVGroupRulePreset>(std::move(preset)));
    currentIndex_ = positionOf(presets_, current);
    savePresetsToPrefsAndNotify();
    writeCurrentIndex();
}

bool LVGroupRulePresetsManager::removePresetAtIndex(std::size_t index) {
    // Taken first, which also loads the list, so the index check below sees loaded presets.
    const LVGroupRulePresetRef current = currentPreset();
    if (index >= presets_.size()) return false;
    // Presets are compared by pointer, so a preset equal to the current one but stored separately
    // does not count.
    const bool removingCurrent = presets_[index] == current;
    presets_.erase(presets_.begin() + static_cast<std::ptrdiff_t>(index));
    if (presets_.empty()) {
        // The pane never removes the last preset; a caller that does gets the defaults back
        // rather than a store without a current preset.
        for (const lvp::Value& entry : defaultPresets())
            if (auto preset = LVGroupRulePreset::presetFromValue(entry))
                presets_.push_back(std::make_shared<const LVGroupRulePreset>(std::move(*preset)));
    }
    if (!removingCurrent) {
        // Removing a preset above the current one shifts it: current 2 after removing 0 becomes 1.
        currentIndex_ = positionOf(presets_, current);
        writeCurrentIndex();
        savePresetsToPrefsAndNotify();
        return true;
    }
    // When the current preset itself is removed, the first remaining one takes its place, and
    // observers hear of a new current preset.
    savePresetsToPrefsAndNotify();
    currentIndex_ = 0;
    writeCurrentIndex();
    currentPresetDidChange();
    return true;
}

bool LVGroupRulePresetsManager::replacePresetAtIndex(std::size_t index, LVGroupRulePreset preset) {
    allPresets();
    if (index >= presets_.size()) return false;
    // A fresh shared object replaces the old one, so holders of the old reference keep the
    // unedited preset.
    presets_[index] = std::make_shared<const LVGroupRulePreset>(std::move(preset));
    savePresetsToPrefsAndNotify();
    // Only a replaced current preset posts a current change, clearing the cache so the edit is
    // picked up.
    if (index == currentIndex_) currentPresetDidChange();
    return true;
}

lv::IndexSet LVGroupRulePresetsManager::movePresetsAtIndexes(const lv::IndexSet& indexes,
                                                             std::size_t toIndex) {
    const LVGroupRulePresetRef current = currentPreset();
    std::vector<LVGroupRulePresetRef> moved, kept;
    std::size_t below = 0;
    // `below` counts moved rows that sit before the drop point, because removing them shifts the
    // drop point up.
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        if (indexes.contains(i)) {
            moved.push_back(presets_[i]);
            if (i < toIndex) ++below;
        } else {
            kept.push_back(presets_[i]);
        }
    }
    if (moved.empty()) return {};
    // Five presets, moving {0,1} to 4: below is 2, kept is [2,3,4], start is 2, and the result is
    // [2,3,0,1,4] with range {2,3} returned. The min calls keep the start within 0 and
    // kept.size().
    const std::size_t start = std::min(toIndex - std::min(toIndex, below), kept.size());
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(start), moved.begin(), moved.end());
    presets_ = std::move(kept);
    // The current preset keeps its identity; only its index follows the move.
    currentIndex_ = positionOf(presets_, current);
    writeCurrentIndex();
    savePresetsToPrefsAndNotify();
    return lv::IndexSet::withRange(start, moved.size());
}

// The whole list is rewritten on each change and observers are told the rules changed.
void LVGroupRulePresetsManager::savePresetsToPrefsAndNotify() {
    lvp::Array entries;
    entries.reserve(presets_.size());
    for (const auto& preset : presets_) entries.emplace_back(preset->dictionaryRepresentation());
    defaults_.set(kLVGroupRulePresetsKey, lvp::Value(std::move(entries)));
    post(kLVGroupRulePresetsDidChangeRules, this);
}

std::string LVGroupRulePresetsManager::uniquePresetName(std::string_view proposed) {
    const auto& presets = allPresets();
    auto taken = [&](std::string_view name) {
        return std::any_of(presets.begin(), presets.end(),
                           [&](const LVGroupRulePresetRef& p) { return p->name() == name; });
    };
    // "Name 3" continues from 3; a name without a trailing number (or only a number) starts at 2.
    std::string base(proposed);
    std::string candidate(proposed);
    // Without a usable trailing number, "Name" when taken tries "Name 2", then "Name 3".
    long long counter = 2;
    const std::size_t space = proposed.rfind(' ');
    if (space != std::string_view::npos) {
        const std::string_view last = proposed.substr(space + 1);
        long long n = 0;
        const auto [end, ec] = std::from_chars(last.data(), last.data() + last.size(), n);
        // Only a positive whole number after the last space counts. "Name 0" keeps its full text
        // as base, so the next try is "Name 0 2". The upper bound keeps n + 2 from overflowing.
        if (!last.empty() && ec == std::errc() && end == last.data() + last.size() && n > 0 &&
            n < (1LL << 62)) {
            base = std::string(proposed.substr(0, space));
            // "Preset 3" first tries "Preset 4"; if that is taken, the counter goes on with
            // "Preset 5".
            candidate = base + " " + std::to_string(n + 1);
            counter = n + 2;
        }
    }
    while (taken(candidate)) candidate = base + " " + std::to_string(counter++);
    return candidate;
}

LVGroupRulePreset LVGroupRulePresetsManager::newPreset() {
    // A new preset has one File Type rule, and its name is made unique among the presets already
    // stored.
    return LVGroupRulePreset(uniquePresetName(lv::localized("My Grouping Preset")),
                             {LVGroupRule::ruleGroupBy(kLVGroupByFileType)});
}

std::optional<LVGroupRulePreset> LVGroupRulePresetsManager::duplicatePresetAtIndex(
    std::size_t index) {
    const LVGroupRulePresetRef preset = presetAtIndex(index);
    if (!preset) return std::nullopt;
    // The copy is returned, not inserted; the caller decides where it goes.
    LVGroupRulePreset copy = *preset;
    copy.setName(uniquePresetName(copy.name()));
    return copy;
}

lvp::Data LVGroupRulePresetsManager::pasteboardData(const lv::IndexSet& indexes) {
    lvp::Array array;
    // The pasteboard carries row indexes, not presets, in a binary property list.
    for (std::size_t i : indexes) array.emplace_back(static_cast<std::int64_t>(i));
    return lvp::PropertyList::serialize(lvp::Value(std::move(array)),
                                        lvp::PropertyListFormat::Binary)
        .value_or(lvp::Data{});
}

std::optional<lv::IndexSet> LVGroupRulePresetsManager::indexesFromPasteboardData(
    const lvp::Data& data) {
    const auto value = lvp::PropertyList::parse(data);
    const lvp::Array* array = value ? value->array() : nullptr;
    if (!array) return std::nullopt;
    lv::IndexSet out;
    for (const lvp::Value& v : *array) {
        const auto i = v.isInteger() ? v.toInteger() : std::nullopt;
        // Any entry that is not a non-negative integer rejects the whole payload rather than
        // pasting part of it.
        if (!i || *i < 0) return std::nullopt;
        out.add(static_cast<std::size_t>(*i));
    }
    return out;
}
