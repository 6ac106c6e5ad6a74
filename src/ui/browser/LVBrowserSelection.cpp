// Selection rules of the browser grid: replace/extend, keyboard moves, rubber band and clicks.
#include "ui/browser/LVBrowserSelection.hpp"

#include <algorithm>

namespace {

// Inclusive range between two indexes in either order: range(7, 3) gives first 3, length 7 − 3 + 1
// = 5, so {3…7}.
lv::IndexSet range(std::size_t a, std::size_t b) {
    const std::size_t first = std::min(a, b);
    return lv::IndexSet::withRange(first, std::max(a, b) - first + 1);
}

// Maps each old index through newIndexOf (old index → new index). Indexes past the table, or
// mapped to kIndexNotFound, are dropped.
lv::IndexSet moved(const lv::IndexSet& indexes, const std::vector<std::size_t>& newIndexOf) {
    lv::IndexSet result;
    for (std::size_t index : indexes) {
        if (index < newIndexOf.size() && newIndexOf[index] != lv::kIndexNotFound)
            result.add(newIndexOf[index]);
    }
    return result;
}

}  // namespace

// Drops indexes at or past the item count. With 10 items, {3, 12…14} has last index 14, so
// removeRange(10, 5) leaves {3}. The set comes back as it is when nothing reaches that far.
lv::IndexSet LVBrowserSelection::clampToItems(const lv::IndexSet& indexes) const {
    const std::size_t n = matrix_->numberOfItems();
    if (indexes.empty() || indexes.lastIndex() < n) return indexes;
    lv::IndexSet clamped = indexes;
    clamped.removeRange(n, indexes.lastIndex() - n + 1);
    return clamped;
}

// Returns whether indexes_ changed. With extend and a multiple selection, the request is added to
// the selection; otherwise it replaces it. An empty request only clears when replacing and
// allowsEmpty_ is set; everywhere else it is ignored.
bool LVBrowserSelection::setSelectionIndexes(const lv::IndexSet& requested, bool extend) {
    lv::IndexSet indexes = clampToItems(requested);
    // A single selection keeps only the lowest requested index.
    if (!allowsMultiple_ && indexes.count() > 1) indexes = lv::IndexSet(indexes.firstIndex());
    // Replacing may leave the selection empty. A current item outside a non-empty new selection is
    // forgotten, but an emptied selection keeps it.
    if (!extend && allowsEmpty_) {
        if (indexes == indexes_) return false;
        indexes_ = std::move(indexes);
        if (!indexes_.empty() && !indexes_.contains(current_)) current_ = lv::kIndexNotFound;
        return true;
    }
    if (indexes.empty()) return false;
    // Changes only when at least one requested index is not yet selected. With extend but a single
    // selection, control falls to the replacing code below.
    if (extend && allowsMultiple_) {
        bool missing = false;
        for (const auto& run : indexes.ranges()) {
            for (std::size_t i = run.first; i < run.end() && !missing; ++i) {
                missing = !indexes_.contains(i);
            }
        }
        if (!missing) return false;
        for (const auto& run : indexes.ranges()) indexes_.addRange(run.first, run.length);
        return true;
    }
    if (indexes == indexes_) return false;
    indexes_ = std::move(indexes);
    if (!indexes_.contains(current_)) current_ = lv::kIndexNotFound;
    return true;
}

// The item becomes current only if it ended up selected, so a refused change leaves current_ as it
// was.
bool LVBrowserSelection::selectIndex(std::size_t index, bool extend) {
    if (index >= matrix_->numberOfItems()) return false;
    const bool changed = setSelectionIndexes(lv::IndexSet(index), extend);
    if (indexes_.contains(index)) current_ = index;
    return changed;
}

// An empty group selects nothing and reports no change.
bool LVBrowserSelection::selectGroup(std::size_t group, bool extend) {
    const LVLayoutMatrix::Range items = matrix_->itemsRangeOfGroupAtIndex(group);
    if (items.length == 0) return false;
    return setSelectionIndexes(lv::IndexSet::withRange(items.first, items.length), extend);
}

