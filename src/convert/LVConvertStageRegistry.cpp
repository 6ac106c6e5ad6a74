// The registry of stage kinds: one row per identifier −1…38 (4 is not assigned).
//
// A kind joins by its two files and by naming its factory in its row
// (`&LVConvertStage::make<LVConvertContrast>`); a row whose factory is nullptr would be a kind not
// built yet, which behaves as the base stage but keeps its identity, name, order, uniqueness and
// resettability (every kind is built now). No self-registering statics: this table is the whole
// registry.
#include <array>

#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertAWB.hpp"
#include "convert/stages/LVConvertAddBorder.hpp"
#include "convert/stages/LVConvertAddKeyword.hpp"
#include "convert/stages/LVConvertAlphaMask.hpp"
#include "convert/stages/LVConvertAlphaToColor.hpp"
#include "convert/stages/LVConvertAssignProfile.hpp"
#include "convert/stages/LVConvertAutoContrast.hpp"
#include "convert/stages/LVConvertBlur.hpp"
#include "convert/stages/LVConvertColorProfile.hpp"
#include "convert/stages/LVConvertColorToAlpha.hpp"
#include "convert/stages/LVConvertColorize.hpp"
#include "convert/stages/LVConvertContrast.hpp"
#include "convert/stages/LVConvertCrop.hpp"
#include "convert/stages/LVConvertCurves.hpp"
#include "convert/stages/LVConvertExposure.hpp"
#include "convert/stages/LVConvertGamma.hpp"
#include "convert/stages/LVConvertGrayscale.hpp"
#include "convert/stages/LVConvertHSL.hpp"
#include "convert/stages/LVConvertHSV.hpp"
#include "convert/stages/LVConvertProofProfile.hpp"
#include "convert/stages/LVConvertRGB.hpp"
#include "convert/stages/LVConvertRemovePrivateTags.hpp"
#include "convert/stages/LVConvertResolution.hpp"
#include "convert/stages/LVConvertRotate.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "convert/stages/LVConvertSepia.hpp"
#include "convert/stages/LVConvertSetCaptureDate.hpp"
#include "convert/stages/LVConvertSetCaptureDateFromCreated.hpp"
#include "convert/stages/LVConvertSetCopyrightAndOwner.hpp"
#include "convert/stages/LVConvertSetRating.hpp"
#include "convert/stages/LVConvertSharpness.hpp"
#include "convert/stages/LVConvertShiftCaptureDate.hpp"
#include "convert/stages/LVConvertTemperature.hpp"
#include "convert/stages/LVConvertTrim.hpp"
#include "convert/stages/LVConvertTrimColor.hpp"
#include "convert/stages/LVConvertWatermarkImage.hpp"
#include "convert/stages/LVConvertWatermarkRect.hpp"
#include "convert/stages/LVConvertWatermarkText.hpp"

