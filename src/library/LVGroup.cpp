// LVGroup: building, patching, filtering and sorting the group tree, and group titles.
#include "library/LVGroup.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "library/LVPhotoCount.hpp"
#include "util/Localization.hpp"
#include "util/Numbers.hpp"
#include "util/Strings.hpp"

namespace {

constexpr double kMissing = -std::numeric_limits<double>::infinity();

// The kind of the rule when it splits groups: a known code other than Nothing.
const LVGroupKind* splittingKind(const std::optional<LVGroupRule>& rule) {
    if (!rule) return nullptr;
    const LVGroupKind* kind = LVGroupKind::find(rule->groupBy());
    return kind && kind->splits() ? kind : nullptr;
}

// The photo's key under `kind`, its metadata snapshot taken only when the kind reads one.
LVGroupKey keyOf(LVFile& f, const LVGroupKind& kind, std::int32_t timeRange) {
    const auto snapshot = kind.readsSnapshot ? f.fileInfo().values() : nullptr;
    return kind.key(f, snapshot.get(), timeRange);
}

}  // namespace

std::uint64_t LVGroup::sizeClass(std::uint64_t bytes) {
    if (bytes < 1000) return 0;
    std::uint64_t unit = 1;
    while (bytes / unit >= 1000 && unit <= std::numeric_limits<std::uint64_t>::max() / 1000)
        unit *= 1000;
    const double x = static_cast<double>(bytes);
    const auto tenths = static_cast<std::uint64_t>(std::round(x / static_cast<double>(unit) * 10));
    return tenths * (unit / 10);
}

LVGroup::LVGroup(LVFileArray items, LVGroupRules rules)
    : items_(std::move(items)), rules_(std::move(rules)) {}

LVGroupRef LVGroup::groupWithItems(LVFileArray items, LVGroupRules rules) {
    return LVGroupRef(new LVGroup(std::move(items), std::move(rules)));
}

std::optional<LVGroupRule> LVGroup::groupRule() const {
    if (rules_.empty()) return std::nullopt;
    return rules_.front();
}

LVGroupRef LVGroup::makeSubgroup(LVGroupKey key, LVFileArray items) const {
    LVGroupRules rest(rules_.begin() + 1, rules_.end());
    LVGroupRef group = groupWithItems(std::move(items), std::move(rest));
    group->parent_ = const_cast<LVGroup*>(this)->weak_from_this();
    group->madeByGroupBy_ = rules_.front().groupBy();
    group->madeByTimeRange_ = rules_.front().timeRange();
    group->key_ = std::move(key);
    return group;
}

// Keys of every photo (row) under every rule (level), level-major: numbers as they are, text by
// its rank among the distinct values of its level, so that splitting compares plain numbers.
// Each photo's metadata snapshot is taken once for all levels.
struct LVGroup::KeyTable {
    std::size_t rows = 0;
    std::vector<double> order;        // what photos are sorted by within a level
    std::vector<double> group;        // what decides the subgroup
    std::vector<bool> ordersByGroup;  // per level: order == group (all but file size)
    const LVFileArray* items = nullptr;

    double orderAt(std::size_t level, std::uint32_t row) const {
        return (ordersByGroup[level] ? group : order)[level * rows + row];
    }
    double groupAt(std::size_t level, std::uint32_t row) const { return group[level * rows + row]; }
};

