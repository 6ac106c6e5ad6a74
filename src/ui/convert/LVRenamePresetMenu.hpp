// LVRenamePresetMenu: the rename sheet's preset pop-up (LVPresetPopup) over the rename presets
// and the sheet's pattern: choosing a preset puts its pattern in the sheet; saving takes the
// sheet's pattern. The current preset starts as the first one whose pattern equals the sheet's;
// the sheet calls refresh() after every edit of its pattern.
// Ownership: borrows the store. Threads: main thread only.
#pragma once

#include <functional>

#include "rename/LVBatchRenamePreset.hpp"
#include "rename/LVBatchRenameSettings.hpp"
#include "ui/convert/LVStorePresetPopup.hpp"

class LVBatchRenamePresetStore;

namespace lv::ui {

class LVRenamePresetMenu : public LVStorePresetPopup<LVBatchRenamePreset> {
    Q_OBJECT
  public:
    // `pattern` reads the sheet's pattern; `setPattern` replaces it.
    LVRenamePresetMenu(LVBatchRenamePresetStore& store,
                       std::function<LVBatchRenameSettings()> pattern,
                       std::function<void(const LVBatchRenameSettings&)> setPattern,
                       QWidget* parent = nullptr);

  protected:
    bool setupEqualsPreset(std::size_t index) const override;
    std::optional<std::size_t> presetMatchingSetup() const override;
    void applyToSetup(std::size_t index) override;
    bool storeSaveCurrent(std::size_t index, LVError* error) override;
    bool storeSaveAsNew(const std::string& name, LVError* error) override;

  private:
    LVBatchRenamePresetStore& store_;
    std::function<LVBatchRenameSettings()> pattern_;
    std::function<void(const LVBatchRenameSettings&)> setPattern_;
};

}  // namespace lv::ui
