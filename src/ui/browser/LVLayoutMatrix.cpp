// The browser's layout matrix: groups laid out on whole lines and the maps between items, cells,
// lines and groups.
#include "ui/browser/LVLayoutMatrix.hpp"

#include <algorithm>

namespace {

// The answer for group indexes past the end: no first index and no length.
constexpr LVLayoutMatrix::Range kNoRange{lv::kIndexNotFound, 0};

}  // namespace

LVLayoutMatrix::LVLayoutMatrix(std::size_t lineLength) : lineLength_(lineLength) {
    groups_.reserve(16);
}

void LVLayoutMatrix::setLineLength(std::size_t lineLength) {
    if (lineLength == lineLength_) return;
    lineLength_ = lineLength;
    relayout();
}

void LVLayoutMatrix::layOutGroup(std::size_t groupIndex, LVLayoutGroup& group) {
    const std::size_t n = group.itemsRange.length;
    // Items are rounded up to whole lines; e.g. 7 items at line length 5 take 2 lines and 10
    // cells, with the last 3 cells padded with kIndexNotFound. This needs a nonzero line length
    // and appends after the groups already laid out, so groups must be laid out in index order.
    const std::size_t lines = (n + lineLength_ - 1) / lineLength_;
    const std::size_t cells = lines * lineLength_;
    group.linesRange = {numberOfLines_, lines};
    group.cellsRange = {numberOfCells_, cells};
    lineToGroup_.addIndex(groupIndex, lines);
    cellToGroup_.addIndex(groupIndex, cells);
    for (std::size_t i = 0; i < n; ++i) {
        itemToCell_.addIndex(numberOfCells_ + i);
        cellToItem_.addIndex(group.itemsRange.first + i);
    }
    cellToItem_.addIndex(lv::kIndexNotFound, cells - n);
    numberOfLines_ += lines;
    numberOfCells_ += cells;
}

void LVLayoutMatrix::addGroupWithItemsCount(std::size_t count) {
    // An empty group is not added, so it takes no group index and gets no header.
    if (count == 0) return;
    LVLayoutGroup group = LVLayoutGroup::groupWithItemsRange({numberOfItems_, count});
    const std::size_t groupIndex = groups_.size();
    // With line length 0 only the item-to-group map grows; lines and cells stay empty until
    // setLineLength() relays out.
    if (lineLength_ != 0) layOutGroup(groupIndex, group);
    itemToGroup_.addIndex(groupIndex, count);
    groups_.push_back(group);
    numberOfItems_ += count;
}

void LVLayoutMatrix::removeAllGroups() {
    groups_.clear();
    itemToGroup_.removeAllIndexes();
    lineToGroup_.removeAllIndexes();
    cellToGroup_.removeAllIndexes();
    itemToCell_.removeAllIndexes();
    cellToItem_.removeAllIndexes();
    numberOfItems_ = numberOfLines_ = numberOfCells_ = 0;
}

void LVLayoutMatrix::removeGroupsFromIndex(std::size_t group) {
    if (group >= groups_.size()) return;
    const LVLayoutGroup& first = groups_[group];
    // Each total is reset to the first removed group's start and each map is cut to that total, so
    // the earlier groups' entries stay as they were.
    numberOfItems_ = first.itemsRange.first;
    // With line length 0 the line and cell ranges are empty at 0, as the totals are.
    numberOfLines_ = first.linesRange.first;
    numberOfCells_ = first.cellsRange.first;
    itemToGroup_.removeIndexesFrom(numberOfItems_);
    lineToGroup_.removeIndexesFrom(numberOfLines_);
    cellToGroup_.removeIndexesFrom(numberOfCells_);
    // With line length 0 the item-to-cell map holds nothing, so it is cut to zero.
    itemToCell_.removeIndexesFrom(lineLength_ != 0 ? numberOfItems_ : 0);
    cellToItem_.removeIndexesFrom(numberOfCells_);
    groups_.resize(group);
}

void LVLayoutMatrix::relayout() {
    // The item-to-group map and the items ranges do not depend on the line length, so they are
    // kept.
    lineToGroup_.removeAllIndexes();
    cellToGroup_.removeAllIndexes();
    itemToCell_.removeAllIndexes();
    cellToItem_.removeAllIndexes();
    numberOfLines_ = numberOfCells_ = 0;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (lineLength_ != 0) {
            layOutGroup(g, groups_[g]);
        } else {
            groups_[g].linesRange = {};
            groups_[g].cellsRange = {};
        }
    }
}

LVLayoutMatrix::Range LVLayoutMatrix::itemsRangeOfGroupAtIndex(std::size_t group) const {
    return group < groups_.size() ? groups_[group].itemsRange : kNoRange;
}

LVLayoutMatrix::Range LVLayoutMatrix::linesRangeOfGroupAtIndex(std::size_t group) const {
    return group < groups_.size() ? groups_[group].linesRange : kNoRange;
}

LVLayoutMatrix::Range LVLayoutMatrix::cellsRangeOfGroupAtIndex(std::size_t group) const {
    return group < groups_.size() ? groups_[group].cellsRange : kNoRange;
}

lv::IndexSet LVLayoutMatrix::groupIndexesForItemIndexes(const lv::IndexSet& items) const {
    lv::IndexSet result;
    for (const lv::IndexSet::Range& run : items.ranges()) {
        // Stops at the first run past the last item, which relies on runs coming in ascending
        // order; a run reaching past the end is cut to numberOfItems_.
        if (run.first >= numberOfItems_) break;
        const std::size_t last = std::min(run.end(), numberOfItems_) - 1;
        const std::size_t firstGroup = groupIndexFromItemIndex(run.first);
        const std::size_t lastGroup = groupIndexFromItemIndex(last);
        // Groups hold consecutive items, so a run covers every group between its two ends; e.g.
        // items 3–8 in groups of 5 items add groups 0 and 1.
        result.addRange(firstGroup, lastGroup - firstGroup + 1);
    }
    return result;
}
