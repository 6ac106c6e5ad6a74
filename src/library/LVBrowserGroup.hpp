// LVBrowserGroup: the browser grid's view of one group (one section of thumbnails): it keeps the
// group alive and forwards the browser-group reads to it; the grid sets browserIndex and
// numberOfItems while it lays the sections out.
//
// Threads: as LVGroup (one thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/LVBrowserItem.hpp"
#include "library/LVGroup.hpp"

class LVBrowserGroup;
using LVBrowserGroupRef = std::shared_ptr<LVBrowserGroup>;

// The freedesktop icon name of every group: a folder.
inline constexpr std::string_view kLVBrowserGroupIconName = "folder";

class LVBrowserGroup {
  public:
    // nullptr without a group.
    static LVBrowserGroupRef groupWithGroup(LVGroupRef group);

    const LVGroupRef& representedObject() const { return group_; }

    // ---- Browser-group reads (forwarded to the group) ----
    std::string browserGroupTitle() const { return group_->title(); }
    std::string browserGroupSubtitle() const { return group_->subtitle(); }
    std::string_view browserGroupIconName() const { return kLVBrowserGroupIconName; }
    std::optional<std::string> browserGroupID() const { return std::nullopt; }
    std::optional<std::string> browserGroupPath() const { return std::nullopt; }
    // Subgroups and photos, wrapped.
    std::vector<LVBrowserGroupRef> allBrowserGroups() const;
    std::size_t numberOfBrowserGroups() const { return group_->numberOfGroups(); }
    LVBrowserGroupRef browserGroupAtIndex(std::size_t index) const;  // null past the end
    std::vector<LVBrowserItemRef> allBrowserItems() const;
    std::size_t numberOfBrowserItems() const { return group_->numberOfItems(); }
    LVBrowserItemRef browserItemAtIndex(std::size_t index) const;  // null past the end

    // ---- Set by the grid ----
    std::int64_t browserIndex = 0;
    std::size_t numberOfItems = 0;

  private:
    explicit LVBrowserGroup(LVGroupRef group) : group_(std::move(group)) {}
    LVGroupRef group_;
};
