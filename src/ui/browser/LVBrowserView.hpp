// LVBrowserView: the scrolling grid of thumbnails in which the photo list is shown. Items are laid
// out row by row in equal cells; each group starts on a fresh row, under a full-width header when
// headers are shown. The view owns no photos: a data source supplies groups and items, signals
// report selection, scale, clicks and dropped files.
//
// Layout, hit tests and the selection rules live in plain classes (LVLayoutMatrix,
// LVGridGeometry, LVBrowserSelection); this class turns events into their calls and paints.
//
// Thumbnails: after every resize, scroll and reload the view asks the decoding service
// (LVImageService) for the thumbnails of the visible cells only — in device pixels, 512 points ×
// the screen's scale — and cancels the requests of cells that scrolled away. Results go into the
// shared thumbnail cache (LVImageCache) under the item's browserItemUUID; the view is a cache
// listener, so what is on screen survives trimming. A cell shows a placeholder while it decodes
// and the "MissingFile" picture when no thumbnail could be made.
//
// Drag and drop: a press on a selected item held for kDragHoldInterval starts a drag of the
// selected items as file URLs, offered for copying or moving (the desktop's trash and the file
// managers move); a drag that ended in a move is reported by itemsMovedAway(). File URLs dropped
// from elsewhere (never from the view itself) are handed out by filesDropped(), as are pasted ones.
//
// Keyboard: arrows, Home, End, Page Up and Page Down move the selection (Shift extends it); with
// Ctrl they move only the current item — framed while the grid has the focus — and Ctrl+Space
// selects or deselects it. Assistive technology sees the grid through LVBrowserViewAccessible: a
// list of photos named by their titles and subtitles, told of focus and selection changes.
//
// Menus and opening: a right click on a cell (selecting it first) or on the background, and the
// Menu key or Shift+F10 (for the selection, at its first cell), ask for a context menu;
// a double click on a cell, Return and Enter ask to open the selection (openRequested()).
//
// Ownership: the data source and the image service are not owned and must outlive the view (the
// service defaults to LVImageService::sharedService()).
// Threads: main thread only; imageKeysInUse() may be called by the cache's sweeper thread.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QUrl>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/LVBrowserGroup.hpp"
#include "library/LVBrowserItem.hpp"
#include "library/LVSharedCache.hpp"
#include "ui/browser/LVBrowserSelection.hpp"
#include "ui/browser/LVBrowserViewDataSource.hpp"
#include "ui/browser/LVGridGeometry.hpp"
#include "ui/browser/LVLayoutMatrix.hpp"
#include "util/IndexSet.hpp"

class LVImageService;
struct LVImageServiceReply;
class LVBrowserCellPainter;
class QPushButton;

class LVBrowserView : public QAbstractScrollArea, public LVCacheListener {
    Q_OBJECT

  public:
    // Thumbnails from 96 to 512 points, 160 by default (scale × kThumbnailPointSize).
    static constexpr int kThumbnailPointSize = 512;
    static constexpr double kDefaultScale = 160.0 / kThumbnailPointSize;
    static constexpr double kMinScale = 96.0 / kThumbnailPointSize;
    static constexpr double kMaxScale = 1.0;
    // How long a press on a selected item is held before it becomes a drag (milliseconds).
    static constexpr int kDragHoldInterval = 250;

    explicit LVBrowserView(QWidget* parent = nullptr);
    ~LVBrowserView() override;

    // ---- Content ----
    void setDataSource(LVBrowserViewDataSource* dataSource);
    LVBrowserViewDataSource* dataSource() const { return dataSource_; }
    // Cancels every thumbnail request, clears the selection and reads everything again.
    void reloadData();
    // Reads the data source again keeping what is shown: photos already shown keep their item
    // objects (and thumbnail requests), photos added anywhere are inserted, photos and groups
    // gone are dropped, and the selected photos stay selected where they moved. The layout is
    // redone only from the first group that changed; the scroll position is kept.
    void appendGroups();
    void noteItemsAppended() { appendGroups(); }

