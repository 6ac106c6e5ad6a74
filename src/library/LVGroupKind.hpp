// LVGroupKind: what each group-by code of a rule means to the grouping engine — its name, the key
// it reads from a photo (text or number), what orders photos inside a batch build, and the title
// of a group it made. One row per code in one table; LVGroup walks the table and never switches on
// the codes, so a new kind of grouping is one row here and one code in LVGroupRule.hpp.
//
// Keys: a missing key (no capture date, no lens …) orders before every present one; text keys
// compare by code point, number keys by value. Equal keys put photos in one group.
// Threads: the table is immutable; the key functions read a photo's values as LVFile allows (from
// any thread).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "library/LVFile.hpp"

struct LVGroupKey {
    std::optional<std::string> text;  // kinds that group by text
    std::optional<double> number;     // kinds that group by number
    friend bool operator==(const LVGroupKey&, const LVGroupKey&) = default;
};

struct LVGroupKind {
    enum class KeyType { None, Text, Number };

    std::int32_t code;
    std::string_view name;  // English ("File Type"); lv::localized shows it
    KeyType keyType;
    // The key reads the photo's metadata snapshot: callers pass it (taken once for all rules).
    bool readsSnapshot;
    // The photo's key; `snapshot` is the photo's metadata when readsSnapshot, else null;
    // `timeRange` is the rule's date component.
    LVGroupKey (*key)(LVFile& photo, const LVFileInfo::Values* snapshot, std::int32_t timeRange);
    // What photos are ordered by inside a group made in one go, when that is not the key itself
    // (file sizes: by size, grouped by size class); null when the key orders them.
    std::optional<double> (*order)(const LVFile& photo);
    // The title of a group made by this kind, from its key.
    std::string (*title)(const LVGroupKey& key, std::int32_t timeRange);

    // The row of a code; null for codes the program does not know.
    static const LVGroupKind* find(std::int32_t code);
    // Every row in menu order, Nothing first.
    static std::span<const LVGroupKind> all();
    // -1, 0, 1: missing keys first, then text by code point or numbers by value.
    static int compare(const LVGroupKey& a, const LVGroupKey& b);
    // True when the kind splits groups (a key type other than None).
    bool splits() const { return keyType != KeyType::None; }
};
