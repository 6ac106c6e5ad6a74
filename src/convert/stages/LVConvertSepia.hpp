// LVConvertSepia ("Sepia", identifier 16): blends the photo with its sepia toning by `sepia` 0..1.
//
// Parameters: sepia (0.0..1.0, default 1.0). Resettable to its defaults; never
// touches the metadata. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertSepia final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 16;
    enum Parameter { kSepia };
    static const LVParameterTable& parameterTable();

    LVConvertSepia() : LVConvertStage(kStageID, parameterTable()) {}

    double sepia() const { return real(kSepia); }
    void setSepia(double v) { setParameter(kSepia, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
