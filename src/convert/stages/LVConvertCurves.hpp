// LVConvertCurves ("Curves", identifier 2): tone curves for all colour channels and for red,
// green and blue separately.
//
// Parameters: pointsA, pointsR, pointsG, pointsB — control points (x, y) in 0..255, default the
// identity [(0, 0), (255, 255)], each archived as a point array (docs/stages.md); a missing or
// unreadable entry keeps the identity. currentChannel (1 red, 2 green, 3 blue, else all) only
// remembers the curve the editor shows: archived and compared, not observed, no effect.
// Resettable; never touches the metadata. Threads and ownership as LVConvertStage.
#pragma once

#include <vector>

#include "convert/LVConvertStage.hpp"

class LVConvertCurves final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 2;
    enum Parameter { kPointsA, kPointsR, kPointsG, kPointsB, kCurrentChannel };
    static const LVParameterTable& parameterTable();

    LVConvertCurves() : LVConvertStage(kStageID, parameterTable()) {}

    // Curve `index` (kPointsA … kPointsB) as points.
    std::vector<lvp::Point> points(Parameter index) const;
    void setPoints(Parameter index, const std::vector<lvp::Point>& points);
    std::int32_t currentChannel() const { return int32(kCurrentChannel); }
    void setCurrentChannel(std::int32_t v) { setParameter(kCurrentChannel, lvp::Value(v)); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
