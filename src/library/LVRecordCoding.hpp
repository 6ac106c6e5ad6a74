// LVRecordCoding: a photo's metadata snapshot (LVFileInfo::Values) as a compact byte string, the
// form the metadata cache stores.
//
// Each present field is written as its tag (its row in one field table, never reordered; new
// fields are appended) and its value: integers as zig-zag varints, reals and dates as 8 bytes,
// texts as a varint length and UTF-8 bytes, lists of texts as a count and texts. Absent fields take
// no bytes. A decoder meets only bytes it wrote itself or a damaged file: every length is checked
// and anything unexpected makes the whole record unreadable (the cache then reads the photo again).
//
// kVersion names the table's layout and what the fields mean; the cache drops records written
// under another version. Threads: pure functions. Errors: decode returns nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "library/LVFileInfo.hpp"

namespace LVRecordCoding {

// 3: dates as the file writes them (zone offsets kept beside), the colour label, lenses and ISO of
// maker notes by the rules of util/PhotoFacts.hpp.
inline constexpr int kVersion = 3;

std::vector<std::uint8_t> encode(const LVFileInfo::Values& values);
std::optional<LVFileInfo::Values> decode(std::span<const std::uint8_t> bytes);

}  // namespace LVRecordCoding
