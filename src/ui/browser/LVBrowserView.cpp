// The browser grid's widget: scrolling, painting, mouse and keyboard, drag and drop, thumbnails.
#include "ui/browser/LVBrowserView.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "library/LVImageCache.hpp"
#include "library/LVImageService.hpp"
#include "library/LVPhotoCount.hpp"
#include "ui/browser/LVBrowserCellPainter.hpp"
#include "ui/browser/LVBrowserViewAccessible.hpp"
#include "ui/browser/LVThumbnailImage.hpp"
#include "util/Localization.hpp"

namespace {

using Mode = LVBrowserSelection::Mode;

// Period of the autoscroll timer. mouseMoveEvent starts it when a moved rubber band's pointer
// leaves the viewport vertically, and stops it when the pointer comes back; mouseReleaseEvent
// stops it too.
constexpr int kAutoscrollInterval = 50;  // ms
// timerEvent scrolls by the pointer's distance outside the viewport, capped at four steps either
// way. For example, 30 points below the bottom scrolls 30, and 200 points below scrolls 96.
constexpr int kAutoscrollStep = 24;      // points per tick, more the farther outside

// Floors the origin and rounds the size up, so a fractional cell is never drawn short. For
// example, x 10.6 with width 20.2 becomes x 10 with width 21.
QRect toQRect(const LVGridRect& r) {
    return QRect(static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                 static_cast<int>(std::ceil(r.width)), static_cast<int>(std::ceil(r.height)));
}

// Control is tested first, so Ctrl+Shift gives Toggle, not Add. With neither key held, the press
// replaces the selection.
Mode modeFor(Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ControlModifier) return Mode::Toggle;
    if (modifiers & Qt::ShiftModifier) return Mode::Add;
    return Mode::Replace;
}

}  // namespace

// Sets up the viewport for the grid. It fills its own background, has no horizontal scrolling
// because sizeToFit derives the column count from the width, and takes drops on both the frame and
// the viewport.
LVBrowserView::LVBrowserView(QWidget* parent) : QAbstractScrollArea(parent) {
    Q_INIT_RESOURCE(browser);
    lv::ui::installBrowserViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // paintEvent fills each dirty rect with the base brush before drawing, so Qt's own background
    // fill is turned off here.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);
    // Pinch zoom is handled in viewportEvent as a native gesture; that path is taken only when
    // allowsZoom_ is set.
    viewport()->grabGesture(Qt::PinchGesture);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);
    updateTextMetrics();
    // The message's action button is a child of the viewport and stays hidden until
    // layoutMessageButton finds a message, a title and no items.
    messageButton_ = new QPushButton(viewport());
    messageButton_->hide();
    connect(messageButton_, &QPushButton::clicked, this, &LVBrowserView::messageActionTriggered);
    // Registered here and unregistered in the destructor, so the cache never holds a listener that
    // has been destroyed.
    LVImageCache::addCacheListener(this);
}

LVBrowserView::~LVBrowserView() {
    LVImageCache::removeCacheListener(this);
    // Each pending request is cancelled with the service. A reply that still arrives finds its
    // QPointer null and is dropped in the callback.
    cancelAllThumbnailRequests();
}

LVImageService& LVBrowserView::service() const {
    // With no service set, the shared one is used.
    return service_ != nullptr ? *service_ : LVImageService::sharedService();
}

// ---- Content ----

void LVBrowserView::setDataSource(LVBrowserViewDataSource* dataSource) {
    dataSource_ = dataSource;
    // A new source always rebuilds from scratch, through reloadData.
    reloadData();
}

// Everything shown is forgotten before appendGroups runs. With items_ empty, nothing is reused:
// every item is new, the layout is rebuilt whole, and the selection starts empty.
void LVBrowserView::reloadData() {
    cancelAllThumbnailRequests();
    selection_.reset();
    matrix_.removeAllGroups();
    groups_.clear();
    items_.clear();
    appendGroups();
}

