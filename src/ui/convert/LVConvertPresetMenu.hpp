// LVConvertPresetMenu: the convert view's preset pop-up (LVPresetPopup) over a convert preset
// store and the converter: applying a preset is one undo step of the converter; saving takes the
// converter's setup. The current preset starts as the first one equal to the converter's setup,
// and the items follow the converter's changes.
// Ownership: borrows converter and store. Threads: main thread only.
#pragma once

#include "convert/LVConvertPreset.hpp"
#include "ui/convert/LVStorePresetPopup.hpp"

class LVBitmapConverter;
class LVConvertPresetStore;

namespace lv::ui {

class LVConvertPresetMenu : public LVStorePresetPopup<LVConvertPreset> {
    Q_OBJECT
  public:
    LVConvertPresetMenu(LVBitmapConverter& converter, LVConvertPresetStore& store,
                        QWidget* parent = nullptr);

  protected:
    bool setupEqualsPreset(std::size_t index) const override;
    std::optional<std::size_t> presetMatchingSetup() const override;
    void applyToSetup(std::size_t index) override;
    bool storeSaveCurrent(std::size_t index, LVError* error) override;
    bool storeSaveAsNew(const std::string& name, LVError* error) override;

  private:
    LVBitmapConverter& converter_;
    LVConvertPresetStore& store_;
};

}  // namespace lv::ui
