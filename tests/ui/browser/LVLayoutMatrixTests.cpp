// Index mapping of the browser's layout matrix and the grid geometry built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ui/browser/LVGridGeometry.hpp"
#include "ui/browser/LVLayoutMatrix.hpp"

namespace {

constexpr std::size_t kNone = lv::kIndexNotFound;

TEST(LVIndexMap, ReadsNotFoundPastTheEnd) {
    LVIndexMap map;
    map.addIndex(4);
    map.addIndex(9, 3);
    EXPECT_EQ(map.count(), 4u);
    EXPECT_EQ(map.indexAtIndex(0), 4u);
    EXPECT_EQ(map.indexAtIndex(3), 9u);
    EXPECT_EQ(map.indexAtIndex(4), kNone);
    map.removeAllIndexes();
    EXPECT_EQ(map.indexAtIndex(0), kNone);
}

TEST(LVLayoutMatrix, GroupOfSevenInThreeColumnsTakesThreeLinesAndNineCells) {
    LVLayoutMatrix matrix(3);
    matrix.addGroupWithItemsCount(7);
    EXPECT_EQ(matrix.numberOfLines(), 3u);
    EXPECT_EQ(matrix.numberOfCells(), 9u);
    EXPECT_EQ(matrix.itemIndexFromCellIndex(6), 6u);
    EXPECT_EQ(matrix.itemIndexFromCellIndex(7), kNone);
    EXPECT_EQ(matrix.itemIndexFromCellIndex(8), kNone);
    EXPECT_EQ(matrix.itemIndexFromCellIndex(9), kNone);  // past the layout
    EXPECT_EQ(matrix.groupIndexFromCellIndex(8), 0u);
}

TEST(LVLayoutMatrix, EveryGroupStartsOnAFreshLine) {
    LVLayoutMatrix matrix(3);
    for (std::size_t n : {7, 0, 3, 1}) matrix.addGroupWithItemsCount(n);  // 0 adds no group
    ASSERT_EQ(matrix.numberOfGroups(), 3u);
    EXPECT_EQ(matrix.numberOfItems(), 11u);

    struct Case {
        std::size_t group;
        LVLayoutMatrix::Range items, lines, cells;
    };
    for (const Case& c : {Case{0, {0, 7}, {0, 3}, {0, 9}}, Case{1, {7, 3}, {3, 1}, {9, 3}},
                          Case{2, {10, 1}, {4, 1}, {12, 3}}}) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(matrix.itemsRangeOfGroupAtIndex(c.group), c.items);
        EXPECT_EQ(matrix.linesRangeOfGroupAtIndex(c.group), c.lines);
        EXPECT_EQ(matrix.cellsRangeOfGroupAtIndex(c.group), c.cells);
    }
    // item → cell → item round trips; fillers map back to nothing.
    for (std::size_t item = 0; item < matrix.numberOfItems(); ++item) {
        EXPECT_EQ(matrix.itemIndexFromCellIndex(matrix.cellIndexFromItemIndex(item)), item);
    }
    EXPECT_EQ(matrix.cellIndexFromItemIndex(7), 9u);
    EXPECT_EQ(matrix.cellIndexFromItemIndex(10), 12u);
    EXPECT_EQ(matrix.itemIndexFromCellIndex(13), kNone);
    EXPECT_EQ(matrix.groupIndexFromLineIndex(3), 1u);
    EXPECT_EQ(matrix.groupIndexFromLineIndex(4), 2u);
    EXPECT_EQ(matrix.groupIndexFromLineIndex(5), kNone);
    EXPECT_EQ(matrix.groupIndexFromItemIndex(9), 1u);
    EXPECT_EQ(matrix.itemsRangeOfGroupAtIndex(3).length, 0u);
}

TEST(LVLayoutMatrix, RelayoutForANewLineLengthKeepsTheItems) {
    LVLayoutMatrix matrix(0);
    matrix.addGroupWithItemsCount(5);
    matrix.addGroupWithItemsCount(2);
    // Line length 0 keeps items only.
    EXPECT_EQ(matrix.numberOfItems(), 7u);
    EXPECT_EQ(matrix.numberOfLines(), 0u);
    EXPECT_EQ(matrix.cellIndexFromItemIndex(0), kNone);
    EXPECT_EQ(matrix.groupIndexFromItemIndex(6), 1u);

    matrix.setLineLength(2);
    EXPECT_EQ(matrix.numberOfLines(), 4u);  // 3 + 1
    EXPECT_EQ(matrix.numberOfCells(), 8u);
    EXPECT_EQ(matrix.cellIndexFromItemIndex(5), 6u);
    EXPECT_EQ(matrix.itemIndexFromCellIndex(5), kNone);

    matrix.setLineLength(4);
    EXPECT_EQ(matrix.numberOfLines(), 3u);
    EXPECT_EQ(matrix.cellIndexFromItemIndex(5), 8u);
    EXPECT_EQ(matrix.linesRangeOfGroupAtIndex(1), (LVLayoutMatrix::Range{2, 1}));

    matrix.removeAllGroups();
    EXPECT_EQ(matrix.numberOfItems(), 0u);
    EXPECT_EQ(matrix.numberOfCells(), 0u);
    EXPECT_EQ(matrix.itemIndexFromCellIndex(0), kNone);
}

