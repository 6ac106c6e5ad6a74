/*
 * Turns stage parameters into presentation data for a generated editor, using constant tables.
 * Labels come from a name table, or else from splitting the camelCase property name into words.
 * Pop-up choices come from a table keyed by parameter name and, optionally, by stage class. A
 * separate rule hides parameters that the editor must not show. Every title is localised when it
 * is returned.
 */
#include "ui/convert/LVParameterPresentation.hpp"

#include <cctype>
#include <utility>

#include "convert/LVStageParameter.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// A Choices entry with an empty className matches that parameter name in any stage class.
struct Choices {
    std::string_view className;  // empty: any kind
    std::string_view name;
    std::vector<std::pair<std::int64_t, std::string_view>> items;
};

// The photo's nine anchor points as position masks (1 left, 2 right, 4 top, 8 bottom).
const std::vector<std::pair<std::int64_t, std::string_view>> kPositions = {
    {5, "Top Left"}, {4, "Top"},         {6, "Top Right"}, {1, "Left"},          {0, "Center"},
    {2, "Right"},    {9, "Bottom Left"}, {8, "Bottom"},    {10, "Bottom Right"},
};
// Five sizing methods, used by the font, image and rectangle sizing parameters below.
const std::vector<std::pair<std::int64_t, std::string_view>> kSizeMethods = {
    {0, "Fixed Size"},
    {1, "Percent of Width"},
    {2, "Percent of Height"},
    {3, "Percent of Longer Side"},
    {4, "Percent of Shorter Side"},
};

// parameterChoices takes the first entry whose name and class both match. An entry bound to a
// class must therefore come before a class-free entry with the same name.
const std::vector<Choices> kChoices = {
    {"LVConvertScale",
     "scaleMode",
     {{0, "Percentage"},
      {1, "Long Edge"},
      {2, "Short Edge"},
      {3, "Megapixels"},
      {4, "Fit in Box (Turns with Photo)"},
      {5, "Fit in Box"}}},
    {"LVConvertCrop", "cropMethod", {{0, "Ratio Turns with Photo"}, {1, "Fixed Ratio"}}},
    {"LVConvertCrop", "anchor", kPositions},
    {"LVConvertRotate", "rotate", {{0, "None"}, {1, "90° Left"}, {2, "180°"}, {3, "90° Right"}}},
    {"LVConvertRotate", "flip", {{0, "None"}, {1, "Horizontal"}, {2, "Vertical"}}},
    {"LVConvertTrimColor",
     "trimMode",
     {{0, "Transparent Pixels"}, {1, "Top Left Pixel Color"}, {2, "Bottom Right Pixel Color"}}},
    {"",
     "renderingIntent",
     {{0, "Default"},
      {1, "Absolute Colorimetric"},
      {2, "Relative Colorimetric"},
      {3, "Perceptual"},
      {4, "Saturation"}}},
    {"", "textPositionMask", kPositions},
    {"", "imagePositionMask", kPositions},
    {"", "rectPositionMask", kPositions},
    {"", "fontSizeMethod", kSizeMethods},
    {"", "imageSizeMethod", kSizeMethods},
    {"", "rectLengthValue", kSizeMethods},
    {"", "rectThicknessValue", kSizeMethods},
    {"", "rectRadiusValue", kSizeMethods},
    {"", "textAlignment", {{0, "Left"}, {1, "Right"}, {2, "Center"}}},
};

struct Label {
    std::string_view name;
    std::string_view title;
};
const std::vector<Label> kLabels = {
    {"resolutionDPI", "Resolution (DPI)"},
    {"colorProfileURL", "Profile"},
    {"imageURL", "Image"},
    {"fontFamilyName", "Font"},
    {"tokens", "Text"},
};

}  // namespace

// The class name is unused. The fallback capitalises the first letter and turns each later capital
// into a space and a lower-case letter: "scaleMode" becomes "Scale mode".
std::string parameterLabel(std::string_view, const LVStageParameter& parameter) {
    for (const Label& l : kLabels)
        if (l.name == parameter.name) return lv::localized(l.title);
    std::string words;
    for (std::size_t i = 0; i < parameter.name.size(); ++i) {
        const char c = parameter.name[i];
        if (i == 0) {
            // The casts to unsigned char keep std::toupper, std::isupper and std::tolower defined
            // for bytes above 127.
            words += char(std::toupper(static_cast<unsigned char>(c)));
        } else if (std::isupper(static_cast<unsigned char>(c))) {
            words += ' ';
            words += char(std::tolower(static_cast<unsigned char>(c)));
        } else {
            words += c;
        }
    }
    // The built words are the localisation key, so a translation can match them exactly.
    return lv::localized(words);
}

// Returns an empty list for a parameter with no matching entry, which marks it as an ordinary
// number.
std::vector<LVParameterChoice> parameterChoices(std::string_view className,
                                                const LVStageParameter& parameter) {
    std::vector<LVParameterChoice> out;
    for (const Choices& c : kChoices) {
        if (c.name != parameter.name) continue;
        if (!c.className.empty() && c.className != className) continue;
        for (const auto& [value, title] : c.items) out.push_back({value, lv::localized(title)});
        // Only the first matching entry is used.
        break;
    }
    return out;
}

bool isParameterShown(std::string_view className, const LVStageParameter& parameter) {
    // Any parameter whose name begins with "collapsed" is hidden, whatever its stage class.
    if (parameter.name.starts_with("collapsed")) return false;
    if (className == "LVConvertCurves") return false;  // the curves editor shows them all
    return true;
}

}  // namespace lv::ui
