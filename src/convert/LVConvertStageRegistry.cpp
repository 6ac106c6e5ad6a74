// The registry of stage kinds: one row per kind, the base stage (−1) first, then the kinds group
// by group in the order of the add-action menu (identifier 4 is not assigned).
//
// A kind joins by its two files and by its row here: identifier, class and display name, menu
// group, traits and factory (`&LVConvertStage::make<LVConvertContrast>`). A row whose factory is
// nullptr would be a kind not built yet, which behaves as the base stage but keeps its identity,
// name, group and traits (every kind is built now). No self-registering statics: this table is
// the whole registry; the lookup by identifier and the largest identifier come from it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

using G = LVStageGroup;
using namespace LVStageTrait;

// clang-format off
const LVStageKind kStageKinds[] = {
    // id  class                               display name                     menu group, traits, factory
    {-1, "LVConvertStage",                     "<Unknown Stage>",                G::None, 0, nullptr},
    {10, "LVConvertExposure",                  "Exposure",                       G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertExposure>},
    {20, "LVConvertContrast",                  "Contrast",                       G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertContrast>},
    { 9, "LVConvertGamma",                     "Gamma",                          G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertGamma>},
    { 2, "LVConvertCurves",                    "Curves",                         G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertCurves>},
    { 0, "LVConvertAutoContrast",              "Auto Contrast",                  G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertAutoContrast>},
    {17, "LVConvertAWB",                       "Auto White Balance",             G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertAWB>},
    {18, "LVConvertTemperature",               "Temperature",                    G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertTemperature>},
    {19, "LVConvertRGB",                       "Adjust RGB",                     G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertRGB>},
    {11, "LVConvertHSV",                       "Adjust HSV",                     G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertHSV>},
    {12, "LVConvertHSL",                       "Adjust HSL",                     G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertHSL>},
    {21, "LVConvertColorize",                  "Colorize",                       G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertColorize>},
    {16, "LVConvertSepia",                     "Sepia",                          G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertSepia>},
    {22, "LVConvertGrayscale",                 "Grayscale",                      G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertGrayscale>},
    {13, "LVConvertSharpness",                 "Sharpness",                      G::ToneAndColor, kResettable | kSharpening, &LVConvertStage::make<LVConvertSharpness>},
    {38, "LVConvertBlur",                      "Blur",                           G::ToneAndColor, kResettable, &LVConvertStage::make<LVConvertBlur>},
    { 5, "LVConvertScale",                     "Scale",                          G::Geometry, kResettable, &LVConvertStage::make<LVConvertScale>},
    { 1, "LVConvertCrop",                      "Crop",                           G::Geometry, kResettable, &LVConvertStage::make<LVConvertCrop>},
    {33, "LVConvertRotate",                    "Rotate & Flip",                  G::Geometry, kResettable, &LVConvertStage::make<LVConvertRotate>},
    { 6, "LVConvertTrim",                      "Trim",                           G::Geometry, kResettable, &LVConvertStage::make<LVConvertTrim>},
    {27, "LVConvertTrimColor",                 "Trim Color",                     G::Geometry, kResettable, &LVConvertStage::make<LVConvertTrimColor>},
    {36, "LVConvertAddBorder",                 "Add Borders",                    G::Geometry, kResettable, &LVConvertStage::make<LVConvertAddBorder>},
    { 7, "LVConvertResolution",                "Change Resolution",              G::Geometry, kResettable | kOncePerChain | kMetadataOnly, &LVConvertStage::make<LVConvertResolution>},
    {14, "LVConvertWatermarkText",             "Watermark Text",                 G::Watermarks, 0, &LVConvertStage::make<LVConvertWatermarkText>},
    {15, "LVConvertWatermarkImage",            "Watermark Image",                G::Watermarks, 0, &LVConvertStage::make<LVConvertWatermarkImage>},
    {37, "LVConvertWatermarkRect",             "Watermark Rectangle",            G::Watermarks, 0, &LVConvertStage::make<LVConvertWatermarkRect>},
    {26, "LVConvertSetCaptureDate",            "Set Capture Date",               G::Metadata, kResettable | kMetadataOnly, &LVConvertStage::make<LVConvertSetCaptureDate>},
    {28, "LVConvertShiftCaptureDate",          "Shift Capture Date",             G::Metadata, kResettable | kMetadataOnly, &LVConvertStage::make<LVConvertShiftCaptureDate>},
    {29, "LVConvertSetCaptureDateFromCreated", "File Creation to Capture Date",  G::Metadata, kResettable | kMetadataOnly, &LVConvertStage::make<LVConvertSetCaptureDateFromCreated>},
    {30, "LVConvertAddKeyword",                "Add Keywords",                   G::Metadata, kMetadataOnly, &LVConvertStage::make<LVConvertAddKeyword>},
    {31, "LVConvertSetCopyrightAndOwner",      "Set Copyright and Owner",        G::Metadata, kMetadataOnly, &LVConvertStage::make<LVConvertSetCopyrightAndOwner>},
    {32, "LVConvertSetRating",                 "Set Rating",                     G::Metadata, kMetadataOnly, &LVConvertStage::make<LVConvertSetRating>},
    { 3, "LVConvertRemovePrivateTags",         "Remove Private Tags",            G::Metadata, kMetadataOnly, &LVConvertStage::make<LVConvertRemovePrivateTags>},
    { 8, "LVConvertColorProfile",              "Convert to Profile",             G::ProfilesAndTransparency, kRunsLast | kOncePerChain, &LVConvertStage::make<LVConvertColorProfile>},
    {34, "LVConvertAssignProfile",             "Assign Profile",                 G::ProfilesAndTransparency, kRunsLast | kOncePerChain, &LVConvertStage::make<LVConvertAssignProfile>},
    {35, "LVConvertProofProfile",              "Proof with Profile",             G::ProfilesAndTransparency, 0, &LVConvertStage::make<LVConvertProofProfile>},
    {23, "LVConvertAlphaMask",                 "Alpha Mask",                     G::ProfilesAndTransparency, 0, &LVConvertStage::make<LVConvertAlphaMask>},
    {24, "LVConvertColorToAlpha",              "Color to Alpha",                 G::ProfilesAndTransparency, kResettable, &LVConvertStage::make<LVConvertColorToAlpha>},
    {25, "LVConvertAlphaToColor",              "Alpha to Color",                 G::ProfilesAndTransparency, kResettable, &LVConvertStage::make<LVConvertAlphaToColor>},
};
// clang-format on

