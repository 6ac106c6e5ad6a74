// The photo list's grid sections: one item object per photo across updates, RAW+JPEG pairs
// folded into the JPEG's item when asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/LVFileContainer.hpp"
#include "library/LVGroup.hpp"
#include "ui/browser/LVPhotoGroupsSource.hpp"

namespace {

// The titles of a section's items, each pair as "JPEG+RAW".
std::vector<std::string> shown(const LVPhotoGroupsSource& source, std::size_t group) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < source.numberOfItemsInGroup(group); ++i) {
        const LVBrowserItemRef item = source.itemAtIndex(i, group);
        std::string name = item->browserItemTitle();
        if (item->pairedFile) (name += '+') += item->pairedFile->browserItemTitle();
        out.push_back(name);
    }
    return out;
}

using Names = std::vector<std::string>;

class PhotoGroupsSourceTest : public ::testing::Test {
  protected:
    // Pairs are found by name alone; the records need no file behind them.
    LVFileRef file(const std::string& name, const std::string& folder = "/photos/trip") {
        return LVFileContainer::newFileWithPath(folder + "/" + name);
    }
};

TEST_F(PhotoGroupsSourceTest, PhotosKeepTheirItemsAcrossUpdates) {
    LVFileRef a = file("a.jpg"), b = file("b.jpg"), c = file("c.png");
    LVPhotoGroupsSource source;
    source.setGroups({LVGroup::groupWithItems({a, b}, {})});
    const LVBrowserItemRef itemB = source.itemAtIndex(1, 0);
    // b moves to a new group object behind a new photo; a goes.
    source.setGroups({LVGroup::groupWithItems({c}, {}), LVGroup::groupWithItems({b}, {})});
    ASSERT_EQ(source.numberOfGroups(), 2u);
    EXPECT_EQ(shown(source, 0), (Names{"c.png"}));
    EXPECT_EQ(source.itemAtIndex(0, 1), itemB);
    EXPECT_EQ(source.itemAtIndex(1, 1), nullptr);
    EXPECT_EQ(source.itemAtIndex(0, 2), nullptr);
    EXPECT_EQ(source.numberOfItemsInGroup(2), 0u);
}

TEST_F(PhotoGroupsSourceTest, PairsFoldIntoTheJpegsItemAcrossGroups) {
    // As grouping by file type shows them: JPEGs in one group, RAWs in another.
    LVFileRef jpeg1 = file("IMG_1.JPG"), jpeg2 = file("IMG_2.jpg"), raw1 = file("IMG_1.CR2"),
              raw3 = file("IMG_3.NEF"), elsewhere = file("IMG_2.CR2", "/photos/other");
    LVPhotoGroupsSource source;
    source.setGroups({LVGroup::groupWithItems({jpeg1, jpeg2}, {}),
                      LVGroup::groupWithItems({raw1, raw3, elsewhere}, {})});
    EXPECT_EQ(shown(source, 1), (Names{"IMG_1.CR2", "IMG_3.NEF", "IMG_2.CR2"}));
    const LVBrowserItemRef jpegItem = source.itemAtIndex(0, 0);

    source.setShowsPairsAsOneItem(true);
    EXPECT_EQ(shown(source, 0), (Names{"IMG_1.JPG+IMG_1.CR2", "IMG_2.jpg"}));
    // A RAW without its JPEG, or with one in another folder, stays on its own.
    EXPECT_EQ(shown(source, 1), (Names{"IMG_3.NEF", "IMG_2.CR2"}));
    EXPECT_EQ(source.itemAtIndex(0, 0), jpegItem);
    // Operations on the pair's item take both files.
    EXPECT_EQ(LVPhotoGroupsSource::filesOfItems({jpegItem, source.itemAtIndex(1, 0)}),
              (LVFileArray{jpeg1, raw1, jpeg2}));

    // The JPEG filtered away: the RAW shows again.
    source.setGroups(
        {LVGroup::groupWithItems({jpeg2}, {}), LVGroup::groupWithItems({raw1, raw3}, {})});
    EXPECT_EQ(shown(source, 0), (Names{"IMG_2.jpg"}));
    EXPECT_EQ(shown(source, 1), (Names{"IMG_1.CR2", "IMG_3.NEF"}));

    // Pairs off again: the same item, alone, and its RAW beside it.
    source.setGroups({LVGroup::groupWithItems({jpeg1, raw1}, {})});
    EXPECT_EQ(shown(source, 0), (Names{"IMG_1.JPG+IMG_1.CR2"}));
    const LVBrowserItemRef pairItem = source.itemAtIndex(0, 0);
    source.setShowsPairsAsOneItem(false);
    EXPECT_EQ(shown(source, 0), (Names{"IMG_1.JPG", "IMG_1.CR2"}));
    EXPECT_EQ(source.itemAtIndex(0, 0), pairItem);
    EXPECT_EQ(LVPhotoGroupsSource::filesOfItems({pairItem}), (LVFileArray{jpeg1}));
}

}  // namespace
