// Run-length storage and queries of the ordered index set.
#include "util/IndexSet.hpp"

#include <algorithm>
#include <limits>

namespace lv {

IndexSet::IndexSet(std::initializer_list<std::size_t> indexes) {
    for (std::size_t i : indexes) add(i);
}

IndexSet IndexSet::withRange(std::size_t first, std::size_t length) {
    IndexSet set;
    set.addRange(first, length);
    return set;
}

bool IndexSet::contains(std::size_t index) const {
    // upper_bound finds the first run starting after index, so only the run before it can hold
    // index: with runs [2,5) and [8,9), index 4 lands on [8,9) and the run before it holds 4.
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), index,
                               [](std::size_t i, const Range& r) { return i < r.first; });
    return it != ranges_.begin() && index < std::prev(it)->end();
}

std::size_t IndexSet::firstIndex() const {
    return ranges_.empty() ? kIndexNotFound : ranges_.front().first;
}

std::size_t IndexSet::lastIndex() const {
    // end() is one past the last index, as runs are half-open.
    return ranges_.empty() ? kIndexNotFound : ranges_.back().end() - 1;
}

// Walks the runs subtracting their lengths: with [2,5) and [8,10), n = 4 passes the first run's 3
// and gives 8 + 1 = 9.
std::size_t IndexSet::indexAtIndex(std::size_t n) const {
    if (n >= count_) return kIndexNotFound;
    for (const Range& r : ranges_) {
        if (n < r.length) return r.first + n;
        n -= r.length;
    }
    return kIndexNotFound;
}

// lower_bound finds the first run whose end reaches `first`, so a run ending exactly at `first`
// merges too; with [2,5) and [6,8), adding (5, 1) leaves the single run [2,8), which keeps runs
// never adjacent.
void IndexSet::addRange(std::size_t first, std::size_t length) {
    if (length == 0) return;
    // Saturate rather than wrap at the top of the index space.
    const std::size_t last = length > std::numeric_limits<std::size_t>::max() - first
                                 ? std::numeric_limits<std::size_t>::max()
                                 : first + length;
    // Runs that overlap or touch [first, last) merge into one.
    auto lo = std::lower_bound(ranges_.begin(), ranges_.end(), first,
                               [](const Range& r, std::size_t f) { return r.end() < f; });
    auto hi = lo;
    std::size_t mergedFirst = first, mergedEnd = last;
    while (hi != ranges_.end() && hi->first <= last) {
        mergedFirst = std::min(mergedFirst, hi->first);
        mergedEnd = std::max(mergedEnd, hi->end());
        // The lengths of the merged runs are subtracted and the merged length added once, so
        // overlapping indexes are never counted twice.
        count_ -= hi->length;
        ++hi;
    }
    lo = ranges_.erase(lo, hi);
    ranges_.insert(lo, Range{mergedFirst, mergedEnd - mergedFirst});
    count_ += mergedEnd - mergedFirst;
}

// Rebuilds the runs: untouched runs are kept and an overlapped run keeps only its parts before
// `first` and from `last` on; removing (4, 2) from [2,10) gives [2,4) and [6,10).
void IndexSet::removeRange(std::size_t first, std::size_t length) {
    if (length == 0) return;
    const std::size_t last = length > std::numeric_limits<std::size_t>::max() - first
                                 ? std::numeric_limits<std::size_t>::max()
                                 : first + length;
    std::vector<Range> kept;
    kept.reserve(ranges_.size() + 1);
    count_ = 0;
    for (const Range& r : ranges_) {
        if (r.end() <= first || r.first >= last) {
            kept.push_back(r);
        } else {
            if (r.first < first) kept.push_back({r.first, first - r.first});
            if (r.end() > last) kept.push_back({last, r.end() - last});
        }
    }
    for (const Range& r : kept) count_ += r.length;
    ranges_ = std::move(kept);
}

// A position past the last run has value 0, so end() equals an iterator that stepped off the last
// run.
IndexSet::const_iterator::const_iterator(const std::vector<Range>* ranges, std::size_t range)
    : ranges_(ranges), range_(range), value_(range < ranges->size() ? (*ranges)[range].first : 0) {}

IndexSet::const_iterator& IndexSet::const_iterator::operator++() {
    // Stepping past a run's end moves to the first index of the next run.
    if (++value_ >= (*ranges_)[range_].end()) {
        ++range_;
        value_ = range_ < ranges_->size() ? (*ranges_)[range_].first : 0;
    }
    return *this;
}

}  // namespace lv