constexpr LVStageGroup kMenuGroups[] = {G::ToneAndColor, G::Geometry, G::Watermarks, G::Metadata,
                                        G::ProfilesAndTransparency};

// Row of each identifier −1…largest (nullptr for unassigned ones), built once from the table.
const std::vector<const LVStageKind*>& rowsByID() {
    // Built once, on the first call, by a function-local static whose initialisation C++ makes
    // thread-safe; every later call returns the same vector. Its entries point into kStageKinds,
    // which has static storage, so the pointers stay valid for the program's life and kindForID
    // can hand them out freely.
    static const std::vector<const LVStageKind*> rows = [] {
        // Starting at −1 rather than at the first row's identifier means a table holding only the
        // base row still yields a vector with its one slot.
        std::int32_t largest = -1;
        // The rows are not in identifier order, so the whole table is scanned for the maximum;
        // with the listed rows the largest identifier is 38 (Blur).
        for (const LVStageKind& k : kStageKinds) largest = std::max(largest, k.stageID);
        // Identifier n lives in slot n + 1, so identifiers −1 through largest need largest + 2
        // slots: with 38 that is 40 slots, the base row in slot 0 and identifier 38 in slot 39.
        // Identifiers with no row, such as 4, keep nullptr.
        std::vector<const LVStageKind*> out(std::size_t(largest) + 2, nullptr);
        for (const LVStageKind& k : kStageKinds) {
            // Two rules are checked on every row: no identifier below −1, which would index before
            // the vector's start, and no slot already filled, which means a second row with the
            // same identifier. The `<` test comes first, so the index is never computed for a
            // too-small identifier.
            if (k.stageID < -1 || out[std::size_t(k.stageID + 1)]) {
                std::fprintf(stderr, "lumivorant: stage identifier %d listed twice\n", k.stageID);
                // Either error stops the program the first time any lookup builds the table, so a
                // later row can never silently replace an earlier one.
                std::abort();
            }
            // Stores the address of the table row itself, not a copy, so a pointer from kindForID
            // equals the address of the same row in allKinds().
            out[std::size_t(k.stageID + 1)] = &k;
        }
        return out;
    }();
    return rows;
}

}  // namespace

// Maps each group to its English title, which also serves as the localisation key;
// LVStageGroup::None, the base stage's group, gets an empty view. The returned views point at
// string literals, so they stay valid after the call.
std::string_view stageGroupTitle(LVStageGroup group) {
    switch (group) {
        case LVStageGroup::None:
            return {};
        case LVStageGroup::ToneAndColor:
            return "Tone and Color";
        case LVStageGroup::Geometry:
            return "Geometry";
        case LVStageGroup::Watermarks:
            return "Watermarks";
        case LVStageGroup::Metadata:
            return "Metadata";
        case LVStageGroup::ProfilesAndTransparency:
            return "Profiles and Transparency";
    }
    // Reached only for a value outside the named enumerators, such as one cast from an
    // out-of-range integer; it also gets an empty title.
    return {};
}

// The span views the static array kMenuGroups, so it stays valid; it lists the five groups in menu
// order, ToneAndColor first and ProfilesAndTransparency last, and leaves out None, so the base
// stage belongs to no menu group.
std::span<const LVStageGroup> stageMenuGroups() {
    return kMenuGroups;
}

const LVStageKind* LVConvertStage::kindForID(std::int32_t stageID) {
    // rowsByID is called on every lookup but builds the vector only the first time, so the first
    // kindForID call also runs the duplicate check.
    const std::vector<const LVStageKind*>& rows = rowsByID();
    // Identifiers below −1 or past the largest are rejected by the bounds check; inside the range
    // an identifier without a row returns the nullptr stored in its slot. Examples: −1 reads slot
    // 0, the base row; 4 reads slot 5, nullptr; 39 would be slot 40, equal to the size 40, so
    // nullptr.
    if (stageID < -1 || std::size_t(stageID + 1) >= rows.size()) return nullptr;
    return rows[std::size_t(stageID + 1)];
}

// Returns the table in its listed order: the base stage first, then the kinds group by group.
// Positions in this span are not identifiers; Gamma sits at position 3 but has identifier 9, so
// identifier lookups go through kindForID.
std::span<const LVStageKind> LVConvertStage::allKinds() {
    // The span covers the static array, so it never dangles; it includes every row, the base row
    // in group None among them.
    return kStageKinds;
}
