// Cell sizing, grid spacing, frames and hit tests of the browser grid.
#include "ui/browser/LVGridGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Stands for "no height limit" in cellSizeForBounds: after the text height is subtracted it is
// still far above any image height, so only the width and the scale bound the cell.
constexpr double kUnbounded = std::numeric_limits<double>::max() / 4;

}  // namespace

int LVGridGeometry::textHeight(const TextLines& lines) {
    // With a title, the text area is the title line plus 10 + 22 points, and a subtitle adds its
    // own height plus 3 more; e.g. title 16 and subtitle 14 give 16 + 32 + 17 = 65.
    if (lines.titleLineHeight > 0) {
        int height = lines.titleLineHeight + 10 + 22;
        if (lines.subtitleLineHeight > 0) height += lines.subtitleLineHeight + 3;
        return height;
    }
    if (lines.subtitleLineHeight > 0) return lines.subtitleLineHeight + 10 + 22;
    // With no lines shown, 22 points still stay below the image.
    return 22;
}

LVGridSize LVGridGeometry::cellSizeForBounds(double width, double height, double scale,
                                             const TextLines& lines) {
    const double text = textHeight(lines);
    const double w0 = kDefaultImageSize * scale;
    const double h0 = kDefaultImageSize * scale;
    // A view narrower than the margins still gets a one-point image rather than a negative one.
    const double maxW = std::max(1.0, std::min(w0, width - kCellMargin));
    double h = std::max(1.0, std::min(h0, height - text));
    // w0 equals h0, so the image is square: w starts equal to h, and only the tighter of the
    // height and width limits counts.
    double w = h * (w0 / h0);
    if (w > maxW) {
        h = maxW / (w0 / h0);
        w = maxW;
    }
    // Example at scale 0.3125 (w0 = 160) in a 200-point-wide, unbounded view with 48 points of
    // text: maxW = min(160, 188) = 160 and h = 160, giving a 172 × 208 cell; fractions are cut
    // off, not rounded.
    return {static_cast<int>(std::trunc(w + kCellMargin)), static_cast<int>(std::trunc(text + h))};
}

std::size_t LVGridGeometry::columnsForWidth(double width, double scale, const TextLines& lines) {
    const LVGridSize cell =
        cellSizeForBounds(width - 2 * kMinimumSpacing, kUnbounded, scale, lines);
    // Each column takes a cell and the gap to its left, plus one closing gap: width 1000 with
    // 172-point cells gives trunc(988 / 184) = 5. A view too narrow for a full column still gets
    // 1.
    const double columns = std::trunc((width - kMinimumSpacing) / (cell.width + kMinimumSpacing));
    return columns < 1 ? 1 : static_cast<std::size_t>(columns);
}

void LVGridGeometry::update(double width, double scale, const TextLines& lines,
                            bool showGroupHeaders) {
    width_ = width;
    showHeaders_ = showGroupHeaders;
    cellSize_ = cellSizeForBounds(width - 2 * kMinimumSpacing, kUnbounded, scale, lines);
    columns_ = columnsForWidth(width, scale, lines);
    const double c = static_cast<double>(columns_);
    // The leftover width is shared evenly by the c + 1 gaps.
    const double leftover = width - ((cellSize_.width + kMinimumSpacing) * c + kMinimumSpacing);
    // Continuing the example: 5 columns use 5 × 184 + 12 = 932 points, and the 68 left over give
    // trunc(68 / 6) = 11 per gap. hSpacing is then 23, and the row fills 998 of 1000 points.
    hSpacing_ = static_cast<int>(std::trunc(leftover / (c + 1))) + kMinimumSpacing;
    // With one forced column in a view narrower than a cell, leftover is negative; the spacing
    // never drops below the minimum.
    if (hSpacing_ < kMinimumSpacing) hSpacing_ = kMinimumSpacing;
    vSpacing_ = kMinimumSpacing;
}

double LVGridGeometry::contentHeight() const {
    const double lines = static_cast<double>(matrix_->numberOfLines());
    // Each line carries its cell height and the spacing above it, plus one spacing that closes the
    // bottom; with headers, every group adds one header height.
    double height = (cellSize_.height + vSpacing_) * lines + vSpacing_;
    if (showHeaders_) height += kHeaderHeight * static_cast<double>(matrix_->numberOfGroups());
    return height;
}

double LVGridGeometry::rowTop(std::size_t row) const {
    // Rows above plus one spacing, then the headers of every group up to and including this row's;
    // e.g. 208-point cells, spacing 12, row 3 as group 1's first row: 220 × 3 + 12 + 2 × 30 = 732.
    double y = (cellSize_.height + vSpacing_) * static_cast<double>(row) + vSpacing_;
    if (showHeaders_) {
        const std::size_t group = matrix_->groupIndexFromLineIndex(row);
        const std::size_t headers =
            group == lv::kIndexNotFound ? matrix_->numberOfGroups() : group + 1;
        y += kHeaderHeight * static_cast<double>(headers);
    }
    return y;
}

LVGridRect LVGridGeometry::cellFrameAtRow(std::size_t row, std::size_t column) const {
    // Rows past the layout and columns past the column count give an empty rectangle; padding
    // cells at a group's end still get a frame.
    if (row >= matrix_->numberOfLines() || column >= columns_) return {};
    const double x = (cellSize_.width + hSpacing_) * static_cast<double>(column) + hSpacing_;
    return {x, rowTop(row), static_cast<double>(cellSize_.width),
            static_cast<double>(cellSize_.height)};
}

