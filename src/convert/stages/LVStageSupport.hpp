// Helpers the stage kinds share: table entries several kinds declare alike (positions, size
// methods, pixel-or-percent switches), stage colours as drawing colours, the displayed-to-stored
// mapping of margins, the photo's orientation in the metadata, the full-size dimensions behind a
// preview, the metadata's sub-dictionaries and capture date, and the application's resources.
//
// Plain functions without state; callable from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bitmap/LVBitmap.hpp"
#include "convert/LVStageParameter.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/value/Value.hpp"

namespace LVStageSupport {

// --- Table entries ---

// A position mask (1 left, 2 right, 4 top, 8 bottom; no bit on an axis: centred) with its nine
// modes "top-left" … "bottom-right", shown as the 3 × 3 position control.
LVStageParameter position(int index, std::string_view name, std::uint64_t value);
// The size methods of the watermarks: 0 a fixed size (the `fixed` fields), 1…4 a percentage of
// the photo's width, height, longer or shorter side (the `percent` fields).
std::vector<LVParameterMode> sizeMethods(const std::vector<LVParameterUse>& fixed,
                                         const std::vector<LVParameterUse>& percent);
// A switch between lengths in pixels (off) and in percent (on), shown as a pop-up of the two.
LVStageParameter pixelsOrPercent(int index, std::string_view name, bool value,
                                 std::vector<LVParameterUse> pixels,
                                 std::vector<LVParameterUse> percent);

// A colour parameter (in-memory form {"colorSpace", "components"}) as a colour for the pixel
// operations: "sRGB", "calibratedRGB", "deviceRGB", "calibratedWhite" and "deviceWhite" name
// their spaces; any other name leaves the space open (the component count decides).
lvp::Color colorFromValue(const lvp::Value& color);

// Margins as displayed (left, right, top, bottom) → margins of the stored pixels for EXIF
// orientation 1..8. `orientation` must be 1..8.
LVBitmap::EdgeInsets storedMargins(double left, double right, double top, double bottom,
                                   std::uint32_t orientation);
// The same for sides given in percent of `imageSize` (the stored photo's size) when `inPercent`;
// `orientation` 0 reads as 1, and one outside 0..8 gives no margins.
LVBitmap::EdgeInsets storedMargins(double left, double right, double top, double bottom,
                                   std::int64_t orientation, bool inPercent, lvp::Size imageSize);

// The orientation the stages see: the top-level "Orientation" entry, 0 when missing or unreadable.
std::int64_t orientationOfMetadata(const lvp::Dictionary& metadata);

// The photo's full-size dimensions behind a bitmap that may be a preview: width ÷ scaleX and
// height ÷ scaleY, rounded to whole pixels (halves away from zero) when `rounded`.
lvp::Size fullSize(const LVBitmap& bitmap, bool rounded);

// The full-size dimensions as the photo is displayed with EXIF `orientation` (width and height
// swapped for the quarter turns), truncated towards zero or rounded (halves away from zero).
lvp::Size displayedFullSize(const LVBitmap& bitmap, std::int64_t orientation, bool rounded);

// Preview lengths: multiplies left/right by scaleX and top/bottom by scaleY where a factor is
// not exactly 1.
void scaleForPreview(LVBitmap::EdgeInsets& margins, const LVBitmap& bitmap);

// True when every margin is below one pixel (nothing to cut or paint).
bool isEmpty(const LVBitmap::EdgeInsets& margins);

// --- Metadata ---

// The sub-dictionary `key` of the metadata, created (or replacing a non-dictionary entry) when
// missing.
lvp::Dictionary& subDictionary(lvp::Dictionary& metadata, std::string_view key);
// The sub-dictionary `key`, or nullptr.
const lvp::Dictionary* findSubDictionary(const lvp::Dictionary& metadata, std::string_view key);
lvp::Dictionary* findSubDictionary(lvp::Dictionary& metadata, std::string_view key);
// The string entry `key` of sub-dictionary `dictionary`, when present and not empty.
std::optional<std::string> stringEntry(const lvp::Dictionary& metadata, std::string_view dictionary,
                                       std::string_view key);
// The photo's capture date is read by lv::captureDate (util/CaptureDate.hpp).
// Writes `date` as EXIF DateTimeOriginal and DateTimeDigitized and TIFF DateTime (creating the
// EXIF and TIFF dictionaries when missing).
void writeCaptureDate(lvp::Dictionary& metadata, lvp::Date date);

// --- Resources ---

// The folder of the application's resources ("Masks", "Watermarks", …): the installed
// share/lumivorant next to the executable's folder when it exists, else the source tree's
// resources folder.
std::filesystem::path resourcesFolder();
// The first file (by name) with extension `extension` (lower case, without dot) in the resource
// folder `folder`, or nothing.
std::optional<std::string> firstResource(std::string_view folder, std::string_view extension);

}  // namespace LVStageSupport
