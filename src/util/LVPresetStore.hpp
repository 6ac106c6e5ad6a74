// LVPresetStore<Preset>: a named list of presets kept as one file per preset in the user's preset
// folder, seeded from the default presets in the program's resources on first use, and written
// back as a whole after every change (see LVPresetFolder for the file rules).
//
// `Preset` is a value type with
//     const std::optional<std::string>& name() const;  void setName(std::string);
//     lvp::Dictionary dictionaryRepresentation() const;
//     static Preset presetFromDictionary(const lvp::Dictionary&);
// The convert presets and the rename presets are the two kinds.
//
// User defaults: the key given as `isDefaultKey` (registered true) says that the user folder has
// not been filled yet; the next load copies the default presets into it and clears the flag once
// they are written.
// Errors: the editing operations refuse bad names (LVPresetFolder::validateName) and names another
// preset already has; a failed write is reported (false with the error naming the preset file)
// while the list in memory keeps the edit, so a later save writes it again.
// Threads: use one store from one thread (the main thread in the app).
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/ErrorCodes.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "util/LVPresetFolder.hpp"
#include "util/Localization.hpp"

template <class Preset>
class LVPresetStore {
  public:
    LVPresetStore(LVPresetFolder userFolder, LVPresetFolder defaultsFolder,
                  lvp::UserDefaults& defaults, std::string isDefaultKey)
        : user_(std::move(userFolder)),
          defaultsFolder_(std::move(defaultsFolder)),
          defaults_(defaults),
          isDefaultKey_(std::move(isDefaultKey)) {}

    const LVPresetFolder& userFolder() const { return user_; }
    const LVPresetFolder& defaultsFolder() const { return defaultsFolder_; }
    // Lets tests fail writes at a chosen point.
    void setWriter(LVPresetFolder::Writer writer) { user_.setWriter(std::move(writer)); }

    // The presets in the resources' default folder, in file-name order.
    std::vector<Preset> defaultPresets(std::vector<std::string>* warnings = nullptr) const {
        return readFolder(defaultsFolder_, warnings);
    }

    // First use (flag set): the default presets, written to the user folder. Otherwise the user
    // folder's presets (a missing folder gives none). Warnings about skipped files are kept in
    // loadWarnings(). False when seeding could not write the user folder (the defaults are still
    // in use and the next load tries again).
    bool loadPresetsFromUserDefaults(LVError* error = nullptr) {
        warnings_.clear();
        if (defaults_.boolValue(isDefaultKey_)) {
            presets_ = defaultPresets(&warnings_);
            return savePresetsToUserDefaults(error);
        }
        presets_ = readFolder(user_, &warnings_);
        return true;
    }
    const std::vector<std::string>& loadWarnings() const { return warnings_; }

    // Writes the list to the user folder; clears the first-use flag once it is written.
    bool savePresetsToUserDefaults(LVError* error = nullptr) {
        std::vector<LVPresetFolder::Entry> entries;
        entries.reserve(presets_.size());
        for (const Preset& p : presets_)
            entries.push_back({p.name().value_or(""), p.dictionaryRepresentation()});
        if (!user_.save(entries, error)) return false;
        defaults_.set(isDefaultKey_, false);
        return true;
    }

    const std::vector<Preset>& userPresets() const { return presets_; }
    void setUserPresets(std::vector<Preset> presets) { presets_ = std::move(presets); }

    std::optional<std::size_t> indexOfPresetNamed(std::string_view name) const {
        for (std::size_t i = 0; i < presets_.size(); ++i)
            if (presets_[i].name() && *presets_[i].name() == name) return i;
        return std::nullopt;
    }
    // True when a preset other than the one at `except` is called `name`.
    bool isNameTaken(std::string_view name,
                     std::optional<std::size_t> except = std::nullopt) const {
        for (std::size_t i = 0; i < presets_.size(); ++i)
            if (i != except && presets_[i].name() && *presets_[i].name() == name) return true;
        return false;
    }
    // "My Preset", or "My Preset 2", "My Preset 3", … when taken.
    std::string proposedNewPresetName() const {
        std::vector<std::string> taken;
        for (const Preset& p : presets_)
            if (p.name()) taken.push_back(*p.name());
        return LVPresetFolder::proposedName(lv::localized("My Preset"), taken);
    }