// Extends rather than replaces, so it reports no change when every item is already selected.
bool LVBrowserSelection::selectAll() {
    if (!allowsMultiple_ || matrix_->numberOfItems() == 0) return false;
    return setSelectionIndexes(lv::IndexSet::withRange(0, matrix_->numberOfItems()), true);
}

// Leaves current_ alone, so keyboard moves still start from the last current item.
bool LVBrowserSelection::clear() {
    if (indexes_.empty() || !allowsEmpty_) return false;
    indexes_.clear();
    return true;
}

// Unlike clear(), this also drops the current item and any rubber-band tracking, and ignores
// allowsEmpty_.
void LVBrowserSelection::reset() {
    indexes_.clear();
    current_ = lv::kIndexNotFound;
    snapshot_.clear();
    tracking_ = false;
}

std::size_t LVBrowserSelection::itemLinesAway(std::size_t item, std::size_t lines, bool below,
                                              bool clamp) const {
    const std::size_t length = matrix_->lineLength();
    const std::size_t cell = matrix_->cellIndexFromItemIndex(item);
    const std::size_t count = matrix_->numberOfLines();
    if (length == 0 || cell == lv::kIndexNotFound || count == 0 || lines == 0)
        return lv::kIndexNotFound;
    const std::size_t line = cell / length, column = cell % length;
    std::size_t target;
    if (below) {
        const std::size_t last = count - 1;
        if (line + lines <= last) {
            target = line + lines;
        } else if (!clamp) {
            return lv::kIndexNotFound;
        } else if (line < last) {
            target = last;
        } else {
            const std::size_t lastItem = matrix_->numberOfItems() - 1;
            return item < lastItem ? lastItem : lv::kIndexNotFound;
        }
    } else {
        if (line >= lines) {
            target = line - lines;
        } else if (!clamp) {
            return lv::kIndexNotFound;
        } else if (line > 0) {
            target = 0;
        } else {
            return item > 0 ? 0 : lv::kIndexNotFound;
        }
    }
    // A cell past the end of a shorter group maps to no item, so its group's last item is used.
    const std::size_t targetCell = target * length + column;
    const std::size_t found = matrix_->itemIndexFromCellIndex(targetCell);
    if (found != lv::kIndexNotFound) return found;
    // A filler cell: the line's group is shorter there, so land on its last item.
    const LVLayoutMatrix::Range items =
        matrix_->itemsRangeOfGroupAtIndex(matrix_->groupIndexFromCellIndex(targetCell));
    return items.first + items.length - 1;
}

// Item that a move would select, or kIndexNotFound for none. With no starting selection (first is
// kIndexNotFound), forward moves start at 0 and backward moves at n − 1. Beginning and End ignore
// the selection. Callers return early when there are no items, so n − 1 never wraps.
std::size_t LVBrowserSelection::moveTarget(Move move, std::size_t first, std::size_t last,
                                           std::size_t pageLines) const {
    const std::size_t n = matrix_->numberOfItems();
    const bool none = first == lv::kIndexNotFound;
    const std::size_t page = std::max<std::size_t>(1, pageLines);
    switch (move) {
        case Move::Right:
            return none ? 0 : (last + 1 < n ? last + 1 : lv::kIndexNotFound);
        case Move::Left:
            return none ? n - 1 : (first > 0 ? first - 1 : lv::kIndexNotFound);
        case Move::Down:
            return none ? 0 : itemLinesAway(last, 1, true, false);
        case Move::Up:
            return none ? n - 1 : itemLinesAway(first, 1, false, false);
        case Move::PageDown:
            return none ? 0 : itemLinesAway(last, page, true, true);
        case Move::PageUp:
            return none ? n - 1 : itemLinesAway(first, page, false, true);
        case Move::Beginning:
            return 0;
        case Move::End:
            return n - 1;
    }
    return lv::kIndexNotFound;
}

