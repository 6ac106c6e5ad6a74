// LVConvertWatermarkImage ("Watermark Image", identifier 15): draws a picture file at a chosen
// size, position, rotation and opacity, optionally tiled over the photo.
//
// Parameters: see the table in LVConvertWatermarkImage.cpp. imageURL is a file reference
// (docs/stages.md), by default the picture in the resources' "Watermarks" folder. Size methods:
// 0 imageWidth × imageHeight pixels; 1…4 imageWidthInPercent of the displayed photo's width,
// height, longer or shorter side with the picture's own aspect ratio; others draw nothing. The
// picture is decoded on first use and kept until the path changes or releaseImage(); one that
// cannot be read leaves the photo unchanged and succeeds. Edits (choosing a picture, keeping its
// proportions) read only its size from the file's header, so choosing a large photo in the
// editor decodes nothing on the main thread: the preview and the conversions decode it on their
// own threads. Not resettable; never changes the
// metadata or the size. Threads: see LVStageImageFile; otherwise as LVConvertStage.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVStageImageFile.hpp"

class LVImage;

class LVConvertWatermarkImage final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 15;
    enum Parameter {
        kImageURL,
        kImageSizeMethod,
        kImageWidth,
        kImageHeight,
        kImageWidthInPercent,
        kImageHeightInPercent,
        kImagePositionMask,
        kImageOffsetXCalculatesInPercent,
        kImageOffsetYCalculatesInPercent,
        kImageOffsetXInPercent,
        kImageOffsetYInPercent,
        kImageOffsetXInPixels,
        kImageOffsetYInPixels,
        kImageRotation,
        kOpacity,
        kTiles,
        kTileOffsetXCalculatesInPercent,
        kTileOffsetYCalculatesInPercent,
        kTileOffsetXInPercent,
        kTileOffsetYInPercent,
        kTileOffsetXInPixels,
        kTileOffsetYInPixels,
        kCollapsedPositionGroup,
        kCollapsedOpacityGroup,
        kCollapsedTileGroup,
    };
    static const LVParameterTable& parameterTable();

    LVConvertWatermarkImage() : LVConvertStage(kStageID, parameterTable()) {}

    std::optional<std::string> imageURL() const { return string(kImageURL); }
    void setImageURL(std::optional<std::string> path) {
        setParameter(kImageURL, path ? lvp::Value(*path) : lvp::Value());
    }
    bool flag(Parameter p) const { return boolean(p); }
    double number(Parameter p) const { return real(p); }
    std::int32_t imageSizeMethod() const { return int32(kImageSizeMethod); }

    std::shared_ptr<LVImage> image() const { return image_.image(imageURL().value_or("")); }
    void releaseImage() { image_.releaseImage(); }
    // The picture's pixel size from its header (nothing decoded); nullopt when it cannot be read.
    std::optional<lvp::Size> pictureSize() const;
    // Sets imageWidth and imageHeight to the picture's pixel size and imageHeightInPercent to
    // imageWidthInPercent in the picture's aspect ratio (0 for a picture of width 0).
    void resetSizeToImageSize();

    // A person's edit keeps the picture's proportions: a new picture sets the size to its own
    // (resetSizeToImageSize), a new width (pixels or percent) sets the height to match and a new
    // height the width, as one undo step.
    bool editParameter(int index, const lvp::Value& value) override;

    // The drawn size in full-size pixels for a displayed photo of `photo` (zero: nothing drawn).
    lvp::Size watermarkSize(lvp::Size photo, lvp::Size picture) const;

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;

  private:
    LVStageImageFile image_;
};
