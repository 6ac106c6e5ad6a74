// LVBrowserGroup: the browser's wrapper of a group.
#include "library/LVBrowserGroup.hpp"

// Each call builds a new wrapper, so browserIndex and numberOfItems set on one wrapper are not
// seen on another wrapper of the same group.
LVBrowserGroupRef LVBrowserGroup::groupWithGroup(LVGroupRef group) {
    if (!group) return nullptr;
    return LVBrowserGroupRef(new LVBrowserGroup(std::move(group)));
}

std::vector<LVBrowserGroupRef> LVBrowserGroup::allBrowserGroups() const {
    std::vector<LVBrowserGroupRef> out;
    out.reserve(group_->numberOfGroups());
    // Each subgroup is wrapped anew; a null subgroup would be pushed as a null entry.
    for (const LVGroupRef& g : group_->groups()) out.push_back(groupWithGroup(g));
    return out;
}

LVBrowserGroupRef LVBrowserGroup::browserGroupAtIndex(std::size_t index) const {
    return groupWithGroup(group_->groupAtIndex(index));
}

std::vector<LVBrowserItemRef> LVBrowserGroup::allBrowserItems() const {
    std::vector<LVBrowserItemRef> out;
    out.reserve(group_->numberOfItems());
    // Items are wrapped anew too, so the cached cell reads of earlier wrappers are not shared.
    for (const LVFileRef& f : group_->groupItems()) out.push_back(LVBrowserItem::itemWithFile(f));
    return out;
}

LVBrowserItemRef LVBrowserGroup::browserItemAtIndex(std::size_t index) const {
    return LVBrowserItem::itemWithFile(group_->itemAtIndex(index));
}
