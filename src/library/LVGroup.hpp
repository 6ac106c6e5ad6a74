// LVGroup: a node of the group tree. Given photos and an ordered list of group rules (a grouping
// preset), the first rule splits a group into subgroups by one property (file type, size class,
// a capture-date component, colour model …), each subgroup is split by the next rule, and so on.
// The same class patches the tree when photos come and go, filters and sorts a group, and gives
// each group its title.
//
// Tree rules:
//   - groupItems() holds every photo of the group, its subgroups' photos included; groups() are
//     the subgroups in ascending key order. A missing key (no capture date, no colour model …)
//     orders before every present key, so its group comes first.
//   - Keys and titles are those of LVGroupKind's table (text by code point, numbers by value,
//     file sizes by size class, time ranges by the rule's one component).
//   - makeGroups() builds the subtree at once: the photos are sorted by the rule's key (file
//     sizes by raw size), each run of equal keys becomes a subgroup, in sorted order.
//   - addItems() patches it: photos are appended to every group on their way down; a missing
//     subgroup is inserted at its sorted place. The tree's shape equals a rebuild's; existing
//     photos are not re-sorted.
//   - removeItems() takes photos out of the whole tree (by identity) and drops subgroups left
//     empty.
//
// Titles are computed once, in the user's locale (lvp::userLocaleIdentifier()), from the rule of
// the parent that made the group, and may be set from outside. Capture-date titles are made from
// the group's own component (the year, month name, day, or "HH:mm - HH:mm" hour), so the title
// always names the key the group was made by, whatever time zone ICU was started with.
//
// Ownership: a group owns its subgroups (shared, so browser wrappers may keep one); the parent
// link is weak. Photos are shared records (LVFileRef).
// Threads: a tree is used from one thread (the main thread in the app). Reading photo keys is
// safe while the update operation loads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "library/LVFile.hpp"
#include "library/LVGroupKind.hpp"
#include "library/LVGroupRule.hpp"
#include "library/LVPredicate.hpp"
#include "util/IndexSet.hpp"

class LVGroup;
using LVGroupRef = std::shared_ptr<LVGroup>;
using LVGroupArray = std::vector<LVGroupRef>;

// Sort settings of the browser (user defaults "SortKind", integer, default 0, and
// "SortDirection", integer, default 100).
inline constexpr std::string_view kLVSortKindKey = "SortKind";
inline constexpr std::string_view kLVSortDirectionKey = "SortDirection";
enum LVSortKind : std::int64_t {
    kLVSortByID = 0,         // creation order, always ascending
    kLVSortByTitle = 1,      // file name
    kLVSortByFileSize = 2,   // browserItemFileSize
    kLVSortByDate = 3,       // browserItemDate: the capture date, else the file's dates
    kLVSortByImageSize = 4,  // rotated size, width first, then height
    kLVSortByRating = 5,     // browserItemRating (unrated as 0)
    kLVSortByCamera = 6,     // groupItemCamera
};
// A photo list sorts by capture date until the user chooses otherwise.
inline constexpr std::int64_t kLVDefaultSortKind = kLVSortByDate;
inline constexpr std::int64_t kLVSortAscending = 100;  // any other direction is descending
inline constexpr std::int64_t kLVSortDescending = 101;

class LVGroup : public std::enable_shared_from_this<LVGroup> {
  public:
    // A group with the items and the rules; no subgroups yet.
    static LVGroupRef groupWithItems(LVFileArray items, LVGroupRules rules);

    LVGroup(const LVGroup&) = delete;
    LVGroup& operator=(const LVGroup&) = delete;

