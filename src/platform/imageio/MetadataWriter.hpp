// Writing a properties dictionary into an encoded image file as EXIF, IPTC and XMP through exiv2,
// entry by entry as MetadataMapping.hpp maps them.
//
// Internal to src/platform/imageio. The file is one we have just encoded (a temporary file), so
// it holds no earlier metadata: what the dictionary lacks does not appear. Entries that describe
// pixels (dimensions, resolution, orientation, colour space, white point, primaries) are not
// copied from the dictionary; they are stated from `MetadataFacts`.
// Errors: exiv2 exceptions are caught here and come back as false with a reason.
// Threads: safe to call from several threads for different files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/value/Value.hpp"

namespace lvp::imageio {

struct MetadataFacts {
    std::uint64_t width = 0, height = 0;
    int orientation = 0;  // 1..8, 0 when not given
    double dpiX = 72.0, dpiY = 72.0;
    bool sRGB = false;    // the pixels are sRGB (EXIF colour space 1, else 65535 "uncalibrated")
    unsigned blocks = 0;  // MetadataBlocks the format can carry
    const Data* profile = nullptr;  // an ICC profile to embed (for codecs that cannot), or null
};

// True when the dictionary, the orientation or a profile gives exiv2 something to write.
bool hasMetadataToWrite(const Dictionary& properties, const MetadataFacts& facts);

bool writeMetadata(const std::filesystem::path& file, const Dictionary& properties,
                   const MetadataFacts& facts, std::string* failure);

}  // namespace lvp::imageio