// Rebuilds the item and group lists from the data source. It reuses the objects already shown so
// their state and pending thumbnail requests survive, keeps the layout up to the first group that
// changed, then remaps the selection to the items' new places.
void LVBrowserView::appendGroups() {
    std::vector<LVBrowserGroupRef> groups;
    std::vector<LVBrowserItemRef> items;
    // Where each shown item went (lv::kIndexNotFound: gone), for the selection.
    std::vector<std::size_t> newIndexOf(items_.size(), lv::kIndexNotFound);
    if (dataSource_ != nullptr) {
        // Items already shown are kept (their state and pending thumbnails with them): the same
        // object is found at its index; a new wrapper of a shown photo by its thumbnail key, in a
        // table made only when a source hands out such wrappers.
        std::unordered_map<std::string_view, std::size_t> shown;
        // The key table is built lazily, on the first miss, so sources whose objects are found at
        // their index never pay for it.
        bool shownMade = false;
        // When the source keeps its item objects, a miss at the recorded index means a new photo,
        // so the lookup by key is skipped.
        const bool stableItems = dataSource_->keepsItemObjects();
        // Returns the old index of the shown item that this one stands for, or lv::kIndexNotFound.
        // An old index already claimed, where newIndexOf is set, is refused, so a photo listed
        // twice reuses the old object only once.
        auto shownIndexOf = [&](const LVBrowserItem& item) -> std::size_t {
            const auto at = static_cast<std::size_t>(item.browserIndex);
            // Fast path: the same object still sits at its recorded browserIndex.
            if (at < items_.size() && items_[at].get() == &item)
                return newIndexOf[at] == lv::kIndexNotFound ? at : lv::kIndexNotFound;
            if (stableItems) return lv::kIndexNotFound;
            if (!shownMade) {
                shown.reserve(items_.size());
                for (std::size_t i = 0; i < items_.size(); ++i)
                    shown.emplace(items_[i]->browserItemUUID(), i);
                shownMade = true;
            }
            const auto found = shown.find(item.browserItemUUID());
            return found != shown.end() && newIndexOf[found->second] == lv::kIndexNotFound
                       ? found->second
                       : lv::kIndexNotFound;
        };
        items.reserve(std::max<std::size_t>(1024, items_.size()));
        groups.reserve(128);
        const std::size_t count = dataSource_->numberOfGroups();
        for (std::size_t g = 0; g < count; ++g) {
            LVBrowserGroupRef group = dataSource_->groupAtIndex(g);
            // A null group yields no items and is then skipped as empty, so it is never
            // dereferenced.
            const std::size_t n = group ? dataSource_->numberOfItemsInGroup(g) : 0;
            const std::size_t groupStart = items.size();
            for (std::size_t i = 0; i < n; ++i) {
                LVBrowserItemRef item = dataSource_->itemAtIndex(i, g);
                // Null items from the source are left out; they are not counted in the group's
                // numberOfItems.
                if (!item) continue;
                // Each shown item is used once, even if the source lists a photo twice.
                if (const std::size_t at = shownIndexOf(*item); at != lv::kIndexNotFound) {
                    // The old object replaces the new wrapper, and its old index is marked as
                    // claimed with its new position.
                    item = items_[at];
                    newIndexOf[at] = items.size();
                }
                items.push_back(std::move(item));
            }
            if (items.size() == groupStart) continue;  // empty groups are not shown
            // Counts only the items kept, so a group whose items were all null is dropped by the
            // check above.
            group->numberOfItems = items.size() - groupStart;
            // A group's browserIndex is its place among the shown groups, not its index in the
            // source, because empty groups are skipped.
            group->browserIndex = static_cast<std::int64_t>(groups.size());
            groups.push_back(std::move(group));
        }
    }
    // The layout is kept up to the first group whose items changed.
    std::size_t unchanged = 0;
    const std::size_t common = std::min(groups.size(), matrix_.numberOfGroups());
    while (unchanged < common) {
        const LVLayoutMatrix::Range range = matrix_.itemsRangeOfGroupAtIndex(unchanged);
        if (range.length != groups[unchanged]->numberOfItems ||
            !std::equal(items.begin() + static_cast<std::ptrdiff_t>(range.first),
                        items.begin() + static_cast<std::ptrdiff_t>(range.end()),
                        items_.begin() + static_cast<std::ptrdiff_t>(range.first)))
            break;
        ++unchanged;
    }
    // When every old group is unchanged, the new groups only add to the end, so the first changed
    // item is the old item count.
    const std::size_t firstChangedItem = unchanged < matrix_.numberOfGroups()
                                             ? matrix_.itemsRangeOfGroupAtIndex(unchanged).first
                                             : matrix_.numberOfItems();
    // The matrix drops the changed tail and gets the new groups' counts appended, group by group
    // in order.
    matrix_.removeGroupsFromIndex(unchanged);
    for (std::size_t g = unchanged; g < groups.size(); ++g)
        matrix_.addGroupWithItemsCount(groups[g]->numberOfItems);
    // Items before firstChangedItem are the same objects at the same positions, so their
    // browserIndex is already right. Only the rest are renumbered, which also keeps setImage's and
    // validateVisibleItems' identity checks true.
    for (std::size_t i = firstChangedItem; i < items.size(); ++i)
        items[i]->browserIndex = static_cast<std::int64_t>(i);
    items_ = std::move(items);
    groups_ = std::move(groups);
    // Runs after items_ is replaced, so the selection and current item follow reused photos to
    // their new places; items that are gone leave the selection.
    selection_.moveItems(newIndexOf);
    // false: the scroll position is not rescaled to the new height.
    sizeToFit(false);
    lv::ui::noteBrowserViewContentsChanged(this);
}

LVBrowserItemRef LVBrowserView::itemAtIndex(std::size_t index) const {
    // Any index past the items, lv::kIndexNotFound included, gives a null ref.
    return index < items_.size() ? items_[index] : nullptr;
}

// Returns the items in the set's order; indexes past the items are skipped, so the result can be
// shorter than the set.
std::vector<LVBrowserItemRef> LVBrowserView::itemsAtIndexes(const lv::IndexSet& indexes) const {
    std::vector<LVBrowserItemRef> result;
    result.reserve(indexes.count());
    for (std::size_t i : indexes) {
        if (i < items_.size()) result.push_back(items_[i]);
    }
    return result;
}

LVBrowserItemRef LVBrowserView::itemAtCellIndex(std::size_t cell) const {
    // The cell index goes through the matrix to an item index; a cell with no item gives a null
    // ref.
    return itemAtIndex(matrix_.itemIndexFromCellIndex(cell));
}

// ---- Options ----

void LVBrowserView::setAllowsDrop(bool allows) {
    allowsDrop_ = allows;
    // Turning drops off also drops the drop-target highlight, so paintEvent no longer frames the
    // viewport.
    if (!allows) highlighted_ = false;
}

void LVBrowserView::setShowGroupHeaders(bool show) {
    // An unchanged value returns early, so no relayout or repaint happens.
    if (show == showGroupHeaders_) return;
    showGroupHeaders_ = show;
    sizeToFit(true);
}

