// Deciding whether a conversion is a lossless JPEG transform, and doing it.
#include "convert/LVLosslessJpeg.hpp"

#include <memory>

#include "bitmap/LVBitmap.hpp"
#include "convert/LVConversionRun.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/stages/LVConvertRotate.hpp"
#include "platform/imageio/GainMap.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
#include "platform/imageio/XmpSidecar.hpp"
#include "util/Localization.hpp"

namespace prop = lvp::prop;

namespace LVLosslessJpeg {

namespace {

// Big enough for the metadata actions, small enough to cost nothing (JPEG DCT scaling).
constexpr std::uint32_t kPreviewSize = 64;

}  // namespace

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

bool recompressesToJxl(const LVConvertOutputSettings& output) {
    return output.format == LVImageFormatJPEGXL && output.lossless;
}

std::optional<lvp::JpegTransformOp> chainTransform(const LVConvertOutputSettings& output,
                                                   const LVStageArray& stages) {
    const bool toJxl = recompressesToJxl(output);
    if (output.format != LVImageFormatJPEG && !toJxl) return std::nullopt;
    // A quality asked for is a re-encoding asked for.
    if (!toJxl && output.qualityAsked) return std::nullopt;
    // The photo's own model keeps the JPEG's components, whatever they are.
    if (output.colorModel != LVColorModelRGB && output.colorModel != LVColorModelGray &&
        output.colorModel != LVColorModelOriginal)
        return std::nullopt;
    using Op = lvp::JpegTransformOp;
    Op op = Op::None;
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
        constexpr Op kCounterClockwise[] = {Op::None, Op::Rotate270, Op::Rotate180, Op::Rotate90};
        op = lvp::composeJpegTransforms(op, kCounterClockwise[((rotate->rotate() % 4) + 4) % 4]);
    }
    // Without actions a JPEG is re-encoded (that is how photos are recompressed at another
    // quality); JPEG XL takes the coded data as it is.
    if (!anyStage && !toJxl) return std::nullopt;
    return op;
}

std::optional<bool> convertFile(const LVConversionRun& run, const LVConvertOutputSettings& output,
                                const LVStageArray& stages, bool autorotate,
                                const LVConvertItem& file, const std::filesystem::path& path,
                                LVError* error, const std::string& outputName) {
    const std::optional<lvp::JpegTransformOp> chain = chainTransform(output, stages);
    if (!chain) return std::nullopt;
    std::unique_ptr<lvp::ImageSource> source = lvp::ImageSource::createWithPath(file.filePath());
    if (!source || source->status() != lvp::ImageSource::Status::Complete || source->count() == 0 ||
        source->type() != lvp::UTType::kJPEG)
        return std::nullopt;
    // A gain map is written again from decoded pixels, beside the photo's (LVGainMapCarrier).
    if (!recompressesToJxl(output) && source->gainMap()) return std::nullopt;
    std::optional<lvp::Dictionary> read = source->properties(0);
    if (!read) return std::nullopt;
    lvp::Dictionary properties = std::move(*read);
    const lvp::Dictionary asRead = properties;
    lvp::applyXmpSidecars(file.filePath(), properties);
    const lvp::Value* o = properties.find(prop::kOrientation);
    const int orientation = o ? static_cast<int>(o->integerOr(1)) : 1;
    // JPEG XL keeps the photo's orientation in its header (every decoder turns it upright), so
    // the coded data stays as it is unless an action turns the photo.
    const bool toJxl = recompressesToJxl(output);
    const bool keepOrientation = toJxl && *chain == lvp::JpegTransformOp::None;
    const lvp::JpegTransformOp op =
        keepOrientation
            ? lvp::JpegTransformOp::None
            : lvp::composeJpegTransforms(autorotate ? lvp::jpegTransformForOrientation(orientation)
                                                    : lvp::JpegTransformOp::None,
                                         *chain);
    // Nothing to change at all: the file itself is recompressed, and comes back byte for byte.
    bool anyStage = false;
    for (const auto& stage : stages) anyStage = anyStage || stage->isActive();
    const bool keepSource =
        keepOrientation && !anyStage && output.metadataPolicy.keepsAll() && properties == asRead;
    const lvp::Value* w = properties.find(prop::kPixelWidth);
    const lvp::Value* h = properties.find(prop::kPixelHeight);
    if (!w || !h || w->integerOr(0) <= 0 || h->integerOr(0) <= 0) return std::nullopt;
    const bool swap = lvp::jpegTransformSwapsAxes(op);
    const auto width = static_cast<std::uint64_t>((swap ? h : w)->integerOr(0));
    const auto height = static_cast<std::uint64_t>((swap ? w : h)->integerOr(0));

    // The metadata actions run as in a decoding conversion, on a preview instead of the pixels.
    lvp::DecodedImage preview;
    if (!source->createThumbnail(0, kPreviewSize, preview, nullptr, autorotate))
        return std::nullopt;
    source.reset();
    std::unique_ptr<LVBitmap> bitmap = LVBitmap::fromDecodedImage(std::move(preview));
    if (!bitmap) return std::nullopt;
    properties.set(kLVMetadataDictionaryKey,
                   lvp::Value(lvp::Dictionary{
                       {std::string(kLVMetadataFilenameKey),
                        lvp::Value(outputName.empty() ? path.filename().string() : outputName)}}));
    properties.set(prop::kOrientation, lvp::Value(autorotate ? 1 : orientation));
    LVError stageError;
    if (!run.convertBitmap(*bitmap, &properties, &file, &stageError))
        return std::nullopt;  // the decoding conversion reports it
    properties.erase(kLVMetadataDictionaryKey);
    // JPEG XL untouched, or a photo not turned upright: the tag that shows it the right way stays.
    if (keepOrientation || !autorotate) {
        properties.set(prop::kOrientation, lvp::Value(orientation));
        if (lvp::Value* tiff = properties.find(prop::kTIFFDictionary); tiff && tiff->dictionary())
            tiff->dictionary()->set(prop::tiff::kOrientation, lvp::Value(orientation));
    }

    lvp::ImageDestination::TransformedJpeg request{file.filePath(), op, width, height,
                                                   output.colorModel == LVColorModelGray  ? 1
                                                   : output.colorModel == LVColorModelRGB ? 3
                                                                                          : 0};
    request.type = toJxl ? lvp::ImageType::kJPEGXL : lvp::ImageType::kJPEG;
    request.keepSource = keepSource;
    using Status = lvp::ImageDestination::TransformStatus;
    std::string whyNot;
    switch (
        lvp::ImageDestination::writeTransformedJpeg(path, request, properties, error, &whyNot)) {
        case Status::Written:
            return true;
        case Status::Failed:
            return false;
        case Status::NotPossible:
            break;
    }
    // Its pixels are written losslessly instead, but the JPEG cannot be restored from them.
    while (!whyNot.empty() && (whyNot.back() == '.' || whyNot.back() == ' ')) whyNot.pop_back();
    if (toJxl)
        lvp::ImageWriteWarnings::report({lv::formatText(
            lv::localized("“%@” cannot be recompressed into JPEG XL (%@): its pixels are stored "
                          "losslessly instead, and the JPEG cannot be restored from them."),
            {file.filePath().filename().string(), whyNot})});
    return std::nullopt;
}

}  // namespace LVLosslessJpeg
