// LVConvertTrimColor ("Trim Color", identifier 27): cuts away uniform sides — transparent ones,
// or ones of the colour of a corner pixel.
//
// Parameters: trimMode (0 transparent pixels, 1 the colour of the top-left pixel, anything
// else the colour of the bottom-right pixel), shouldTrimLeft/Right/Top/Bottom (true each, in
// stored-pixel terms) and tolerance 0..1 (0). It cannot forecast: the forecast passes the size
// through. Updates the size metadata. Resettable. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertTrimColor final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 27;
    enum Parameter {
        kTrimMode,
        kShouldTrimLeft,
        kShouldTrimRight,
        kShouldTrimTop,
        kShouldTrimBottom,
        kTolerance
    };
    static const LVParameterTable& parameterTable();

    LVConvertTrimColor() : LVConvertStage(kStageID, parameterTable()) {}

    std::uint64_t trimMode() const { return uint64(kTrimMode); }
    void setTrimMode(std::uint64_t v) { setParameter(kTrimMode, lvp::Value(v)); }
    bool shouldTrim(Parameter side) const { return boolean(side); }
    void setShouldTrim(Parameter side, bool v) { setParameter(side, lvp::Value(v)); }
    double tolerance() const { return real(kTolerance); }
    void setTolerance(double v) { setParameter(kTolerance, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
