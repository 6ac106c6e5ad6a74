// LVBrowserViewDataSource: what the browser grid shows — groups (sections) and their items, asked
// for on reload and append. LVBrowserGroupArraySource is the plain one: a list of groups whose
// items are read from the groups themselves.
//
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "library/LVBrowserGroup.hpp"
#include "library/LVBrowserItem.hpp"

class LVBrowserViewDataSource {
  public:
    virtual ~LVBrowserViewDataSource() = default;

    virtual std::size_t numberOfGroups() const = 0;
    virtual LVBrowserGroupRef groupAtIndex(std::size_t group) const = 0;
    virtual std::size_t numberOfItemsInGroup(std::size_t group) const {
        const LVBrowserGroupRef g = groupAtIndex(group);
        return g ? g->numberOfBrowserItems() : 0;
    }
    virtual LVBrowserItemRef itemAtIndex(std::size_t index, std::size_t group) const {
        const LVBrowserGroupRef g = groupAtIndex(group);
        return g ? g->browserItemAtIndex(index) : nullptr;
    }
    // True when a photo always comes as the same item object: the grid then need not look
    // shown photos up by their thumbnail key.
    virtual bool keepsItemObjects() const { return false; }
};

class LVBrowserGroupArraySource : public LVBrowserViewDataSource {
  public:
    LVBrowserGroupArraySource() = default;
    explicit LVBrowserGroupArraySource(std::vector<LVBrowserGroupRef> groups)
        : groups_(std::move(groups)) {}

    void setGroups(std::vector<LVBrowserGroupRef> groups) { groups_ = std::move(groups); }
    const std::vector<LVBrowserGroupRef>& groups() const { return groups_; }

    std::size_t numberOfGroups() const override { return groups_.size(); }
    LVBrowserGroupRef groupAtIndex(std::size_t group) const override {
        return group < groups_.size() ? groups_[group] : nullptr;
    }

  private:
    std::vector<LVBrowserGroupRef> groups_;
};
