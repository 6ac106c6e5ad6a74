// LVConvertScale ("Scale", identifier 5): resamples the photo to a size chosen by one of six
// modes.
//
// Parameters (the table in LVConvertScale.cpp): a mode (percent, long edge, short edge,
// megapixels, a box turned with the photo, a fixed box) and the lengths each mode uses, and
// "enlarges" (our addition): when off, a photo already inside the target keeps its size. Lengths
// refer to the full-size photo; a preview bitmap is scaled by the same factor. Forecasts its size;
// updates the size metadata. Resettable.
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
        kScaleToMegapixels,
        kEnlarges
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
    bool enlarges() const { return boolean(kEnlarges); }
    void setEnlarges(bool v) { setParameter(kEnlarges, lvp::Value(v)); }

    // The factor for a bitmap of `size` read with factors scaleX × scaleY (0 for unknown modes;
    // at most 1 when the stage does not enlarge).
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

  private:
    // The factor of the mode alone, enlarging or not.
    double modeFactor(lvp::Size size, double scaleX, double scaleY) const;
};