// Sets the placeholder text and the button's title together, then places the button and repaints.
void LVBrowserView::setMessageString(const QString& message, const QString& actionTitle) {
    message_ = message;
    messageButton_->setText(actionTitle);
    layoutMessageButton();
    viewport()->update();
}

void LVBrowserView::layoutMessageButton() {
    // The button is shown only when there is an action title, a message, and no items to show.
    const bool shown = !messageButton_->text().isEmpty() && items_.empty() && !message_.isEmpty();
    if (shown) {
        messageButton_->adjustSize();
        const QRect area = viewport()->rect();
        const QFontMetrics metrics(font());
        // Under the message, which is drawn centred at 1.4 × the font's height.
        const int below = area.center().y() + int(metrics.height() * 1.4);
        messageButton_->move(area.center().x() - messageButton_->width() / 2, below);
    }
    messageButton_->setVisible(shown);
}

// ---- Geometry ----

void LVBrowserView::updateTextMetrics() {
    // Rebuilt with the current font and palette. sizeToFit reads its textLines to size the cells,
    // so it must exist before the first sizeToFit.
    painter_ = std::make_unique<LVBrowserCellPainter>(font(), palette());
}

void LVBrowserView::setScale(double scale) {
    // Clamping happens before the equality test, so zooming past a limit again emits nothing and
    // does not relayout.
    scale = std::clamp(scale, kMinScale, kMaxScale);
    if (scale == scale_) return;
    scale_ = scale;
    emit scaleChanged(scale_);
    sizeToFit(true);
}

// Recomputes the column count and geometry for the current width and scale, then the scroll range.
// With keepVisibleSpot, the top keeps the same fraction of the content: a top of 500 in 2000
// points of content becomes 750 in 3000.
void LVBrowserView::sizeToFit(bool keepVisibleSpot) {
    const double oldHeight = geometry_.contentHeight();
    const double oldTop = verticalScrollBar()->value();
    const double width = viewport()->width();
    matrix_.setLineLength(LVGridGeometry::columnsForWidth(width, scale_, painter_->textLines()));
    geometry_.update(width, scale_, painter_->textLines(), showGroupHeaders_);
    const double height = geometry_.contentHeight();
    const int visible = viewport()->height();
    verticalScrollBar()->setPageStep(visible);
    // The range ends at content height minus viewport height, and never below 0 when everything
    // fits.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(height)) - visible));
    if (keepVisibleSpot && oldHeight > 0) {
        verticalScrollBar()->setValue(static_cast<int>(oldTop / oldHeight * height));
    }
    layoutMessageButton();
    viewport()->update();
    // The cells in view may have changed, so the thumbnail requests are checked after this burst.
    scheduleValidation();
}

double LVBrowserView::contentTop() const {
    // The scroll value is the content y shown at the top of the viewport; the grid has no
    // horizontal offset.
    return verticalScrollBar()->value();
}

LVGridRect LVBrowserView::visibleContentRect() const {
    return {0, contentTop(), static_cast<double>(viewport()->width()),
            static_cast<double>(viewport()->height())};
}

QRect LVBrowserView::toViewport(const LVGridRect& rect) const {
    // An empty rect gives a null QRect, which callers such as update() treat as nothing.
    if (rect.isEmpty()) return {};
    return toQRect(rect).translated(0, -static_cast<int>(contentTop()));
}

QRect LVBrowserView::cellFrameAtIndex(std::size_t index) const {
    return toViewport(geometry_.cellFrameAtIndex(index));
}

QRect LVBrowserView::rectForGroupHeader(std::size_t group) const {
    return toViewport(geometry_.rectForGroupHeader(group));
}

std::size_t LVBrowserView::itemIndexAtPoint(const QPoint& p) const {
    // Converts a viewport point to content coordinates before hit-testing; a point on no cell
    // gives lv::kIndexNotFound.
    return geometry_.itemIndexAtPoint(p.x(), p.y() + contentTop());
}

lv::IndexSet LVBrowserView::visibleItemIndexes() const {
    return geometry_.itemIndexesInRect(visibleContentRect());
}

// Scrolls as little as needed. A target above the top is aligned to the top, a target below the
// bottom is aligned to the bottom, and anything already in view stays put. For example, with the
// top at 100, a height of 400 and a target spanning 480–540, the value becomes 140.
void LVBrowserView::scrollToIndex(std::size_t index) {
    const LVGridRect target = geometry_.scrollRectForIndex(index);
    if (target.isEmpty()) return;
    const double top = contentTop();
    const double height = viewport()->height();
    if (target.y < top) {
        verticalScrollBar()->setValue(static_cast<int>(std::floor(target.y)));
    } else if (target.bottom() > top + height) {
        verticalScrollBar()->setValue(static_cast<int>(std::ceil(target.bottom() - height)));
    }
}

// ---- Selection ----

void LVBrowserView::notifySelectionChanged(bool changed, bool notify) {
    // The current item may have moved without the selection changing (a move to a selected item).
    lv::ui::noteBrowserViewStateChanged(this);
    // Repaint and signal only when the selection changed; notify false keeps the repaint but
    // suppresses the signal.
    if (!changed) return;
    viewport()->update();
    if (notify) emit selectionChanged();
}

void LVBrowserView::setCurrentIndex(std::size_t index) {
    // Out-of-range indexes and the current item itself are ignored; the selection never changes
    // here and no signal is emitted.
    if (index >= items_.size() || index == currentIndex()) return;
    selection_.setCurrentIndex(index);
    scrollToIndex(index);
    viewport()->update();
    lv::ui::noteBrowserViewStateChanged(this);
}

