// LVConvertAssignProfile ("Assign Profile", identifier 34): tags the output with an installed ICC
// profile without converting the pixels.
//
// Parameter: colorProfileURL (file reference; absent: the first offered profile of the target
// colour model). Unique, runs after every other stage, not resettable. Forecast: the profile's
// name when active. Threads and ownership: see LVProfileStage.
#pragma once

#include "convert/stages/LVProfileStage.hpp"

class LVConvertAssignProfile final : public LVProfileStage {
  public:
    static constexpr std::int32_t kStageID = 34;
    enum Parameter { kColorProfileURL };
    static const LVParameterTable& parameterTable();

    LVConvertAssignProfile() : LVProfileStage(kStageID, parameterTable(), kColorProfileURL, true) {}

    std::string colorProfileNameForName(const std::string& name) const override;
    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
