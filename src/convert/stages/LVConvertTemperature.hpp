// LVConvertTemperature ("Temperature", identifier 18): tints the photo with the colour of a
// blackbody at `temperature` kelvin (per-channel gains from that colour: low temperatures warm,
// high ones cool).
//
// Parameters: temperature (2000..20000, default 6500). Resettable to its defaults; never
// touches the metadata. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertTemperature final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 18;
    enum Parameter { kTemperature };
    static const LVParameterTable& parameterTable();

    LVConvertTemperature() : LVConvertStage(kStageID, parameterTable()) {}

    std::uint64_t temperature() const { return uint64(kTemperature); }
    void setTemperature(std::uint64_t v) { setParameter(kTemperature, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