bool LVBrowserView::setSelectionIndexes(const lv::IndexSet& indexes, bool extend, bool notify) {
    const bool changed = selection_.setSelectionIndexes(indexes, extend);
    notifySelectionChanged(changed, notify);
    return changed;
}

bool LVBrowserView::selectIndex(std::size_t index, bool extend, bool autoscroll, bool notify) {
    const bool changed = selection_.selectIndex(index, extend);
    // Scrolling happens only when the selection changed and the caller asked for it.
    if (changed && autoscroll) scrollToIndex(index);
    notifySelectionChanged(changed, notify);
    return changed;
}

bool LVBrowserView::selectGroupAtIndex(std::size_t group, bool extend, bool notify) {
    const bool changed = selection_.selectGroup(group, extend);
    if (changed) {
        // Scrolls to the group's last item, bringing the whole group into view as far as it fits.
        // Shown groups are never empty, because appendGroups drops them.
        const auto range = matrix_.itemsRangeOfGroupAtIndex(group);
        scrollToIndex(range.first + range.length - 1);
    }
    notifySelectionChanged(changed, notify);
    return changed;
}

void LVBrowserView::selectAll() {
    // selectAll refuses without multiple selection; then nothing repaints or emits.
    notifySelectionChanged(selection_.selectAll(), true);
}

std::vector<LVBrowserItemRef> LVBrowserView::selectedItems() const {
    return itemsAtIndexes(selection_.indexes());
}

LVBrowserItemRef LVBrowserView::firstSelectedItem() const {
    return itemAtIndex(selection_.firstIndex());
}

lv::IndexSet LVBrowserView::selectedGroupsIndexes() const {
    // The groups that hold at least one selected item.
    return matrix_.groupIndexesForItemIndexes(selection_.indexes());
}

// ---- Clipboard and drags ----

QList<QUrl> LVBrowserView::selectedFileURLs() const {
    // Files come in selection order, each paired file right after its item's own file.
    QList<QUrl> urls;
    for (const LVBrowserItemRef& item : selectedItems()) {
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(item->filePath())));
        // A RAW+JPEG pair shown as one item goes out as both files.
        if (item->pairedFile)
            urls.push_back(
                QUrl::fromLocalFile(QString::fromStdString(item->pairedFile->filePath())));
    }
    return urls;
}

void LVBrowserView::copy() {
    if (!hasSelection()) return;
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setUrls(selectedFileURLs());
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Only local file URLs are kept; a null mime or one without URLs gives an empty list.
QList<QUrl> LVBrowserView::localFileURLs(const QMimeData* mime) const {
    QList<QUrl> urls;
    if (mime == nullptr || !mime->hasUrls()) return urls;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) urls.push_back(url);
    }
    return urls;
}

void LVBrowserView::paste() {
    // Paste feeds the same filesDropped signal as a drop, and is refused under the same rule.
    if (!allowsDrop_) return;
    const QList<QUrl> urls = localFileURLs(QGuiApplication::clipboard()->mimeData());
    if (!urls.isEmpty()) emit filesDropped(urls);
}

// ---- Thumbnails ----

std::shared_ptr<const QImage> LVBrowserView::imageForItem(const LVBrowserItem& item) const {
    // Thumbnails are cached by the item's UUID, so a reused or rewrapped item finds its image
    // again.
    return lv::ui::cachedThumbnail(item.browserItemUUID());
}

// The image is always cached. A repaint is asked for only while the item is still shown at its
// recorded index, so a reply for an item that was dropped or moved repaints no wrong cell.
void LVBrowserView::setImage(QImage image, const LVBrowserItem& item) {
    lv::ui::cacheThumbnail(std::move(image), item.browserItemUUID());
    const auto index = static_cast<std::size_t>(item.browserIndex);
    if (index < items_.size() && items_[index].get() == &item) {
        viewport()->update(cellFrameAtIndex(index));
    }
}

