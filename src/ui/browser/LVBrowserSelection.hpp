// LVBrowserSelection: the browser grid's selection rules — replacing and extending, the keyboard
// moves over the layout, rubber-band tracking with replace / add / toggle modes, the click rules
// applied when the button goes up, groups and select-all — and the current item, the one the
// keyboard is on (the focus frame, what a screen reader reads). Plain logic over an
// LVLayoutMatrix, so tests drive it without a display; the view only translates events and
// repaints.
//
// The current item follows every move and click. Ctrl moves it alone (Ctrl+arrows) and flips its
// selection (Ctrl+Space), so photos far apart can be chosen without a mouse; while it stands on a
// photo that is not selected, the next move starts from it rather than from the selection.
//
// Ownership: keeps a pointer to the matrix; the matrix must outlive it.
// Errors: indexes outside the layout are ignored; a move that has nowhere to go changes nothing.
#pragma once

#include <cstddef>
#include <vector>

#include "ui/browser/LVLayoutMatrix.hpp"
#include "util/IndexSet.hpp"

class LVBrowserSelection {
  public:
    enum class Mode { Replace = 0, Add = 1, Toggle = 2 };
    enum class Move { Left, Right, Up, Down, PageUp, PageDown, Beginning, End };

    // What a keyboard move did: whether the selection changed and which item to scroll to.
    struct MoveResult {
        bool changed = false;
        std::size_t scrollTo = lv::kIndexNotFound;
    };

    explicit LVBrowserSelection(const LVLayoutMatrix* matrix) : matrix_(matrix) {}

    bool allowsEmptySelection() const { return allowsEmpty_; }
    void setAllowsEmptySelection(bool allows) { allowsEmpty_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultiple_ = allows; }

    const lv::IndexSet& indexes() const { return indexes_; }
    bool hasSelection() const { return !indexes_.empty(); }
    std::size_t count() const { return indexes_.count(); }
    std::size_t firstIndex() const { return indexes_.firstIndex(); }
    std::size_t lastIndex() const { return indexes_.lastIndex(); }

    // The current item: the one set by the last move, click or Ctrl move while it is still shown,
    // else the first selected one; lv::kIndexNotFound when there is neither. A selection set
    // from outside that leaves it out makes the first selected item current again.
    std::size_t currentIndex() const;
    void setCurrentIndex(std::size_t index);

    // Returns whether anything changed. Without extending and with empty selection allowed, the
    // set replaces the old one (empty clears). Otherwise an empty set is refused; extending adds
    // the new indexes unless all are already selected; replacing happens when the sets differ.
    // Indexes past the layout's items are dropped first.
    bool setSelectionIndexes(const lv::IndexSet& indexes, bool extend);
    bool selectIndex(std::size_t index, bool extend);
    // The group's whole items range.
    bool selectGroup(std::size_t group, bool extend);
    // Every item; only with multiple selection.
    bool selectAll();
    // Escape: clears when there is a selection and empty selection is allowed.
    bool clear();
    // Forgets the selection whatever the rules say (reload).
    void reset();

    // Keyboard: `modify` is the Shift variant (extend by one, or select the range to the target).
    // Page moves go `pageLines` lines in the same column (landing on a shorter group's last item,
    // as Down does); from the last (first) line they go to the last (first) item.
    MoveResult move(Move move, bool modify, std::size_t pageLines = 1);
    // Ctrl with a move key: the current item moves the same way, the selection stays. Returns the
    // new current item, lv::kIndexNotFound when it could not move.
    std::size_t moveCurrent(Move move, std::size_t pageLines = 1);
    // Ctrl+Space: the current item joins or leaves the selection. Returns whether it changed.
    bool toggleCurrent();

    // Rubber band: begin() remembers the selection for add and toggle; update() recomputes the
    // selection from the items the band hits; end() drops the snapshot. Returns whether update()
    // changed the selection.
    void beginTracking(Mode mode);
    bool updateTracking(const lv::IndexSet& hitItems);
    void endTracking();
    bool isTracking() const { return tracking_; }
    Mode trackingMode() const { return mode_; }

    // A click that did not become a drag, applied when the button goes up: a plain click selects
    // the item alone; Shift on an unselected item selects the run from the nearest selected item;
    // Ctrl flips it. Clicking the background clears (when allowed) in replace mode.
    bool click(std::size_t item, Mode mode);

    // Keeps indexes valid after `count` items were inserted at `position`.
    void shiftForInsertion(std::size_t position, std::size_t count);
    // The shown items changed: the selected ones that are still shown stay selected at their new
    // places (`newIndexOf[old]`, lv::kIndexNotFound when gone); no selection rule applies. Returns
    // whether the set of selected indexes changed.
    bool moveItems(const std::vector<std::size_t>& newIndexOf);

  private:
    // The item `lines` lines below (above) `item` in its column; with `clamp`, a move past the
    // end stops on the last (first) line, and on the last (first) item from there.
    std::size_t itemLinesAway(std::size_t item, std::size_t lines, bool below, bool clamp) const;
    lv::IndexSet clampToItems(const lv::IndexSet& indexes) const;
    // Where a move goes from `first` / `last` (the edges it starts from; none: the ends).
    std::size_t moveTarget(Move move, std::size_t first, std::size_t last,
                           std::size_t pageLines) const;

    const LVLayoutMatrix* matrix_;
    lv::IndexSet indexes_;
    lv::IndexSet snapshot_;
    std::size_t current_ = lv::kIndexNotFound;
    Mode mode_ = Mode::Replace;
    bool tracking_ = false;
    bool allowsEmpty_ = true;
    bool allowsMultiple_ = true;
};