namespace {

void fillKeyTable(LVGroup::KeyTable& t, const LVFileArray& items, const LVGroupRules& rules) {
    const std::size_t n = items.size(), levels = rules.size();
    t.rows = n;
    t.items = &items;
    t.group.assign(n * levels, kMissing);
    t.order.assign(n * levels, kMissing);
    t.ordersByGroup.assign(levels, true);
    std::vector<const LVGroupKind*> kinds(levels);
    std::vector<std::vector<std::optional<std::string>>> texts(levels);
    bool readsSnapshot = false;
    for (std::size_t l = 0; l < levels; ++l) {
        kinds[l] = splittingKind(rules[l]);
        if (!kinds[l]) continue;
        if (kinds[l]->keyType == LVGroupKind::KeyType::Text) texts[l].resize(n);
        if (kinds[l]->order) t.ordersByGroup[l] = false;
        readsSnapshot = readsSnapshot || kinds[l]->readsSnapshot;
    }
    for (std::size_t i = 0; i < n; ++i) {
        LVFile& f = *items[i];
        // The snapshot costs an atomic load per photo: taken once, and only when a level reads it.
        const auto snapshot = readsSnapshot ? f.fileInfo().values() : nullptr;
        for (std::size_t l = 0; l < levels; ++l) {
            const LVGroupKind* kind = kinds[l];
            if (!kind) continue;
            LVGroupKey key = kind->key(f, snapshot.get(), rules[l].timeRange());
            if (kind->keyType == LVGroupKind::KeyType::Text) {
                texts[l][i] = std::move(key.text);
            } else if (key.number) {
                t.group[l * n + i] = *key.number;
            }
            if (kind->order)
                if (const auto order = kind->order(f)) t.order[l * n + i] = *order;
        }
    }
    for (std::size_t l = 0; l < levels; ++l) {
        if (texts[l].empty()) continue;
        // Distinct values first (a few), then their order.
        std::unordered_map<std::string_view, std::uint32_t> slotOf;
        std::vector<std::string_view> distinct;
        std::vector<std::uint32_t> slots(n, UINT32_MAX);
        for (std::size_t i = 0; i < n; ++i) {
            if (!texts[l][i]) continue;
            const std::string_view text = *texts[l][i];
            auto [it, added] =
                slotOf.try_emplace(text, static_cast<std::uint32_t>(distinct.size()));
            if (added) distinct.push_back(text);
            slots[i] = it->second;
        }
        std::vector<std::uint32_t> byText(distinct.size());
        for (std::size_t r = 0; r < byText.size(); ++r) byText[r] = static_cast<std::uint32_t>(r);
        std::sort(byText.begin(), byText.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return distinct[a] < distinct[b]; });
        std::vector<double> rank(distinct.size());
        for (std::size_t r = 0; r < byText.size(); ++r) rank[byText[r]] = static_cast<double>(r);
        for (std::size_t i = 0; i < n; ++i)
            if (slots[i] != UINT32_MAX) t.group[l * n + i] = rank[slots[i]];
    }
}

// Rows in ascending key order, rows of equal keys in their given order (a stable sort), in linear
// time: keys here take few values. Small whole numbers (ranks, components, codes) index a count
// table directly; other keys (megapixels) are numbered through a hash map first.
template <class KeyOf>
std::vector<std::uint32_t> bucketSorted(const std::vector<std::uint32_t>& rows, KeyOf keyOf) {
    constexpr double kSmall = 4096;  // years included; the count table stays small
    std::vector<std::uint32_t> slots(rows.size());
    std::vector<double> keys;  // slot → key
    bool small = true;
    for (std::uint32_t row : rows) {
        const double k = keyOf(row);
        if (k != kMissing && !(k >= 0 && k < kSmall && k == std::floor(k))) {
            small = false;
            break;
        }
    }
    std::vector<std::uint32_t> rankOfSlot;
    if (small) {
        // Slot = key + 1, slot 0 for a missing key; the slot order is the key order.
        std::uint32_t top = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double k = keyOf(rows[i]);
            slots[i] = k == kMissing ? 0 : static_cast<std::uint32_t>(k) + 1;
            top = std::max(top, slots[i]);
        }
        rankOfSlot.resize(top + 1);
        for (std::uint32_t r = 0; r <= top; ++r) rankOfSlot[r] = r;
    } else {
        std::unordered_map<double, std::uint32_t> slotOf;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double k = keyOf(rows[i]);
            auto [it, added] = slotOf.try_emplace(k, static_cast<std::uint32_t>(keys.size()));
            if (added) keys.push_back(k);
            slots[i] = it->second;
        }
        std::vector<std::uint32_t> byKey(keys.size());
        for (std::size_t r = 0; r < byKey.size(); ++r) byKey[r] = static_cast<std::uint32_t>(r);
        std::sort(byKey.begin(), byKey.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
        rankOfSlot.resize(keys.size());
        for (std::size_t r = 0; r < byKey.size(); ++r)
            rankOfSlot[byKey[r]] = static_cast<std::uint32_t>(r);
    }
    std::vector<std::size_t> start(rankOfSlot.size() + 1, 0);
    for (std::uint32_t slot : slots) ++start[rankOfSlot[slot] + 1];
    for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    std::vector<std::uint32_t> sorted(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) sorted[start[rankOfSlot[slots[i]]]++] = rows[i];
    return sorted;
}

}  // namespace

