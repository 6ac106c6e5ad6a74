// LVLosslessJpeg: when a conversion can be written without re-encoding — a JPEG whose chain has
// actions that only rotate and flip it (Rotate & Flip; the orientation too) and edit its
// metadata, written as JPEG in the same colour model — and the transform that does it. A chain
// without active actions re-encodes: that is how photos are recompressed at another quality.
//
// The rule is the converter's: the pixels of such a conversion are the source's coefficients
// rearranged, so the output keeps the source's quality and loses nothing; quality and colour
// space settings do not apply. Whether the transform is possible for the photo's size (partial
// blocks at an edge) is decided when writing (lvp::ImageDestination::writeTransformedJpeg); when
// it is not, the conversion encodes its decoded pixels as usual.
// Threads: pure functions of their arguments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "convert/LVConvertChain.hpp"
#include "convert/LVConvertOutputSettings.hpp"
#include "platform/imageio/ImageDestination.hpp"

namespace LVLosslessJpeg {

// The stage kinds that leave the pixels alone (metadata and resolution edits).
bool isMetadataOnlyStage(std::int32_t stageID);

// The transform for converting `source` (stored with EXIF `orientation`) with `stages` (run
// order; inactive ones are skipped) into `output`, when the chain allows one; `width` ×
// `height` is the size the converted bitmap has, which the transform must give too.
std::optional<lvp::ImageDestination::TransformedJpeg> request(const LVConvertOutputSettings& output,
                                                              const LVStageArray& stages,
                                                              bool autorotate, int orientation,
                                                              const std::filesystem::path& source,
                                                              std::uint64_t width,
                                                              std::uint64_t height);

}  // namespace LVLosslessJpeg
