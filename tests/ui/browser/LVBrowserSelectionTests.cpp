// Selection rules and keyboard navigation of the browser grid, without a display.
#include <gtest/gtest.h>

#include <vector>

#include "ui/browser/LVBrowserSelection.hpp"

namespace {

using Move = LVBrowserSelection::Move;
using Mode = LVBrowserSelection::Mode;

// Two groups in 3 columns: items 0..4 (lines 0, 1; item 4 alone below item 1) and 5..11.
struct Grid {
    // The matrix is declared before the selection, so it is built first; the selection keeps a
    // pointer to it.
    LVLayoutMatrix matrix{3};
    LVBrowserSelection selection{&matrix};
    Grid() {
        matrix.addGroupWithItemsCount(5);
        matrix.addGroupWithItemsCount(7);
    }
};

TEST(LVBrowserSelection, ReplaceExtendAndTheEmptyRules) {
    Grid g;
    // The result is true only when the held set changes. Setting {1, 2} a second time returns
    // false.
    EXPECT_TRUE(g.selection.setSelectionIndexes(lv::IndexSet{1, 2}, false));
    EXPECT_FALSE(g.selection.setSelectionIndexes(lv::IndexSet{1, 2}, false));
    EXPECT_FALSE(g.selection.setSelectionIndexes(lv::IndexSet{2}, true));  // already held
    EXPECT_TRUE(g.selection.setSelectionIndexes(lv::IndexSet{2, 7}, true));
    EXPECT_EQ(g.selection.indexes(), (lv::IndexSet{1, 2, 7}));
    // Indexes past the items are dropped.
    EXPECT_TRUE(g.selection.setSelectionIndexes(lv::IndexSet{3, 99}, false));
    EXPECT_EQ(g.selection.indexes(), (lv::IndexSet{3}));
    // Empty selection is allowed by default, so clearing succeeds and returns true.
    EXPECT_TRUE(g.selection.setSelectionIndexes({}, false));
    EXPECT_FALSE(g.selection.hasSelection());

    g.selection.selectIndex(4, false);
    g.selection.setAllowsEmptySelection(false);
    // Once empty selection is refused, every way to empty it (set, clear, background click)
    // returns false and keeps {4}.
    EXPECT_FALSE(g.selection.setSelectionIndexes({}, false));
    EXPECT_FALSE(g.selection.clear());  // Escape leaves it
    EXPECT_EQ(g.selection.indexes(), (lv::IndexSet{4}));
    EXPECT_FALSE(g.selection.click(lv::kIndexNotFound, Mode::Replace));  // background
    EXPECT_EQ(g.selection.indexes(), (lv::IndexSet{4}));

    g.selection.setAllowsMultipleSelection(false);
    EXPECT_FALSE(g.selection.selectAll());
    // With single selection, only index 6, the lowest of {6, 8}, is kept.
    EXPECT_TRUE(g.selection.setSelectionIndexes(lv::IndexSet{6, 8}, false));
    EXPECT_EQ(g.selection.indexes(), (lv::IndexSet{6}));
}

TEST(LVBrowserSelection, GroupsAndSelectAll) {
    Grid g;
    EXPECT_TRUE(g.selection.selectGroup(1, false));
    // withRange takes a start and a count: 5 and 7 give items 5 to 11, all of group 1.
    EXPECT_EQ(g.selection.indexes(), lv::IndexSet::withRange(5, 7));
    EXPECT_TRUE(g.selection.selectGroup(0, true));
    EXPECT_TRUE(g.selection.clear());
    EXPECT_TRUE(g.selection.selectAll());
    // All 12 items means 5 + 7. The second selectAll changes nothing and so returns false.
    EXPECT_EQ(g.selection.count(), 12u);
    EXPECT_FALSE(g.selection.selectAll());
}

TEST(LVBrowserSelection, KeyboardMoves) {
    struct Case {
        const char* what;
        lv::IndexSet start;
        Move move;
        bool modify;
        lv::IndexSet expected;
        std::size_t pageLines = 1;
    };
    const Case cases[] = {
        {"right from nothing", {}, Move::Right, false, {0}},
        {"left from nothing", {}, Move::Left, false, {11}},
        {"right after the last selected", {1, 3}, Move::Right, false, {4}},
        {"right at the end", {11}, Move::Right, false, {11}},
        {"left at the start", {0}, Move::Left, false, {0}},
        {"down onto a shorter line lands on the group's last item", {1}, Move::Down, false, {4}},
        {"down from the short line into the next group", {4}, Move::Down, false, {6}},
        {"down from the last line", {11}, Move::Down, false, {11}},
        {"up into a filler cell lands on that group's last item", {7}, Move::Up, false, {4}},
        {"up on the first line", {2}, Move::Up, false, {2}},
        {"end", {3}, Move::End, false, {11}},
        {"beginning", {3}, Move::Beginning, false, {0}},
        {"shift-right extends by one", {2}, Move::Right, true, {2, 3}},
        {"shift-left extends by one", {2, 3}, Move::Left, true, {1, 2, 3}},
        {"shift-down selects the run to the target", {0}, Move::Down, true, {0, 1, 2, 3}},
        {"shift-end selects to the end", {9}, Move::End, true, {9, 10, 11}},
        {"shift-beginning selects to the start", {2}, Move::Beginning, true, {0, 1, 2}},
        {"page down: lines below in the same column", {1}, Move::PageDown, false, {6}, 2},
        {"page down onto a filler cell", {2}, Move::PageDown, false, {4}, 1},
        {"page down past the end: the last line", {6}, Move::PageDown, false, {11}, 5},
        {"page down on the last line: the last item", {11}, Move::PageDown, false, {11}, 2},
        {"page up onto a filler cell", {10}, Move::PageUp, false, {4}, 2},
        {"page up past the start: the first line", {9}, Move::PageUp, false, {1}, 9},
        {"page up on the first line: the first item", {2}, Move::PageUp, false, {0}, 2},
        {"page down from nothing", {}, Move::PageDown, false, {0}, 2},
        {"shift-page down selects the run", {0}, Move::PageDown, true, {0, 1, 2, 3, 4, 5}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g;
        // Each case starts from a fresh grid and a plain, non-extending set.
        g.selection.setSelectionIndexes(c.start, false);
        g.selection.move(c.move, c.modify, c.pageLines);
        EXPECT_EQ(g.selection.indexes(), c.expected);
    }
}

TEST(LVBrowserSelection, ShiftMovesWithSingleSelectionJustMove) {
    Grid g;
    g.selection.setAllowsMultipleSelection(false);
    g.selection.selectIndex(2, false);
    const auto result = g.selection.move(Move::Down, true);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.scrollTo, 4u);
    EXPECT_EQ(g.selection.indexes(), (lv::IndexSet{4}));
}

TEST(LVBrowserSelection, RubberBandModes) {
    Grid g;
    g.selection.setSelectionIndexes(lv::IndexSet{0, 1}, false);

    g.selection.beginTracking(Mode::Replace);
    // Replace drops the {0, 1} held before the band, so only the band's {1, 2} remains.
    EXPECT_TRUE(g.selection.updateTracking(lv::IndexSet{1, 2}));
    EXPECT_EQ(g.selection.indexes(), (lv::IndexSet{1, 2}));
    g.selection.endTracking();

    g.selection.beginTracking(Mode::Add);
    // Add joins the band to what was held at beginTracking, {1, 2}.
    g.selection.updateTracking(lv::IndexSet{5, 6});
    EXPECT_EQ(g.selection.indexes(), (lv::IndexSet{1, 2, 5, 6}));
    // Shrinking the band gives back what it covered before, keeping the remembered items.
    g.selection.updateTracking(lv::IndexSet{5});
    EXPECT_EQ(g.selection.indexes(), (lv::IndexSet{1, 2, 5}));
    g.selection.endTracking();

    g.selection.beginTracking(Mode::Toggle);
    // Toggle flips each banded item against the held {1, 2, 5}: 2 goes out, 3 comes in.
    g.selection.updateTracking(lv::IndexSet{2, 3});
    EXPECT_EQ(g.selection.indexes(), (lv::IndexSet{1, 3, 5}));
    g.selection.endTracking();
    EXPECT_FALSE(g.selection.isTracking());
}

TEST(LVBrowserSelection, ClicksReleasedWithoutDragging) {
    Grid g;
    EXPECT_TRUE(g.selection.click(3, Mode::Replace));
    // The anchor is 3 and the click is on 7, giving 3 to 7. In the next step a Shift-click on 1
    // grows from the nearest edge, 3, down to 1, giving 1 to 7.
    EXPECT_TRUE(g.selection.click(7, Mode::Add));  // Shift: the run from the nearest edge
    EXPECT_EQ(g.selection.indexes(), lv::IndexSet::withRange(3, 5));
    EXPECT_TRUE(g.selection.click(1, Mode::Add));
    EXPECT_EQ(g.selection.indexes(), lv::IndexSet::withRange(1, 7));
    EXPECT_TRUE(g.selection.click(4, Mode::Toggle));  // Ctrl on a selected item removes it
    EXPECT_FALSE(g.selection.indexes().contains(4));
    // With empty selection allowed, unlike the earlier test, a background click clears and reports
    // a change.
    EXPECT_TRUE(g.selection.click(lv::kIndexNotFound, Mode::Replace));  // background clears
    EXPECT_FALSE(g.selection.hasSelection());
}

TEST(LVBrowserSelection, InsertionShiftsLaterIndexes) {
    Grid g;
    g.selection.setSelectionIndexes(lv::IndexSet{1, 4, 5, 6}, false);
    // Indexes at or after 5 move up by 2: 5 → 7, 6 → 8. Indexes 1 and 4 stay. Only the selection
    // is shifted here, not the matrix.
    g.selection.shiftForInsertion(5, 2);
    EXPECT_EQ(g.selection.indexes(), (lv::IndexSet{1, 4, 7, 8}));
}

// The keyboard's current item: Ctrl moves it alone, Ctrl+Space flips its selection, and the next
// plain move starts from it while it stands off the selection.
TEST(LVBrowserSelection, TheCurrentItemMovesAloneWithCtrl) {
    enum class Step { Move, ShiftMove, CtrlMove, CtrlSpace, Click, SetFromOutside };
    struct Action {
        Step step;
        Move move = Move::Right;
        std::size_t item = 0;
    };
    struct Case {
        const char* what;
        lv::IndexSet start;
        std::vector<Action> actions;
        lv::IndexSet expected;
        std::size_t current;
    };
    constexpr std::size_t none = lv::kIndexNotFound;
    const Case cases[] = {
        {"nothing selected: no current item", {}, {}, {}, none},
        {"the first selected item is current", {3, 7}, {}, {3, 7}, 3},
        {"a move makes its target current", {1}, {{Step::Move, Move::Down}}, {4}, 4},
        {"ctrl-right moves the current item only", {1}, {{Step::CtrlMove, Move::Right}}, {1}, 2},
        {"ctrl-down follows the columns as down does", {1}, {{Step::CtrlMove, Move::Down}}, {1}, 4},
        {"ctrl at the end stays", {11}, {{Step::CtrlMove, Move::Right}}, {11}, 11},
        {"ctrl-space adds the current item",
         {1},
         {{Step::CtrlMove, Move::Right}, {Step::CtrlMove, Move::Right}, {Step::CtrlSpace}},
         {1, 3},
         3},
        {"ctrl-space again removes it",
         {1},
         {{Step::CtrlMove, Move::Right}, {Step::CtrlSpace}, {Step::CtrlSpace}},
         {1},
         2},
        {"a ctrl-click that deselects keeps the item current",
         {1, 3},
         {{Step::Click, Move::Right, 3}},
         {1},
         3},
        {"ctrl-space on a selected item deselects it, the frame stays",
         {1, 2},
         {{Step::CtrlSpace}},
         {2},
         1},
        {"a plain move starts from a current item off the selection",
         {1},
         {{Step::CtrlMove, Move::End}, {Step::Move, Move::Left}},
         {10},
         10},
        {"shift extends from a current item off the selection",
         {0},
         {{Step::CtrlMove, Move::Down}, {Step::CtrlMove, Move::Down}, {Step::ShiftMove}},
         {0, 5, 6},
         6},
        {"a click makes the clicked item current", {1}, {{Step::Click, Move::Right, 9}}, {9}, 9},
        {"a selection set from outside without it drops the old current item",
         {1},
         {{Step::CtrlMove, Move::Right}, {Step::SetFromOutside, Move::Right, 8}},
         {8},
         8},
        {"ctrl with nothing selected starts at the first item",
         {},
         {{Step::CtrlMove, Move::Right}, {Step::CtrlSpace}},
         {0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g;
        g.selection.setSelectionIndexes(c.start, false);
        for (const Action& a : c.actions) {
            switch (a.step) {
                case Step::Move:
                    g.selection.move(a.move, false);
                    break;
                case Step::ShiftMove:
                    g.selection.move(a.move, true);
                    break;
                case Step::CtrlMove:
                    g.selection.moveCurrent(a.move);
                    break;
                case Step::CtrlSpace:
                    g.selection.toggleCurrent();
                    break;
                case Step::Click:
                    // Only item 3 is clicked with Toggle, standing for a Ctrl-click. Every other
                    // item gets a plain Replace click.
                    g.selection.click(a.item, a.item == 3 ? Mode::Toggle : Mode::Replace);
                    break;
                case Step::SetFromOutside:
                    // This builds a set holding just the one index.
                    g.selection.setSelectionIndexes(lv::IndexSet(a.item), false);
                    break;
            }
        }
        EXPECT_EQ(g.selection.indexes(), c.expected);
        EXPECT_EQ(g.selection.currentIndex(), c.current);
    }
}

TEST(LVBrowserSelection, TheCurrentItemFollowsMovedItems) {
    Grid g;
    g.selection.setSelectionIndexes(lv::IndexSet{1}, false);
    g.selection.moveCurrent(Move::End);  // 11, off the selection
    // The current item 11 is at or after 5, so it moves by 2 to 13. The third group of 2 makes 14
    // items, so index 13 exists in the layout.
    g.selection.shiftForInsertion(5, 2);
    g.matrix.addGroupWithItemsCount(2);  // the layout grows with the items inserted
    EXPECT_EQ(g.selection.currentIndex(), 13u);
    // Items reordered: the current one goes where its item went; when it went, the first
    // selected item is current again.
    std::vector<std::size_t> newIndexOf(14, lv::kIndexNotFound);
    // Each entry maps an old index to its new one; kIndexNotFound means the item is gone. The
    // selected 1 goes to 0, and the current 13 goes to 5.
    newIndexOf[1] = 0;
    newIndexOf[13] = 5;
    g.selection.moveItems(newIndexOf);
    EXPECT_EQ(g.selection.currentIndex(), 5u);
    newIndexOf.assign(14, lv::kIndexNotFound);
    // The current item 5 now maps to nothing, so the first selected item, 0, now at 2, becomes
    // current.
    newIndexOf[0] = 2;
    g.selection.moveItems(newIndexOf);
    EXPECT_EQ(g.selection.currentIndex(), 2u);
    // After a reset nothing is current.
    g.selection.reset();
    EXPECT_EQ(g.selection.currentIndex(), lv::kIndexNotFound);
}

}  // namespace
