// LVConvertResolution ("Change Resolution", identifier 7): states a new resolution in the
// metadata without touching the pixels.
//
// Unique in a chain and resettable. Forecast: resolutionForResolution gives `resolutionDPI` when
// active. Threads and ownership as LVConvertStage.
#pragma once

#include "convert/LVConvertStage.hpp"

class LVConvertResolution final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 7;
    enum Parameter { kResolutionDPI };
    static const LVParameterTable& parameterTable();

    LVConvertResolution() : LVConvertStage(kStageID, parameterTable()) {}

    std::uint64_t resolutionDPI() const { return uint64(kResolutionDPI); }
    void setResolutionDPI(std::uint64_t dpi) { setParameter(kResolutionDPI, lvp::Value(dpi)); }

    // The values of the editor's menu of common resolutions, in dots per inch, ascending.
    static std::span<const std::uint64_t> commonResolutions();

    std::uint64_t resolutionForResolution(std::uint64_t dpi) const override;
    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
