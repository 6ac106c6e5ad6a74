// The group tree panel: the outline of groups, its selection rule and the grouping-preset pop-up.
#include "ui/panels/LVGroupTreePanel.hpp"

#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

#include "library/LVBrowserGroup.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "library/LVGroupRulePresetsManager.hpp"
#include "library/LVPhotoCount.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "util/Localization.hpp"

namespace {

// The item data role holding the index into nodes_ of the group a row shows.
constexpr int kNodeRole = Qt::UserRole;

QString text(std::string_view english) {
    return QString::fromStdString(lv::localized(english));
}

}  // namespace

// Delegates to the full constructor with the shared preset manager and file container.
LVGroupTreePanel::LVGroupTreePanel(QWidget* parent)
    : LVGroupTreePanel(LVGroupRulePresetsManager::defaultManager(),
                       LVFileContainer::sharedContainer(), parent) {}

// presets_ and photos_ are held by reference, so both must outlive the panel.
LVGroupTreePanel::LVGroupTreePanel(LVGroupRulePresetsManager& presets, LVFileContainer& photos,
                                   QWidget* parent)
    : QWidget(parent),
      presets_(presets),
      photos_(photos),
      popup_(new QComboBox),
      tree_(new QTreeWidget) {
    // Column 0 holds the title and icon, column 1 the photo count.
    tree_->setColumnCount(2);
    tree_->setHeaderHidden(true);
    tree_->header()->setStretchLastSection(false);
    // The title column takes the spare width; the count column only as much as its text needs.
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Several groups may be chosen at once; userSelectionChanged() then drops any whose ancestor
    // is chosen too.
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setUniformRowHeights(true);
    tree_->setFrameShape(QFrame::NoFrame);
    // Narrow steps keep nested titles whole in a narrow panel.
    tree_->setIndentation(12);

    tree_->setAccessibleName(text("Groups"));
    popup_->setAccessibleName(text("Grouping Preset"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(popup_);
    layout->addWidget(tree_, 1);

    connect(tree_, &QTreeWidget::itemSelectionChanged, this,
            &LVGroupTreePanel::userSelectionChanged);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // at is in viewport coordinates; requestContextMenu maps it to the screen.
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = tree_->itemAt(at);
        // The Menu key asks for the current row.
        if (!item) item = tree_->currentItem();
        requestContextMenu(item, at);
    });
    // Shift+F10 opens the menu from the keyboard, and only while the tree itself has focus.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), tree_);
    menuKey->setContext(Qt::WidgetShortcut);
    connect(menuKey, &QShortcut::activated, this, [this] {
        QTreeWidgetItem* item = tree_->currentItem();
        if (item) requestContextMenu(item, tree_->visualItemRect(item).center());
    });
    // activated fires only for the user's choice, not for setCurrentIndex in rebuildPopup().
    connect(popup_, &QComboBox::activated, this, [this](int position) {
        const int tag = popup_->itemData(position).toInt();
        if (tag == kManagePresetsTag) {
            // The pop-up keeps showing the current preset.
            rebuildPopup();
            emit managePresetsRequested();
        } else if (tag >= 0) {
            // Only the manager is told here; the tree is regrouped when it posts its current-rule
            // notification.
            presets_.setCurrentPresetIndex(static_cast<std::size_t>(tag));
        }
    });

    // Each observation listens to one sender: rule edits rebuild the pop-up, a new current preset
    // regroups everything, and added or removed files update the existing groups.
    lv::ui::observeNotification(this, std::string(kLVGroupRulePresetsDidChangeRules), &presets_,
                                [this](const lvp::Notification&) { rebuildPopup(); });
    lv::ui::observeNotification(this, std::string(kLVGroupRulePresetsDidChangeCurrentRule),
                                &presets_,
                                [this](const lvp::Notification&) { currentPresetChanged(); });
    lv::ui::observeNotification(
        this, std::string(kLVFileContainerDidAddFiles), &photos_,
        [this](const lvp::Notification& n) { noteItemsWereAdded(LVFileNotification::files(n)); });
    lv::ui::observeNotification(
        this, std::string(kLVFileContainerDidRemoveFiles), &photos_,
        [this](const lvp::Notification& n) { noteItemsWereRemoved(LVFileNotification::files(n)); });

    // The pop-up comes first, then the groups and rows; the root is expanded and selected quietly,
    // so construction posts no selection change.
    rebuildPopup();
    reloadData();
    tree_->expandToDepth(0);
    selectRowsQuietly(lv::IndexSet(0));
}

