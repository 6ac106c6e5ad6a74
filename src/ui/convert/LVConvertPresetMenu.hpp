// LVConvertPresetMenu: the convert view's preset pop-up over a convert preset store — the items
// of LVPresetMenu (the current preset, "(Edited)" while the setup differs from it, the presets,
// save, save as, delete, rename, restore defaults) and their actions on the converter and store.
// Applying a preset is one undo step of the converter. The dialogs (names, confirmations, errors)
// are window-modal; the operations behind them are public for callers that ask differently.
// The current preset starts as the first one equal to the converter's setup.
// Ownership: borrows converter and store. Threads: main thread only.
#pragma once

#include <QComboBox>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "util/LVPresetMenu.hpp"

class LVBitmapConverter;
class LVConvertPresetStore;
struct LVError;

namespace lv::ui {

class LVConvertPresetMenu : public QComboBox {
    Q_OBJECT
  public:
    LVConvertPresetMenu(LVBitmapConverter& converter, LVConvertPresetStore& store,
                        QWidget* parent = nullptr);

    std::optional<std::size_t> currentPreset() const { return current_; }
    bool isEdited() const;
    const std::vector<LVPresetMenuItem>& items() const { return items_; }

    // The operations of the menu items. False (with the error shown) when the store refused.
    void applyPreset(std::size_t index);
    bool saveCurrentPreset();
    bool saveAsNewPreset(const std::string& name);
    bool renameCurrentPreset(const std::string& name);
    bool deleteCurrentPreset();
    bool restoreDefaultPresets();

  public slots:
    // Rebuilds the items (after converter edits).
    void refresh();

  private:
    void itemChosen(int row);
    bool report(bool ok, const LVError& error);

    LVBitmapConverter& converter_;
    LVConvertPresetStore& store_;
    std::optional<std::size_t> current_;
    std::vector<LVPresetMenuItem> items_;
    bool refreshing_ = false;
};

}  // namespace lv::ui
