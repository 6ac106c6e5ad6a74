/*
 * Shows the store's presets as an editable, reorderable list beside a rules editor for the
 * selected one, and turns each button, rename, drag and rule edit into a call on
 * LVGroupRulePresetsManager. The store's order and names are the ones that count: when it
 * announces a change to its presets or its current preset, reload() rebuilds the list and the
 * selection goes back to the same row number. selectRow() also refreshes the rules editor and the
 * buttons, and reloading_ keeps the rebuild's own item changes from being taken for user edits.
 */
#include "ui/shell/LVGroupingPresetsPane.hpp"

#include <QAbstractItemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/LVGroupRulePresetsManager.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVGroupRulesEditor.hpp"
#include "ui/shell/LVText.hpp"
#include "util/Localization.hpp"

namespace {

// Uses the theme icon when the theme has one, and the short fallback text only when it does not;
// the tooltip is translated.
QToolButton* toolButton(QWidget* parent, const char* icon, const char* fallback, const char* tip) {
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon::fromTheme(icon));
    if (button->icon().isNull()) button->setText(fallback);
    button->setToolTip(lv::ui::text(tip));
    button->setAutoRaise(true);
    return button;
}

}  // namespace

LVGroupingPresetsPane::LVGroupingPresetsPane(LVGroupRulePresetsManager& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    list_ = new QListWidget(this);
    list_->setObjectName("GroupingPresetsList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // InternalMove lets rows be dragged only within the list; the drop reaches the store through
    // the model's rowsMoved signal below.
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    list_->setMaximumWidth(240);
    add_ = toolButton(this, "list-add", "+", "Add a preset");
    remove_ = toolButton(this, "list-remove", "-", "Remove the preset");
    duplicate_ = toolButton(this, "edit-copy", "Duplicate", "Duplicate the preset");
    up_ = toolButton(this, "go-up", "Up", "Move up");
    down_ = toolButton(this, "go-down", "Down", "Move down");
    rename_ = toolButton(this, "edit-rename", "Rename", "Rename the preset");
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (QToolButton* b : {add_, remove_, duplicate_, up_, down_, rename_}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(list_, 1);
    left->addLayout(buttons);

    auto* box = new QGroupBox(lv::ui::text("Rules"), this);
    rules_ = new LVGroupRulesEditor(box);
    auto* note = new QLabel(
        lv::ui::text("Each rule adds a level to the group tree, the first one at the top."), box);
    note->setWordWrap(true);
    note->setEnabled(false);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(rules_, 1);
    boxLayout->addWidget(note);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(box, 1);

    connect(add_, &QToolButton::clicked, this, &LVGroupingPresetsPane::addPreset);
    connect(remove_, &QToolButton::clicked, this, &LVGroupingPresetsPane::removePreset);
    connect(duplicate_, &QToolButton::clicked, this, &LVGroupingPresetsPane::duplicatePreset);
    connect(up_, &QToolButton::clicked, this, [this] { movePreset(-1); });
    connect(down_, &QToolButton::clicked, this, [this] { movePreset(1); });
    connect(rename_, &QToolButton::clicked, this, &LVGroupingPresetsPane::renamePreset);
    connect(list_, &QListWidget::currentRowChanged, this, &LVGroupingPresetsPane::selectionChanged);
    connect(list_, &QListWidget::itemChanged, this, &LVGroupingPresetsPane::nameEdited);
    connect(
        list_->model(), &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
            if (!reloading_) rowsDragged(first, last, destination);
        },
        // After the drop has finished with the list's rows: the store rebuilds them.
        Qt::QueuedConnection);
    // A rule edit replaces the selected preset in the store; with no row selected the edit goes
    // nowhere.
    rules_->onEdited = [this](const LVGroupRulePreset& edited) {
        const int row = selectedRow();
        if (row >= 0) store_.replacePresetAtIndex(std::size_t(row), edited);
    };

    // Only notifications posted by this store are followed.
    const void* sender = &store_;
    // The row number is remembered, not the preset: after a move or a removal the same position is
    // selected again, clamped by selectRow().
    auto follow = [this](const lvp::Notification&) {
        const int row = selectedRow();
        reload();
        selectRow(row);
    };
    lv::ui::observeNotification(this, std::string(kLVGroupRulePresetsDidChangeRules), sender,
                                follow);
    lv::ui::observeNotification(this, std::string(kLVGroupRulePresetsDidChangeCurrentRule), sender,
                                follow);
    reload();
    selectRow(int(store_.currentPresetIndex()));
}

int LVGroupingPresetsPane::selectedRow() const {
    return list_->currentRow();
}

// With an empty list nothing is selected and the rules editor keeps what it showed. Otherwise the
// row is clamped: with three presets, 5 becomes 2 and -1 becomes 0. selectionChanged() is called
// directly because setCurrentRow emits nothing when the row is already current, as it can be after
// reload().
void LVGroupingPresetsPane::selectRow(int row) {
    if (list_->count() == 0) return;
    row = std::clamp(row, 0, list_->count() - 1);
    list_->setCurrentRow(row);
    selectionChanged();
}

// The signal blocker stops clear() and the new items from emitting currentRowChanged and
// itemChanged, so neither the rules editor nor nameEdited() reacts to the rebuild; the caller
// restores the selection.
void LVGroupingPresetsPane::reload() {
    reloading_ = true;
    const QSignalBlocker block(list_);
    list_->clear();
    const std::size_t current = store_.currentPresetIndex();
    const auto& presets = store_.allPresets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(presets[i]->name()), list_);
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        if (i == current) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
    }
    reloading_ = false;
}