// ---- Rows ----

std::vector<QTreeWidgetItem*> LVGroupTreePanel::rows() const {
    std::vector<QTreeWidgetItem*> result;
    // itemBelow skips the children of collapsed items, so row numbers count only visible rows and
    // shift when a group is expanded or collapsed.
    for (QTreeWidgetItem* item = tree_->topLevelItem(0); item != nullptr;
         item = tree_->itemBelow(item)) {
        result.push_back(item);
    }
    return result;
}

std::size_t LVGroupTreePanel::numberOfRows() const {
    return rows().size();
}

LVGroupRef LVGroupTreePanel::groupAtRow(std::size_t row) const {
    const auto all = rows();
    // A row past the end gives null.
    if (row >= all.size()) return nullptr;
    // The row's role value is its group's position in nodes_.
    return nodes_[all[row]->data(0, kNodeRole).toULongLong()];
}

lv::IndexSet LVGroupTreePanel::selectedGroupIndexes() const {
    lv::IndexSet selected;
    const auto all = rows();
    for (std::size_t row = 0; row < all.size(); ++row) {
        if (all[row]->isSelected()) selected.add(row);
    }
    return selected;
}

std::vector<LVGroupRef> LVGroupTreePanel::selectedGroups() const {
    std::vector<LVGroupRef> groups;
    for (std::size_t row : selectedGroupIndexes()) groups.push_back(groupAtRow(row));
    return groups;
}

void LVGroupTreePanel::selectRowsQuietly(const lv::IndexSet& selection) {
    // With the flag set, userSelectionChanged() ignores the tree's signals, so nothing is posted
    // for these changes.
    ignoreSelectionChanges_ = true;
    const auto all = rows();
    tree_->clearSelection();
    for (std::size_t row : selection) {
        // Rows past the end are skipped.
        if (row < all.size()) all[row]->setSelected(true);
    }
    if (!selection.empty() && selection.firstIndex() < all.size()) {
        // NoUpdate moves the keyboard's current row to the first chosen row without changing the
        // selection just set.
        tree_->setCurrentItem(all[selection.firstIndex()], 0, QItemSelectionModel::NoUpdate);
    }
    ignoreSelectionChanges_ = false;
}

bool LVGroupTreePanel::selectRows(const lv::IndexSet& selection) {
    const lv::IndexSet before = selectedGroupIndexes();
    ignoreSelectionChanges_ = true;
    const auto all = rows();
    tree_->clearSelection();
    for (std::size_t row : selection) {
        if (row < all.size()) all[row]->setSelected(true);
    }
    ignoreSelectionChanges_ = false;
    // Runs the ancestor rule and posts once for the whole selection, unlike selectRowsQuietly; the
    // result compares the pruned selection with the one before.
    userSelectionChanged();
    return selectedGroupIndexes() != before;
}

void LVGroupTreePanel::userSelectionChanged() {
    if (ignoreSelectionChanges_) return;
    // Keep only rows none of whose ancestors is selected too.
    const QList<QTreeWidgetItem*> proposed = tree_->selectedItems();
    // Example: choosing "Photos" and its child "2019" keeps only "Photos"; ancestors are checked
    // against the selection as proposed, before any row is dropped.
    const std::unordered_set<QTreeWidgetItem*> chosen(proposed.begin(), proposed.end());
    ignoreSelectionChanges_ = true;
    for (QTreeWidgetItem* item : proposed) {
        // Every ancestor counts, not just the parent, so a grandchild is dropped when its
        // grandparent is chosen.
        for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
            if (chosen.count(up) != 0) {
                item->setSelected(false);
                break;
            }
        }
    }
    ignoreSelectionChanges_ = false;
    postSelectionChange();
}

void LVGroupTreePanel::postSelectionChange() {
    // Observers through the notification center and Qt connections both hear of the change.
    lvp::NotificationCenter::defaultCenter().post(std::string(kLVTreePanelDidChangeSelection),
                                                  this);
    emit selectionChanged();
}

// ---- Building ----

void LVGroupTreePanel::reloadFolders() {
    // Regroups every file of the container from scratch with the current preset's rules.
    root_ = LVGroup::groupWithItems(photos_.allFiles(), presets_.currentPreset()->rules());
    root_->setTitle(lv::localized("Photos"));
    root_->makeGroups();
}

void LVGroupTreePanel::reloadData() {
    reloadFolders();
    reloadOutline();
}

