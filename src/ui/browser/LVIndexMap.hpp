// LVIndexMap: an append-only (and tail-truncatable) table of indexes, the building block of the
// layout matrix's maps.
//
// Positions at or past the end read as lv::kIndexNotFound, so a lookup never fails.
// A plain value: copies are independent; concurrent reads are safe.
#pragma once

#include <cstddef>
#include <vector>

#include "util/IndexSet.hpp"

class LVIndexMap {
  public:
    LVIndexMap() = default;

    void addIndex(std::size_t value) { indexes_.push_back(value); }
    // Appends `value` `count` times.
    void addIndex(std::size_t value, std::size_t count) {
        indexes_.insert(indexes_.end(), count, value);
    }
    std::size_t indexAtIndex(std::size_t position) const {
        return position < indexes_.size() ? indexes_[position] : lv::kIndexNotFound;
    }
    void removeAllIndexes() { indexes_.clear(); }
    // Keeps the first `count` indexes (all of them when there are fewer).
    void removeIndexesFrom(std::size_t count) {
        if (count < indexes_.size()) indexes_.resize(count);
    }
    std::size_t count() const { return indexes_.size(); }
    void reserve(std::size_t capacity) { indexes_.reserve(capacity); }

  private:
    std::vector<std::size_t> indexes_;
};
