// LVConvertAddBorder ("Add Borders", identifier 36): a coloured frame painted inside the photo
// or added around it.
//
// Parameters: addsInPercent (false), borderPosition (0 inside, 1 around; archived as a boolean),
// the four sides in pixels 0..10000 (20) and in percent 0..100 (2), as displayed and mapped to
// the stored pixels by the photo's orientation like Trim's, and borderColor (white; archived as
// colour data, docs/stages.md; a missing or unreadable entry keeps white). Pixel sides refer to
// the full-size photo and shrink with a preview. Forecasts its size (around the photo only);
// updates the size metadata when the size changes. Resettable. Threads and ownership as
// LVConvertStage.
#pragma once

#include "bitmap/LVBitmap.hpp"
#include "convert/LVConvertStage.hpp"

class LVConvertAddBorder final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 36;
    enum Parameter {
        kAddsInPercent,
        kBorderPosition,
        kBorderLeftInPixels,
        kBorderRightInPixels,
        kBorderTopInPixels,
        kBorderBottomInPixels,
        kBorderLeftInPercent,
        kBorderRightInPercent,
        kBorderTopInPercent,
        kBorderBottomInPercent,
        kBorderColor
    };
    static const LVParameterTable& parameterTable();

    LVConvertAddBorder() : LVConvertStage(kStageID, parameterTable()) {}

    bool addsInPercent() const { return boolean(kAddsInPercent); }
    void setAddsInPercent(bool v) { setParameter(kAddsInPercent, lvp::Value(v)); }
    std::int32_t borderPosition() const { return boolean(kBorderPosition) ? 1 : 0; }
    void setBorderPosition(std::int32_t v) { setParameter(kBorderPosition, lvp::Value(v != 0)); }
    std::uint64_t pixels(Parameter side) const { return uint64(side); }
    void setPixels(Parameter side, std::uint64_t v) { setParameter(side, lvp::Value(v)); }
    double percent(Parameter side) const { return real(side); }
    void setPercent(Parameter side, double v) { setParameter(side, lvp::Value(v)); }
    // In-memory colour form {"colorSpace", "components"} (LVStageParameter.hpp).
    const lvp::Value& borderColor() const { return parameter(kBorderColor); }
    void setBorderColor(const lvp::Value& color) { setParameter(kBorderColor, color); }

    // Stored-pixel margins for stored `imageSize` and EXIF `orientation`.
    LVBitmap::EdgeInsets borderInsetsForOrientation(std::int64_t orientation,
                                                    lvp::Size imageSize) const;

    lvp::Size imageSizeForSize(lvp::Size size, std::uint32_t* orientation) const override;
    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;
};
