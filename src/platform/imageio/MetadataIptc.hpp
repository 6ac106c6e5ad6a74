// Raw IPTC-IIM: the datasets of a block in their stored order, and the block a JPEG keeps in its
// Photoshop APP13 segments.
//
// exiv2 decodes IIM into values that lose what a converted file must keep: a second copy of a
// dataset that may occur once (it keeps the first), and a time stored without a zone ("070809"
// comes back as "070809+0000"). The reader keeps the block as stored and the writer carries its
// datasets from these bytes.
// Internal to src/platform/imageio. Never throws; malformed input gives what precedes the fault.
// Threads: pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/value/Value.hpp"

namespace lvp::imageio {

struct IimDataset {
    std::uint8_t record = 0;              // 1 envelope, 2 application, …
    std::uint8_t number = 0;              // the dataset within its record (2:60 TimeCreated)
    std::span<const std::uint8_t> bytes;  // the value as stored, inside the block
};

// The datasets of an IIM block (tag marker 0x1C, record, dataset, length, value …) in order; the
// walk ends at the first byte that starts no dataset or at a length past the end.
std::vector<IimDataset> iimDatasets(std::span<const std::uint8_t> block);

// The IIM block of a JPEG: the first IPTC resource (0x0404) of the Photoshop block its APP13
// segments hold (joined, as a long block continues from one segment to the next); empty when it
// has none.
Data jpegIptcBlock(std::span<const std::uint8_t> file);

}  // namespace lvp::imageio