// Keyboard move of the selection. It starts from the selection's edge in the move's direction, or
// from a current item outside the selection. The target always becomes current, even when the
// selection does not change.
LVBrowserSelection::MoveResult LVBrowserSelection::move(Move move, bool modify,
                                                        std::size_t pageLines) {
    if (matrix_->numberOfItems() == 0) return {};
    // A current item off the selection (moved there with Ctrl) is where the move starts.
    const std::size_t current = currentIndex();
    const bool fromCurrent =
        !indexes_.empty() && current != lv::kIndexNotFound && !indexes_.contains(current);
    const std::size_t first = fromCurrent ? current : indexes_.firstIndex();
    const std::size_t last = fromCurrent ? current : indexes_.lastIndex();
    const std::size_t target = moveTarget(move, first, last, pageLines);
    if (target == lv::kIndexNotFound) return {};
    bool changed = false;
    // Example with selection {5…7} and 4 items a line: Shift+Down goes from 7 to 11 and selects
    // {5…11} from anchor 5, while Shift+Up goes from 5 to 1 and selects {1…7} from anchor 7.
    // Shift+Left or Shift+Right adds just the target, and from an outside current item the run
    // current…target is added.
    if (modify && allowsMultiple_ && first != lv::kIndexNotFound) {
        if (fromCurrent) {
            changed = setSelectionIndexes(range(current, target), true);
        } else if (move == Move::Left || move == Move::Right) {
            changed = setSelectionIndexes(lv::IndexSet(target), true);
        } else {
            // The whole run between the edge and the target, from the far end of the selection.
            const bool forward = move == Move::Down || move == Move::PageDown || move == Move::End;
            const std::size_t anchor = forward ? indexes_.firstIndex() : indexes_.lastIndex();
            changed = setSelectionIndexes(range(anchor, target), false);
        }
    } else {
        changed = setSelectionIndexes(lv::IndexSet(target), false);
    }
    current_ = target;
    return {changed, target};
}

// A current index that is unset or out of range falls back to the first selected item.
std::size_t LVBrowserSelection::currentIndex() const {
    if (current_ < matrix_->numberOfItems()) return current_;
    return indexes_.firstIndex();
}

void LVBrowserSelection::setCurrentIndex(std::size_t index) {
    current_ = index < matrix_->numberOfItems() ? index : lv::kIndexNotFound;
}

// Moves only the focus, not the selection. Returns the new current item, or kIndexNotFound when it
// cannot move.
std::size_t LVBrowserSelection::moveCurrent(Move move, std::size_t pageLines) {
    if (matrix_->numberOfItems() == 0) return lv::kIndexNotFound;
    const std::size_t current = currentIndex();
    const std::size_t target = moveTarget(move, current, current, pageLines);
    if (target == lv::kIndexNotFound || target == current) return lv::kIndexNotFound;
    current_ = target;
    return target;
}

// Fixes current_ to the resolved item first, because click() sets it from the same value.
bool LVBrowserSelection::toggleCurrent() {
    const std::size_t current = currentIndex();
    if (current == lv::kIndexNotFound) return false;
    current_ = current;
    return click(current, Mode::Toggle);
}

// Add and Toggle keep a copy of the selection at the start of the drag. Each update is rebuilt
// from that copy, so items the band leaves again go back to their earlier state.
void LVBrowserSelection::beginTracking(Mode mode) {
    mode_ = allowsMultiple_ ? mode : Mode::Replace;
    snapshot_ = mode_ == Mode::Replace ? lv::IndexSet() : indexes_;
    tracking_ = true;
}

