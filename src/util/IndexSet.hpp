// An ordered set of non-negative indexes, stored as sorted runs (selections, positions to remove).
//
// Results that may find nothing return LVNotFound (converted to std::size_t; compare with
// `== LVNotFound`). A plain value: copies are independent; concurrent reads are safe.
#pragma once

#include "platform/foundation/Error.hpp"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace lv {

inline constexpr std::size_t kIndexNotFound = static_cast<std::size_t>(LVNotFound);

class IndexSet {
  public:
    // A half-open run [first, first + length).
    struct Range {
        std::size_t first = 0;
        std::size_t length = 0;
        std::size_t end() const { return first + length; }
        friend bool operator==(const Range&, const Range&) = default;
    };

    IndexSet() = default;
    explicit IndexSet(std::size_t index) { add(index); }
    IndexSet(std::initializer_list<std::size_t> indexes);
    static IndexSet withRange(std::size_t first, std::size_t length);

    std::size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool contains(std::size_t index) const;

    // LVNotFound when empty.
    std::size_t firstIndex() const;
    std::size_t lastIndex() const;
    // The n-th smallest index (n from 0); LVNotFound when the set holds n or fewer indexes.
    std::size_t indexAtIndex(std::size_t n) const;

    void add(std::size_t index) { addRange(index, 1); }
    void addRange(std::size_t first, std::size_t length);
    void remove(std::size_t index) { removeRange(index, 1); }
    void removeRange(std::size_t first, std::size_t length);
    void clear() {
        ranges_.clear();
        count_ = 0;
    }

    const std::vector<Range>& ranges() const { return ranges_; }

    // Ascending iteration over the indexes.
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::size_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::size_t*;
        using reference = std::size_t;

        const_iterator() = default;
        std::size_t operator*() const { return value_; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            auto old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.range_ == b.range_ && a.value_ == b.value_;
        }

      private:
        friend class IndexSet;
        const_iterator(const std::vector<Range>* ranges, std::size_t range);
        const std::vector<Range>* ranges_ = nullptr;
        std::size_t range_ = 0;
        std::size_t value_ = 0;
    };
    const_iterator begin() const { return {&ranges_, 0}; }
    const_iterator end() const { return {&ranges_, ranges_.size()}; }

    friend bool operator==(const IndexSet& a, const IndexSet& b) { return a.ranges_ == b.ranges_; }

  private:
    std::vector<Range> ranges_;  // sorted, disjoint, never adjacent, never empty
    std::size_t count_ = 0;
};

}  // namespace lv