// Two layouts are the same when every group range and every map entry agree.
void expectSameLayout(const LVLayoutMatrix& a, const LVLayoutMatrix& b) {
    ASSERT_EQ(a.groups(), b.groups());
    EXPECT_EQ(a.numberOfItems(), b.numberOfItems());
    EXPECT_EQ(a.numberOfLines(), b.numberOfLines());
    ASSERT_EQ(a.numberOfCells(), b.numberOfCells());
    // One past the end too: stale entries left behind would show there.
    for (std::size_t i = 0; i <= a.numberOfItems(); ++i) {
        EXPECT_EQ(a.groupIndexFromItemIndex(i), b.groupIndexFromItemIndex(i)) << "item " << i;
        EXPECT_EQ(a.cellIndexFromItemIndex(i), b.cellIndexFromItemIndex(i)) << "item " << i;
    }
    for (std::size_t line = 0; line <= a.numberOfLines(); ++line)
        EXPECT_EQ(a.groupIndexFromLineIndex(line), b.groupIndexFromLineIndex(line)) << line;
    for (std::size_t cell = 0; cell <= a.numberOfCells(); ++cell) {
        EXPECT_EQ(a.itemIndexFromCellIndex(cell), b.itemIndexFromCellIndex(cell)) << cell;
        EXPECT_EQ(a.groupIndexFromCellIndex(cell), b.groupIndexFromCellIndex(cell)) << cell;
    }
}

TEST(LVLayoutMatrix, GroupsRemovedFromAnIndexAndAddedAgainEqualAFreshLayout) {
    struct Case {
        std::size_t lineLength;
        std::vector<std::size_t> before;
        std::size_t cutAt;
        std::vector<std::size_t> after;  // the groups from cutAt on, as they are now
    };
    for (const Case& c : {
             Case{3, {7, 3, 1}, 1, {4, 1}},  // a middle group grows across a line
             Case{3, {7, 3, 1}, 0, {2}},     // everything but one small group goes
             Case{4, {5, 2}, 2, {6, 1}},     // groups appended at the end
             Case{4, {5, 2}, 1, {}},         // the last group goes
             Case{0, {5, 2, 8}, 1, {1, 1}},  // line length 0: items only
             Case{2, {1}, 7, {3}},           // a cut past the end keeps everything
         }) {
        SCOPED_TRACE(::testing::Message() << "length " << c.lineLength << " cut " << c.cutAt);
        LVLayoutMatrix patched(c.lineLength);
        for (std::size_t n : c.before) patched.addGroupWithItemsCount(n);
        patched.removeGroupsFromIndex(c.cutAt);
        for (std::size_t n : c.after) patched.addGroupWithItemsCount(n);

        LVLayoutMatrix fresh(c.lineLength);
        for (std::size_t g = 0; g < std::min(c.cutAt, c.before.size()); ++g)
            fresh.addGroupWithItemsCount(c.before[g]);
        for (std::size_t n : c.after) fresh.addGroupWithItemsCount(n);
        expectSameLayout(patched, fresh);
        // And it keeps laying out like a fresh one.
        patched.setLineLength(5);
        fresh.setLineLength(5);
        expectSameLayout(patched, fresh);
    }
}

TEST(LVLayoutMatrix, GroupIndexesForItemRuns) {
    LVLayoutMatrix matrix(4);
    for (std::size_t n : {3, 3, 3, 3}) matrix.addGroupWithItemsCount(n);
    EXPECT_EQ(matrix.groupIndexesForItemIndexes(lv::IndexSet{1}), (lv::IndexSet{0}));
    // One run spanning groups 0 to 2 takes the groups between.
    EXPECT_EQ(matrix.groupIndexesForItemIndexes(lv::IndexSet::withRange(2, 5)),
              (lv::IndexSet{0, 1, 2}));
    EXPECT_EQ(matrix.groupIndexesForItemIndexes(lv::IndexSet{0, 11, 40}), (lv::IndexSet{0, 3}));
}