void LVGroup::makeGroups() {
    if (!splittingKind(groupRule())) {
        groups_.clear();
        return;
    }
    KeyTable table;
    fillKeyTable(table, items_, rules_);
    std::vector<std::uint32_t> rows(items_.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint32_t>(i);
    buildLevel(rows, 0, table);
}

void LVGroup::buildLevel(const std::vector<std::uint32_t>& rows, std::size_t level,
                         const KeyTable& table) {
    const auto rule = groupRule();
    const LVGroupKind* kind = splittingKind(rule);
    if (!kind) {
        groups_.clear();
        return;
    }
    // A stable sort by the level's key. Keys other than file sizes take few values, so they are
    // counted into buckets (linear); file sizes are sorted by raw size.
    std::vector<std::uint32_t> sorted;
    if (!table.ordersByGroup[level]) {
        sorted = rows;
        std::stable_sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
            return table.orderAt(level, a) < table.orderAt(level, b);
        });
    } else {
        sorted = bucketSorted(rows, [&](std::uint32_t row) { return table.groupAt(level, row); });
    }

    const LVFileArray& all = *table.items;
    LVGroupArray groups;
    std::vector<std::vector<std::uint32_t>> runs;
    for (std::size_t begin = 0; begin < sorted.size();) {
        const double value = table.groupAt(level, sorted[begin]);
        std::size_t end = begin + 1;
        while (end < sorted.size() && table.groupAt(level, sorted[end]) == value) ++end;
        LVFileArray run;
        run.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) run.push_back(all[sorted[i]]);
        LVGroupKey key = keyOf(*run.front(), *kind, rule->timeRange());
        groups.push_back(makeSubgroup(std::move(key), std::move(run)));
        runs.emplace_back(sorted.begin() + static_cast<std::ptrdiff_t>(begin),
                          sorted.begin() + static_cast<std::ptrdiff_t>(end));
        begin = end;
    }
    for (std::size_t g = 0; g < groups.size(); ++g)
        groups[g]->buildLevel(runs[g], level + 1, table);
    groups_ = std::move(groups);
}

void LVGroup::addItems(const LVFileArray& items) {
    items_.reserve(items_.size() + items.size());
    for (const LVFileRef& item : items)
        if (item) addGroupItem(item);
}

void LVGroup::addGroupItem(const LVFileRef& item) {
    if (!item) return;
    items_.push_back(item);
    const auto rule = groupRule();
    const LVGroupKind* kind = splittingKind(rule);
    if (!kind) return;
    // Where the photo's key falls among the subgroups' keys (ascending, missing first).
    LVGroupKey key = keyOf(*item, *kind, rule->timeRange());
    auto at = std::lower_bound(groups_.begin(), groups_.end(), key,
                               [](const LVGroupRef& g, const LVGroupKey& k) {
                                   return LVGroupKind::compare(g->key_, k) < 0;
                               });
    if (at == groups_.end() || LVGroupKind::compare((*at)->key_, key) != 0)
        at = groups_.insert(at, makeSubgroup(std::move(key), {}));
    (*at)->addGroupItem(item);
}

void LVGroup::removeItemSet(const std::unordered_set<const LVFile*>& removed) {
    std::erase_if(items_, [&](const LVFileRef& f) { return removed.count(f.get()) != 0; });
    for (const LVGroupRef& g : groups_) g->removeItemSet(removed);
    std::erase_if(groups_, [](const LVGroupRef& g) { return g->items_.empty(); });
}

void LVGroup::removeItems(const LVFileArray& items) {
    // By identity, not by marking the records: a mark left on a record would take it out again
    // when it comes back and another photo is removed.
    std::unordered_set<const LVFile*> removed;
    removed.reserve(items.size());
    for (const LVFileRef& f : items) removed.insert(f.get());
    if (!removed.empty()) removeItemSet(removed);
}

void LVGroup::filterItems(const LVPredicate& predicate) {
    std::unordered_set<const LVFile*> removed;
    for (const LVFileRef& f : items_)
        if (!predicate.evaluate(*f)) removed.insert(f.get());
    if (!removed.empty()) removeItemSet(removed);
}

