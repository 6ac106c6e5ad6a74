// The browser grid's accessible interfaces: the list, its group sections and its photos.
#include "ui/browser/LVBrowserViewAccessible.hpp"

#include <QAccessibleWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "library/LVFilterProperty.hpp"
#include "library/LVPhotoCount.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/common/Accessibility.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// More selection changes than this at once (select all) are announced as one change of the list.
constexpr std::size_t kSelectionEventsLimit = 64;

// Converts the localized text for an English key into a QString, as every label and mark in this
// file needs.
QString localizedQ(std::string_view english) {
    return QString::fromStdString(lv::localized(english));
}

// The menu title of a constant of a filter row ("3 stars", "Red"): the filter bar's own words.
QString constantTitle(std::string_view filterKey, std::int64_t value) {
    // Looks the filter row up by key; an unknown key or a value matching no constant's tag gives
    // an empty string, and the first constant whose tag equals the value wins, so a rating of 3
    // reads as the row's own title for 3, such as "3 stars".
    const LVFilterProperty* property = LVFilterProperty::propertyForKey(filterKey);
    if (!property) return {};
    for (const LVFilterConstant& c : property->constants)
        if (c.tag == value) return localizedQ(c.title);
    return {};
}

// Skips empty parts so a missing piece leaves no stray separator: {"IMG_1", ""} gives "IMG_1",
// while {"IMG_1", "2 photos"} gives "IMG_1, 2 photos".
QString joined(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept << p;
    return kept.join(QStringLiteral(", "));
}

// Declared ahead because the item and group interfaces need the list's type before its definition.
class LVBrowserViewAccessible;

// Defined after the list class; the parent and child lookups of items and groups go through it.
LVBrowserViewAccessible* listInterface(LVBrowserView* view);

// One photo of the grid.
class LVBrowserItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    // Holds the view through a QPointer and the item through a weak pointer plus its address, so
    // the interface owns nothing and notices when either goes.
    LVBrowserItemAccessible(LVBrowserView* view, const LVBrowserItemRef& item)
        : view_(view), item_(item), raw_(item.get()) {}

    // Where the item is shown now; lv::kIndexNotFound once it is gone.
    std::size_t index() const {
        // The item records its own position in browserIndex; that number is believed only while
        // the view is alive, the item still exists, and the view holds this very object at that
        // position. After a reload or a removal the answer becomes lv::kIndexNotFound.
        const LVBrowserItemRef item = item_.lock();
        if (!view_ || item.get() != raw_ || !item) return lv::kIndexNotFound;
        const auto at = static_cast<std::size_t>(item->browserIndex);
        return view_->itemAtIndex(at).get() == raw_ ? at : lv::kIndexNotFound;
    }

    // Validity follows index(), which is what lets contentsChanged() and cached() find and
    // unregister interfaces of photos no longer shown.
    bool isValid() const override { return index() != lv::kIndexNotFound; }
    // No QObject stands behind a cell, so the list's widget matching by object() never mistakes an
    // item for the button or scroll bar.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    // Name reads the title and subtitle; Description lists the marks drawn on the picture; any
    // other text role, or a gone item, gives an empty string.
    QString text(QAccessible::Text t) const override {
        const std::size_t at = index();
        if (at == lv::kIndexNotFound) return {};
        const LVBrowserItem& item = *view_->itemAtIndex(at);
        if (t == QAccessible::Name)
            return joined({QString::fromStdString(item.browserItemTitle()),
                           QString::fromStdString(item.browserItemSubtitle())});
        if (t != QAccessible::Description) return {};
        // What the cell draws on the picture, in the filter bar's words.
        QStringList marks;
        // A rating or label below 1 counts as none and adds nothing; a label adds only when its
        // colour has a title, formatted as "%@ label", for example "Red label".
        if (const auto rating = item.browserItemRating(); rating && *rating >= 1)
            marks << constantTitle("filteredRating", *rating);
        if (const auto label = item.browserItemLabel(); label && *label >= 1) {
            const QString colour = constantTitle("filteredLabel", *label);
            if (!colour.isEmpty())
                marks << QString::fromStdString(
                    lv::formatText(lv::localized("%@ label"), {colour.toStdString()}));
        }
        if (item.pairedFile) marks << localizedQ("RAW+JPEG");
        if (item.isBrowserItemUnreadable()) marks << localizedQ("Cannot be read");
        return joined(marks);
    }

    // Cell frames are in viewport coordinates; accessibility wants screen coordinates, so the
    // frame's corner is mapped to global and the size kept.
    QRect rect() const override {
        const std::size_t at = index();
        if (at == lv::kIndexNotFound) return {};
        const QRect frame = view_->cellFrameAtIndex(at);
        return {view_->viewport()->mapToGlobal(frame.topLeft()), frame.size()};
    }

    // A gone item reports only invalid. Focused needs both the widget's focus and being the
    // current item, matching the frame the grid draws only while it has the focus; offscreen means
    // the cell misses the visible area.
    QAccessible::State state() const override {
        QAccessible::State s;
        const std::size_t at = index();
        if (at == lv::kIndexNotFound) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = view_->selectionIndexes().contains(at);
        s.focused = view_->hasFocus() && view_->currentIndex() == at;
        s.invisible = !view_->isVisible();
        s.offscreen = !view_->cellFrameAtIndex(at).intersects(view_->viewport()->rect());
        s.multiSelectable = view_->allowsMultipleSelection();
        return s;
    }

    // Only the action interface is offered; every other interface type gives null.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        return {pressAction(), setFocusAction(), showMenuAction()};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    // Press replaces the selection with this item and scrolls to it. Set focus gives the grid the
    // keyboard first so the current frame shows, then moves the current item without selecting it.
    // Show menu keeps an existing selection that already holds the item, otherwise selects just
    // this one, then asks for the menu at the selection's first cell.
    void doAction(const QString& name) override {
        const std::size_t at = index();
        if (at == lv::kIndexNotFound) return;
        if (name == pressAction()) {
            view_->selectIndex(at, false, true);
        } else if (name == setFocusAction()) {
            view_->setFocus(Qt::OtherFocusReason);
            view_->setCurrentIndex(at);
        } else if (name == showMenuAction()) {
            if (!view_->selectionIndexes().contains(at)) view_->selectIndex(at, false, true);
            view_->requestContextMenu();
        }
    }

  private:
    // Goes null when the view is destroyed, which every method checks through index().
    QPointer<LVBrowserView> view_;
    std::weak_ptr<LVBrowserItem> item_;
    const LVBrowserItem* raw_;
};

