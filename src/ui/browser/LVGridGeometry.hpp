// LVGridGeometry: where the browser grid puts its cells and headers — cell size for a scale,
// column count and spacings for a width, cell and header frames, and the hit tests — over an
// LVLayoutMatrix. Plain arithmetic in points (view coordinates grow downwards), no toolkit.
//
// The cell is the thumbnail area (512 × 512 points at scale 1, shrunk to fit the width) plus a
// 6-point margin on each side (room for the selection's frame; narrow, so that a window of
// ordinary width holds five columns of 160-point thumbnails) and the text lines below it. Groups
// start on fresh rows; with headers shown each group's first row sits below a full-width header 30
// points high.
//
// Ownership: keeps a pointer to the matrix it was given; the matrix must outlive it.
// Errors: positions outside the layout give lv::kIndexNotFound and empty rectangles.
#pragma once

#include <cstddef>

#include "ui/browser/LVLayoutMatrix.hpp"
#include "util/IndexSet.hpp"

struct LVGridRect {
    double x = 0, y = 0, width = 0, height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool intersects(const LVGridRect& o) const {
        return !isEmpty() && !o.isEmpty() && x < o.right() && o.x < right() && y < o.bottom() &&
               o.y < bottom();
    }
    bool contains(double px, double py) const {
        return px >= x && px < right() && py >= y && py < bottom();
    }
    friend bool operator==(const LVGridRect&, const LVGridRect&) = default;
};

struct LVGridSize {
    int width = 0, height = 0;
    friend bool operator==(const LVGridSize&, const LVGridSize&) = default;
};

class LVGridGeometry {
  public:
    static constexpr double kDefaultImageSize = 512;  // points at scale 1
    static constexpr int kCellMargin = 12;            // both sides together
    static constexpr int kMinimumSpacing = 12;
    static constexpr int kHeaderHeight = 30;

    // Heights of the item cell's text lines; 0 hides the line.
    struct TextLines {
        int titleLineHeight = 0;
        int subtitleLineHeight = 0;
    };

    // The text area's height for the shown lines.
    static int textHeight(const TextLines& lines);
    // The item cell's size for bounds of width × height points at `scale`.
    static LVGridSize cellSizeForBounds(double width, double height, double scale,
                                        const TextLines& lines);

    explicit LVGridGeometry(const LVLayoutMatrix* matrix) : matrix_(matrix) {}

    // Recomputes cell size, columns and spacings for a view `width` points wide. Does not touch
    // the matrix; the caller sets its line length to numberOfColumns() and relays it out.
    void update(double width, double scale, const TextLines& lines, bool showGroupHeaders);
    // The column count update() would choose, for sizing the matrix first.
    static std::size_t columnsForWidth(double width, double scale, const TextLines& lines);

    LVGridSize cellSize() const { return cellSize_; }
    std::size_t numberOfColumns() const { return columns_; }
    std::size_t numberOfRows() const { return matrix_->numberOfLines(); }
    int horizontalSpacing() const { return hSpacing_; }
    int verticalSpacing() const { return vSpacing_; }
    bool showsGroupHeaders() const { return showHeaders_; }
    double viewWidth() const { return width_; }
    double contentHeight() const;

    LVGridRect cellFrameAtRow(std::size_t row, std::size_t column) const;
    LVGridRect cellFrameAtIndex(std::size_t item) const;
    LVGridRect rectForGroupHeader(std::size_t group) const;
    LVGridRect rectForRow(std::size_t row) const;
    LVGridRect rectForColumn(std::size_t column) const;

    // The row whose band (cells and the spacing above) holds y, clamped to the rows.
    std::size_t rowForPoint(double y) const;
    std::size_t columnForPoint(double x) const;
    // The item whose cell holds the point, or kIndexNotFound.
    std::size_t itemIndexAtPoint(double x, double y) const;
    // Items whose cells intersect `rect`.
    lv::IndexSet itemIndexesInRect(const LVGridRect& rect) const;
    // The group whose header holds the point, or kIndexNotFound (headers hidden: always).
    std::size_t groupHeaderAtPoint(double x, double y) const;

    // The rectangle to make visible for an item: its cell with one spacing above and below and,
    // with headers, the header height above.
    LVGridRect scrollRectForIndex(std::size_t item) const;

  private:
    double rowTop(std::size_t row) const;

    const LVLayoutMatrix* matrix_;
    double width_ = 0;
    LVGridSize cellSize_;
    std::size_t columns_ = 1;
    int hSpacing_ = kMinimumSpacing;
    int vSpacing_ = kMinimumSpacing;
    bool showHeaders_ = false;
};
