// LVConvertScale ("Scale", identifier 5): resamples the photo to a size chosen by one of six
// modes.
//
// Parameters: scaleMode (0 percent, 1 long edge, 2 short edge, 3 megapixels, 4 box turned with
// the photo, 5 fixed box; also resizes the editor), scaleInPercentage 1..1000 (50),
// scaleToEdge and scaleToEdge2 1..30000 pixels (2048), scaleToMegapixels 0.1..1000 (5). Every
// mode enlarges as well as reduces. Lengths refer to the full-size photo; a preview bitmap is
// scaled by the same factor. Forecasts its size; updates the size metadata. Resettable.
// Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertScale final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 5;
    enum Parameter {
        kScaleMode,
        kScaleInPercentage,
        kScaleToEdge,
        kScaleToEdge2,
        kScaleToMegapixels
    };
    static const LVParameterTable& parameterTable();

    LVConvertScale() : LVConvertStage(kStageID, parameterTable()) {}

    std::int32_t scaleMode() const { return int32(kScaleMode); }
    void setScaleMode(std::int32_t v) { setParameter(kScaleMode, lvp::Value(v)); }
    double scaleInPercentage() const { return real(kScaleInPercentage); }
    void setScaleInPercentage(double v) { setParameter(kScaleInPercentage, lvp::Value(v)); }
    double scaleToEdge() const { return real(kScaleToEdge); }
    void setScaleToEdge(double v) { setParameter(kScaleToEdge, lvp::Value(v)); }
    double scaleToEdge2() const { return real(kScaleToEdge2); }
    void setScaleToEdge2(double v) { setParameter(kScaleToEdge2, lvp::Value(v)); }
    double scaleToMegapixels() const { return real(kScaleToMegapixels); }
    void setScaleToMegapixels(double v) { setParameter(kScaleToMegapixels, lvp::Value(v)); }

    // The factor for a bitmap of `size` read with factors scaleX × scaleY (0 for unknown modes).
    double scaleFactorForBitmapSize(lvp::Size size, double scaleX, double scaleY) const;
    // size × factor, each side rounded half away from zero.
    lvp::Size scaledImageSizeForBitmapSize(lvp::Size size, double scaleX, double scaleY) const;

    lvp::Size imageSizeForSize(lvp::Size size, std::uint32_t* orientation) const override;
    // Fails (false, no error of its own) when the scaled size has a side below one pixel.
    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
    // The resampling step alone, to a size already worked out (by a conversion that read the
    // photo reduced and forecast the size from the full one).
    bool scaleBitmapToSize(LVBitmap& bitmap, lvp::Dictionary& metadata, lvp::Size size,
                           LVError* error) const;
};