// One section of the grid (shown while the grid shows group headers).
class LVBrowserGroupAccessible : public QAccessibleInterface {
  public:
    LVBrowserGroupAccessible(LVBrowserView* view, const LVBrowserGroupRef& group)
        : view_(view), group_(group), raw_(group.get()) {}

    // Unlike items, the group's recorded position is range-checked here before the groups vector
    // is indexed.
    std::size_t index() const {
        const LVBrowserGroupRef group = group_.lock();
        if (!view_ || !group || group.get() != raw_) return lv::kIndexNotFound;
        const auto at = static_cast<std::size_t>(group->browserIndex);
        return at < view_->groups().size() && view_->groups()[at].get() == raw_
                   ? at
                   : lv::kIndexNotFound;
    }
    // An empty range for a gone group, so childCount() is 0 and rect() is empty.
    LVLayoutMatrix::Range items() const {
        const std::size_t at = index();
        return at == lv::kIndexNotFound ? LVLayoutMatrix::Range{}
                                        : view_->layoutMatrix().itemsRangeOfGroupAtIndex(at);
    }

    bool isValid() const override { return index() != lv::kIndexNotFound; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int i) const override;
    int childCount() const override { return static_cast<int>(items().length); }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    void setText(QAccessible::Text, const QString&) override {}

    // The title joined with the photo count text; only Name has text.
    QString text(QAccessible::Text t) const override {
        const std::size_t at = index();
        if (t != QAccessible::Name || at == lv::kIndexNotFound) return {};
        const LVBrowserGroup& group = *view_->groups()[at];
        return joined({QString::fromStdString(group.browserGroupTitle()),
                       QString::fromStdString(lv::photoCountText(group.numberOfItems))});
    }

    // Joins the header with the first and last cells; since each group starts on a fresh row, this
    // covers the whole section. A group with no items gives an empty rect.
    QRect rect() const override {
        const LVLayoutMatrix::Range range = items();
        if (range.length == 0) return {};
        const QRect area = view_->rectForGroupHeader(index())
                               .united(view_->cellFrameAtIndex(range.first))
                               .united(view_->cellFrameAtIndex(range.end() - 1));
        return {view_->viewport()->mapToGlobal(area.topLeft()), area.size()};
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const LVLayoutMatrix::Range range = items();
        s.invisible = !view_->isVisible();
        s.offscreen = !view_->viewport()->rect().intersects(
            view_->rectForGroupHeader(index()).united(view_->cellFrameAtIndex(range.end() - 1)));
        return s;
    }

