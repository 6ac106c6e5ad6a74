// LVConvertRemovePrivateTags ("Remove Private Tags", identifier 3): removes location, IPTC,
// camera and owner/copyright information from the metadata before it is written.
//
// Parameters: removesGPS, removesCameraInfo, removesOwnerCopyrightInfo, removesIPTC (all true).
// Not resettable. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertRemovePrivateTags final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 3;
    enum Parameter { kRemovesGPS, kRemovesCameraInfo, kRemovesOwnerCopyrightInfo, kRemovesIPTC };
    static const LVParameterTable& parameterTable();

    LVConvertRemovePrivateTags() : LVConvertStage(kStageID, parameterTable()) {}

    bool removes(Parameter what) const { return boolean(what); }
    void setRemoves(Parameter what, bool v) { setParameter(what, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