LVGroupRef LVGroup::groupByFiltering(const LVPredicate& predicate) const {
    LVFileArray kept;
    for (const LVFileRef& f : items_)
        if (predicate.evaluate(*f)) kept.push_back(f);
    LVGroupRef group = groupWithItems(std::move(kept), rules_);
    // The filtered group stands in for this one in the browser: same key, same title.
    group->madeByGroupBy_ = madeByGroupBy_;
    group->madeByTimeRange_ = madeByTimeRange_;
    group->key_ = key_;
    group->title_ = title();
    return group;
}

void LVGroup::sortWithComparator(const std::function<bool(const LVFile&, const LVFile&)>& less) {
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const LVFileRef& a, const LVFileRef& b) { return less(*a, *b); });
}

void LVGroup::sortItems(std::int64_t sortKind, std::int64_t sortDirection) {
    if (sortKind < kLVSortByID || sortKind > kLVSortByCamera) return;
    // Keys are read once per photo; comparing reads them from this table.
    struct Entry {
        std::optional<std::string> text;
        std::optional<double> a, b;
        std::uint64_t id;
        LVFileRef file;
    };
    std::vector<Entry> entries;
    entries.reserve(items_.size());
    for (const LVFileRef& f : items_) {
        Entry e{std::nullopt, std::nullopt, std::nullopt, f->browserItemID(), f};
        switch (sortKind) {
            case kLVSortByTitle:
                e.text = f->browserItemTitle();
                break;
            case kLVSortByFileSize:
                if (const auto s = f->browserItemFileSize()) e.a = static_cast<double>(*s);
                break;
            case kLVSortByDate:
                if (const auto d = f->browserItemDate()) e.a = d->secondsSinceReference;
                break;
            case kLVSortByImageSize: {
                const auto [w, h] = f->browserItemImageSizeRotated();
                e.a = w;
                e.b = h;
                break;
            }
            case kLVSortByRating:
                e.a = static_cast<double>(f->browserItemRating().value_or(0));
                break;
            case kLVSortByCamera:
                e.text = f->groupItemCamera();
                break;
            default:
                break;
        }
        entries.push_back(std::move(e));
    }
    // Names as people read them: "IMG_2" before "IMG_10", case aside.
    constexpr auto kTextOrder =
        lv::StringCompareOptions::Numeric | lv::StringCompareOptions::CaseInsensitive;
    const bool byText = sortKind == kLVSortByTitle || sortKind == kLVSortByCamera;
    const bool descending = sortKind != kLVSortByID && sortDirection != kLVSortAscending;
    auto compare = [&](const Entry& x, const Entry& y) {
        int c = 0;
        if (byText) {
            c = lv::compareString(x.text, y.text, kTextOrder);
        } else if (sortKind != kLVSortByID) {
            c = lv::compareNumber(x.a, y.a);
            if (c == 0) c = lv::compareNumber(x.b, y.b);
        }
        if (c == 0) c = x.id < y.id ? -1 : (x.id > y.id ? 1 : 0);
        return descending ? c > 0 : c < 0;
    };
    std::stable_sort(entries.begin(), entries.end(), compare);
    for (std::size_t i = 0; i < entries.size(); ++i) items_[i] = std::move(entries[i].file);
}

LVFileRef LVGroup::itemAtIndex(std::size_t index) const {
    return index < items_.size() ? items_[index] : nullptr;
}

LVFileArray LVGroup::itemsAtIndexes(const lv::IndexSet& indexes) const {
    LVFileArray out;
    for (std::size_t i : indexes) {
        if (i >= items_.size()) break;
        out.push_back(items_[i]);
    }
    return out;
}

LVGroupRef LVGroup::groupAtIndex(std::size_t index) const {
    return index < groups_.size() ? groups_[index] : nullptr;
}

const std::string& LVGroup::title() const {
    if (!title_) title_ = makeTitle();
    return *title_;
}

std::string LVGroup::makeTitle() const {
    if (madeByGroupBy_ < 0) return lv::localized("All Items");
    const LVGroupKind* kind = LVGroupKind::find(madeByGroupBy_);
    return kind ? kind->title(key_, madeByTimeRange_) : lv::localized("Undefined Grouped By");
}

std::string LVGroup::subtitle() const {
    return lv::photoCountText(items_.size());
}
