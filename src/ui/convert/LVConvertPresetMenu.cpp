#include "ui/convert/LVConvertPresetMenu.hpp"

#include <QInputDialog>
#include <QMessageBox>
#include <QStandardItemModel>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertPresetStore.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

LVConvertPresetMenu::LVConvertPresetMenu(LVBitmapConverter& converter, LVConvertPresetStore& store,
                                         QWidget* parent)
    : QComboBox(parent), converter_(converter), store_(store) {
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    current_ = store_.indexOfPresetMatching(converter_);
    connect(this, &QComboBox::activated, this, &LVConvertPresetMenu::itemChosen);
    for (std::string_view name :
         {kLVBitmapConverterDidChangeStages, kLVBitmapConverterDidChangeSettings})
        observeNotification(this, std::string(name), &converter_,
                            [this](const lvp::Notification&) { refresh(); });
    refresh();
}

bool LVConvertPresetMenu::isEdited() const {
    const auto& presets = store_.userPresets();
    return current_ && *current_ < presets.size() &&
           !LVConvertPreset::isSettingsEqualToPreset(converter_, presets[*current_]);
}

void LVConvertPresetMenu::refresh() {
    const auto& presets = store_.userPresets();
    if (current_ && *current_ >= presets.size()) current_.reset();
    std::vector<std::string> names;
    for (const auto& p : presets) names.push_back(p.name().value_or(""));
    items_ = LVPresetMenu::items(names, current_, isEdited());

    refreshing_ = true;
    clear();
    int selected = -1;
    auto* model = qobject_cast<QStandardItemModel*>(this->model());
    for (const LVPresetMenuItem& item : items_) {
        if (item.kind == LVPresetMenuItem::Kind::Separator) {
            insertSeparator(count());
        } else {
            addItem(q(item.title));
            if (model && !item.enabled) model->item(count() - 1)->setEnabled(false);
        }
        if (item.selected) selected = count() - 1;
    }
    setCurrentIndex(selected);
    refreshing_ = false;
}

void LVConvertPresetMenu::itemChosen(int row) {
    if (refreshing_ || row < 0 || std::size_t(row) >= items_.size()) return;
    const LVPresetMenuItem item = items_[std::size_t(row)];
    using K = LVPresetMenuItem::Kind;
    switch (item.kind) {
        case K::Preset:
            applyPreset(item.presetIndex);
            break;
        case K::SaveCurrent:
            saveCurrentPreset();
            break;
        case K::SaveAsNew: {
            bool ok = false;
            const QString name = QInputDialog::getText(
                this, q(lv::localized("Save as New Preset")), q(lv::localized("Preset name:")),
                QLineEdit::Normal, q(store_.proposedNewPresetName()), &ok);
            if (ok) saveAsNewPreset(name.toStdString());
            break;
        }
        case K::RenameCurrent: {
            if (!current_) break;
            bool ok = false;
            const QString name = QInputDialog::getText(
                this, q(lv::localized("Rename Preset")), q(lv::localized("Preset name:")),
                QLineEdit::Normal, q(store_.userPresets()[*current_].name().value_or("")), &ok);
            if (ok) renameCurrentPreset(name.toStdString());
            break;
        }
        case K::DeleteCurrent: {
            if (!current_) break;
            const std::string name = store_.userPresets()[*current_].name().value_or("");
            QMessageBox box(QMessageBox::Warning, QString(),
                            q(LVPresetMenu::deleteAlertMessage(name)),
                            QMessageBox::Ok | QMessageBox::Cancel, this);
            box.setInformativeText(q(LVPresetMenu::alertInformativeText()));
            box.setWindowModality(Qt::WindowModal);
            if (box.exec() == QMessageBox::Ok) deleteCurrentPreset();
            break;
        }
        case K::RestoreDefaults: {
            QMessageBox box(QMessageBox::Warning, QString(), q(LVPresetMenu::restoreAlertMessage()),
                            QMessageBox::Ok | QMessageBox::Cancel, this);
            box.setInformativeText(q(LVPresetMenu::alertInformativeText()));
            box.setWindowModality(Qt::WindowModal);
            if (box.exec() == QMessageBox::Ok) restoreDefaultPresets();
            break;
        }
        case K::Custom:
        case K::Edited:
        case K::Separator:
            break;
    }
    refresh();
}

void LVConvertPresetMenu::applyPreset(std::size_t index) {
    if (index >= store_.userPresets().size()) return;
    current_ = index;
    {
        lvp::UndoGroup group(converter_.undoManager(), lv::localized("Apply Preset"));
        store_.userPresets()[index].applyToConverter(converter_);
    }
    refresh();
}

bool LVConvertPresetMenu::saveCurrentPreset() {
    if (!current_) return false;
    LVError error;
    const bool ok = store_.saveCurrentPreset(*current_, converter_, &error);
    refresh();
    return report(ok, error);
}

bool LVConvertPresetMenu::saveAsNewPreset(const std::string& name) {
    LVError error;
    const bool ok = store_.saveAsNewPreset(name, converter_, &error);
    if (ok) current_ = store_.userPresets().size() - 1;
    refresh();
    return report(ok, error);
}

bool LVConvertPresetMenu::renameCurrentPreset(const std::string& name) {
    if (!current_) return false;
    LVError error;
    const bool ok = store_.renamePreset(*current_, name, &error);
    refresh();
    return report(ok, error);
}

bool LVConvertPresetMenu::deleteCurrentPreset() {
    if (!current_) return false;
    LVError error;
    const bool ok = store_.removePreset(*current_, &error);
    current_ = store_.indexOfPresetMatching(converter_);
    refresh();
    return report(ok, error);
}

bool LVConvertPresetMenu::restoreDefaultPresets() {
    LVError error;
    const bool ok = store_.restoreDefaultPresets(&error);
    current_ = store_.indexOfPresetMatching(converter_);
    refresh();
    return report(ok, error);
}

bool LVConvertPresetMenu::report(bool ok, const LVError& error) {
    if (ok) return true;
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), q(error.description),
                                QMessageBox::Ok, this);
    box->setInformativeText(
        q(error.recoverySuggestion.empty() ? error.failureReason : error.recoverySuggestion));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return false;
}

}  // namespace lv::ui
