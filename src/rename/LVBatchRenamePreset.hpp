// LVBatchRenamePreset: a named rename pattern, kept as a "renamepreset" file
// ({"Name": string, "Settings": pattern dictionary}).
//
// Reading never fails: a missing or mistyped "Name" gives no name, a missing "Settings" an empty
// pattern. A plain value; concurrent reads are safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/value/Value.hpp"
#include "rename/LVBatchRenameSettings.hpp"

inline constexpr std::string_view kLVBatchRenamePresetExtension = "renamepreset";
inline constexpr std::string_view kLVBatchRenamePresetNameKey = "Name";
inline constexpr std::string_view kLVBatchRenamePresetSettingsKey = "Settings";

class LVBatchRenamePreset {
  public:
    LVBatchRenamePreset() = default;
    LVBatchRenamePreset(std::optional<std::string> name, LVBatchRenameSettings renameSettings)
        : name_(std::move(name)), renameSettings_(std::move(renameSettings)) {}

    static LVBatchRenamePreset presetFromDictionary(const lvp::Dictionary& dictionary);
    lvp::Dictionary dictionaryRepresentation() const;

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const LVBatchRenameSettings& renameSettings() const { return renameSettings_; }
    void setRenameSettings(LVBatchRenameSettings s) { renameSettings_ = std::move(s); }

  private:
    std::optional<std::string> name_;
    LVBatchRenameSettings renameSettings_;
};
