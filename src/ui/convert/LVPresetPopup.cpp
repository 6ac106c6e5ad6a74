// The preset pop-up shared by the convert view and the rename sheet: its items and its flows.
#include "ui/convert/LVPresetPopup.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>

#include "platform/foundation/Error.hpp"
#include "ui/convert/LVPresetNameDialog.hpp"
#include "util/LVPresetFolder.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// Converts the store's UTF-8 strings into QStrings for the widgets.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// activated is emitted only for choices the user makes, so the setCurrentIndex in refresh() does
// not reach itemChosen; refreshing_ guards the rebuild as well.
LVPresetPopup::LVPresetPopup(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, &QComboBox::activated, this, &LVPresetPopup::itemChosen);
}

// Meant to run before the first refresh(), so that the first build of the items already marks the
// matching preset.
void LVPresetPopup::adoptMatchingPreset() {
    current_ = presetMatchingSetup();
}

// With no current preset, or with an index that no longer names one, nothing counts as edited, and
// setupEqualsPreset is never asked about a missing index.
bool LVPresetPopup::isEdited() const {
    return current_ && *current_ < presetNames().size() && !setupEqualsPreset(*current_);
}

void LVPresetPopup::refresh() {
    const std::vector<std::string> names = presetNames();
    // A current index past the list is dropped before the items are built; for example, current_ 3
    // with three names becomes none.
    if (current_ && *current_ >= names.size()) current_.reset();
    items_ = LVPresetMenu::items(names, current_, isEdited());

    // clear() and addItem() move the current index while the rows are rebuilt; itemChosen ignores
    // rows while this is set.
    refreshing_ = true;
    clear();
    // Stays -1 when no item is selected, and setCurrentIndex(-1) then shows no item.
    int selected = -1;
    auto* model = qobject_cast<QStandardItemModel*>(this->model());
    for (const LVPresetMenuItem& item : items_) {
        if (item.kind == LVPresetMenuItem::Kind::Separator) {
            // A separator takes a row of its own, so every row of the combo box has the same index
            // as its item in items_, which itemChosen relies on.
            insertSeparator(count());
        } else {
            addItem(q(item.title));
            // Rows are disabled through the standard item model; with any other model, disabled
            // items stay selectable.
            if (model && !item.enabled) model->item(count() - 1)->setEnabled(false);
        }
        if (item.selected) selected = count() - 1;
    }
    setCurrentIndex(selected);
    refreshing_ = false;
}

std::string LVPresetPopup::nameProblem(const std::string& name,
                                       std::optional<std::size_t> except) const {
    // The folder's rules are checked first and their description is returned; only a valid name is
    // checked against the other presets. `except` leaves the renamed preset out, so keeping its
    // own name passes. An empty result means the name can be used.
    LVError error;
    if (!LVPresetFolder::validateName(name, &error)) return error.description;
    if (isPresetNameTaken(name, except))
        return lv::formatText(lv::localized("A preset named “%@” already exists."), {name});
    return {};
}

void LVPresetPopup::itemChosen(int row) {
    if (refreshing_ || row < 0 || std::size_t(row) >= items_.size()) return;
    // The item is copied because every handler below can reach refresh(), which replaces items_.
    const LVPresetMenuItem item = items_[std::size_t(row)];
    using K = LVPresetMenuItem::Kind;
    switch (item.kind) {
        case K::Preset:
            applyPreset(item.presetIndex);
            break;
        case K::SaveCurrent:
            saveCurrentPreset();
            break;
        case K::SaveAsNew:
            // With no exception, a new preset may not take the name of any existing preset.
            askName(q(lv::localized("Save as New Preset")), proposedPresetName(), std::nullopt,
                    false);
            break;
        case K::RenameCurrent:
            if (current_)
                askName(q(lv::localized("Rename Preset")), presetNames()[*current_], current_,
                        true);
            break;
        case K::DeleteCurrent:
            if (current_)
                confirm(LVPresetMenu::deleteAlertMessage(presetNames()[*current_]),
                        lv::localized("Delete"), true);
            break;
        case K::RestoreDefaults:
            confirm(LVPresetMenu::restoreAlertMessage(), lv::localized("Restore"), false);
            break;
        case K::Custom:
        case K::Edited:
        case K::Separator:
            break;
    }
    // The menu shows the setup, not the command just chosen.
    refresh();
}