void LVGroupingPresetsPane::selectionChanged() {
    const int row = selectedRow();
    // A row the store has no preset for shows an empty preset, and the editor is disabled whenever
    // nothing is selected.
    if (LVGroupRulePresetRef preset = row >= 0 ? store_.presetAtIndex(std::size_t(row)) : nullptr)
        rules_->setPreset(*preset);
    else
        rules_->setPreset({});
    rules_->setEnabled(row >= 0);
    validateButtons();
}

// Up is off on the first row and Down on the last, so the buttons never give movePreset() a target
// outside the list.
void LVGroupingPresetsPane::validateButtons() {
    const int row = selectedRow();
    const bool selected = row >= 0;
    remove_->setEnabled(selected && store_.canRemovePreset());
    duplicate_->setEnabled(selected);
    rename_->setEnabled(selected);
    up_->setEnabled(selected && row > 0);
    down_->setEnabled(selected && row + 1 < list_->count());
}

void LVGroupingPresetsPane::addPreset() {
    // The new preset goes after the selection; with nothing selected, -1 + 1 puts it at index 0.
    // It is then selected and its name opened for editing.
    const std::size_t at = std::size_t(selectedRow() + 1);
    store_.insertPreset(store_.newPreset(), at);
    selectRow(int(at));
    renamePreset();
}

void LVGroupingPresetsPane::duplicatePreset() {
    const int row = selectedRow();
    if (row < 0) return;
    // An empty optional means the store made no copy and nothing changes; otherwise the copy goes
    // right after the original and is selected.
    std::optional<LVGroupRulePreset> copy = store_.duplicatePresetAtIndex(std::size_t(row));
    if (!copy) return;
    store_.insertPreset(std::move(*copy), std::size_t(row + 1));
    selectRow(row + 1);
}

void LVGroupingPresetsPane::removePreset() {
    const int row = selectedRow();
    if (row < 0 || !store_.canRemovePreset()) return;
    LVAlert alert;
    alert.style = LVAlert::Style::Warning;
    alert.messageText = lv::localized("Are you sure you want to remove the preset?");
    alert.informativeText = lv::localized("The preset will be removed from the list.");
    alert.buttons = {lv::localized("Remove"), lv::localized("Cancel")};
    // The row is looked up again when answered: the list may have changed meanwhile.
    LVGroupRulePresetRef asked = store_.presetAtIndex(std::size_t(row));
    LVAlertPresenter::shared().beginSheet(window(), alert, [this, asked](const LVAlertAnswer& a) {
        // Button 0 is Remove, the first in the list; any other answer leaves the presets alone.
        if (a.button != 0) return;
        // If the preset that was asked about is gone from the store, nothing is removed; otherwise
        // the same index is selected, which clamps to the new last row when the last preset went.
        const auto& presets = store_.allPresets();
        for (std::size_t i = 0; i < presets.size(); ++i)
            if (presets[i] == asked) {
                store_.removePresetAtIndex(i);
                selectRow(int(i));
                return;
            }
    });
}

void LVGroupingPresetsPane::movePreset(int delta) {
    const int row = selectedRow();
    // From row 1, delta +1 gives target 2 and toIndex 3; from row 2, delta -1 gives target 1 and
    // toIndex 1. The selection follows the index the store reports for the moved preset.
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= list_->count()) return;
    // The store's index is a drop position: in front of the row that ends up after the moved one.
    const std::size_t toIndex = std::size_t(delta > 0 ? target + 1 : target);
    lv::IndexSet moved = store_.movePresetsAtIndexes(lv::IndexSet(std::size_t(row)), toIndex);
    selectRow(int(moved.firstIndex()));
}

// The dragged rows first..last become one index set, and destination goes to the store as its drop
// position; the selection moves to where the store put the first of them.
void LVGroupingPresetsPane::rowsDragged(int first, int last, int destination) {
    lv::IndexSet indexes;
    for (int i = first; i <= last; ++i) indexes.add(std::size_t(i));
    // The list moved its own rows; the store's order is the one that counts and the list is
    // rebuilt from it by the notification.
    lv::IndexSet moved = store_.movePresetsAtIndexes(indexes, std::size_t(destination));
    if (!moved.empty()) selectRow(int(moved.firstIndex()));
}

void LVGroupingPresetsPane::renamePreset() {
    if (QListWidgetItem* item = list_->currentItem()) list_->editItem(item);
}

// Runs when a name edit is committed. The name is trimmed first, and the method stops at a signal
// during reload(), a row with no preset, or a name that has not changed.
void LVGroupingPresetsPane::nameEdited(QListWidgetItem* item) {
    if (reloading_ || !item) return;
    const int row = list_->row(item);
    LVGroupRulePresetRef preset = store_.presetAtIndex(std::size_t(row));
    if (!preset) return;
    LVGroupRulePreset renamed = *preset;
    renamed.setName(item->text().trimmed().toStdString());
    if (renamed.name() == preset->name()) return;
    LVError error;
    // An invalid name is put back in the list, with signals blocked so the revert does not call
    // this method again, and the store's error is shown in a sheet that needs no answer.
    if (!renamed.validateForSaving(&error)) {
        {
            const QSignalBlocker block(list_);
            item->setText(QString::fromStdString(preset->name()));
        }
        LVAlert alert;
        alert.style = LVAlert::Style::Critical;
        alert.messageText = error.description;
        alert.informativeText = error.recoverySuggestion;
        alert.buttons = {lv::localized("OK")};
        LVAlertPresenter::shared().beginSheet(window(), alert, nullptr);
        return;
    }
    store_.replacePresetAtIndex(std::size_t(row), std::move(renamed));
    selectRow(row);
}