bool LVBrowserSelection::updateTracking(const lv::IndexSet& hitItems) {
    lv::IndexSet hits = clampToItems(hitItems);
    if (!allowsMultiple_ && hits.count() > 1) hits = lv::IndexSet(hits.firstIndex());
    lv::IndexSet result;
    switch (mode_) {
        case Mode::Replace:
            result = hits;
            break;
        case Mode::Add:
            result = snapshot_;
            for (const auto& run : hits.ranges()) result.addRange(run.first, run.length);
            break;
        // Each hit item flips relative to the snapshot. For example, with a snapshot of {2, 3} and
        // hits {3, 4}, the result is {2, 4}.
        case Mode::Toggle:
            result = snapshot_;
            for (std::size_t i : hits) {
                if (result.contains(i)) {
                    result.remove(i);
                } else {
                    result.add(i);
                }
            }
            break;
    }
    // A refused empty result keeps the previous selection as it is.
    if (result.empty() && !allowsEmpty_) return false;
    if (result == indexes_) return false;
    indexes_ = std::move(result);
    return true;
}

void LVBrowserSelection::endTracking() {
    snapshot_.clear();
    tracking_ = false;
}

// A click on no item (index at or past the count) clears the selection in Replace mode if empty is
// allowed; other modes ignore it.
bool LVBrowserSelection::click(std::size_t item, Mode mode) {
    if (item >= matrix_->numberOfItems()) {
        return mode == Mode::Replace ? setSelectionIndexes(lv::IndexSet(), false) : false;
    }
    if (!allowsMultiple_) mode = Mode::Replace;
    current_ = item;
    switch (mode) {
        case Mode::Replace:
            return setSelectionIndexes(lv::IndexSet(item), false);
        case Mode::Toggle: {
            lv::IndexSet next = indexes_;
            if (next.contains(item)) {
                next.remove(item);
            } else {
                next.add(item);
            }
            if (next.empty() && !allowsEmpty_) return false;
            if (next == indexes_) return false;
            indexes_ = std::move(next);
            return true;
        }
        // Shift-click adds the run to the clicked item from the edge on its side. With {4…6}
        // selected, a click on 9 adds {6…9} and a click on 1 adds {1…4}. A click in a gap inside
        // the selection uses the last selected item as the anchor.
        case Mode::Add: {
            if (indexes_.empty()) return setSelectionIndexes(lv::IndexSet(item), false);
            if (indexes_.contains(item)) return false;
            // From the nearest selected item on either side.
            const std::size_t anchor =
                item < indexes_.firstIndex() ? indexes_.firstIndex() : indexes_.lastIndex();
            return setSelectionIndexes(range(anchor, item), true);
        }
    }
    return false;
}

// Keeps indexes pointing at the same items after `count` items are inserted at `position`. Every
// index at or past `position` grows by `count`.
void LVBrowserSelection::shiftForInsertion(std::size_t position, std::size_t count) {
    if (count != 0 && current_ != lv::kIndexNotFound && current_ >= position) current_ += count;
    if (count == 0 || indexes_.empty() || indexes_.lastIndex() < position) return;
    lv::IndexSet shifted;
    for (const auto& run : indexes_.ranges()) {
        if (run.end() <= position) {
            shifted.addRange(run.first, run.length);
        } else if (run.first >= position) {
            shifted.addRange(run.first + count, run.length);
        } else {
            // A run spanning the insertion point splits in two: {2…5} with 3 items inserted at 4
            // becomes {2, 3} and {7, 8}.
            shifted.addRange(run.first, position - run.first);
            shifted.addRange(position + count, run.end() - position);
        }
    }
    indexes_ = std::move(shifted);
}

// Remaps the selection, the current item and the tracking snapshot together, so a drag in progress
// stays consistent with the reordered items. A current item that was removed becomes
// kIndexNotFound.
bool LVBrowserSelection::moveItems(const std::vector<std::size_t>& newIndexOf) {
    snapshot_ = moved(snapshot_, newIndexOf);
    current_ = current_ < newIndexOf.size() ? newIndexOf[current_] : lv::kIndexNotFound;
    lv::IndexSet indexes = moved(indexes_, newIndexOf);
    if (indexes == indexes_) return false;
    indexes_ = std::move(indexes);
    return true;
}
