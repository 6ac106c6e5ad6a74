// LVConvertGrayscale ("Grayscale", identifier 22): grey from the colour channels by one of nine
// methods.
//
// Parameter: method — 0 average, 1 minimum, 2 maximum, 3 red, 4 green, 5 blue, 6 lightness,
// 7 BT.601 weights, 8 BT.709 weights (both on values decoded with the profile's gamma); any other
// value leaves the photo alone. Archived as a real and read back truncated. A new stage starts
// with 7, while resetToDefaults sets 0. Never touches the metadata. Threads and ownership as
// LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertGrayscale final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 22;
    enum Parameter { kMethod };
    static const LVParameterTable& parameterTable();

    LVConvertGrayscale() : LVConvertStage(kStageID, parameterTable()) {}

    std::int32_t method() const { return int32(kMethod); }
    void setMethod(std::int32_t v) { setParameter(kMethod, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