void LVGroupTreePanel::requestContextMenu(QTreeWidgetItem* item, const QPoint& viewportPosition) {
    if (!item) return;
    // The item must belong to the current tree, whose role values index nodes_.
    const LVGroupRef& group = nodes_[item->data(0, kNodeRole).toULongLong()];
    emit contextMenuRequested(group, tree_->viewport()->mapToGlobal(viewportPosition));
}

void LVGroupTreePanel::setFilterPredicate(std::optional<LVPredicate> predicate) {
    // The photo list asks with every change it shows; the counts are redone only for a new
    // filter (the tree redoes them itself when photos come and go).
    if (predicate == filter_) return;
    filter_ = std::move(predicate);
    updateCounts();
}

QString LVGroupTreePanel::countText(const LVGroup& group) const {
    const std::size_t all = group.numberOfItems();
    // Without a filter the count is the group's full size.
    if (!filter_) return QString::number(all);
    const std::size_t kept = keptCount(group);
    // "16 of 16" says nothing "16" does not, and takes the title's room.
    if (kept == all) return QString::number(all);
    return QString::fromStdString(
        lv::formatText(lv::localized("%@ of %@"), {std::to_string(kept), std::to_string(all)}));
}

std::size_t LVGroupTreePanel::keptCount(const LVGroup& group) const {
    std::size_t kept = 0;
    // kept_ holds the photos that pass the filter, so each file adds 0 or 1; example: 12 of a
    // group's 16 kept gives "12 of 16".
    for (const LVFileRef& f : group.groupItems()) kept += kept_.count(f.get());
    return kept;
}

void LVGroupTreePanel::setSpokenText(QTreeWidgetItem* item, const LVGroup& group) const {
    // A screen reader reads the row as one phrase, the count in words ("Holiday, 12 photos").
    const std::size_t all = group.numberOfItems();
    // Without a filter every photo counts as kept.
    const std::size_t kept = filter_ ? keptCount(group) : all;
    const std::string count = kept == all
                                  ? lv::photoCountText(all)
                                  : lv::formatText(lv::localized("%@ of %@ photos"),
                                                   {std::to_string(kept), std::to_string(all)});
    // Stored on column 0 so a screen reader hears the title and the count together.
    item->setData(0, Qt::AccessibleTextRole,
                  item->text(0) + QStringLiteral(", ") + QString::fromStdString(count));
}

QString LVGroupTreePanel::countTextAtRow(std::size_t row) const {
    const auto all = rows();
    return row < all.size() ? all[row]->text(1) : QString();
}

void LVGroupTreePanel::updateCounts() {
    // Each photo is judged once; the groups then only count.
    kept_.clear();
    // The filter runs once per photo of the root; the groups below only look up membership in
    // kept_.
    if (filter_ && root_)
        for (const LVFileRef& f : root_->groupItems())
            if (filter_->evaluate(*f)) kept_.insert(f.get());
    // Every row, collapsed ones too.
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
        const LVGroup& group = *nodes_[(*it)->data(0, kNodeRole).toULongLong()];
        (*it)->setText(1, countText(group));
        setSpokenText(*it, group);
    }
}

void LVGroupTreePanel::addRows(QTreeWidgetItem* parent, const LVGroupRef& group) {
    // The browser group supplies the title and icon name shown for the row.
    const auto browserGroup = LVBrowserGroup::groupWithGroup(group);
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(browserGroup->browserGroupTitle()));
    item->setToolTip(0, item->text(0));  // a title the panel is too narrow for
    item->setIcon(0,
                  QIcon::fromTheme(QString::fromUtf8(browserGroup->browserGroupIconName().data(),
                                                     browserGroup->browserGroupIconName().size())));
    // The unfiltered count; reloadOutline() redoes all counts afterwards when a filter is set.
    item->setText(1, QString::number(group->numberOfItems()));
    setSpokenText(item, *group);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setForeground(1, palette().brush(QPalette::PlaceholderText));
    // The index is nodes_.size() taken before the push, so it is the group's own position: the
    // root gets 0, its first child 1.
    item->setData(0, kNodeRole, QVariant::fromValue<qulonglong>(nodes_.size()));
    nodes_.push_back(group);
    if (parent != nullptr) {
        parent->addChild(item);
    } else {
        tree_->addTopLevelItem(item);
    }
    // Depth-first, parents before children, so nodes_ follows the tree's top-to-bottom order.
    for (const LVGroupRef& child : group->groups()) addRows(item, child);
}

