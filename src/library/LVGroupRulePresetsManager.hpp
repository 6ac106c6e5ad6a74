// LVGroupRulePresetsManager: the grouping presets the user can choose from, kept in the user
// defaults, with the current selection and the edits of the preferences' grouping pane.
//
// User defaults:
//   "GroupRulePresets"             array of preset dictionaries, in display order; registered
//                                  default: defaultPresets() (see registeredDefaults()).
//   "GroupRuleCurrentPresetIndex"  integer, the current preset's position; absent reads as 0.
// Every change is written to the defaults at once.
//
// Notifications (default centre, object: the manager):
//   kLVGroupRulePresetsDidChangeRules        after every save of the list;
//   kLVGroupRulePresetsDidChangeCurrentRule  whenever another preset becomes current (another
//                                            index, the current one replaced or removed), whether
//                                            or not currentPreset() had been asked before.
//
// Recovery: a stored list that gives no preset (empty, or only malformed entries) is replaced by
// the default presets in memory; a current index outside the list is taken as 0 and written back,
// so currentPreset() always has a preset.
//
// Ownership: presets are held as shared immutable objects; identity tells "the current preset
// changed". Edit a copy and store it with replacePresetAtIndex().
// Threads: use the manager from one thread (the main thread in the app); notifications are
// posted synchronously on it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/LVGroupRulePreset.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/value/Value.hpp"
#include "util/IndexSet.hpp"

inline constexpr std::string_view kLVGroupRulePresetsDidChangeRules =
    "kLVGroupRulePresetsDidChangeRules";
inline constexpr std::string_view kLVGroupRulePresetsDidChangeCurrentRule =
    "kLVGroupRulePresetsDidChangeCurrentRule";

inline constexpr std::string_view kLVGroupRulePresetsKey = "GroupRulePresets";
inline constexpr std::string_view kLVGroupRuleCurrentPresetIndexKey = "GroupRuleCurrentPresetIndex";

// Drag data type of dragged preset rows: the archived index set (pasteboardData()).
inline constexpr std::string_view kLVIndexesPboardType = "LVIndexesPboard";

using LVGroupRulePresetRef = std::shared_ptr<const LVGroupRulePreset>;

class LVGroupRulePresetsManager {
  public:
    // The program's store, over lvp::UserDefaults::standard(), created on first use.
    static LVGroupRulePresetsManager& defaultManager();
    // A store over other defaults (tests, tools). Nothing is read until the first request.
    explicit LVGroupRulePresetsManager(lvp::UserDefaults& defaults);
    LVGroupRulePresetsManager(const LVGroupRulePresetsManager&) = delete;
    LVGroupRulePresetsManager& operator=(const LVGroupRulePresetsManager&) = delete;

    // The dictionary forms of "File Type + Format", "Capture Date", "File Type + Image Size" and
    // "Folder" (names localised), in order.
    static lvp::Array defaultPresets();
    // {"GroupRulePresets": defaultPresets()}, for registering at start-up.
    static lvp::Dictionary registeredDefaults();

    // Loaded on first request (then the current index is applied); later calls return the same
    // list.
    const std::vector<LVGroupRulePresetRef>& allPresets();
    std::size_t numberOfPresets() { return allPresets().size(); }
    LVGroupRulePresetRef presetAtIndex(std::size_t index);  // null past the end

    std::size_t currentPresetIndex();
    // Makes the preset at `index` current (stored, written, notified) when it differs from the
    // current index.
    void setCurrentPresetIndex(std::size_t index);
    // Never null (see Recovery).
    LVGroupRulePresetRef currentPreset();

    // ---- Edits (each saves, notifies and keeps the current preset current where it stays) ----
    // `index` is clamped to the end of the list.
    void insertPreset(LVGroupRulePreset preset, std::size_t index);
    // False for an index past the end. Removing the current preset makes the first one current.
    bool removePresetAtIndex(std::size_t index);
    // False for an index past the end. Replacing the current preset makes the new one current.
    bool replacePresetAtIndex(std::size_t index, LVGroupRulePreset preset);
    // Moves the presets at `indexes` (relative order kept) so that they start at `toIndex` minus
    // the number of moved indexes below it; returns their new positions. Indexes past the end are
    // ignored.
    lv::IndexSet movePresetsAtIndexes(const lv::IndexSet& indexes, std::size_t toIndex);
    // Writes every preset under "GroupRulePresets" and posts kLVGroupRulePresetsDidChangeRules.
    void savePresetsToPrefsAndNotify();

    // The remove button: only while at least two presets remain.
    bool canRemovePreset() { return allPresets().size() >= 2; }

    // ---- The grouping pane's editors ----
    // A name no preset has, from `proposed`: "My Grouping Preset" while it is free, then
    // "My Grouping Preset 2", 3 …; "Capture Date 2" proposes "Capture Date 3" first.
    std::string uniquePresetName(std::string_view proposed);
    // Add: "My Grouping Preset" (unique) with one File Type rule, for the editor.
    LVGroupRulePreset newPreset();
    // Duplicate: a copy of the preset at `index` with a unique name; nullopt past the end.
    std::optional<LVGroupRulePreset> duplicatePresetAtIndex(std::size_t index);

    // The dragged rows' index set in the drag data (a binary property list of integers) and back;
    // nullopt for data that is no such list.
    static lvp::Data pasteboardData(const lv::IndexSet& indexes);
    static std::optional<lv::IndexSet> indexesFromPasteboardData(const lvp::Data& data);

  private:
    void load();
    void currentPresetDidChange();
    void writeCurrentIndex();

    lvp::UserDefaults& defaults_;
    bool loaded_ = false;
    std::vector<LVGroupRulePresetRef> presets_;
    std::size_t currentIndex_ = 0;
    LVGroupRulePresetRef current_;
};
