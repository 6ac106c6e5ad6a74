// LVStorePresetPopup: the part of a preset pop-up that only hands its commands to the preset
// store (the names, a proposed name, the name check, rename, remove, restore); the pop-ups over
// the converter and over the rename sheet add what ties presets to their setup (matching,
// applying, saving).
// Ownership: borrows the store. Threads: main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/convert/LVPresetPopup.hpp"
#include "util/LVPresetStore.hpp"

namespace lv::ui {

template <class Preset>
class LVStorePresetPopup : public LVPresetPopup {
  public:
    explicit LVStorePresetPopup(LVPresetStore<Preset>& store, QWidget* parent = nullptr)
        : LVPresetPopup(parent), store_(store) {}

  protected:
    std::vector<std::string> presetNames() const override {
        std::vector<std::string> names;
        for (const Preset& p : store_.userPresets()) names.push_back(p.name().value_or(""));
        return names;
    }
    std::string proposedPresetName() const override { return store_.proposedNewPresetName(); }
    bool isPresetNameTaken(std::string_view name,
                           std::optional<std::size_t> except) const override {
        return store_.isNameTaken(name, except);
    }
    bool storeRename(std::size_t index, const std::string& name, LVError* error) override {
        return store_.renamePreset(index, name, error);
    }
    bool storeRemove(std::size_t index, LVError* error) override {
        return store_.removePreset(index, error);
    }
    bool storeRestore(LVError* error) override { return store_.restoreDefaultPresets(error); }

  private:
    LVPresetStore<Preset>& store_;
};

}  // namespace lv::ui