    // "Save as New Preset…": appends `preset` (named as it is) and saves.
    bool addPreset(Preset preset, LVError* error = nullptr) {
        if (!checkName(preset.name().value_or(""), std::nullopt, error)) return false;
        presets_.push_back(std::move(preset));
        return savePresetsToUserDefaults(error);
    }
    // "Save Current Preset": `preset` takes the place (and keeps the name) of the one at `index`.
    bool replacePreset(std::size_t index, Preset preset, LVError* error = nullptr) {
        if (index >= presets_.size()) return outOfRange(error);
        preset.setName(presets_[index].name().value_or(""));
        presets_[index] = std::move(preset);
        return savePresetsToUserDefaults(error);
    }
    bool renamePreset(std::size_t index, const std::string& name, LVError* error = nullptr) {
        if (index >= presets_.size()) return outOfRange(error);
        if (!checkName(name, index, error)) return false;
        presets_[index].setName(name);
        return savePresetsToUserDefaults(error);
    }
    bool removePreset(std::size_t index, LVError* error = nullptr) {
        if (index >= presets_.size()) return outOfRange(error);
        presets_.erase(presets_.begin() + static_cast<std::ptrdiff_t>(index));
        return savePresetsToUserDefaults(error);
    }
    // "Restore Default Presets…": the default presets as they came, first, then the user's own
    // presets in their order. A default the user changed stays too, under a free name
    // ("Web 2"): restoring never loses a preset the user made or edited.
    bool restoreDefaultPresets(LVError* error = nullptr) {
        warnings_.clear();
        std::vector<Preset> restored = defaultPresets(&warnings_);
        std::vector<std::string> taken;
        for (const Preset& p : restored) taken.push_back(p.name().value_or(""));
        for (Preset& own : presets_) {
            const std::string name = own.name().value_or("");
            const auto shipped =
                std::find_if(restored.begin(), restored.end(),
                             [&](const Preset& p) { return p.name().value_or("") == name; });
            if (shipped != restored.end() &&
                shipped->dictionaryRepresentation() == own.dictionaryRepresentation())
                continue;  // the default itself, restored already
            if (std::find(taken.begin(), taken.end(), name) != taken.end())
                own.setName(LVPresetFolder::proposedName(name, taken));
            taken.push_back(own.name().value_or(""));
            restored.push_back(std::move(own));
        }
        presets_ = std::move(restored);
        return savePresetsToUserDefaults(error);
    }

  private:
    static std::vector<Preset> readFolder(const LVPresetFolder& folder,
                                          std::vector<std::string>* warnings) {
        std::vector<Preset> out;
        for (LVPresetFolder::File& file : folder.read(warnings)) {
            // Kinds that can refuse a part of a file say so; the preset still loads without it.
            if constexpr (requires(std::vector<std::string> * w, LVError * e) {
                              Preset::presetFromDictionary(file.dictionary, w, e);
                          }) {
                LVError refused;
                if (auto preset =
                        Preset::presetFromDictionary(file.dictionary, nullptr, &refused)) {
                    out.push_back(std::move(*preset));
                    continue;
                }
                if (warnings)
                    warnings->push_back(
                        lv::formatText(lv::localized("“%@”: %@ %@"),
                                       {file.path.filename().string(), refused.description,
                                        refused.failureReason}));
            }
            out.push_back(Preset::presetFromDictionary(file.dictionary));
        }
        return out;
    }
    bool checkName(std::string_view name, std::optional<std::size_t> except, LVError* error) const {
        if (!LVPresetFolder::validateName(name, error)) return false;
        if (isNameTaken(name, except))
            return LVError::fill(
                error, LVErrorDomain, LVErrorCode::kPresetName,
                lv::formatText(lv::localized("A preset named “%@” already exists."), {name}), {},
                lv::localized("Please choose a different name."));
        return true;
    }
    static bool outOfRange(LVError* error) {
        return LVError::fill(error, LVErrorDomain, LVErrorCode::kPresetName,
                             lv::localized("There is no such preset."));
    }

    LVPresetFolder user_;
    LVPresetFolder defaultsFolder_;
    lvp::UserDefaults& defaults_;
    std::string isDefaultKey_;
    std::vector<Preset> presets_;
    std::vector<std::string> warnings_;
};
