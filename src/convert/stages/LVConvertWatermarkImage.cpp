// The Watermark Image stage: its parameter table, the drawn size and the drawing call.
#include "convert/stages/LVConvertWatermarkImage.hpp"

#include <cmath>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/stages/LVStageSupport.hpp"

namespace {

using P = LVStageParameter;

lvp::Value defaultPicture() {
    std::optional<std::string> path = LVStageSupport::firstResource("Watermarks", "png");
    return path ? lvp::Value(*path) : lvp::Value();
}

}  // namespace

const LVParameterTable& LVConvertWatermarkImage::parameterTable() {
    static const LVParameterTable table{
        P::fileURL(kImageURL, "imageURL", std::nullopt).computedDefault(&defaultPicture),
        P::int32(kImageSizeMethod, "imageSizeMethod", 4),
        // The size of the shipped default picture.
        P::uint64(kImageWidth, "imageWidth", 400).limits(1, 10000),
        P::uint64(kImageHeight, "imageHeight", 200).limits(1, 10000),
        P::real(kImageWidthInPercent, "imageWidthInPercent", 10.0).limits(0.5, 200),
        P::real(kImageHeightInPercent, "imageHeightInPercent", 10.0).limits(0.5, 200),
        P::uint64(kImagePositionMask, "imagePositionMask", 10),
        P::boolean(kImageOffsetXCalculatesInPercent, "imageOffsetXCalculatesInPercent", false),
        P::boolean(kImageOffsetYCalculatesInPercent, "imageOffsetYCalculatesInPercent", false),
        P::real(kImageOffsetXInPercent, "imageOffsetXInPercent", 1.0).limits(-100, 100),
        P::real(kImageOffsetYInPercent, "imageOffsetYInPercent", 1.0).limits(-100, 100),
        P::real(kImageOffsetXInPixels, "imageOffsetXInPixels", 20.0).limits(-10000, 10000),
        P::real(kImageOffsetYInPixels, "imageOffsetYInPixels", 20.0).limits(-10000, 10000),
        P::real(kImageRotation, "imageRotation", 0.0).limits(0, 359),
        P::real(kOpacity, "opacity", 0.8).min(0),
        P::boolean(kTiles, "tiles", false),
        P::boolean(kTileOffsetXCalculatesInPercent, "tileOffsetXCalculatesInPercent", false),
        P::boolean(kTileOffsetYCalculatesInPercent, "tileOffsetYCalculatesInPercent", false),
        P::real(kTileOffsetXInPercent, "tileOffsetXInPercent", 2.0).limits(0, 100),
        P::real(kTileOffsetYInPercent, "tileOffsetYInPercent", 2.0).limits(0, 100),
        P::real(kTileOffsetXInPixels, "tileOffsetXInPixels", 50.0).limits(0, 10000),
        P::real(kTileOffsetYInPixels, "tileOffsetYInPixels", 50.0).limits(0, 10000),
        P::boolean(kCollapsedPositionGroup, "collapsedPositionGroup", true).resizesEditor(),
        P::boolean(kCollapsedOpacityGroup, "collapsedOpacityGroup", true).resizesEditor(),
        P::boolean(kCollapsedTileGroup, "collapsedTileGroup", true).resizesEditor(),
    };
    return table;
}

void LVConvertWatermarkImage::resetSizeToImageSize() {
    std::shared_ptr<LVImage> picture = image();
    if (!picture) return;
    const double w = double(picture->width()), h = double(picture->height());
    setParameter(kImageWidth, lvp::Value(std::uint64_t(w)));
    setParameter(kImageHeight, lvp::Value(std::uint64_t(h)));
    setParameter(kImageHeightInPercent,
                 lvp::Value(w > 0 ? number(kImageWidthInPercent) * h / w : 0.0));
}

lvp::Size LVConvertWatermarkImage::watermarkSize(lvp::Size photo, lvp::Size picture) const {
    const std::int32_t method = imageSizeMethod();
    if (method == 0) return {double(uint64(kImageWidth)), double(uint64(kImageHeight))};
    if (method < 1 || method > 4 || !(picture.width > 0)) return {};
    // The longer or shorter side is chosen on the exact quotients, then truncated.
    const double base = method == 1   ? photo.width
                        : method == 2 ? photo.height
                        : method == 3 ? std::max(photo.width, photo.height)
                                      : std::min(photo.width, photo.height);
    const double w = std::trunc(number(kImageWidthInPercent) * std::trunc(base) / 100);
    return {w, w * picture.height / picture.width};
}

bool LVConvertWatermarkImage::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                            const LVConvertItem*, LVError*) {
    if (!isActive()) return true;
    std::shared_ptr<LVImage> picture = image();
    if (!picture) return true;
    const std::int64_t orientation = LVStageSupport::orientationOfMetadata(metadata);
    // Untruncated here: watermarkSize truncates the side it picks.
    lvp::Size full{double(bitmap.width()) / bitmap.scaleX(),
                   double(bitmap.height()) / bitmap.scaleY()};
    if (LVBitmap::bitmapRotationFromOrientation(int(orientation)) % 2 == 1)
        std::swap(full.width, full.height);
    const lvp::Size size =
        watermarkSize(full, {double(picture->width()), double(picture->height())});
    if (!(size.width > 0) || !(size.height > 0)) return true;

    const double wf = std::trunc(full.width), hf = std::trunc(full.height);
    auto length = [&](Parameter inPercent, Parameter percent, Parameter pixels, double side) {
        return flag(inPercent) ? number(percent) * side / 100 : number(pixels);
    };
    const lvp::Point offset{
        length(kImageOffsetXCalculatesInPercent, kImageOffsetXInPercent, kImageOffsetXInPixels, wf),
        length(kImageOffsetYCalculatesInPercent, kImageOffsetYInPercent, kImageOffsetYInPixels,
               hf)};
    const lvp::Size tileOffset{
        length(kTileOffsetXCalculatesInPercent, kTileOffsetXInPercent, kTileOffsetXInPixels, wf),
        length(kTileOffsetYCalculatesInPercent, kTileOffsetYInPercent, kTileOffsetYInPixels, hf)};
    return bitmap.drawImage(*picture, size, number(kOpacity), uint64(kImagePositionMask), offset,
                            number(kImageRotation), flag(kTiles), tileOffset, int(orientation));
}
