// LVLayoutGroup: one group's place in the browser's layout — its items in the flat item
// numbering, its lines and its cells, each a half-open range.
#pragma once

#include "util/IndexSet.hpp"

struct LVLayoutGroup {
    using Range = lv::IndexSet::Range;

    Range itemsRange;
    Range linesRange;
    Range cellsRange;

    static LVLayoutGroup groupWithItemsRange(Range items) { return LVLayoutGroup{items, {}, {}}; }
    friend bool operator==(const LVLayoutGroup&, const LVLayoutGroup&) = default;
};