    // ---- Building ----
    // Builds the whole subtree from groupItems() (replacing any subgroups).
    void makeGroups();
    // Inserts photos into the existing tree (appended to this group's items).
    void addItems(const LVFileArray& items);
    void addGroupItem(const LVFileRef& item);
    // Removes the photos (by identity) from the whole tree; drops subgroups left empty.
    void removeItems(const LVFileArray& items);
    // Keeps, here and in every subgroup, only the items satisfying the predicate; drops subgroups
    // left empty.
    void filterItems(const LVPredicate& predicate);
    // A new group with the same rules holding this group's items that satisfy the predicate, in
    // this group's order (no subgroups built).
    LVGroupRef groupByFiltering(const LVPredicate& predicate) const;

    // ---- Sorting (this group's own item array; subgroups are not touched) ----
    // `less` must be a strict weak order; the sort is stable.
    void sortWithComparator(const std::function<bool(const LVFile&, const LVFile&)>& less);
    // The browser's sort: see LVSortKind. Kinds 1–6 break ties by identifier and are ascending
    // for kLVSortAscending, descending otherwise; other kinds leave the order unchanged.
    void sortItems(std::int64_t sortKind, std::int64_t sortDirection);

    // ---- Access ----
    const LVFileArray& groupItems() const { return items_; }
    const LVFileArray& allItems() const { return items_; }
    std::size_t numberOfItems() const { return items_.size(); }
    LVFileRef itemAtIndex(std::size_t index) const;  // null past the end
    LVFileArray itemsAtIndexes(const lv::IndexSet& indexes) const;
    const LVGroupArray& groups() const { return groups_; }
    const LVGroupArray& allGroups() const { return groups_; }
    std::size_t numberOfGroups() const { return groups_.size(); }
    LVGroupRef groupAtIndex(std::size_t index) const;  // null past the end
    const LVGroupRules& groupRules() const { return rules_; }
    // The rule that splits this group (nullopt without rules).
    std::optional<LVGroupRule> groupRule() const;
    // Replaces the rules (the subgroups stay until the next makeGroups()).
    void setGroupRules(LVGroupRules rules) { rules_ = std::move(rules); }
    LVGroupRef parentGroup() const { return parent_.lock(); }

    // ---- Title ----
    // Computed once, then cached; see the class comment.
    const std::string& title() const;
    void setTitle(std::string title) { title_ = std::move(title); }
    // The photo count in words ("1 photo", "%@ photos").
    std::string subtitle() const;

    // ---- The group's key (copied from a photo when the group is made) ----
    // The rule code and time range of the parent rule that made this group; -1 for a root.
    std::int32_t madeByGroupBy() const { return madeByGroupBy_; }
    std::int32_t madeByTimeRange() const { return madeByTimeRange_; }
    // The key of the rule that made the group (empty for a root): a photo's key under the same
    // rule compares with it through LVGroupKind::compare.
    const LVGroupKey& key() const { return key_; }
    std::int64_t groupItemTag() const { return tag_; }
    void setGroupItemTag(std::int64_t tag) { tag_ = tag; }

    // The size class of a file size, in bytes: below 1000 bytes 0; otherwise the size rounded to
    // one decimal of its largest decimal unit (1,234,567 → 1,200,000; 999,950 → 1,000,000).
    static std::uint64_t sizeClass(std::uint64_t bytes);

    // Internal: every photo's keys under every rule, read once per batch build (LVGroup.cpp).
    struct KeyTable;

  private:
    LVGroup(LVFileArray items, LVGroupRules rules);
    LVGroupRef makeSubgroup(LVGroupKey key, LVFileArray items) const;
    // Splits this group, whose items are `rows` of the table, by the table's `level`.
    void buildLevel(const std::vector<std::uint32_t>& rows, std::size_t level,
                    const KeyTable& table);
    std::string makeTitle() const;
    void removeItemSet(const std::unordered_set<const LVFile*>& removed);

    LVFileArray items_;
    LVGroupArray groups_;
    LVGroupRules rules_;
    std::weak_ptr<LVGroup> parent_;
    std::int32_t madeByGroupBy_ = -1;
    std::int32_t madeByTimeRange_ = 0;
    mutable std::optional<std::string> title_;
    std::int64_t tag_ = 0;

    LVGroupKey key_;
};