// Returns the thumbnail at the cell's exact device-pixel size. The scaled copy is cached per key
// and rebuilt only when the source image or the target size changes. The reference points into
// drawn_, which validateVisibleItems prunes.
const QImage& LVBrowserView::drawnThumbnail(const std::string& key,
                                            const std::shared_ptr<const QImage>& thumbnail,
                                            const QRect& cell, qreal devicePixelRatio) {
    // The picture frame in points times the device pixel ratio: a 160 × 120 frame at ratio 2 needs
    // 320 × 240 pixels.
    const QSize pixels = (painter_->pictureFrame(cell, thumbnail->size(), devicePixelRatio).size() *
                          devicePixelRatio)
                             .toSize();
    // Already the right size: drawn as is, with no copy kept.
    if (thumbnail->size() == pixels) return *thumbnail;
    DrawnThumbnail& drawn = drawn_[key];
    if (drawn.source != thumbnail || drawn.image.size() != pixels) {
        drawn.source = thumbnail;
        drawn.image = thumbnail->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return drawn.image;
}

std::vector<std::size_t> LVBrowserView::pendingThumbnailIndexes() const {
    std::vector<std::size_t> indexes;
    // The indexes of the items whose thumbnail is still requested, taken from each item's
    // browserIndex and returned in ascending order.
    for (const auto& [uuid, item] : requests_) {
        indexes.push_back(static_cast<std::size_t>(item->browserIndex));
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

LVCacheKeySet LVBrowserView::imageKeysInUse() const {
    // Returns a copy taken under keysMutex_, the lock that validateVisibleItems holds when it
    // replaces the set.
    std::lock_guard lock(keysMutex_);
    return keysInUse_;
}

void LVBrowserView::scheduleValidation() {
    // Once per burst of scroll and resize events, after they have been handled.
    if (!validateTimer_.isActive()) validateTimer_.start(0, this);
}

void LVBrowserView::cancelAllThumbnailRequests() {
    // Each pending request is cancelled with the service before the table is emptied.
    if (requests_.empty()) return;
    for (const auto& [uuid, item] : requests_) service().cancelRequest(uuid);
    requests_.clear();
}

// Brings the requests in line with the cells in view. Requests for items still shown at their
// index and visible are kept, all others are cancelled, and visible items with no image, no icon
// and no request get one. A hidden view counts as showing nothing, so every request is cancelled.
void LVBrowserView::validateVisibleItems() {
    validateTimer_.stop();
    const lv::IndexSet visible = isVisible() ? visibleItemIndexes() : lv::IndexSet();
    lv::IndexSet todo = visible;
    for (auto it = requests_.begin(); it != requests_.end();) {
        const auto index = static_cast<std::size_t>(it->second->browserIndex);
        // A request is kept only if its item is still the one at its index and that index is
        // visible.
        if (index < items_.size() && items_[index] == it->second && visible.contains(index)) {
            todo.remove(index);
            ++it;
        } else {
            service().cancelRequest(it->first);
            it = requests_.erase(it);
        }
    }
    LVCacheKeySet keys;
    const double pixelRatio = devicePixelRatioF();
    const auto maxPixelSize =
        static_cast<std::uint32_t>(std::lround(kThumbnailPointSize * pixelRatio));
    // The reply may come after the view is destroyed; the QPointer turns that reply into a no-op.
    QPointer<LVBrowserView> self(this);
    for (std::size_t index : visible) {
        const LVBrowserItem& item = *items_[index];
        keys.insert(item.browserItemUUID());
        // Items drawn with an icon name never get a thumbnail request.
        if (!todo.contains(index) || item.browserItemIconName()) continue;
        if (imageForItem(item)) continue;
        std::vector<std::filesystem::path> paths;
        for (const std::string& path : item.browserItemThumbnailPaths()) paths.emplace_back(path);
        // The request's id is known only once requestThumbnail returns, so the callback reads it
        // through this shared string, filled in right after.
        auto uuid = std::make_shared<std::string>();
        const std::optional<std::string> request = service().requestThumbnail(
            std::move(paths), maxPixelSize, [self, uuid](const LVImageServiceReply& reply) {
                if (self) self->receiveThumbnail(*uuid, reply);
            });
        if (request) {
            *uuid = *request;
            requests_.emplace(*request, items_[index]);
        } else {
            // A refused request caches a half-size missing-file image, so later validations find
            // an image and do not ask again.
            lv::ui::cacheThumbnail(lv::ui::missingFileImage(static_cast<int>(maxPixelSize / 2)),
                                   item.browserItemUUID());
        }
    }
    // Scaled copies are kept for the visible cells only.
    std::erase_if(drawn_, [&](const auto& entry) { return keys.count(entry.first) == 0; });
    std::lock_guard lock(keysMutex_);
    // Replaced under the lock, so imageKeysInUse never sees a half-built set.
    keysInUse_ = std::move(keys);
}

void LVBrowserView::receiveThumbnail(const std::string& requestUUID,
                                     const LVImageServiceReply& reply) {
    // A reply whose request was cancelled or already answered is not in the table and is ignored.
    const auto found = requests_.find(requestUUID);
    if (found == requests_.end()) return;
    const LVBrowserItemRef itemRef = found->second;
    requests_.erase(found);
    QImage image = reply.image ? lv::ui::imageFromThumbnail(*reply.image) : QImage();
    LVBrowserItem& item = *itemRef;
    // An empty or failed reply marks the item missing and shows a half-size placeholder in its
    // place.
    item.missing = image.isNull();
    if (image.isNull()) {
        image = lv::ui::missingFileImage(
            static_cast<int>(std::lround(kThumbnailPointSize / 2 * devicePixelRatioF())));
    }
    setImage(std::move(image), item);
}

void LVBrowserView::timerEvent(QTimerEvent* event) {
    // One handler for the three timers, told apart by id; any other timer goes to the base class.
    if (event->timerId() == validateTimer_.timerId()) {
        validateVisibleItems();
    } else if (event->timerId() == dragHoldTimer_.timerId()) {
        dragHoldTimer_.stop();
        // Still held on the selected item (a release ends the pending press): a drag.
        if (press_ == Press::PendingDrag) {
            press_ = Press::None;
            startDrag();
        }
    } else if (event->timerId() == autoscrollTimer_.timerId()) {
        const QRect area = viewport()->rect();
        int delta = 0;
        if (lastMousePoint_.y() < area.top()) delta = lastMousePoint_.y() - area.top();
        // area.bottom() is the last row, height − 1, so the pointer on the bottom row does not
        // scroll.
        if (lastMousePoint_.y() > area.bottom()) delta = lastMousePoint_.y() - area.bottom();
        if (delta == 0) return;
        delta = std::clamp(delta, -4 * kAutoscrollStep, 4 * kAutoscrollStep);
        verticalScrollBar()->setValue(verticalScrollBar()->value() + delta);
        // The band is recomputed after the scroll because its start is anchored in content
        // coordinates and the items under it change.
        updateRubberBand(lastMousePoint_);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// ---- Painting ----

void LVBrowserView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().base());
    const double top = contentTop();
    // The dirty rect in content coordinates, for hit-testing headers and cells against the
    // geometry.
    const LVGridRect dirty{static_cast<double>(event->rect().x()), event->rect().y() + top,
                           static_cast<double>(event->rect().width()),
                           static_cast<double>(event->rect().height())};

    // The message is painted only while there are no items.
    if (!message_.isEmpty() && items_.empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        QFont big = font();
        big.setPointSizeF(big.pointSizeF() * 1.4);
        painter.setFont(big);
        painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
    }

    if (showGroupHeaders_) {
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            const LVGridRect header = geometry_.rectForGroupHeader(g);
            if (!header.intersects(dirty)) continue;
            // The count of the cells shown (a RAW+JPEG pair may be one), not of the group's files.
            painter_->paintHeader(
                painter, toViewport(header),
                QString::fromStdString(groups_[g]->browserGroupTitle()),
                QString::fromStdString(lv::photoCountText(groups_[g]->numberOfItems)));
        }
    }

    const QString pairBadge = QString::fromStdString(lv::localized("RAW+JPEG"));
    const qreal dpr = viewport()->devicePixelRatioF();
    // The focus frame is drawn only while the grid has keyboard focus.
    const std::size_t current = hasFocus() ? currentIndex() : lv::kIndexNotFound;
    for (std::size_t index : geometry_.itemIndexesInRect(dirty)) {
        const LVBrowserItem& item = *items_[index];
        const std::shared_ptr<const QImage> image = imageForItem(item);
        const QRect frame = cellFrameAtIndex(index);
        LVBrowserCellPainter::Item cell;
        cell.title = QString::fromStdString(item.browserItemTitle());
        cell.subtitle = QString::fromStdString(item.browserItemSubtitle());
        // Null until the thumbnail is cached; the cell painter then draws it without a picture.
        cell.image = image ? &drawnThumbnail(item.browserItemUUID(), image, frame, dpr) : nullptr;
        cell.selected = selection_.indexes().contains(index);
        cell.focused = index == current;
        cell.missing = item.missing;
        cell.unreadable = item.isBrowserItemUnreadable();
        cell.badgeNumber = item.badgeNumber;
        if (item.pairedFile) cell.badgeText = pairBadge;
        // No rating or label is painted as 0.
        cell.rating = item.browserItemRating().value_or(0);
        cell.label = item.browserItemLabel().value_or(0);
        painter_->paintItem(painter, frame, cell);
    }

    // The band is drawn only after the pointer has gone the drag distance, so a plain click never
    // flashes one.
    if (press_ == Press::RubberBand && bandMoved_ && !rubberBand_.isEmpty()) {
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.15);
        QColor stroke = palette().color(QPalette::Highlight);
        stroke.setAlphaF(0.6);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(fill);
        // A half-pixel inset puts the 1-pixel pen on pixel centres inside the band.
        painter.drawRect(QRectF(rubberBand_).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    if (highlighted_) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        painter.setBrush(Qt::NoBrush);
        // The drop-target frame, shown while an accepted drag hovers.
        painter.drawRect(viewport()->rect().adjusted(1, 1, -2, -2));
    }
}

void LVBrowserView::resizeEvent(QResizeEvent* event) {
    // The base class resizes the viewport first, so sizeToFit reads the new width and height.
    QAbstractScrollArea::resizeEvent(event);
    sizeToFit(true);
}

void LVBrowserView::scrollContentsBy(int, int) {
    // The whole viewport is repainted and no pixels are scrolled, since cells are painted in
    // content coordinates offset by contentTop.
    viewport()->update();
    scheduleValidation();
}

void LVBrowserView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange) {
        // Font, palette and style changes alter cell metrics, so the painter is rebuilt and the
        // layout redone, keeping the visible spot.
        updateTextMetrics();
        sizeToFit(true);
    }
    QAbstractScrollArea::changeEvent(event);
}