void LVGroupTreePanel::reloadOutline() {
    // Expanded groups stay expanded.
    std::unordered_set<const LVGroup*> expanded;
    // Expansion is remembered by group pointer; only visible rows are checked, so an expanded
    // group inside a collapsed one is not remembered.
    for (QTreeWidgetItem* item : rows()) {
        if (item->isExpanded())
            expanded.insert(nodes_[item->data(0, kNodeRole).toULongLong()].get());
    }
    // Clearing and refilling the tree emits selection signals; the flag keeps them from posting a
    // change.
    ignoreSelectionChanges_ = true;
    tree_->clear();
    nodes_.clear();
    if (root_) addRows(nullptr, root_);
    // Counts from addRows ignore the filter, so with a filter set they are redone for the new
    // rows.
    if (filter_) updateCounts();
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
        if (expanded.count(nodes_[(*it)->data(0, kNodeRole).toULongLong()].get()) != 0) {
            (*it)->setExpanded(true);
        }
    }
    ignoreSelectionChanges_ = false;
}

void LVGroupTreePanel::noteItemsWereAdded(const LVFileArray& files) {
    // Nothing to do without files or before any grouping exists.
    if (files.empty() || !root_) return;
    // The selection is kept as groups, not rows, because new groups can shift row numbers.
    const std::vector<LVGroupRef> selected = selectedGroups();
    root_->addItems(files);
    reloadOutline();
    // The same groups, wherever their rows are now.
    lv::IndexSet found;
    const auto all = rows();
    for (std::size_t row = 0; row < all.size(); ++row) {
        const LVGroupRef& group = nodes_[all[row]->data(0, kNodeRole).toULongLong()];
        if (std::find(selected.begin(), selected.end(), group) != selected.end()) found.add(row);
    }
    // None of the chosen groups has a row any more, so the root is expanded, selected and the
    // change posted.
    if (found.empty()) {
        if (tree_->topLevelItemCount() > 0) tree_->topLevelItem(0)->setExpanded(true);
        selectRowsQuietly(lv::IndexSet(0));
        postSelectionChange();
    } else {
        // The same groups stay chosen, so no change is posted.
        selectRowsQuietly(found);
    }
}

void LVGroupTreePanel::noteItemsWereRemoved(const LVFileArray& files) {
    if (files.empty() || !root_) return;
    const lv::IndexSet before = selectedGroupIndexes();
    root_->removeItems(files);
    reloadOutline();
    const std::size_t count = numberOfRows();
    lv::IndexSet after;
    bool moved = false;
    // Example: rows 2 and 5 chosen and four rows left gives rows 2 and 3, and since one moved the
    // change is posted.
    for (std::size_t row : before) {
        if (row < count) {
            after.add(row);
        } else if (count > 0) {
            after.add(count - 1);
            moved = true;
        }
    }
    bool rootChosen = false;
    // When no chosen row survives, the root row is chosen.
    if (after.empty() && count > 0) {
        after.add(0);
        rootChosen = true;
    }
    selectRowsQuietly(after);
    // When every chosen row number still exists, nothing is posted.
    if (moved || rootChosen || count == 0) postSelectionChange();
}

void LVGroupTreePanel::currentPresetChanged() {
    if (root_) {
        // The existing root takes the new rules; regrouping is skipped when it holds no photos.
        root_->setGroupRules(presets_.currentPreset()->rules());
        if (root_->numberOfItems() > 0) root_->makeGroups();
    } else {
        reloadFolders();
    }
    reloadOutline();
    tree_->expandToDepth(0);
    // Regrouping changes the groups, so the root is chosen and the change posted even if the row
    // numbers match.
    selectRowsQuietly(lv::IndexSet(0));
    rebuildPopup();
    postSelectionChange();
}

void LVGroupTreePanel::rebuildPopup() {
    // Blocked so that clearing and refilling do not emit index changes.
    const QSignalBlocker block(popup_);
    popup_->clear();
    const auto& all = presets_.allPresets();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Item data is the preset's index; the last item carries kManagePresetsTag instead.
        popup_->addItem(QString::fromStdString(all[i]->name()), static_cast<int>(i));
    }
    popup_->insertSeparator(popup_->count());
    popup_->addItem(text("Manage Presets…"), kManagePresetsTag);
    // findData gives -1 when the current index matches no item, leaving the pop-up without a
    // current item.
    popup_->setCurrentIndex(popup_->findData(static_cast<int>(presets_.currentPresetIndex())));
}
