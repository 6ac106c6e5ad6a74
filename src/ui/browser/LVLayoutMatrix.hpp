// LVLayoutMatrix: the grid layout of grouped items for a given line length (cells per line).
// Maps between item indexes (all groups' items numbered in display order), cell indexes (line by
// line, including the empty filler cells that end a group's last line), lines and groups.
//
// Every group begins on a new line: a group of n items takes ceil(n / L) lines and that many
// times L cells; its filler cells map to no item. With line length 0 only the items and the
// item-to-group map are kept; lines and cells stay empty.
//
// Errors: lookups outside the layout return lv::kIndexNotFound (ranges: an empty range at
// kIndexNotFound). A plain value; not thread-safe for writes.
#pragma once

#include <cstddef>
#include <vector>

#include "ui/browser/LVIndexMap.hpp"
#include "ui/browser/LVLayoutGroup.hpp"
#include "util/IndexSet.hpp"

class LVLayoutMatrix {
  public:
    using Range = LVLayoutGroup::Range;

    explicit LVLayoutMatrix(std::size_t lineLength = 0);

    std::size_t lineLength() const { return lineLength_; }
    // Lays the groups out again when the length changes.
    void setLineLength(std::size_t lineLength);

    // Appends a group of `count` items; 0 adds nothing.
    void addGroupWithItemsCount(std::size_t count);
    void removeAllGroups();
    // Drops the group at `group` and every group after it, keeping the layout of those before:
    // the groups that changed are then added again, instead of laying out everything anew.
    void removeGroupsFromIndex(std::size_t group);
    // Rebuilds lines and cells from the groups' item ranges (after a change of line length).
    void relayout();

    std::size_t numberOfGroups() const { return groups_.size(); }
    std::size_t numberOfItems() const { return numberOfItems_; }
    std::size_t numberOfLines() const { return numberOfLines_; }
    std::size_t numberOfCells() const { return numberOfCells_; }
    const std::vector<LVLayoutGroup>& groups() const { return groups_; }

    Range itemsRangeOfGroupAtIndex(std::size_t group) const;
    Range linesRangeOfGroupAtIndex(std::size_t group) const;
    Range cellsRangeOfGroupAtIndex(std::size_t group) const;

    std::size_t groupIndexFromItemIndex(std::size_t item) const {
        return itemToGroup_.indexAtIndex(item);
    }
    std::size_t groupIndexFromLineIndex(std::size_t line) const {
        return lineToGroup_.indexAtIndex(line);
    }
    std::size_t groupIndexFromCellIndex(std::size_t cell) const {
        return cellToGroup_.indexAtIndex(cell);
    }
    std::size_t itemIndexFromCellIndex(std::size_t cell) const {
        return cellToItem_.indexAtIndex(cell);
    }
    std::size_t cellIndexFromItemIndex(std::size_t item) const {
        return itemToCell_.indexAtIndex(item);
    }

    // The groups holding any of `items`: each contiguous run of items maps to the groups from its
    // first item's group to its last item's group. Items outside the layout are ignored.
    lv::IndexSet groupIndexesForItemIndexes(const lv::IndexSet& items) const;

  private:
    void layOutGroup(std::size_t groupIndex, LVLayoutGroup& group);

    std::size_t lineLength_ = 0;
    std::size_t numberOfItems_ = 0;
    std::size_t numberOfLines_ = 0;
    std::size_t numberOfCells_ = 0;
    std::vector<LVLayoutGroup> groups_;
    LVIndexMap itemToGroup_;
    LVIndexMap lineToGroup_;
    LVIndexMap cellToGroup_;
    LVIndexMap itemToCell_;
    LVIndexMap cellToItem_;
};