    const std::vector<LVBrowserItemRef>& items() const { return items_; }
    const std::vector<LVBrowserGroupRef>& groups() const { return groups_; }
    std::size_t numberOfItems() const { return items_.size(); }
    LVBrowserItemRef itemAtIndex(std::size_t index) const;
    std::vector<LVBrowserItemRef> itemsAtIndexes(const lv::IndexSet& indexes) const;
    LVBrowserItemRef itemAtCellIndex(std::size_t cell) const;

    // ---- Options ----
    bool allowsDrop() const { return allowsDrop_; }
    void setAllowsDrop(bool allows);
    bool allowsZoom() const { return allowsZoom_; }
    void setAllowsZoom(bool allows) { allowsZoom_ = allows; }
    bool allowsEmptySelection() const { return selection_.allowsEmptySelection(); }
    void setAllowsEmptySelection(bool allows) { selection_.setAllowsEmptySelection(allows); }
    bool allowsMultipleSelection() const { return selection_.allowsMultipleSelection(); }
    void setAllowsMultipleSelection(bool allows) { selection_.setAllowsMultipleSelection(allows); }
    bool showGroupHeaders() const { return showGroupHeaders_; }
    void setShowGroupHeaders(bool show);
    // Drop-target feedback, on while files hover over the view.
    bool isHighlighted() const { return highlighted_; }
    // Drawn centred while no items are shown (for example "Drop photos or folders here"); with
    // an action title, a button under it emits messageActionTriggered().
    void setMessageString(const QString& message, const QString& actionTitle = {});
    const QString& messageString() const { return message_; }
    // The message's button (hidden without an action title or while items are shown).
    QPushButton* messageButton() const { return messageButton_; }

    // ---- Geometry ----
    double scale() const { return scale_; }
    // Clamped to kMinScale..kMaxScale; an unchanged value does nothing (no relayout, no signal).
    void setScale(double scale);
    const LVLayoutMatrix& layoutMatrix() const { return matrix_; }
    const LVGridGeometry& geometry() const { return geometry_; }
    // In viewport coordinates (the visible area's top-left is 0, 0).
    QRect cellFrameAtIndex(std::size_t index) const;
    QRect rectForGroupHeader(std::size_t group) const;
    std::size_t itemIndexAtPoint(const QPoint& viewportPoint) const;
    // Items whose cells intersect the visible area.
    lv::IndexSet visibleItemIndexes() const;
    void scrollToIndex(std::size_t index);

    // ---- Selection ----
    const lv::IndexSet& selectionIndexes() const { return selection_.indexes(); }
    // Returns whether the selection changed; selectionChanged() is emitted when asked.
    bool setSelectionIndexes(const lv::IndexSet& indexes, bool extend, bool notify = true);
    bool selectIndex(std::size_t index, bool extend, bool autoscroll, bool notify = true);
    bool selectGroupAtIndex(std::size_t group, bool extend, bool notify = true);
    void selectAll();
    bool hasSelection() const { return selection_.hasSelection(); }
    // The photo the keyboard is on, framed while the grid has the focus (LVBrowserSelection:
    // the last one moved to or clicked, else the first selected); lv::kIndexNotFound for none.
    std::size_t currentIndex() const { return selection_.currentIndex(); }
    // Makes the item current without selecting it, scrolled into view.
    void setCurrentIndex(std::size_t index);
    std::size_t selectionCount() const { return selection_.count(); }
    std::vector<LVBrowserItemRef> selectedItems() const;
    LVBrowserItemRef firstSelectedItem() const;
    lv::IndexSet selectedGroupsIndexes() const;

    // ---- Clipboard and drags ----
    // The selected items' files as URLs, the form drags and copies carry.
    QList<QUrl> selectedFileURLs() const;
    // Asks for the context menu of the selection, at its first cell (or of the background when
    // nothing is selected), as the Menu key does.
    void requestContextMenu();
    void copy();
    void paste();

    // ---- Thumbnails ----
    void setImageService(LVImageService* service) { service_ = service; }
    // The drawn thumbnail of an item (cached, or null while it decodes).
    std::shared_ptr<const QImage> imageForItem(const LVBrowserItem& item) const;
    void setImage(QImage image, const LVBrowserItem& item);
    // Requests in flight (for diagnostics and tests).
    std::size_t numberOfPendingThumbnails() const { return requests_.size(); }
    std::vector<std::size_t> pendingThumbnailIndexes() const;
    LVCacheKeySet imageKeysInUse() const override;
    // Asks for the thumbnails of the visible cells and cancels the others' requests; runs by
    // itself after resizes, scrolls and reloads.
    void validateVisibleItems();

