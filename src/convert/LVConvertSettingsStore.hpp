// LVConvertSettingsStore: the converter's settings in the user defaults — the registered defaults,
// reading and writing the output settings, the chain, the further outputs and the rename settings,
// and the two general settings a conversion reads ("ShouldAutorotate", "AlphaColor").
//
// Reading never fails: a missing or mistyped entry reads as 0 / false / nothing (a non-finite
// quality as lvp::kDefaultQuality), integers are clamped to 32 bits, and stage dictionaries that
// give no stage are dropped, so that the next write no longer holds them; a further-outputs list
// with a malformed entry reads as none. Threads: as the lvp::UserDefaults given (its members may be
// called from any thread).
#pragma once

#include <string_view>

#include "convert/LVConvertChain.hpp"
#include "convert/LVConvertOutput.hpp"
#include "convert/LVConvertOutputSettings.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/value/Value.hpp"

namespace lvp {
class UserDefaults;
}

// User-defaults keys.
namespace LVConvertDefaultsKey {
inline constexpr std::string_view kImageFormat = "ConvertImageFormat";
inline constexpr std::string_view kImageColorModel = "ConvertImageColorModel";
inline constexpr std::string_view kImageColorDepth = "ConvertImageColorDepth";
inline constexpr std::string_view kImageHasAlpha = "ConvertImageHasAlpha";
inline constexpr std::string_view kImageQuality = "ConvertImageQuality";
inline constexpr std::string_view kImageTIFFCompression = "ConvertImageTIFFCompression";
inline constexpr std::string_view kImageLossless = "ConvertImageLossless";  // absent: lossy
inline constexpr std::string_view kStripMetadata = "ConvertStripMetadata";
inline constexpr std::string_view kPresetsIsDefault = "ConvertPresetsIsDefault";
inline constexpr std::string_view kStages = "ConvertStages";
inline constexpr std::string_view kOutputs = "ConvertOutputs";
inline constexpr std::string_view kRenameSettings = "ConvertRenameSettings";
inline constexpr std::string_view kShouldAutorotate = "ShouldAutorotate";
inline constexpr std::string_view kAlphaColor = "AlphaColor";
}  // namespace LVConvertDefaultsKey

class LVConvertSettingsStore {
  public:
    // What the user defaults hold of a converter.
    struct Settings {
        LVConvertOutputSettings output;
        lvp::Value renameSettings;             // a rename pattern's dictionary, or null for none
        LVStageArray stages;                   // new stage objects, in list order
        std::vector<LVConvertOutput> outputs;  // further outputs, as a preset's "outputs" list
    };

    // The registered defaults of the six output keys and "ConvertPresetsIsDefault".
    static lvp::Dictionary registeredDefaults();
    static Settings read(const lvp::UserDefaults& defaults);
    // Writes the output settings, "ConvertStages" (removed when there are no stages),
    // "ConvertOutputs" and "ConvertRenameSettings" (each removed when there are none).
    static void write(lvp::UserDefaults& defaults, const Settings& settings);

    // "ShouldAutorotate": apply the photo's orientation to its pixels (on when absent).
    static bool shouldAutorotate(const lvp::UserDefaults& defaults);
    // "AlphaColor": the background that replaces transparency when the output has none, gray or
    // RGB components plus alpha (white when absent or unreadable).
    static lvp::Color alphaColor(const lvp::UserDefaults& defaults);
};
