// LVPhotoGroupsSource: the photo list's groups as the browser grid reads them, one section per
// group. Each photo keeps one item object for as long as it is shown, so updates hand the grid the
// same items (nothing is made again per import batch, and the grid's patching keeps their state).
//
// With showsPairsAsOneItem, a RAW+JPEG pair among the shown photos (LVPhotoCompanions::pairs) is
// one item: the JPEG's, with the RAW as its pairedFile, in the JPEG's group; the RAW has no item
// of its own. filesOfItems() gives both files, so operations on the item apply to the pair.
//
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "library/LVBrowserGroup.hpp"
#include "library/LVBrowserItem.hpp"
#include "library/LVFile.hpp"
#include "library/LVGroup.hpp"
#include "ui/browser/LVBrowserViewDataSource.hpp"

class LVPhotoGroupsSource : public LVBrowserViewDataSource {
  public:
    LVPhotoGroupsSource() = default;

    // The groups to show, in order; their photos in each group's order.
    void setGroups(std::vector<LVGroupRef> groups);
    bool showsPairsAsOneItem() const { return pairs_; }
    // Takes effect at once (the items are made again from the current groups).
    void setShowsPairsAsOneItem(bool pairs);

    std::size_t numberOfGroups() const override { return sections_.size(); }
    LVBrowserGroupRef groupAtIndex(std::size_t group) const override;
    std::size_t numberOfItemsInGroup(std::size_t group) const override;
    LVBrowserItemRef itemAtIndex(std::size_t index, std::size_t group) const override;
    bool keepsItemObjects() const override { return true; }

    // The photos the items stand for, in order: each item's photo, then its paired RAW.
    static LVFileArray filesOfItems(const std::vector<LVBrowserItemRef>& items);

  private:
    struct Section {
        LVBrowserGroupRef group;
        std::vector<LVBrowserItemRef> items;
    };
    void rebuild();

    std::vector<LVGroupRef> groups_;
    std::vector<Section> sections_;
    std::unordered_map<const LVFile*, LVBrowserItemRef> items_;
    bool pairs_ = false;
};
