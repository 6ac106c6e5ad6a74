// Array helpers: equality of arrays that may be absent and copies without some elements.
// Header-only, pure.
#pragma once

#include "util/IndexSet.hpp"

#include <optional>
#include <vector>

namespace lv {

// Both absent (or the very same array) → true; exactly one absent → false; else element-wise ==.
template <class T>
bool isEqualArray(const std::vector<T>* a, const std::vector<T>* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}
template <class T>
bool isEqualArray(const std::optional<std::vector<T>>& a, const std::optional<std::vector<T>>& b) {
    return isEqualArray(a ? &*a : nullptr, b ? &*b : nullptr);
}

// The elements after the first (an empty array stays empty).
template <class T>
std::vector<T> arrayByRemovingFirstObject(const std::vector<T>& array) {
    if (array.empty()) return {};
    return std::vector<T>(array.begin() + 1, array.end());
}

// A copy without the elements at the given positions; positions past the end are ignored.
template <class T>
std::vector<T> arrayByRemovingObjectsAtIndexes(const std::vector<T>& array,
                                               const IndexSet& indexes) {
    std::vector<T> out;
    out.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i)
        if (!indexes.contains(i)) out.push_back(array[i]);
    return out;
}

}  // namespace lv