  signals:
    void selectionChanged();
    void scaleChanged(double scale);
    void cellDoubleClicked(qsizetype index);
    // A context menu for the cell (right click), or for the selection (the Menu key, Shift+F10:
    // the first selected cell).
    void cellRightClicked(qsizetype index, const QPoint& globalPosition);
    // A context menu for the background (right click, or the keys with nothing selected).
    void backgroundRightClicked(const QPoint& globalPosition);
    // Double click on a cell, Return or Enter with a selection.
    void openRequested();
    // A drag of these items ended in a move (to the desktop's trash or another folder).
    void itemsMovedAway(const std::vector<LVBrowserItemRef>& items);
    // A drag is about to start (the hold has passed).
    void dragStarted();
    void messageActionTriggered();
    // Local file URLs dropped or pasted onto the view (never empty).
    void filesDropped(const QList<QUrl>& urls);
    // Space: show the selected photos full size.
    void previewRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void sizeToFit(bool keepVisibleSpot);
    void updateTextMetrics();
    double contentTop() const;
    LVGridRect visibleContentRect() const;
    QRect toViewport(const LVGridRect& rect) const;
    void notifySelectionChanged(bool changed, bool notify);
    void scheduleValidation();
    void cancelAllThumbnailRequests();
    void receiveThumbnail(const std::string& requestUUID, const LVImageServiceReply& reply);
    void updateRubberBand(const QPoint& viewportPoint);
    void startDrag();
    void layoutMessageButton();
    // Lines of cells that fit in the visible height (at least 1), for Page Up and Page Down.
    std::size_t linesPerPage() const;
    QList<QUrl> localFileURLs(const class QMimeData* mime) const;
    LVImageService& service() const;
    // The thumbnail at the size a cell draws it, in device pixels (made once, kept while shown).
    const QImage& drawnThumbnail(const std::string& key,
                                 const std::shared_ptr<const QImage>& thumbnail, const QRect& cell,
                                 qreal devicePixelRatio);

    LVBrowserViewDataSource* dataSource_ = nullptr;
    LVImageService* service_ = nullptr;
    std::vector<LVBrowserItemRef> items_;
    std::vector<LVBrowserGroupRef> groups_;
    LVLayoutMatrix matrix_;
    LVGridGeometry geometry_{&matrix_};
    LVBrowserSelection selection_{&matrix_};
    std::unique_ptr<LVBrowserCellPainter> painter_;

    double scale_ = kDefaultScale;
    bool allowsDrop_ = true;
    bool allowsZoom_ = true;
    bool showGroupHeaders_ = false;
    bool highlighted_ = false;
    QString message_;
    QPushButton* messageButton_ = nullptr;

    // Thumbnail requests in flight: request UUID → the item (its index moves when groups grow).
    std::unordered_map<std::string, LVBrowserItemRef> requests_;
    mutable std::mutex keysMutex_;
    LVCacheKeySet keysInUse_;
    QBasicTimer validateTimer_;
    // Visible thumbnails scaled to their cells: painting then copies pixels instead of
    // resampling a 512-pixel thumbnail for every cell on every frame.
    struct DrawnThumbnail {
        std::shared_ptr<const QImage> source;
        QImage image;
    };
    std::unordered_map<std::string, DrawnThumbnail> drawn_;

    // Mouse tracking.
    enum class Press { None, PendingDrag, RubberBand };
    Press press_ = Press::None;
    QPoint pressPoint_;         // viewport coordinates
    double pressContentY_ = 0;  // the press point in content coordinates, fixed while scrolling
    std::size_t pressItem_ = lv::kIndexNotFound;
    lv::IndexSet selectionAtPress_;
    LVBrowserSelection::Mode pressMode_ = LVBrowserSelection::Mode::Replace;
    bool bandMoved_ = false;
    QRect rubberBand_;  // viewport coordinates
    QPoint lastMousePoint_;
    QBasicTimer autoscrollTimer_;
    QBasicTimer dragHoldTimer_;
};