TEST(LVGridGeometry, CellSizeFollowsScaleAndNarrowBounds) {
    const LVGridGeometry::TextLines lines{15, 13};
    const int text = 15 + 10 + 22 + 13 + 3;
    EXPECT_EQ(LVGridGeometry::textHeight(lines), text);
    EXPECT_EQ(LVGridGeometry::textHeight({0, 13}), 13 + 10 + 22);
    EXPECT_EQ(LVGridGeometry::textHeight({}), 22);
    // The image area plus a margin of 6 on each side.
    EXPECT_EQ(LVGridGeometry::cellSizeForBounds(2000, 1e9, 0.5, lines),
              (LVGridSize{256 + 12, text + 256}));
    // Narrower than the image: the image shrinks to the width.
    EXPECT_EQ(LVGridGeometry::cellSizeForBounds(122, 1e9, 1.0, lines),
              (LVGridSize{122, text + 110}));
}

TEST(LVGridGeometry, ColumnsAndSpacingShareTheWidth) {
    LVLayoutMatrix matrix;
    LVGridGeometry geometry(&matrix);
    const LVGridGeometry::TextLines lines{15, 13};
    // Cells 268 wide at scale 0.5: (1000 − 12) / 280 = 3 columns, 148 left for 4 gaps.
    geometry.update(1000, 0.5, lines, false);
    EXPECT_EQ(geometry.numberOfColumns(), 3u);
    EXPECT_EQ(geometry.horizontalSpacing(), (1000 - (280 * 3 + 12)) / 4 + 12);
    // The default 160-point thumbnails: five columns in a grid 960 wide (a window 1200 wide
    // beside the group tree), 172 + 12 a column.
    geometry.update(960, 160.0 / 512, lines, false);
    EXPECT_EQ(geometry.numberOfColumns(), 5u);
    // A window narrower than one cell still shows one column.
    geometry.update(100, 1.0, lines, false);
    EXPECT_EQ(geometry.numberOfColumns(), 1u);
    EXPECT_EQ(geometry.cellSize().width, 100 - 24);
    EXPECT_EQ(geometry.horizontalSpacing(), 12);
}

TEST(LVGridGeometry, HeadersPushGroupsDownAndHitTestsFindCells) {
    LVLayoutMatrix matrix;
    matrix.addGroupWithItemsCount(4);
    matrix.addGroupWithItemsCount(2);
    LVGridGeometry geometry(&matrix);
    geometry.update(12 + 3 * (150 + 12), 0.25, {}, true);  // cells 150 wide: 3 columns
    ASSERT_EQ(geometry.numberOfColumns(), 3u);
    matrix.setLineLength(3);
    const LVGridSize cell = geometry.cellSize();
    const int rowStep = cell.height + 12;
    // Group 0: header at 0, rows 0 and 1; group 1: header under row 1, row 2.
    EXPECT_EQ(geometry.rectForGroupHeader(0).y, 0);
    EXPECT_EQ(geometry.cellFrameAtIndex(0).y, 30 + 12);
    EXPECT_EQ(geometry.cellFrameAtIndex(3).y, 30 + 12 + rowStep);
    EXPECT_EQ(geometry.rectForGroupHeader(1).y, 2 * rowStep + 30);
    EXPECT_EQ(geometry.cellFrameAtIndex(4).y, 2 * rowStep + 60 + 12);
    EXPECT_EQ(geometry.contentHeight(), 3 * rowStep + 12 + 60);
    EXPECT_TRUE(geometry.cellFrameAtIndex(6).isEmpty());

    const LVGridRect fourth = geometry.cellFrameAtIndex(4);
    EXPECT_EQ(geometry.itemIndexAtPoint(fourth.x + 5, fourth.y + 5), 4u);
    // The filler cell beside item 3, the spacing and the header hit no item.
    const LVGridRect filler = geometry.cellFrameAtRow(1, 1);
    EXPECT_EQ(geometry.itemIndexAtPoint(filler.x + 5, filler.y + 5), kNone);
    EXPECT_EQ(geometry.itemIndexAtPoint(fourth.x + 5, fourth.y - 5), kNone);
    const LVGridRect header = geometry.rectForGroupHeader(1);
    EXPECT_EQ(geometry.itemIndexAtPoint(fourth.x + 5, header.y + 5), kNone);
    EXPECT_EQ(geometry.groupHeaderAtPoint(fourth.x + 5, header.y + 5), 1u);

    // A band from the middle of item 0 to the middle of item 5 spans two columns and three rows,
    // the header of group 1 and the filler cell beside item 3.
    const LVGridRect zero = geometry.cellFrameAtIndex(0);
    const LVGridRect five = geometry.cellFrameAtIndex(5);
    const LVGridRect band{zero.x + 50, zero.y + 50, five.x - zero.x, five.y - zero.y};
    EXPECT_EQ(geometry.itemIndexesInRect(band), (lv::IndexSet{0, 1, 3, 4, 5}));
    // A band inside the spacing between two rows touches nothing.
    EXPECT_TRUE(geometry.itemIndexesInRect({zero.x, zero.bottom() + 2, 300, 6}).empty());
}

}  // namespace
