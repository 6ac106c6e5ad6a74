// Deciding whether a conversion is a lossless JPEG transform, and which one.
#include "convert/LVLosslessJpeg.hpp"

#include <memory>

#include "convert/stages/LVConvertRotate.hpp"

namespace LVLosslessJpeg {

bool isMetadataOnlyStage(std::int32_t stageID) {
    switch (stageID) {
        case 3:   // Remove Private Tags
        case 7:   // Change Resolution
        case 26:  // Set Capture Date
        case 28:  // Shift Capture Date
        case 29:  // File Creation to Capture Date
        case 30:  // Add Keywords
        case 31:  // Set Copyright and Owner
        case 32:  // Set Rating
            return true;
        default:
            return false;
    }
}

std::optional<lvp::ImageDestination::TransformedJpeg> request(const LVConvertOutputSettings& output,
                                                              const LVStageArray& stages,
                                                              bool autorotate, int orientation,
                                                              const std::filesystem::path& source,
                                                              std::uint64_t width,
                                                              std::uint64_t height) {
    if (output.format != LVImageFormatJPEG) return std::nullopt;
    int components = 0;
    if (output.colorModel == LVColorModelRGB)
        components = 3;
    else if (output.colorModel == LVColorModelGray)
        components = 1;
    else
        return std::nullopt;

    using Op = lvp::JpegTransformOp;
    Op op = autorotate ? lvp::jpegTransformForOrientation(orientation) : Op::None;
    bool anyStage = false;
    for (const auto& stage : stages) {
        if (!stage->isActive()) continue;
        anyStage = true;
        if (isMetadataOnlyStage(stage->stageID())) continue;
        const auto* rotate = dynamic_cast<const LVConvertRotate*>(stage.get());
        if (!rotate) return std::nullopt;
        // As the stage does it: flip first, then quarter turns counter-clockwise.
        if (rotate->flip() == 1) op = lvp::composeJpegTransforms(op, Op::FlipHorizontal);
        if (rotate->flip() == 2) op = lvp::composeJpegTransforms(op, Op::FlipVertical);
        switch (((rotate->rotate() % 4) + 4) % 4) {
            case 1:
                op = lvp::composeJpegTransforms(op, Op::Rotate270);
                break;
            case 2:
                op = lvp::composeJpegTransforms(op, Op::Rotate180);
                break;
            case 3:
                op = lvp::composeJpegTransforms(op, Op::Rotate90);
                break;
            default:
                break;
        }
    }
    // A conversion without actions is how photos are recompressed at another quality.
    if (!anyStage) return std::nullopt;
    return lvp::ImageDestination::TransformedJpeg{source, op, width, height, components};
}

}  // namespace LVLosslessJpeg