  private:
    QPointer<LVBrowserView> view_;
    std::weak_ptr<LVBrowserGroup> group_;
    const LVBrowserGroup* raw_;
};

// The grid itself. It owns the registrations of the interfaces it hands out.
class LVBrowserViewAccessible : public QAccessibleWidget {
  public:
    // Exposed with the List role; its children are either groups or photos, depending on
    // sectioned().
    explicit LVBrowserViewAccessible(LVBrowserView* view)
        : QAccessibleWidget(view, QAccessible::List) {}
    // Every interface this list registered through cached() is unregistered here, so none outlives
    // the list.
    ~LVBrowserViewAccessible() override {
        for (const auto& [key, id] : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    LVBrowserView* view() const { return static_cast<LVBrowserView*>(widget()); }
    // With headers shown, photos hang under group sections; without them, directly under the list.
    bool sectioned() const { return view()->showGroupHeaders(); }

    // One interface per item object, reused across calls; null when the view has no item at the
    // index.
    QAccessibleInterface* itemInterface(std::size_t index) {
        const LVBrowserItemRef item = view()->itemAtIndex(index);
        if (!item) return nullptr;
        return cached(item.get(), [&] { return new LVBrowserItemAccessible(view(), item); });
    }
    QAccessibleInterface* groupInterface(std::size_t index) {
        if (index >= view()->groups().size()) return nullptr;
        const LVBrowserGroupRef& group = view()->groups()[index];
        return cached(group.get(), [&] { return new LVBrowserGroupAccessible(view(), group); });
    }

    // The widgets the grid shows besides its cells: the message's button, the scroll bar.
    std::vector<QWidget*> extraWidgets() const {
        std::vector<QWidget*> widgets;
        if (view()->messageButton()->isVisible()) widgets.push_back(view()->messageButton());
        if (view()->verticalScrollBar()->isVisible())
            widgets.push_back(view()->verticalScrollBar());
        return widgets;
    }
    int cellChildren() const {
        return static_cast<int>(sectioned() ? view()->groups().size() : view()->numberOfItems());
    }

    int childCount() const override {
        return cellChildren() + static_cast<int>(extraWidgets().size());
    }
    // The method is const, but handing out a child may create and register an interface in ids_,
    // hence the cast.
    QAccessibleInterface* child(int i) const override {
        auto* self = const_cast<LVBrowserViewAccessible*>(this);
        if (i < 0) return nullptr;
        if (i < cellChildren())
            return sectioned() ? self->groupInterface(std::size_t(i))
                               : self->itemInterface(std::size_t(i));
        // With 10 photos unsectioned and both widgets shown: child(10) is the button, child(11)
        // the scroll bar, child(12) null.
        const auto widgets = extraWidgets();
        const auto extra = std::size_t(i - cellChildren());
        return extra < widgets.size() ? QAccessible::queryAccessibleInterface(widgets[extra])
                                      : nullptr;
    }
    // A photo is a direct child only while the list is unsectioned and a group only while it is
    // sectioned; otherwise -1. Widgets are matched by their object.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (auto* item = dynamic_cast<const LVBrowserItemAccessible*>(child))
            return sectioned() ? -1 : static_cast<int>(item->index());
        if (auto* group = dynamic_cast<const LVBrowserGroupAccessible*>(child))
            return sectioned() ? static_cast<int>(group->index()) : -1;
        const auto widgets = extraWidgets();
        for (std::size_t i = 0; i < widgets.size(); ++i)
            if (child->object() == widgets[i]) return cellChildren() + static_cast<int>(i);
        return -1;
    }
    // The extra widgets are tested first, in global coordinates; then the point is mapped to the
    // viewport. Sectioned, the hit returns the photo's group rather than the photo; headers and
    // gaps give null.
    QAccessibleInterface* childAt(int x, int y) const override {
        auto* self = const_cast<LVBrowserViewAccessible*>(this);
        for (QWidget* w : extraWidgets())
            if (QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(w);
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const std::size_t item = view()->itemIndexAtPoint(at);
        if (item == lv::kIndexNotFound) return nullptr;
        if (!sectioned()) return self->itemInterface(item);
        return self->groupInterface(view()->layoutMatrix().groupIndexFromItemIndex(item));
    }
    // Only while the grid has the keyboard and a current photo exists.
    QAccessibleInterface* focusChild() const override {
        const std::size_t current = view()->currentIndex();
        if (!view()->hasFocus() || current == lv::kIndexNotFound) return nullptr;
        return const_cast<LVBrowserViewAccessible*>(this)->itemInterface(current);
    }

    // A name set on the widget wins over "Photos"; the description falls back to the centred
    // message only while no items are shown.
    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) s = localizedQ("Photos");
        // With nothing shown, what the grid says instead ("Drop photos or folders here").
        if (t == QAccessible::Description && s.isEmpty() && view()->numberOfItems() == 0)
            s = view()->messageString();
        return s;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiSelectable = view()->allowsMultipleSelection();
        s.extSelectable = view()->allowsMultipleSelection();
        return s;
    }

