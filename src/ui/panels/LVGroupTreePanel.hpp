// LVGroupTreePanel: the sidebar of the photo list — a tree of groups built by the current grouping
// preset under one root titled "Photos" that holds every photo, each row with the group's icon,
// title and number of photos — and, above it, the pop-up that switches grouping presets.
//
// Selecting rows chooses which groups the browser shows: every change of the shown groups posts
// kLVTreePanelDidChangeSelection (object: the panel) in the default notification centre and emits
// selectionChanged(). A group and one of its subgroups are never selected together: the ancestor
// wins.
//
// The panel keeps the tree current by itself: it listens to the photo list (LVFileContainer's
// add and remove notifications) and to the grouping presets (rules and current preset changed).
// "Manage Presets…" in the pop-up emits managePresetsRequested() for the preferences window.
//
// Each row counts its group's photos; while the photo list is filtered (setFilterPredicate) a
// group the filter thins reads "12 of 340": the photos the filter keeps, of all. A right click on a
// row, the Menu key or Shift+F10 asks for the row's context menu (contextMenuRequested()).
// Assistive technology reads each row as its title and count in words ("Holiday, 12 photos").
//
// Ownership: the presets manager and the photo list are not owned and must outlive the panel.
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "library/LVFile.hpp"
#include "library/LVGroup.hpp"
#include "library/LVPredicate.hpp"
#include "util/IndexSet.hpp"

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class QPoint;
class LVFileContainer;
class LVGroupRulePresetsManager;

inline constexpr std::string_view kLVTreePanelDidChangeSelection =
    "kLVTreePanelViewControllerDidChangeSelection";

class LVGroupTreePanel : public QWidget {
    Q_OBJECT

  public:
    // Tag of the pop-up's "Manage Presets…" item.
    static constexpr int kManagePresetsTag = -1;

    explicit LVGroupTreePanel(QWidget* parent = nullptr);
    LVGroupTreePanel(LVGroupRulePresetsManager& presets, LVFileContainer& photos,
                     QWidget* parent = nullptr);

    // Outline rows (counted over the rows shown, from 0 for the root).
    lv::IndexSet selectedGroupIndexes() const;
    // The groups of the selected rows, in row order.
    std::vector<LVGroupRef> selectedGroups() const;
    // Selects rows as a user would (the ancestor rule applies); returns whether the shown groups
    // changed.
    bool selectRows(const lv::IndexSet& rows);
    std::size_t numberOfRows() const;
    LVGroupRef groupAtRow(std::size_t row) const;
    const LVGroupRef& rootGroup() const { return root_; }

    // Rebuilds the root from the photo list; reloadData() also reloads the outline.
    void reloadFolders();
    void reloadData();
    void noteItemsWereAdded(const LVFileArray& files);
    void noteItemsWereRemoved(const LVFileArray& files);

    // The filter the counts follow; nullopt: none (plain counts).
    void setFilterPredicate(std::optional<LVPredicate> predicate);
    // The text beside a row's title ("340", or "12 of 340" while filtered).
    QString countTextAtRow(std::size_t row) const;

    QComboBox* presetPopup() const { return popup_; }
    QTreeWidget* outline() const { return tree_; }

  signals:
    void selectionChanged();
    void managePresetsRequested();
    void contextMenuRequested(const LVGroupRef& group, const QPoint& globalPosition);

  private:
    void reloadOutline();
    void addRows(QTreeWidgetItem* parent, const LVGroupRef& group);
    void rebuildPopup();
    void currentPresetChanged();
    void userSelectionChanged();
    void selectRowsQuietly(const lv::IndexSet& rows);
    std::vector<QTreeWidgetItem*> rows() const;
    void postSelectionChange();
    QString countText(const LVGroup& group) const;
    std::size_t keptCount(const LVGroup& group) const;
    void setSpokenText(QTreeWidgetItem* item, const LVGroup& group) const;
    void updateCounts();
    void requestContextMenu(QTreeWidgetItem* item, const QPoint& viewportPosition);

    LVGroupRulePresetsManager& presets_;
    LVFileContainer& photos_;
    LVGroupRef root_;
    std::vector<LVGroupRef> nodes_;  // the outline's groups; items keep their position
    QComboBox* popup_;
    QTreeWidget* tree_;
    bool ignoreSelectionChanges_ = false;
    std::optional<LVPredicate> filter_;
    std::unordered_set<const LVFile*> kept_;  // the photos the filter keeps
};
