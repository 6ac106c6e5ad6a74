// The Watermark Image stage: its parameter table, the drawn size and the drawing call.
#include "convert/stages/LVConvertWatermarkImage.hpp"

#include <cmath>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/stages/LVStageSupport.hpp"
#include "platform/foundation/UndoManager.hpp"

namespace {

using P = LVStageParameter;

// Draws a picture over the photo as a watermark. The parameter table sets its size, position,
// offsets, rotation, opacity and optional tiling, and the first bundled Watermarks PNG is the
// default picture. editParameter keeps width and height in the picture's proportions,
// watermarkSize turns the size method into pixels, and convertBitmap measures in full-size terms
// before handing everything to drawImage.
lvp::Value defaultPicture() {
    std::optional<std::string> path = LVStageSupport::firstResource("Watermarks", "png");
    return path ? lvp::Value(*path) : lvp::Value();
}

}  // namespace

// The table is built on the first call and shared by every instance. The three collapsed-group
// flags are hidden, editor-resizing flags, and the drawing code reads none of them.
const LVParameterTable& LVConvertWatermarkImage::parameterTable() {
    static const LVParameterTable table{
        P::filePath(kImageURL, "imageURL", std::nullopt)
            .computedDefault(&defaultPicture)
            .label("Picture")
            .pictures("Watermarks"),
        P::int32(kImageSizeMethod, "imageSizeMethod", 4)
            .label("Size by")
            .modes(LVStageSupport::sizeMethods({{kImageWidth}, {kImageHeight}},
                                               {{kImageWidthInPercent}, {kImageHeightInPercent}})),
        // The size of the shipped default picture.
        P::uint64(kImageWidth, "imageWidth", 400).limits(1, 10000).label("Width").unit("pixels"),
        P::uint64(kImageHeight, "imageHeight", 200).limits(1, 10000).label("Height").unit("pixels"),
        P::real(kImageWidthInPercent, "imageWidthInPercent", 10.0)
            .limits(0.5, 200)
            .label("Width")
            .unit("percent"),
        P::real(kImageHeightInPercent, "imageHeightInPercent", 10.0)
            .limits(0.5, 200)
            .label("Height")
            .unit("percent"),
        LVStageSupport::position(kImagePositionMask, "imagePositionMask", 10).label("Position"),
        LVStageSupport::pixelsOrPercent(kImageOffsetXCalculatesInPercent,
                                        "imageOffsetXCalculatesInPercent", false,
                                        {{kImageOffsetXInPixels}}, {{kImageOffsetXInPercent}})
            .label("Horizontal offset in"),
        LVStageSupport::pixelsOrPercent(kImageOffsetYCalculatesInPercent,
                                        "imageOffsetYCalculatesInPercent", false,
                                        {{kImageOffsetYInPixels}}, {{kImageOffsetYInPercent}})
            .label("Vertical offset in"),
        P::real(kImageOffsetXInPercent, "imageOffsetXInPercent", 1.0)
            .limits(-100, 100)
            .label("Horizontal offset")
            .unit("percent"),
        P::real(kImageOffsetYInPercent, "imageOffsetYInPercent", 1.0)
            .limits(-100, 100)
            .label("Vertical offset")
            .unit("percent"),
        P::real(kImageOffsetXInPixels, "imageOffsetXInPixels", 20.0)
            .limits(-10000, 10000)
            .label("Horizontal offset")
            .unit("pixels"),
        P::real(kImageOffsetYInPixels, "imageOffsetYInPixels", 20.0)
            .limits(-10000, 10000)
            .label("Vertical offset")
            .unit("pixels"),
        P::real(kImageRotation, "imageRotation", 0.0)
            .limits(0, 359)
            .label("Rotation")
            .unit("degrees"),
        P::real(kOpacity, "opacity", 0.8).limits(0, 1).label("Opacity"),
        P::boolean(kTiles, "tiles", false)
            .label("Repeat over the photo")
            .whenOn({{kTileOffsetXCalculatesInPercent}, {kTileOffsetYCalculatesInPercent}}),
        LVStageSupport::pixelsOrPercent(kTileOffsetXCalculatesInPercent,
                                        "tileOffsetXCalculatesInPercent", false,
                                        {{kTileOffsetXInPixels}}, {{kTileOffsetXInPercent}})
            .label("Horizontal spacing in"),
        LVStageSupport::pixelsOrPercent(kTileOffsetYCalculatesInPercent,
                                        "tileOffsetYCalculatesInPercent", false,
                                        {{kTileOffsetYInPixels}}, {{kTileOffsetYInPercent}})
            .label("Vertical spacing in"),
        P::real(kTileOffsetXInPercent, "tileOffsetXInPercent", 2.0)
            .limits(0, 100)
            .label("Horizontal spacing")
            .unit("percent"),
        P::real(kTileOffsetYInPercent, "tileOffsetYInPercent", 2.0)
            .limits(0, 100)
            .label("Vertical spacing")
            .unit("percent"),
        P::real(kTileOffsetXInPixels, "tileOffsetXInPixels", 50.0)
            .limits(0, 10000)
            .label("Horizontal spacing")
            .unit("pixels"),
        P::real(kTileOffsetYInPixels, "tileOffsetYInPixels", 50.0)
            .limits(0, 10000)
            .label("Vertical spacing")
            .unit("pixels"),
        P::boolean(kCollapsedPositionGroup, "collapsedPositionGroup", true)
            .resizesEditor()
            .label("Position group folded")
            .hint(LVEditorHint::Hidden),
        P::boolean(kCollapsedOpacityGroup, "collapsedOpacityGroup", true)
            .resizesEditor()
            .label("Opacity group folded")
            .hint(LVEditorHint::Hidden),
        P::boolean(kCollapsedTileGroup, "collapsedTileGroup", true)
            .resizesEditor()
            .label("Tile group folded")
            .hint(LVEditorHint::Hidden),
    };
    return table;
}