    // ---- Announcements ----

    void contentsChanged() {
        // Interfaces of photos and groups no longer shown go.
        for (auto it = ids_.begin(); it != ids_.end();) {
            // Unregisters every interface whose photo or group is no longer shown, so ids_ keeps
            // no dead addresses that a new object could reuse.
            QAccessibleInterface* iface = QAccessible::accessibleInterface(it->second);
            if (iface && iface->isValid()) {
                ++it;
            } else {
                QAccessible::deleteAccessibleInterface(it->second);
                it = ids_.erase(it);
            }
        }
        // Tells clients the list's children must be read again.
        QAccessibleEvent reorder(view(), QAccessible::ObjectReorder);
        announce(reorder);
        // Selection and focus may have moved with the content, so they are compared and announced
        // too.
        stateChanged();
    }

    void stateChanged() {
        // Compares the selected items, by address, with the set last announced. For example, from
        // {A, B} to {B, C}: C's index is added, and A is removed if it has a live interface.
        LVBrowserView* v = view();
        // Selection: each photo whose selected state changed, or the list once for many.
        std::unordered_set<const LVBrowserItem*> selected;
        std::vector<std::size_t> added;
        // Each selected index must be below items().size(), as items() is indexed without a check.
        for (std::size_t i : v->selectionIndexes()) {
            const LVBrowserItem* item = v->items()[i].get();
            selected.insert(item);
            if (!selected_.count(item)) added.push_back(i);
        }
        std::vector<QAccessibleInterface*> removed;
        for (const LVBrowserItem* item : selected_) {
            if (selected.count(item)) continue;
            // Only photos an assistive technology has met have interfaces to tell.
            const auto found = ids_.find(item);
            QAccessibleInterface* iface =
                found == ids_.end() ? nullptr : QAccessible::accessibleInterface(found->second);
            if (iface && iface->isValid()) removed.push_back(iface);
        }
        // Stored before announcing, so the next call compares against this state.
        selected_ = std::move(selected);
        // Past 64 changes the list announces one change: selecting all of 200 photos from none, or
        // 30 added with 40 removed (70), gives a single SelectionWithin.
        if (added.size() + removed.size() > kSelectionEventsLimit) {
            QAccessibleEvent many(v, QAccessible::SelectionWithin);
            announce(many);
        } else {
            // Removals are announced before additions.
            for (QAccessibleInterface* iface : removed) {
                QAccessibleEvent event(iface, QAccessible::SelectionRemove);
                announce(event);
            }
            for (std::size_t i : added) {
                // Creates the photo's interface if no client has asked for it yet.
                QAccessibleEvent event(itemInterface(i), QAccessible::SelectionAdd);
                announce(event);
            }
        }
        // Focus: the current photo, when the grid has the keyboard and it moved (or the grid
        // just took the keyboard).
        const std::size_t current = v->currentIndex();
        const LVBrowserItem* currentItem =
            current == lv::kIndexNotFound ? nullptr : v->items()[current].get();
        const bool focused = v->hasFocus();
        // A tab back into the grid re-announces the same current photo, because hadFocus_ was
        // false.
        if (focused && currentItem && (currentItem != focusedItem_ || !hadFocus_)) {
            QAccessibleEvent event(itemInterface(current), QAccessible::Focus);
            announce(event);
        }
        // Recorded even without the focus, so the next gain of focus is compared against what was
        // current.
        focusedItem_ = currentItem;
        hadFocus_ = focused;
    }

