// Tests of the ordered index set and the array helpers built on it.
#include "util/Arrays.hpp"
#include "util/IndexSet.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Ranges = std::vector<lv::IndexSet::Range>;

// Trace: 10..14, then 3, then 15 extends to 10..15, and 5..9 touches 10 so it joins into 5..15:
// count 1 + 11 = 12. Adding 4 fills the only gap, giving 3..15.
TEST(IndexSet, AddMergesTouchingRunsAndRemoveSplitsThem) {
    lv::IndexSet set;
    set.addRange(10, 5);  // 10..14
    set.add(3);
    set.add(15);         // touches 10..14
    set.addRange(5, 5);  // touches 10..15 → 5..15
    EXPECT_EQ(set.ranges(), (Ranges{{3, 1}, {5, 11}}));
    EXPECT_EQ(set.count(), 12u);
    set.add(4);  // bridges the gap
    EXPECT_EQ(set.ranges(), (Ranges{{3, 13}}));
    set.removeRange(6, 3);
    set.remove(15);
    set.remove(100);  // absent: no change
    // Removing 6..8 splits 3..15 into 3..5 and 9..15; removing 15 trims the end to 9..14, so 3 + 6
    // = 9 members.
    EXPECT_EQ(set.ranges(), (Ranges{{3, 3}, {9, 6}}));
    EXPECT_EQ(set.count(), 9u);
    EXPECT_TRUE(set.contains(5));
    EXPECT_FALSE(set.contains(6));
    EXPECT_TRUE(set.contains(14));
    EXPECT_FALSE(set.contains(15));
    EXPECT_EQ(std::vector<std::size_t>(set.begin(), set.end()),
              (std::vector<std::size_t>{3, 4, 5, 9, 10, 11, 12, 13, 14}));
    // Equality compares members only, so the order of the initializer list does not matter.
    EXPECT_EQ(set, (lv::IndexSet{14, 13, 12, 11, 10, 9, 5, 4, 3}));
}

// indexAtIndex(n) gives the n-th smallest member; any position at or past the count gives the
// not-found value, which compares equal to LVNotFound.
TEST(IndexSet, IndexAtIndexCountsFromZero) {
    const lv::IndexSet set{2, 3, 7, 20};
    const std::size_t expected[] = {2, 3, 7, 20, lv::kIndexNotFound, lv::kIndexNotFound};
    for (std::size_t n = 0; n < std::size(expected); ++n)
        EXPECT_EQ(set.indexAtIndex(n), expected[n]) << n;
    EXPECT_EQ(set.indexAtIndex(4), LVNotFound);  // at the count
    EXPECT_EQ(set.firstIndex(), 2u);
    EXPECT_EQ(set.lastIndex(), 20u);

    // An empty set answers not-found for first, last and every position, and its iteration is
    // empty.
    const lv::IndexSet empty;
    EXPECT_EQ(empty.indexAtIndex(0), LVNotFound);
    EXPECT_EQ(empty.firstIndex(), LVNotFound);
    EXPECT_EQ(empty.lastIndex(), LVNotFound);
    EXPECT_EQ(empty.begin(), empty.end());
}

// A range is clipped at the largest index instead of wrapping to 0: starting at top - 2 it keeps
// top - 2 and top - 1, so count is 2.
TEST(IndexSet, RangesAtTheTopOfTheIndexSpaceDoNotWrap) {
    lv::IndexSet set;
    const std::size_t top = std::numeric_limits<std::size_t>::max();
    set.addRange(top - 2, 10);
    EXPECT_EQ(set.count(), 2u);
    EXPECT_FALSE(set.contains(0));
    set.removeRange(top - 1, 10);
    EXPECT_EQ(set.ranges(), (Ranges{{top - 2, 1}}));
}

// Indexes past the end, such as 9, are ignored; an empty index set returns the elements unchanged.
TEST(Arrays, RemovingElements) {
    const std::vector<std::string> abcde{"a", "b", "c", "d", "e"};
    EXPECT_EQ(lv::arrayByRemovingFirstObject(abcde),
              (std::vector<std::string>{"b", "c", "d", "e"}));
    EXPECT_TRUE(lv::arrayByRemovingFirstObject(std::vector<int>{}).empty());
    EXPECT_EQ(lv::arrayByRemovingObjectsAtIndexes(abcde, lv::IndexSet{0, 2, 4, 9}),
              (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(lv::arrayByRemovingObjectsAtIndexes(abcde, lv::IndexSet{}), abcde);
}

// Absent equals only absent, so absent and empty differ; element order matters. The pointer form
// treats two null pointers, or the same pointer, as equal.
TEST(Arrays, NilTolerantEquality) {
    using A = std::optional<std::vector<int>>;
    EXPECT_TRUE(lv::isEqualArray(A{}, A{}));
    EXPECT_FALSE(lv::isEqualArray(A{}, A{std::vector<int>{}}));
    EXPECT_FALSE(lv::isEqualArray(A{std::vector<int>{}}, A{}));
    EXPECT_TRUE(lv::isEqualArray(A{{1, 2}}, A{{1, 2}}));
    EXPECT_FALSE(lv::isEqualArray(A{{1, 2}}, A{{2, 1}}));
    const std::vector<int> v{1};
    EXPECT_TRUE(lv::isEqualArray(&v, &v));
    EXPECT_TRUE(lv::isEqualArray<int>(nullptr, nullptr));
}

}  // namespace