LVGridRect LVGridGeometry::cellFrameAtIndex(std::size_t item) const {
    const std::size_t cell = matrix_->cellIndexFromItemIndex(item);
    if (cell == lv::kIndexNotFound || columns_ == 0) return {};
    // Splitting the cell index into row and column assumes the matrix's line length equals
    // columns_.
    return cellFrameAtRow(cell / columns_, cell % columns_);
}

LVGridRect LVGridGeometry::rectForGroupHeader(std::size_t group) const {
    if (!showHeaders_ || group >= matrix_->numberOfGroups()) return {};
    const std::size_t firstLine = matrix_->linesRangeOfGroupAtIndex(group).first;
    // The header sits directly above the spacing before the group's first row: in the example,
    // group 1's header spans 690 to 720, and rowTop(3) = 720 + 12.
    const double y = (cellSize_.height + vSpacing_) * static_cast<double>(firstLine) +
                     kHeaderHeight * static_cast<double>(group);
    return {0, y, width_, static_cast<double>(kHeaderHeight)};
}

LVGridRect LVGridGeometry::rectForRow(std::size_t row) const {
    if (row >= matrix_->numberOfLines()) return {};
    return {0, rowTop(row), width_, static_cast<double>(cellSize_.height)};
}

LVGridRect LVGridGeometry::rectForColumn(std::size_t column) const {
    if (column >= columns_) return {};
    const double x = (cellSize_.width + hSpacing_) * static_cast<double>(column) + hSpacing_;
    return {x, 0, static_cast<double>(cellSize_.width), contentHeight()};
}

std::size_t LVGridGeometry::rowForPoint(double y) const {
    const std::size_t lines = matrix_->numberOfLines();
    if (lines == 0) return lv::kIndexNotFound;
    // The estimate ignores the headers above, so it can only be too far down.
    const double estimate = std::floor(y / (cellSize_.height + vSpacing_));
    std::size_t row = estimate <= 0 ? 0 : std::min(lines - 1, static_cast<std::size_t>(estimate));
    while (row > 0 && rowTop(row) - vSpacing_ > y) --row;
    return row;
}

std::size_t LVGridGeometry::columnForPoint(double x) const {
    if (columns_ == 0) return lv::kIndexNotFound;
    // Shifting by half a spacing makes each column's span its cell plus half the gap on each side;
    // points outside the first or last cell are clamped.
    const double estimate = std::floor((x - hSpacing_ / 2.0) / (cellSize_.width + hSpacing_));
    return estimate <= 0 ? 0 : std::min(columns_ - 1, static_cast<std::size_t>(estimate));
}

std::size_t LVGridGeometry::itemIndexAtPoint(double x, double y) const {
    const std::size_t row = rowForPoint(y);
    const std::size_t column = columnForPoint(x);
    if (row == lv::kIndexNotFound || column == lv::kIndexNotFound) return lv::kIndexNotFound;
    // Row and column are clamped, so the point may lie in spacing, in a header or outside the
    // grid; only a frame that holds it counts. Padding cells read as kIndexNotFound in the matrix.
    if (!cellFrameAtRow(row, column).contains(x, y)) return lv::kIndexNotFound;
    return matrix_->itemIndexFromCellIndex(row * columns_ + column);
}

lv::IndexSet LVGridGeometry::itemIndexesInRect(const LVGridRect& rect) const {
    lv::IndexSet items;
    if (rect.isEmpty() || matrix_->numberOfLines() == 0) return items;
    const std::size_t firstRow = rowForPoint(rect.y);
    const std::size_t lastRow = rowForPoint(rect.bottom());
    const std::size_t firstColumn = columnForPoint(rect.x);
    const std::size_t lastColumn = columnForPoint(rect.right());
    for (std::size_t row = firstRow; row <= lastRow; ++row) {
        const bool innerRow = row > firstRow && row < lastRow;
        for (std::size_t column = firstColumn; column <= lastColumn; ++column) {
            const std::size_t item = matrix_->itemIndexFromCellIndex(row * columns_ + column);
            // Padding cells at the end of a group have no item.
            if (item == lv::kIndexNotFound) continue;
            // Cells of inner rows and columns lie inside; only the border ones need a test.
            const bool inner = innerRow && column > firstColumn && column < lastColumn;
            if (inner || cellFrameAtRow(row, column).intersects(rect)) items.add(item);
        }
    }
    return items;
}

std::size_t LVGridGeometry::groupHeaderAtPoint(double x, double y) const {
    if (!showHeaders_) return lv::kIndexNotFound;
    const std::size_t row = rowForPoint(y);
    if (row == lv::kIndexNotFound) return lv::kIndexNotFound;
    const std::size_t group = matrix_->groupIndexFromLineIndex(row);
    // The header of the row's group, or of the next group when y is below this row.
    for (std::size_t g : {group, group + 1}) {
        if (rectForGroupHeader(g).contains(x, y)) return g;
    }
    return lv::kIndexNotFound;
}

LVGridRect LVGridGeometry::scrollRectForIndex(std::size_t item) const {
    LVGridRect frame = cellFrameAtIndex(item);
    // Items outside the layout give the empty frame unchanged.
    if (frame.isEmpty()) return frame;
    double above = vSpacing_;
    if (showHeaders_) above += kHeaderHeight;
    frame.y -= above;
    frame.height += above + vSpacing_;
    return frame;
}