// ---- Keyboard ----

void LVBrowserView::keyPressEvent(QKeyEvent* event) {
    using Move = LVBrowserSelection::Move;
    // The standard shortcuts are matched before the key switch, so Ctrl+A, Ctrl+C and Ctrl+V never
    // reach the Ctrl-move branch.
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    std::optional<Move> move;
    switch (event->key()) {
        case Qt::Key_Escape:
            // With nothing to clear, Escape goes on to the dialog or pop-up the grid is in.
            if (!selection_.clear()) {
                event->ignore();
                return;
            }
            // clear returned true, so the selection changed.
            notifySelectionChanged(true, true);
            return;
        case Qt::Key_Space:
            // Ctrl+Space flips the current item's selection; plain Space asks for a preview.
            if (control) {
                notifySelectionChanged(selection_.toggleCurrent(), true);
                return;
            }
            emit previewRequested();
            return;
        case Qt::Key_Left:
            move = Move::Left;
            break;
        case Qt::Key_Right:
            move = Move::Right;
            break;
        case Qt::Key_Up:
            move = Move::Up;
            break;
        case Qt::Key_Down:
            move = Move::Down;
            break;
        case Qt::Key_Home:
            move = Move::Beginning;
            break;
        case Qt::Key_End:
            move = Move::End;
            break;
        case Qt::Key_PageUp:
            move = Move::PageUp;
            break;
        case Qt::Key_PageDown:
            move = Move::PageDown;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter with nothing selected does nothing and is still consumed.
            if (hasSelection()) emit openRequested();
            return;
        case Qt::Key_F10:
            // Shift+F10 opens the context menu like the Menu key; plain F10 goes on to the base
            // class.
            if (shift) {
                requestContextMenu();
                return;
            }
            QAbstractScrollArea::keyPressEvent(event);
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // Ctrl+Shift falls through to move with modify set, so it extends like Shift alone.
    if (control && !shift) {
        // The current item alone moves; the selection stays.
        const std::size_t target = selection_.moveCurrent(*move, linesPerPage());
        // A current item that cannot move changes nothing: no scroll, no repaint.
        if (target == lv::kIndexNotFound) return;
        scrollToIndex(target);
        viewport()->update();
        lv::ui::noteBrowserViewStateChanged(this);
        return;
    }
    // shift is passed as modify: extend by one, or select the range up to the target.
    const LVBrowserSelection::MoveResult result = selection_.move(*move, shift, linesPerPage());
    if (result.scrollTo != lv::kIndexNotFound) scrollToIndex(result.scrollTo);
    notifySelectionChanged(result.changed, true);
}

// Whole lines that fit in the viewport, and at least one. For example, cells 180 high with 20 of
// spacing are 200-point lines, so a 650-point viewport gives 3.
std::size_t LVBrowserView::linesPerPage() const {
    const double line = geometry_.cellSize().height + geometry_.verticalSpacing();
    return line > 0 ? std::max<std::size_t>(1, std::size_t(viewport()->height() / line)) : 1;
}

void LVBrowserView::requestContextMenu() {
    // With nothing selected, the background menu opens at the viewport's centre.
    if (!hasSelection()) {
        emit backgroundRightClicked(viewport()->mapToGlobal(viewport()->rect().center()));
        return;
    }
    // With a selection, the first selected item is scrolled into view and the menu opens at its
    // cell's centre.
    const std::size_t first = selection_.firstIndex();
    scrollToIndex(first);
    const QRect cell = cellFrameAtIndex(first);
    emit cellRightClicked(static_cast<qsizetype>(first),
                          viewport()->mapToGlobal(QPoint(cell.center().x(), cell.center().y())));
}

void LVBrowserView::contextMenuEvent(QContextMenuEvent* event) {
    // Right clicks were answered on the press; the Menu key arrives here.
    if (event->reason() == QContextMenuEvent::Keyboard) requestContextMenu();
    event->accept();
}

// ---- Mouse ----

void LVBrowserView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const std::size_t item = itemIndexAtPoint(point);
    setFocus(Qt::MouseFocusReason);
    // Right button, or Meta with the left button. An item outside the selection becomes the only
    // one selected, while one inside keeps the whole selection for the menu; no signal is emitted
    // for the change.
    if (event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && event->modifiers() & Qt::MetaModifier)) {
        if (item != lv::kIndexNotFound) {
            if (!selection_.indexes().contains(item)) selectIndex(item, false, false);
            emit cellRightClicked(static_cast<qsizetype>(item), event->globalPosition().toPoint());
        } else {
            emit backgroundRightClicked(event->globalPosition().toPoint());
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;

    pressPoint_ = point;
    lastMousePoint_ = point;
    // Stored in content coordinates so the band's start stays on its spot while autoscroll moves
    // the view.
    pressContentY_ = point.y() + contentTop();
    pressItem_ = item;
    pressMode_ = modeFor(event->modifiers());
    bandMoved_ = false;
    // Kept to restore before a Shift-click and to decide on release whether the gesture changed
    // the selection.
    selectionAtPress_ = selection_.indexes();

    // A press on a selected item may become a drag; the click is settled on release.
    if (item != lv::kIndexNotFound && selection_.indexes().contains(item) &&
        pressMode_ == Mode::Replace) {
        // If the hold timer fires while this is still pending, a drag starts; a release before
        // that makes it a click.
        press_ = Press::PendingDrag;
        dragHoldTimer_.start(kDragHoldInterval, this);
        return;
    }
    // Without empty selection there is no rubber band, because a band over the background would
    // leave nothing selected.
    if (!selection_.allowsEmptySelection()) {
        // Clicking an unselected item selects it; the background does nothing.
        press_ = Press::None;
        if (item != lv::kIndexNotFound) selectIndex(item, false, false);
        return;
    }
    press_ = Press::RubberBand;
    selection_.beginTracking(pressMode_);
    // The first update uses the press point as a 1 × 1 band, so the item pressed is selected (or
    // added, or toggled) at once.
    updateRubberBand(point);
}

// Builds the band from the press point, fixed in content coordinates, to the pointer's current
// position. For example, a press at (50, 300) and a pointer at (20, 250) give x 20, y 250, width
// 30, height 50.
void LVBrowserView::updateRubberBand(const QPoint& viewportPoint) {
    const double top = contentTop();
    const double y0 = pressContentY_;
    const double y1 = viewportPoint.y() + top;
    const double x0 = pressPoint_.x();
    const double x1 = viewportPoint.x();
    // The press itself is a 1 × 1 band.
    const LVGridRect band{std::min(x0, x1), std::min(y0, y1), std::max(1.0, std::abs(x1 - x0)),
                          std::max(1.0, std::abs(y1 - y0))};
    rubberBand_ = toViewport(band);
    // Repaints when the selection changed or when a visible band needs redrawing.
    if (selection_.updateTracking(geometry_.itemIndexesInRect(band)) || bandMoved_) {
        viewport()->update();
    }
}

void LVBrowserView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    lastMousePoint_ = point;
    const bool far = (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance();
    // A pending drag waits for the hold (timerEvent), however the pointer moves.
    if (press_ != Press::RubberBand) return;
    // Once past the drag distance, the band counts as moved until the next press, even if the
    // pointer comes back.
    if (far) bandMoved_ = true;
    if (!bandMoved_) return;
    updateRubberBand(point);
    // Only leaving above or below starts autoscroll; the grid does not scroll sideways.
    const bool outside = point.y() < 0 || point.y() >= viewport()->height();
    if (outside && !autoscrollTimer_.isActive()) {
        autoscrollTimer_.start(kAutoscrollInterval, this);
    } else if (!outside) {
        autoscrollTimer_.stop();
    }
}

void LVBrowserView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    autoscrollTimer_.stop();
    dragHoldTimer_.stop();
    // press_ is cleared before anything else, so a hold timer that fires late finds no pending
    // drag.
    const Press press = press_;
    press_ = Press::None;
    if (press == Press::PendingDrag) {
        // No drag came of it: a plain click on a selected item selects it alone.
        notifySelectionChanged(selection_.click(pressItem_, Mode::Replace), true);
        return;
    }
    if (press != Press::RubberBand) return;
    selection_.endTracking();
    // A Shift press that never moved added the item through tracking. The press-time selection is
    // restored so that click can select the run from the nearest selected item.
    if (!bandMoved_ && pressItem_ != lv::kIndexNotFound && pressMode_ == Mode::Add) {
        // Shift-click: the run from the nearest selected item, not just the item.
        selection_.setSelectionIndexes(selectionAtPress_, false);
        selection_.click(pressItem_, Mode::Add);
    }
    rubberBand_ = {};
    // A background press leaves the current item where it was.
    if (pressItem_ != lv::kIndexNotFound) selection_.setCurrentIndex(pressItem_);
    viewport()->update();
    lv::ui::noteBrowserViewStateChanged(this);
    // One signal per gesture, decided by comparing with the press-time selection rather than by
    // the steps taken along the way.
    if (selection_.indexes() != selectionAtPress_) emit selectionChanged();
}