  private:
    template <typename Make>
    QAccessibleInterface* cached(const void* key, Make make) {
        if (const auto found = ids_.find(key); found != ids_.end()) {
            QAccessibleInterface* iface = QAccessible::accessibleInterface(found->second);
            if (iface && iface->isValid()) return iface;
            // An object at an address once used by another that went.
            QAccessible::deleteAccessibleInterface(found->second);
            ids_.erase(found);
        }
        QAccessibleInterface* iface = make();
        // The registered id is kept so the destructor and contentsChanged() can unregister the
        // interface later.
        ids_[key] = QAccessible::registerAccessibleInterface(iface);
        return iface;
    }

    // Address of a photo or group to the id of its registered interface; photos and groups share
    // the map, being distinct objects.
    std::unordered_map<const void*, QAccessible::Id> ids_;
    // What was last announced (compared by address only, never read).
    std::unordered_set<const LVBrowserItem*> selected_;
    const LVBrowserItem* focusedItem_ = nullptr;
    bool hadFocus_ = false;
};

// The list interface Qt gives for the view through the factory below; null for a null view or if
// another kind of interface was made.
LVBrowserViewAccessible* listInterface(LVBrowserView* view) {
    return view
               ? dynamic_cast<LVBrowserViewAccessible*>(QAccessible::queryAccessibleInterface(view))
               : nullptr;
}

// Sectioned, a photo's parent is its group's interface; otherwise, or for a gone photo, the list.
QAccessibleInterface* LVBrowserItemAccessible::parent() const {
    LVBrowserViewAccessible* list = listInterface(view_);
    const std::size_t at = index();
    if (!list || at == lv::kIndexNotFound || !list->sectioned()) return list;
    return list->groupInterface(view_->layoutMatrix().groupIndexFromItemIndex(at));
}

QAccessibleInterface* LVBrowserGroupAccessible::parent() const {
    return listInterface(view_);
}

// The i-th photo of the group's range: with a range starting at 12 of length 5, child(2) is photo
// 14 and child(5) is null.
QAccessibleInterface* LVBrowserGroupAccessible::child(int i) const {
    const LVLayoutMatrix::Range range = items();
    LVBrowserViewAccessible* list = listInterface(view_);
    if (!list || i < 0 || std::size_t(i) >= range.length) return nullptr;
    return list->itemInterface(range.first + std::size_t(i));
}

// The photo's offset within this group: photo 14 in a range from 12 gives 2; a photo outside the
// group, or a gone one, gives -1.
int LVBrowserGroupAccessible::indexOfChild(const QAccessibleInterface* child) const {
    auto* item = dynamic_cast<const LVBrowserItemAccessible*>(child);
    const LVLayoutMatrix::Range range = items();
    if (!item) return -1;
    const std::size_t at = item->index();
    return at >= range.first && at < range.end() ? static_cast<int>(at - range.first) : -1;
}

// Only a hit on one of this group's own photos counts; points over other groups, headers or gaps
// give null.
QAccessibleInterface* LVBrowserGroupAccessible::childAt(int x, int y) const {
    if (!view_) return nullptr;
    const std::size_t item =
        view_->itemIndexAtPoint(view_->viewport()->mapFromGlobal(QPoint(x, y)));
    const LVLayoutMatrix::Range range = items();
    LVBrowserViewAccessible* list = listInterface(view_);
    if (!list || item < range.first || item >= range.end()) return nullptr;
    return list->itemInterface(item);
}

// Answers only for LVBrowserView widgets; null leaves every other class to the other factories.
QAccessibleInterface* browserViewFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("LVBrowserView") && object && object->isWidgetType())
        return new LVBrowserViewAccessible(static_cast<LVBrowserView*>(object));
    return nullptr;
}

}  // namespace

// The static initializer runs once, so repeated calls install the factory only once.
void installBrowserViewAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(browserViewFactory);
        return true;
    }();
    (void)installed;
}

// Nothing happens while accessibility is inactive, so no interfaces are created then; otherwise
// the list purges gone photos and groups and announces the reorder.
void noteBrowserViewContentsChanged(LVBrowserView* view) {
    if (!isAccessibilityActive()) return;
    if (LVBrowserViewAccessible* list = listInterface(view)) list->contentsChanged();
}

// Announces selection and focus changes since the last call, also only while accessibility is
// active.
void noteBrowserViewStateChanged(LVBrowserView* view) {
    if (!isAccessibilityActive()) return;
    if (LVBrowserViewAccessible* list = listInterface(view)) list->stateChanged();
}

}  // namespace lv::ui