void LVPresetPopup::askName(const QString& title, const std::string& name,
                            std::optional<std::size_t> except, bool renaming) {
    // Only one name dialog can be open at a time; a second choice made while one is open is
    // ignored. The lambda runs nameProblem on every edit of the field.
    if (nameDialog()) return;
    auto* dialog = new LVPresetNameDialog(
        window(), title, name,
        [this, except](const std::string& typed) { return nameProblem(typed, except); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    nameDialog_ = dialog;
    // finished is emitted on both confirm and cancel, so the pointer is cleared either way; the
    // QPointer also clears itself if the dialog is destroyed.
    connect(dialog, &QDialog::finished, this, [this] { nameDialog_ = nullptr; });
    connect(dialog, &QDialog::accepted, this, [this, dialog, renaming] {
        if (renaming)
            renameCurrentPreset(dialog->name());
        else
            saveAsNewPreset(dialog->name());
    });
    // open() returns at once, so itemChosen goes on to refresh() before any name is given; the
    // store is changed only when the dialog is accepted.
    dialog->open();
}

void LVPresetPopup::confirm(const std::string& message, const std::string& button, bool deleting) {
    // As with the name dialog, only one confirmation can be open at a time.
    if (confirmation()) return;
    auto* box = new QMessageBox(window());
    box->setIcon(QMessageBox::Warning);
    box->setText(q(message));
    box->setInformativeText(q(deleting ? LVPresetMenu::alertInformativeText()
                                       : LVPresetMenu::restoreAlertInformativeText()));
    QPushButton* act = box->addButton(q(button), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(q(lv::localized("Cancel")), QMessageBox::RejectRole);
    // An irreversible command is never the default: Return cancels, as Escape does.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    confirmation_ = box;
    connect(box, &QMessageBox::finished, this, [this, box, act, deleting] {
        confirmation_ = nullptr;
        // Only the action button carries out the command; Cancel, Escape and closing the box all
        // do nothing.
        if (box->clickedButton() != act) return;
        if (deleting)
            deleteCurrentPreset();
        else
            restoreDefaultPresets();
    });
    box->open();
}

void LVPresetPopup::applyPreset(std::size_t index) {
    // An out-of-range index is ignored. The setup is changed first, so that refresh() shows the
    // preset as unedited before presetApplied is emitted.
    if (index >= presetNames().size()) return;
    current_ = index;
    applyToSetup(index);
    refresh();
    emit presetApplied(index);
}

bool LVPresetPopup::saveCurrentPreset() {
    if (!current_) return false;
    LVError error;
    const bool ok = storeSaveCurrent(*current_, &error);
    // refresh() runs whether or not the store succeeded, so the items follow the store's actual
    // state.
    refresh();
    return report(ok, error);
}

bool LVPresetPopup::saveAsNewPreset(const std::string& name) {
    const std::size_t before = presetNames().size();
    LVError error;
    const bool ok = storeSaveAsNew(name, &error);
    // A refused name adds nothing; a failed write keeps the new preset in the list (and current).
    const std::size_t after = presetNames().size();
    // The new preset is taken to be the last one. For example, with 4 names before and 5 after,
    // current_ becomes 4.
    if (after > before) current_ = after - 1;
    refresh();
    return report(ok, error);
}

bool LVPresetPopup::renameCurrentPreset(const std::string& name) {
    if (!current_) return false;
    LVError error;
    const bool ok = storeRename(*current_, name, &error);
    refresh();
    return report(ok, error);
}

bool LVPresetPopup::deleteCurrentPreset() {
    if (!current_) return false;
    LVError error;
    const bool ok = storeRemove(*current_, &error);
    // No preset is current afterwards, whatever the store answered.
    current_.reset();
    refresh();
    return report(ok, error);
}

bool LVPresetPopup::restoreDefaultPresets() {
    LVError error;
    const bool ok = storeRestore(&error);
    // The restored list may have other indices, so the current preset is matched again rather than
    // kept.
    current_ = presetMatchingSetup();
    refresh();
    return report(ok, error);
}

// Returns `ok`, so each operation ends with `return report(...)`. In the alert, the recovery
// suggestion is preferred as the informative text, with the failure reason used when there is
// none.
bool LVPresetPopup::report(bool ok, const LVError& error) {
    if (ok) return true;
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), q(error.description),
                                QMessageBox::Ok, window());
    box->setInformativeText(
        q(error.recoverySuggestion.empty() ? error.failureReason : error.recoverySuggestion));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return false;
}

}  // namespace lv::ui