void LVBrowserView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();  // the focus frame
    // After the grid's own focus announcement, which Qt makes once this returns: the photo the
    // keyboard is on is announced last.
    QMetaObject::invokeMethod(
        this, [this] { lv::ui::noteBrowserViewStateChanged(this); }, Qt::QueuedConnection);
}

void LVBrowserView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    // Repaints so the focus frame goes away, and tells accessibility of the state change.
    lv::ui::noteBrowserViewStateChanged(this);
}

void LVBrowserView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::size_t item = itemIndexAtPoint(event->position().toPoint());
    if (item == lv::kIndexNotFound) return;
    // What is opened is what is selected: the cell clicked, unless it is part of the selection.
    if (!selection_.indexes().contains(item)) selectIndex(item, false, false);
    emit cellDoubleClicked(static_cast<qsizetype>(item));
}

void LVBrowserView::wheelEvent(QWheelEvent* event) {
    if (allowsZoom_ && (event->modifiers() & Qt::ControlModifier)) {
        // 120 units per wheel notch, 0.05 of scale per notch: two notches (240) add 0.1, and
        // setScale clamps the result.
        const double steps = event->angleDelta().y() / 120.0;
        setScale(scale_ + steps * 0.05);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

bool LVBrowserView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture && allowsZoom_) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is added to the scale directly and clamped by setScale; the
            // event is consumed.
            setScale(scale_ + gesture->value());
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- Drag and drop ----

void LVBrowserView::startDrag() {
    const QList<QUrl> urls = selectedFileURLs();
    // No selection, or no files, means no drag.
    if (urls.isEmpty()) return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    drag->setMimeData(mime);
    if (const LVBrowserItemRef item = firstSelectedItem()) {
        if (const auto image = imageForItem(*item)) {
            // A 96-point side in device pixels, kept sharp on high-density screens by the pixmap's
            // ratio.
            const int side = static_cast<int>(96 * devicePixelRatioF());
            QPixmap pixmap = QPixmap::fromImage(
                image->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(devicePixelRatioF());
            drag->setPixmap(pixmap);
        }
    }
    // Taken before exec, which runs until the drop, so the signal reports the items dragged even
    // if the selection changes meanwhile.
    const std::vector<LVBrowserItemRef> dragged = selectedItems();
    emit dragStarted();
    // Moving is offered for the desktop's trash (and file managers); copying stays the default.
    if (drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction) == Qt::MoveAction)
        emit itemsMovedAway(dragged);
}

void LVBrowserView::dragEnterEvent(QDragEnterEvent* event) {
    // Our own drags are refused: dropping photos on the list they came from adds nothing.
    if (!allowsDrop_ || event->source() == this || localFileURLs(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Drops are always copies, and accepting turns on the drop-target frame.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    highlighted_ = true;
    viewport()->update();
}

void LVBrowserView::dragMoveEvent(QDragMoveEvent* event) {
    // Only a drag whose enter was accepted, which sets the highlight, is accepted as it moves.
    if (!highlighted_) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void LVBrowserView::dragLeaveEvent(QDragLeaveEvent*) {
    highlighted_ = false;
    viewport()->update();
}

void LVBrowserView::dropEvent(QDropEvent* event) {
    highlighted_ = false;
    viewport()->update();
    // The checks are repeated on drop; the highlight is cleared first in every case.
    if (!allowsDrop_ || event->source() == this) {
        event->ignore();
        return;
    }
    const QList<QUrl> urls = localFileURLs(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(urls);
}