// Asks the image helper for the pixel size of the file at imageURL, using an empty path when none
// is set. If no size comes back, the result is nullopt.
std::optional<lvp::Size> LVConvertWatermarkImage::pictureSize() const {
    const auto size = image_.pixelSize(imageURL().value_or(""));
    if (!size) return std::nullopt;
    return lvp::Size{double(size->first), double(size->second)};
}

// Copies the picture's pixel size into the pixel width and height, truncating fractions, and
// derives the height percentage from the width percentage. For example, 10 % with a 400 × 200
// picture gives 5 %. A zero-width picture sets it to 0, and without a readable picture nothing
// changes.
void LVConvertWatermarkImage::resetSizeToImageSize() {
    const std::optional<lvp::Size> picture = pictureSize();
    if (!picture) return;
    const double w = picture->width, h = picture->height;
    setParameter(kImageWidth, lvp::Value(std::uint64_t(w)));
    setParameter(kImageHeight, lvp::Value(std::uint64_t(h)));
    setParameter(kImageHeightInPercent,
                 lvp::Value(w > 0 ? number(kImageWidthInPercent) * h / w : 0.0));
}

// Sets one parameter and keeps its partner in step. The old value is captured first, so an edit
// that changes nothing triggers no follow-on changes. An undo group, opened only when an undo
// manager exists, is held for the rest of the call around the edit and any partner update. A
// rejected set returns false.
bool LVConvertWatermarkImage::editParameter(int index, const lvp::Value& value) {
    const lvp::Value before = parameter(index);
    std::optional<lvp::UndoGroup> group;
    if (undoManager()) group.emplace(*undoManager());
    if (!setParameter(index, value)) return false;
    if (parameter(index) == before) return true;
    // A new picture resets the size parameters rather than rescaling the old ones.
    if (index == kImageURL) {
        resetSizeToImageSize();
        return true;
    }
    const std::optional<lvp::Size> picture = pictureSize();
    if (!picture) return true;
    // The partner follows in the picture's proportions (whole pixels rounded up).
    const double ratio = picture->width / picture->height;
    // For example, with a 400 × 200 picture (ratio 2), a width of 401 gives a height of
    // ceil(200.5) = 201, and a height of 101 gives a width of 202. Percent partners are not
    // rounded, and other parameters have no partner.
    switch (index) {
        case kImageWidth:
            setParameter(kImageHeight, lvp::Value(std::uint64_t(std::ceil(real(index) / ratio))));
            break;
        case kImageHeight:
            setParameter(kImageWidth, lvp::Value(std::uint64_t(std::ceil(real(index) * ratio))));
            break;
        case kImageWidthInPercent:
            setParameter(kImageHeightInPercent, lvp::Value(real(index) / ratio));
            break;
        case kImageHeightInPercent:
            setParameter(kImageWidthInPercent, lvp::Value(real(index) * ratio));
            break;
        default:
            break;
    }
    return true;
}

