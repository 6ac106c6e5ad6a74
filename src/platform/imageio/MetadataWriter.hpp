// Writing the metadata of a converted image into the file just encoded, through exiv2.
//
// Internal to src/platform/imageio. The file starts from the source's own EXIF, IPTC and XMP
// (the "{SourceMetadata}" blocks ImageSource keeps), as far as the format carries them; then the
// differences between those blocks and the dictionary are applied: an entry that is unchanged
// leaves the source's tags as they were (bit for bit), a changed or new entry is written to the
// tags MetadataMapping.hpp maps it to, an entry or sub-dictionary taken away removes its tags.
// Without source blocks the dictionary alone is written. What describes the pixels (dimensions,
// resolution, orientation, colour space, storage tags, thumbnails) is never copied; it is stated
// from `MetadataFacts` or dropped. A MetadataPolicy then removes the groups it names, from the
// source's blocks and the dictionary's entries alike. docs/metadata.md has the rules.
// Errors: exiv2 exceptions are caught here and come back as false with a reason.
// Threads: safe to call from several threads for different files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/imageio/MetadataPolicy.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "platform/value/Value.hpp"

namespace lvp::imageio {

struct MetadataFacts {
    std::uint64_t width = 0, height = 0;
    int orientation = 0;  // 1..8, 0 when not given
    double dpiX = kDefaultResolution, dpiY = kDefaultResolution;
    bool sRGB = false;    // the pixels are sRGB (EXIF colour space 1, else 65535 "uncalibrated")
    unsigned blocks = 0;  // MetadataBlocks the format can carry
    const Data* profile = nullptr;  // an ICC profile to embed (for codecs that cannot), or null
    std::string profileName;        // the description of the pixels' profile, empty if unknown
    MetadataPolicy policy;          // groups left out of the file
    // The file's own EXIF, IPTC, XMP and comment are dropped before writing: it was not made by
    // an encoder but carries another file's (a losslessly transformed JPEG).
    bool replaceFileMetadata = false;
};

// Removes the entries of `properties` whose every mapped tag (or PNG text keyword) lies in a
// group the policy removes, so that encoders that read the dictionary themselves (PNG text, PDF
// document info) follow the policy too.
void removeStrippedEntries(Dictionary& properties, const MetadataPolicy& policy);

// True when the dictionary, the orientation or a profile gives exiv2 something to write.
bool hasMetadataToWrite(const Dictionary& properties, const MetadataFacts& facts);

// Writes the metadata into `file` (an encoder's output), replacing it whole. False with *failure
// when the file cannot be read back or written. An entry the dictionary changed that one of its
// tags cannot hold (text in a digits field, a value of the wrong kind) is left out, the file
// keeping what it had there, and named in *unplaced ("{IPTC} Urgency").
bool writeMetadata(const std::filesystem::path& file, const Dictionary& properties,
                   const MetadataFacts& facts, std::string* failure,
                   std::vector<std::string>* unplaced = nullptr);

// The same blocks for an encoder that embeds them itself (formats exiv2 cannot rewrite: WebP's
// chunks, HEIF items, JPEG XL boxes): EXIF as a TIFF structure (no "Exif" header, no offset) and
// the XMP packet, each empty when there is nothing to write or `facts.blocks` leaves it out.
struct EncodedMetadata {
    Data exif;
    std::string xmp;
    std::vector<std::string> unplaced;  // as writeMetadata's `unplaced`
};
bool encodeMetadataBlocks(const Dictionary& properties, const MetadataFacts& facts,
                          EncodedMetadata* out, std::string* failure);

}  // namespace lvp::imageio
