// LVGroup: building, patching, filtering and sorting the group tree, and group titles.
#include "library/LVGroup.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

#include "library/LVPhotoCount.hpp"
#include "library/LVUTType.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "util/Localization.hpp"
#include "util/Numbers.hpp"
#include "util/Strings.hpp"

namespace {

constexpr double kMissing = -std::numeric_limits<double>::infinity();

bool isStringRule(std::int32_t groupBy) {
    return groupBy == kLVGroupByFileType || groupBy == kLVGroupByColorModel ||
           groupBy == kLVGroupByCamera;
}

// The rule splits groups: a known code other than Nothing.
bool splits(const std::optional<LVGroupRule>& rule) {
    return rule && rule->groupBy() != kLVGroupByNothing &&
           LVGroupRule::isKnownGroupBy(rule->groupBy());
}

template <class T>
double numberOr(const std::optional<T>& v) {
    return v ? static_cast<double>(*v) : kMissing;
}

std::optional<double> megapixelsKey(double megapixels) {
    // 0 comes from a photo whose pixel size is unknown.
    return megapixels > 0 ? std::optional<double>(megapixels) : std::nullopt;
}

std::optional<std::int64_t> captureComponent(LVFile& f, std::int32_t timeRange) {
    switch (timeRange) {
        case kLVTimeRangeYear:
            return f.groupItemCaptureYear();
        case kLVTimeRangeMonth:
            return f.groupItemCaptureMonth();
        case kLVTimeRangeDay:
            return f.groupItemCaptureDay();
        case kLVTimeRangeHour:
            return f.groupItemCaptureHour();
        default:
            return std::nullopt;
    }
}

std::optional<std::int64_t> captureComponent(const LVGroup& g, std::int32_t timeRange) {
    switch (timeRange) {
        case kLVTimeRangeYear:
            return g.groupItemCaptureYear();
        case kLVTimeRangeMonth:
            return g.groupItemCaptureMonth();
        case kLVTimeRangeDay:
            return g.groupItemCaptureDay();
        case kLVTimeRangeHour:
            return g.groupItemCaptureHour();
        default:
            return std::nullopt;
    }
}

std::optional<std::string> stringKey(LVFile& f, std::int32_t groupBy) {
    switch (groupBy) {
        case kLVGroupByFileType:
            return f.groupItemFileType();
        case kLVGroupByCamera:
            return f.groupItemCamera();
        default:
            return f.groupItemColorModel();
    }
}

const std::optional<std::string>& stringKey(const LVGroup& g, std::int32_t groupBy) {
    switch (groupBy) {
        case kLVGroupByFileType:
            return g.groupItemFileType();
        case kLVGroupByCamera:
            return g.groupItemCamera();
        default:
            return g.groupItemColorModel();
    }
}

// Numeric keys: (order, group) — the value photos are sorted by and the value that decides the
// group. They differ only for file sizes (raw size, size class).
std::pair<double, double> numberKey(LVFile& f, const LVGroupRule& rule) {
    switch (rule.groupBy()) {
        case kLVGroupByFileSize: {
            const auto size = f.groupItemFileSize();
            if (!size) return {kMissing, kMissing};
            return {static_cast<double>(*size), static_cast<double>(LVGroup::sizeClass(*size))};
        }
        case kLVGroupByTimeRange: {
            const double v = numberOr(captureComponent(f, rule.timeRange()));
            return {v, v};
        }
        case kLVGroupByAlpha: {
            const auto a = f.groupItemAlpha();
            const double v = a ? (*a ? 1.0 : 0.0) : kMissing;
            return {v, v};
        }
        case kLVGroupByDepth: {
            const double v = numberOr(f.groupItemDepth());
            return {v, v};
        }
        case kLVGroupByOrientation: {
            const double v = numberOr(f.groupItemOrientation());
            return {v, v};
        }
        case kLVGroupByMegapixels: {
            const double v = numberOr(megapixelsKey(f.groupItemMegapixels()));
            return {v, v};
        }
        default:
            return {kMissing, kMissing};
    }
}

double numberKey(const LVGroup& g, const LVGroupRule& rule) {
    switch (rule.groupBy()) {
        case kLVGroupByFileSize:
            return numberOr(g.groupItemFileSize());
        case kLVGroupByTimeRange:
            return numberOr(captureComponent(g, rule.timeRange()));
        case kLVGroupByAlpha:
            return g.groupItemAlpha() ? (*g.groupItemAlpha() ? 1.0 : 0.0) : kMissing;
        case kLVGroupByDepth:
            return numberOr(g.groupItemDepth());
        case kLVGroupByOrientation:
            return numberOr(g.groupItemOrientation());
        case kLVGroupByMegapixels:
            return numberOr(g.groupItemMegapixels());
        default:
            return kMissing;
    }
}

// Missing first, then by value; strings by code point (byte order of UTF-8).
int compareStrings(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    const int c = a->compare(*b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareDoubles(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The locale's pattern for a date template, cached: making a pattern generator costs far more
// than formatting.
std::string patternForTemplate(std::string_view skeleton) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::string> cache;
    const std::string locale = lvp::userLocaleIdentifier();
    std::lock_guard lock(mutex);
    auto key = std::make_pair(locale, std::string(skeleton));
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, lvp::localizedPatternFromTemplate(skeleton, locale)).first;
    return it->second;
}

// A date-component title: the component placed in a date and formatted in UTC, so the text is
// the component whatever zone ICU runs in.
std::string componentText(int year, int month, int day, int hour, std::string_view skeleton) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    const std::time_t t = ::timegm(&tm);
    return lvp::stringFromDate(lvp::Date::fromUnixSeconds(static_cast<double>(t)),
                               patternForTemplate(skeleton), lvp::userLocaleIdentifier(), "UTC");
}

std::string format(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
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

LVGroupRef LVGroup::makeSubgroup(const LVFileRef& sample, LVFileArray items) const {
    LVGroupRules rest(rules_.begin() + 1, rules_.end());
    LVGroupRef group = groupWithItems(std::move(items), std::move(rest));
    group->parent_ = const_cast<LVGroup*>(this)->weak_from_this();
    group->madeByGroupBy_ = rules_.front().groupBy();
    group->madeByTimeRange_ = rules_.front().timeRange();
    group->setKeyFrom(*sample, rules_.front());
    return group;
}

void LVGroup::setKeyFrom(const LVFile& constSample, const LVGroupRule& rule) {
    // The capture-date reads compute and cache the components on the record.
    LVFile& sample = const_cast<LVFile&>(constSample);
    switch (rule.groupBy()) {
        case kLVGroupByFileType:
            fileType_ = sample.groupItemFileType();
            break;
        case kLVGroupByFileSize:
            if (const auto size = sample.groupItemFileSize()) fileSize_ = sizeClass(*size);
            break;
        case kLVGroupByTimeRange:
            captureDate_ = sample.groupItemCaptureDate();
            captureYear_ = sample.groupItemCaptureYear();
            captureMonth_ = sample.groupItemCaptureMonth();
            captureDay_ = sample.groupItemCaptureDay();
            captureHour_ = sample.groupItemCaptureHour();
            break;
        case kLVGroupByAlpha:
            alpha_ = sample.groupItemAlpha();
            break;
        case kLVGroupByColorModel:
            colorModel_ = sample.groupItemColorModel();
            break;
        case kLVGroupByCamera:
            camera_ = sample.groupItemCamera();
            break;
        case kLVGroupByDepth:
            depth_ = sample.groupItemDepth();
            break;
        case kLVGroupByOrientation:
            orientation_ = sample.groupItemOrientation();
            break;
        case kLVGroupByMegapixels:
            megapixels_ = megapixelsKey(sample.groupItemMegapixels());
            break;
        default:
            break;
    }
}

// Keys of every photo (row) under every rule (level), level-major. Numbers as in numberKey();
// strings by their rank among the distinct values of their level, so that splitting compares
// plain numbers. Each photo's metadata snapshot is taken once for all levels.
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
    std::vector<std::vector<std::optional<std::string>>> texts(levels);
    for (std::size_t l = 0; l < levels; ++l) {
        if (isStringRule(rules[l].groupBy())) texts[l].resize(n);
        if (rules[l].groupBy() == kLVGroupByFileSize) t.ordersByGroup[l] = false;
    }
    // The metadata snapshot costs an atomic load per photo: taken only for levels that read it.
    const bool readsSnapshot = std::any_of(rules.begin(), rules.end(), [](const LVGroupRule& r) {
        return r.groupBy() == kLVGroupByAlpha || r.groupBy() == kLVGroupByColorModel ||
               r.groupBy() == kLVGroupByDepth || r.groupBy() == kLVGroupByOrientation;
    });
    for (std::size_t i = 0; i < n; ++i) {
        LVFile& f = *items[i];
        const auto snapshot = readsSnapshot ? f.fileInfo().values() : nullptr;
        const LVFileInfo::Values* v = snapshot.get();
        for (std::size_t l = 0; l < levels; ++l) {
            const LVGroupRule& rule = rules[l];
            double& g = t.group[l * n + i];
            switch (rule.groupBy()) {
                case kLVGroupByFileType:
                    texts[l][i] = f.groupItemFileType();
                    break;
                case kLVGroupByColorModel:
                    texts[l][i] = v->colorModel;
                    break;
                case kLVGroupByCamera:
                    texts[l][i] = f.groupItemCamera();
                    break;
                case kLVGroupByFileSize:
                    if (const auto size = f.groupItemFileSize()) {
                        t.order[l * n + i] = static_cast<double>(*size);
                        g = static_cast<double>(LVGroup::sizeClass(*size));
                    }
                    break;
                case kLVGroupByTimeRange:
                    g = numberOr(captureComponent(f, rule.timeRange()));
                    break;
                case kLVGroupByAlpha:
                    g = v->hasAlpha ? (*v->hasAlpha ? 1.0 : 0.0) : kMissing;
                    break;
                case kLVGroupByDepth:
                    g = numberOr(v->depth);
                    break;
                case kLVGroupByOrientation:
                    g = numberOr(v->orientation);
                    break;
                case kLVGroupByMegapixels:
                    g = numberOr(megapixelsKey(f.groupItemMegapixels()));
                    break;
                default:
                    break;
            }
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
    if (!splits(groupRule())) {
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
    if (!splits(rule)) {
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
        const double key = table.groupAt(level, sorted[begin]);
        std::size_t end = begin + 1;
        while (end < sorted.size() && table.groupAt(level, sorted[end]) == key) ++end;
        LVFileArray run;
        run.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) run.push_back(all[sorted[i]]);
        const LVFileRef sample = run.front();
        groups.push_back(makeSubgroup(sample, std::move(run)));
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
    if (!splits(rule)) return;
    // Where the photo's key falls among the subgroups' keys (ascending, missing first).
    LVGroupArray::iterator at;
    bool found = false;
    if (isStringRule(rule->groupBy())) {
        const auto key = stringKey(*item, rule->groupBy());
        at = std::lower_bound(groups_.begin(), groups_.end(), key,
                              [&](const LVGroupRef& g, const std::optional<std::string>& k) {
                                  return compareStrings(stringKey(*g, rule->groupBy()), k) < 0;
                              });
        found = at != groups_.end() && compareStrings(stringKey(**at, rule->groupBy()), key) == 0;
    } else {
        const double key = numberKey(*item, *rule).second;
        at = std::lower_bound(groups_.begin(), groups_.end(), key,
                              [&](const LVGroupRef& g, double k) {
                                  return compareDoubles(numberKey(*g, *rule), k) < 0;
                              });
        found = at != groups_.end() && numberKey(**at, *rule) == key;
    }
    if (!found) at = groups_.insert(at, makeSubgroup(item, {}));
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
    group->fileType_ = fileType_;
    group->fileSize_ = fileSize_;
    group->alpha_ = alpha_;
    group->colorModel_ = colorModel_;
    group->camera_ = camera_;
    group->depth_ = depth_;
    group->orientation_ = orientation_;
    group->megapixels_ = megapixels_;
    group->captureDate_ = captureDate_;
    group->captureYear_ = captureYear_;
    group->captureMonth_ = captureMonth_;
    group->captureDay_ = captureDay_;
    group->captureHour_ = captureHour_;
    group->title_ = title();
    return group;
}

void LVGroup::sortWithComparator(const std::function<bool(const LVFile&, const LVFile&)>& less) {
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const LVFileRef& a, const LVFileRef& b) { return less(*a, *b); });
}

void LVGroup::sortItems(std::int64_t sortKind, std::int64_t sortDirection) {
    if (sortKind < kLVSortByID || sortKind > kLVSortByImageSize) return;
    // Keys are read once per photo; comparing reads them from this table.
    struct Entry {
        std::optional<std::string> title;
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
                e.title = f->browserItemTitle();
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
            default:
                break;
        }
        entries.push_back(std::move(e));
    }
    const bool descending = sortKind != kLVSortByID && sortDirection != kLVSortAscending;
    auto compare = [&](const Entry& x, const Entry& y) {
        int c = 0;
        if (sortKind == kLVSortByTitle) {
            c = compareStrings(x.title, y.title);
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
    using lv::localized;
    switch (madeByGroupBy_) {
        case -1:
        case kLVGroupByNothing:
            return localized("All Items");
        case kLVGroupByFileType: {
            if (!fileType_) return localized("Unknown File Type");
            const auto type = LVUTType::typeWithIdentifier(*fileType_);
            const std::string description = type ? type->typeDescription() : std::string();
            return description.empty() ? *fileType_ : localized(description);
        }
        case kLVGroupByFileSize:
            return fileSize_ ? lv::stringFromFileSize(*fileSize_, 1)
                             : localized("Unknown File Size");
        case kLVGroupByTimeRange: {
            const auto component = captureComponent(*this, madeByTimeRange_);
            if (!component) return localized("No Capture Date");
            const int v = static_cast<int>(*component);
            switch (madeByTimeRange_) {
                case kLVTimeRangeYear:
                    return componentText(v, 7, 1, 12, "y");
                case kLVTimeRangeMonth:
                    return componentText(2001, v, 15, 12, "MMMM");
                case kLVTimeRangeDay:
                    return componentText(2001, 1, v, 12, "dd");
                case kLVTimeRangeHour:
                    return lv::formatText(localized("%@ - %@"),
                                          {componentText(2001, 1, 1, v, "HH:mm"),
                                           componentText(2001, 1, 1, (v + 1) % 24, "HH:mm")});
                default:
                    return {};
            }
        }
        case kLVGroupByAlpha:
            return localized(alpha_.value_or(false) ? "Alpha channel" : "No alpha channel");
        case kLVGroupByColorModel:
            return colorModel_ ? *colorModel_ : localized("Unknown Color Model");
        case kLVGroupByCamera:
            return camera_ ? *camera_ : localized("Unknown Camera");
        case kLVGroupByDepth:
            return depth_
                       ? lv::formatText(localized("%@ bits per channel"), {std::to_string(*depth_)})
                       : localized("Not defined");
        case kLVGroupByOrientation: {
            if (!orientation_) return localized("Unknown Image Orientation");
            LVFileInfo::Values v;
            v.orientation = orientation_;
            return v.orientationString();
        }
        case kLVGroupByMegapixels:
            return megapixels_
                       ? lv::formatText(localized("%@ megapixels"), {format("%.1f", *megapixels_)})
                       : localized("Unknown Image Size");
        default:
            return localized("Undefined Grouped By");
    }
}

std::string LVGroup::subtitle() const {
    return lv::photoCountText(items_.size());
}

std::string LVGroup::debugDescription() const {
    std::string rule = madeByGroupBy_ < 0 ? std::string("Nothing")
                                          : std::string(LVGroupRule::groupByName(madeByGroupBy_));
    if (rule.empty()) rule = "Unknown";
    const std::size_t n = items_.size();
    const std::string count =
        n == 0 ? "No items" : (n == 1 ? "1 item" : std::to_string(n) + " items");
    auto typeTitle = fileType_ ? fileType_->c_str() : "-";
    const std::string size = fileSize_ ? lv::stringFromFileSize(*fileSize_, 1) : "-";
    const std::string date = captureYear_ ? std::to_string(*captureYear_) : "-";
    return "<group> [" + rule + " - " + count + "] - (" + title() + ", " + typeTitle + ", " + size +
           ", " + date + ")";
}
