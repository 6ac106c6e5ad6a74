// LVPresetPopup: a preset pop-up — the items of LVPresetMenu (the current preset, "(Edited)"
// while the setup differs from it, the presets, save, save as, delete, rename, restore defaults)
// and the flows behind them: the name dialog (LVPresetNameDialog, which checks the name as it is
// typed) for "Save as New Preset…" and "Rename Current Preset…", the confirmations with "Delete"
// and "Restore" buttons, and an alert when the store refuses (a file that cannot be written).
// The dialogs are window-modal and open without blocking; the operations behind them are public
// for callers that ask differently.
//
// Subclasses connect it to a store and a setup: the convert view's converter with the convert
// presets (LVConvertPresetMenu), the rename sheet's pattern with the rename presets
// (LVRenamePresetMenu). They call adoptMatchingPreset() and refresh() once constructed, and
// refresh() after every edit of the setup.
// Threads: main thread only.
#pragma once

#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/convert/LVPresetNameDialog.hpp"
#include "util/LVPresetMenu.hpp"

struct LVError;

namespace lv::ui {

class LVPresetPopup : public QComboBox {
    Q_OBJECT
  public:
    explicit LVPresetPopup(QWidget* parent = nullptr);

    std::optional<std::size_t> currentPreset() const { return current_; }
    // Whether the setup differs from the current preset.
    bool isEdited() const;
    const std::vector<LVPresetMenuItem>& items() const { return items_; }

    // The operations of the menu items. False (with the error shown) when the store refused.
    void applyPreset(std::size_t index);
    bool saveCurrentPreset();
    bool saveAsNewPreset(const std::string& name);
    bool renameCurrentPreset(const std::string& name);
    bool deleteCurrentPreset();
    bool restoreDefaultPresets();

    // Why `name` cannot name a preset ("" when it can); `except` is the preset being renamed.
    std::string nameProblem(const std::string& name, std::optional<std::size_t> except) const;

    // The dialog or confirmation the last menu choice opened, while it is open.
    LVPresetNameDialog* nameDialog() const { return nameDialog_; }
    QMessageBox* confirmation() const { return confirmation_; }

  public slots:
    // Rebuilds the items (after edits of the setup).
    void refresh();

  signals:
    // A preset was applied to the setup.
    void presetApplied(std::size_t index);

  protected:
    // The first preset equal to the setup becomes the current one (none when none is).
    void adoptMatchingPreset();

    // The store and the setup.
    virtual std::vector<std::string> presetNames() const = 0;
    virtual bool setupEqualsPreset(std::size_t index) const = 0;
    virtual std::optional<std::size_t> presetMatchingSetup() const = 0;
    virtual void applyToSetup(std::size_t index) = 0;
    virtual std::string proposedPresetName() const = 0;
    virtual bool isPresetNameTaken(std::string_view name,
                                   std::optional<std::size_t> except) const = 0;
    virtual bool storeSaveCurrent(std::size_t index, LVError* error) = 0;
    virtual bool storeSaveAsNew(const std::string& name, LVError* error) = 0;
    virtual bool storeRename(std::size_t index, const std::string& name, LVError* error) = 0;
    virtual bool storeRemove(std::size_t index, LVError* error) = 0;
    virtual bool storeRestore(LVError* error) = 0;

  private:
    void itemChosen(int row);
    void askName(const QString& title, const std::string& name, std::optional<std::size_t> except,
                 bool renaming);
    void confirm(const std::string& message, const std::string& button, bool deleting);
    bool report(bool ok, const LVError& error);

    std::optional<std::size_t> current_;
    std::vector<LVPresetMenuItem> items_;
    bool refreshing_ = false;
    QPointer<LVPresetNameDialog> nameDialog_;
    QPointer<QMessageBox> confirmation_;
};

}  // namespace lv::ui
