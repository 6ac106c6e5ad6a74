// Reading and writing property lists (XML and binary) as lvp::Value.
//
// Threads: all functions are safe to call concurrently; they share no state.
// Errors: readers return nullopt and fill the LVError (domain kPropertyListErrorDomain) for I/O
// failures and for malformed or hostile input: truncated files, bad offsets, wrong types, counts
// larger than the file, reference cycles, nesting deeper than kMaxPropertyListDepth and shared
// references that would expand beyond a bound proportional to the input. Bad input never crashes
// and never makes the reader allocate without bound.
// Mapping: integers are signed 64-bit (unsigned values above INT64_MAX wrap); dates are seconds
// since 2001 (binary keeps the full double, XML whole seconds); keyed-archive UIDs read as
// {"CF$UID": n}. Null values, strings with NUL bytes or invalid UTF-8 cannot be written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"

namespace lvp {

inline constexpr const char* kPropertyListErrorDomain = "lvp.PropertyList";

enum class PropertyListError : std::int64_t {
    Io = 1,                // the file could not be read or written (failure reason: strerror)
    Malformed = 2,         // not a property list, or a damaged / hostile one
    TooLarge = 3,          // larger than the 4 GiB the formats allow, or expands too far
    NotRepresentable = 4,  // the value holds something a property list cannot store
};

enum class PropertyListFormat { Xml, Binary };

// Containers nested deeper than this are refused on reading and on writing.
inline constexpr int kMaxPropertyListDepth = 512;

class PropertyList {
  public:
    // Parses XML or binary (told apart by the "bplist00" signature). `format`, when given,
    // receives the format found.
    static std::optional<Value> parse(std::span<const std::uint8_t> bytes, LVError* error = nullptr,
                                      PropertyListFormat* format = nullptr);
    static std::optional<Value> readFile(const std::filesystem::path& path,
                                         LVError* error = nullptr,
                                         PropertyListFormat* format = nullptr);

    static std::optional<Data> serialize(const Value& value, PropertyListFormat format,
                                         LVError* error = nullptr);
    // A copy of `value` that `format` can hold, for output that must not fail as a whole because
    // of one value (metadata read from files): text that is not UTF-8 or holds a NUL becomes data
    // (its bytes), and what has no property-list form (null, a date outside the years 1 to 9999
    // in XML, nesting too deep) is left out. Each change is described in `notes` with the path of
    // the value ("Properties › {SourceMetadata} › XMP: a string holding a NUL byte, kept as data").
    static Value storableCopy(const Value& value, PropertyListFormat format,
                              std::vector<std::string>* notes = nullptr);
    // Serialises, then writes through a temporary file in the same folder renamed over `path`.
    static bool writeFile(const Value& value, const std::filesystem::path& path,
                          PropertyListFormat format, LVError* error = nullptr);

    PropertyList() = delete;
};

}  // namespace lvp