// Method 0 uses the pixel width and height as set, whatever the picture's shape. Methods 1 to 4
// scale the width percentage against the photo's width, height, longer side or shorter side, and
// take the height from the picture's aspect. Any other method, or a picture without a positive
// width, gives an empty size, which convertBitmap skips.
lvp::Size LVConvertWatermarkImage::watermarkSize(lvp::Size photo, lvp::Size picture) const {
    const std::int32_t method = imageSizeMethod();
    if (method == 0) return {double(uint64(kImageWidth)), double(uint64(kImageHeight))};
    if (method < 1 || method > 4 || !(picture.width > 0)) return {};
    // The longer or shorter side is chosen on the exact quotients, then truncated.
    const double base = method == 1   ? photo.width
                        : method == 2 ? photo.height
                        : method == 3 ? std::max(photo.width, photo.height)
                                      : std::min(photo.width, photo.height);
    // For example, method 4 on a 3000.6 × 2000 photo at 10 % with a 400 × 200 picture uses the
    // base 2000, giving 200 × 100. The height percentage plays no part here.
    const double w = std::trunc(number(kImageWidthInPercent) * std::trunc(base) / 100);
    return {w, w * picture.height / picture.width};
}

bool LVConvertWatermarkImage::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                            const LVConvertItem*, LVError*) {
    if (!isActive()) return true;
    // With no loaded picture there is nothing to draw, and the stage succeeds.
    std::shared_ptr<LVImage> picture = image();
    if (!picture) return true;
    const std::int64_t orientation = LVStageSupport::orientationOfMetadata(metadata);
    // Untruncated here: watermarkSize truncates the side it picks.
    lvp::Size full{double(bitmap.width()) / bitmap.scaleX(),
                   double(bitmap.height()) / bitmap.scaleY()};
    // full is the bitmap size divided by its read factors, so a 1500-pixel preview read at 0.5
    // counts as 3000. When the rotation derived from the orientation is odd, width and height
    // swap, so sizes and offsets are measured on the swapped axes.
    if (LVBitmap::bitmapRotationFromOrientation(int(orientation)) % 2 == 1)
        std::swap(full.width, full.height);
    const lvp::Size size =
        watermarkSize(full, {double(picture->width()), double(picture->height())});
    // The negated tests also reject NaN sizes.
    if (!(size.width > 0) || !(size.height > 0)) return true;

    const double wf = std::trunc(full.width), hf = std::trunc(full.height);
    // Percent lengths count against the truncated full-size side, so 1 % of 3000 gives 30.
    // Otherwise the pixel value is used as stored.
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
    // Offsets and tile spacing are passed in full-size terms along with the orientation, and the
    // draw's result becomes the stage's.
    return bitmap.drawImage(*picture, size, number(kOpacity), uint64(kImagePositionMask), offset,
                            number(kImageRotation), flag(kTiles), tileOffset, int(orientation));
}
