// libFuzzer entry point for property lists (presets, settings, service messages): parsing XML and
// binary lists of arbitrary bytes, and writing back what parsed. Not part of the test suite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/value/PropertyList.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lvp::PropertyListFormat format{};
    auto value = lvp::PropertyList::parse(std::span(data, size), nullptr, &format);
    if (!value) return 0;
    // Whatever was read and can be written (no nulls, strings without NUL) must read back, and
    // writing what was read back must give the same bytes (NaN-safe, unlike comparing values).
    for (auto out : {lvp::PropertyListFormat::Binary, lvp::PropertyListFormat::Xml}) {
        auto bytes = lvp::PropertyList::serialize(*value, out);
        if (!bytes) continue;
        auto again = lvp::PropertyList::parse(*bytes);
        if (!again) std::abort();
        auto bytesAgain = lvp::PropertyList::serialize(*again, out);
        if (!bytesAgain || *bytesAgain != *bytes) std::abort();
    }
    return 0;
}
