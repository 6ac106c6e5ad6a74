// LVConvertSetRating ("Set Rating", identifier 32): writes a star rating into the IPTC
// dictionary (written to the file as the XMP rating).
//
// Parameter: rating (0..5, default 5). Not resettable. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertSetRating final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 32;
    enum Parameter { kRating };
    static const LVParameterTable& parameterTable();

    LVConvertSetRating() : LVConvertStage(kStageID, parameterTable()) {}

    std::int64_t rating() const { return int64(kRating); }
    void setRating(std::int64_t v) { setParameter(kRating, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
