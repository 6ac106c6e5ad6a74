// LVLosslessJpeg: conversions written without re-encoding — a JPEG whose chain has actions that
// only turn and flip it (Rotate & Flip; the orientation too) and edit its metadata, written as
// JPEG in the same colour model. The DCT coefficients are rearranged
// (lvp::ImageDestination::writeTransformedJpeg), so the output keeps the source's quality and
// loses nothing; quality and colour-space settings do not apply. A chain without active actions
// re-encodes: that is how photos are recompressed at another quality.
// The same JPEG written as lossless JPEG XL is recompressed from its coded data (with or without
// actions), so that the JPEG comes back from the JPEG XL file byte for byte: the source itself
// when nothing changes (no action, every metadata group kept, no sidecar adding to it), else the
// JPEG the conversion to JPEG would have written. The photo's orientation stays in the JPEG XL
// header unless an action turns the photo.
//
// The photo is not decoded: the metadata actions run on a small preview of it (they read the
// metadata, not the pixels), then the coefficients are transformed and the edited metadata
// written. When the transform is not possible for this photo (an edge of partial blocks would
// move, docs/output-formats.md) nothing is written and the caller converts as usual.
// Threads: as LVConversionRun::convertFile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "convert/LVConvertChain.hpp"
#include "convert/LVConvertOutputSettings.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/imageio/JpegTransform.hpp"

class LVConversionRun;
class LVConvertItem;

namespace LVLosslessJpeg {

// The stage kinds that leave the pixels alone (metadata and resolution edits).
bool isMetadataOnlyStage(std::int32_t stageID);

// The rearrangement `stages` (run order; inactive ones skipped) make, when the chain and `output`
// allow a lossless conversion at all; the photo's orientation comes on top.
std::optional<lvp::JpegTransformOp> chainTransform(const LVConvertOutputSettings& output,
                                                   const LVStageArray& stages);

// Converts `file` into `path` losslessly when possible: true when written, false when writing
// failed (*error filled), nullopt when this conversion needs decoding (nothing written).
std::optional<bool> convertFile(const LVConversionRun& run, const LVConvertOutputSettings& output,
                                const LVStageArray& stages, bool autorotate,
                                const LVConvertItem& file, const std::filesystem::path& path,
                                LVError* error, const std::string& outputName);

}  // namespace LVLosslessJpeg
