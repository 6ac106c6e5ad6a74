// LVGroupingPresetsPane: the preferences' grouping presets — the list of presets (rename in place,
// drag or the arrow buttons to reorder, add, duplicate, remove) and the rules of the selected one.
// Every edit goes straight to the store (LVGroupRulePresetsManager), which writes it to the
// settings and tells the group tree; the pane follows the store's notifications, so edits made
// elsewhere show here too. The current preset (chosen in the group tree) is shown in bold.
#pragma once

#include <QWidget>

class LVGroupRulePresetsManager;
class LVGroupRulesEditor;
class QListWidget;
class QListWidgetItem;
class QToolButton;

class LVGroupingPresetsPane : public QWidget {
    Q_OBJECT
  public:
    explicit LVGroupingPresetsPane(LVGroupRulePresetsManager& store, QWidget* parent = nullptr);

    // -1 when nothing is selected.
    int selectedRow() const;
    void selectRow(int row);

    // The commands of the buttons.
    void addPreset();
    void duplicatePreset();
    // Asks first; the store removes the preset when the answer is "Remove".
    void removePreset();
    void movePreset(int delta);
    // Starts editing the selected preset's name in the list.
    void renamePreset();

    QListWidget* presetList() const { return list_; }
    LVGroupRulesEditor* rulesEditor() const { return rules_; }
    QToolButton* removeButton() const { return remove_; }

  private:
    void reload();
    void selectionChanged();
    void nameEdited(QListWidgetItem* item);
    void rowsDragged(int first, int last, int destination);
    void validateButtons();

    LVGroupRulePresetsManager& store_;
    QListWidget* list_;
    LVGroupRulesEditor* rules_;
    QToolButton* add_;
    QToolButton* remove_;
    QToolButton* duplicate_;
    QToolButton* up_;
    QToolButton* down_;
    QToolButton* rename_;
    bool reloading_ = false;
};