namespace {

constexpr bool kUnique = true;
constexpr bool kNotUnique = false;
constexpr bool kResettable = true;
constexpr bool kNotResettable = false;

// clang-format off
const std::array<LVStageKind, 39> kStageKinds = {{
    // id  class                                  display name                     order  unique      resettable      factory
    {-1, "LVConvertStage",                     "<Unknown Stage>",                 0, kNotUnique, kNotResettable, nullptr},
    { 0, "LVConvertAutoContrast",              "Auto Contrast",                   0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertAutoContrast>},
    { 1, "LVConvertCrop",                      "Crop",                            0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertCrop>},
    { 2, "LVConvertCurves",                    "Curves",                          0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertCurves>},
    { 3, "LVConvertRemovePrivateTags",         "Remove Private Tags",             0, kNotUnique, kNotResettable, &LVConvertStage::make<LVConvertRemovePrivateTags>},
    { 5, "LVConvertScale",                     "Scale",                           0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertScale>},
    { 6, "LVConvertTrim",                      "Trim",                            0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertTrim>},
    { 7, "LVConvertResolution",                "Change Resolution",               0, kUnique,    kResettable,    &LVConvertStage::make<LVConvertResolution>},
    { 8, "LVConvertColorProfile",              "Convert to Profile",              1, kUnique,    kNotResettable, &LVConvertStage::make<LVConvertColorProfile>},
    { 9, "LVConvertGamma",                     "Gamma",                           0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertGamma>},
    {10, "LVConvertExposure",                  "Exposure",                        0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertExposure>},
    {11, "LVConvertHSV",                       "Adjust HSV",                      0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertHSV>},
    {12, "LVConvertHSL",                       "Adjust HSL",                      0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertHSL>},
    {13, "LVConvertSharpness",                 "Sharpness",                       0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertSharpness>},
    {14, "LVConvertWatermarkText",             "Watermark Text",                  0, kNotUnique, kNotResettable, &LVConvertStage::make<LVConvertWatermarkText>},
    {15, "LVConvertWatermarkImage",            "Watermark Image",                 0, kNotUnique, kNotResettable, &LVConvertStage::make<LVConvertWatermarkImage>},
    {16, "LVConvertSepia",                     "Sepia",                           0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertSepia>},
    {17, "LVConvertAWB",                       "Auto White Balance",              0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertAWB>},
    {18, "LVConvertTemperature",               "Temperature",                     0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertTemperature>},
    {19, "LVConvertRGB",                       "Adjust RGB",                      0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertRGB>},
    {20, "LVConvertContrast",                  "Contrast",                        0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertContrast>},
    {21, "LVConvertColorize",                  "Colorize",                        0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertColorize>},
    {22, "LVConvertGrayscale",                 "Grayscale",                       0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertGrayscale>},
    {23, "LVConvertAlphaMask",                 "Alpha Mask",                      0, kNotUnique, kNotResettable, &LVConvertStage::make<LVConvertAlphaMask>},
    {24, "LVConvertColorToAlpha",              "Color to Alpha",                  0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertColorToAlpha>},
    {25, "LVConvertAlphaToColor",              "Alpha to Color",                  0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertAlphaToColor>},
    {26, "LVConvertSetCaptureDate",            "Set Capture Date",                0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertSetCaptureDate>},
    {27, "LVConvertTrimColor",                 "Trim Color",                      0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertTrimColor>},
    {28, "LVConvertShiftCaptureDate",          "Shift Capture Date",              0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertShiftCaptureDate>},
    {29, "LVConvertSetCaptureDateFromCreated", "File Creation to Capture Date",   0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertSetCaptureDateFromCreated>},
    {30, "LVConvertAddKeyword",                "Add Keywords",                    0, kNotUnique, kNotResettable, &LVConvertStage::make<LVConvertAddKeyword>},
    {31, "LVConvertSetCopyrightAndOwner",      "Set Copyright and Owner",         0, kNotUnique, kNotResettable, &LVConvertStage::make<LVConvertSetCopyrightAndOwner>},
    {32, "LVConvertSetRating",                 "Set Rating",                      0, kNotUnique, kNotResettable, &LVConvertStage::make<LVConvertSetRating>},
    {33, "LVConvertRotate",                    "Rotate & Flip",                   0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertRotate>},
    {34, "LVConvertAssignProfile",             "Assign Profile",                  1, kUnique,    kNotResettable, &LVConvertStage::make<LVConvertAssignProfile>},
    {35, "LVConvertProofProfile",              "Proof with Profile",              0, kNotUnique, kNotResettable, &LVConvertStage::make<LVConvertProofProfile>},
    {36, "LVConvertAddBorder",                 "Add Borders",                     0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertAddBorder>},
    {37, "LVConvertWatermarkRect",             "Watermark Rectangle",             0, kNotUnique, kNotResettable, &LVConvertStage::make<LVConvertWatermarkRect>},
    {38, "LVConvertBlur",                      "Blur",                            0, kNotUnique, kResettable,    &LVConvertStage::make<LVConvertBlur>},
}};
// clang-format on

}  // namespace

const LVStageKind* LVConvertStage::kindForID(std::int32_t stageID) {
    // Rows are in identifier order with 4 missing: −1..3 sit at id + 1, 5..38 at id.
    if (stageID < -1 || stageID > 38 || stageID == 4) return nullptr;
    const LVStageKind& row = kStageKinds[std::size_t(stageID < 4 ? stageID + 1 : stageID)];
    return &row;
}

std::span<const LVStageKind> LVConvertStage::allKinds() {
    return kStageKinds;
}
