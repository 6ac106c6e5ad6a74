// Helpers shared by the stage kinds: colours, margin mapping, orientation and preview sizes.
#include "convert/stages/LVStageSupport.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SourceDir.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/Dates.hpp"

namespace LVStageSupport {

// Each value is the sum of a horizontal part (1 left, 2 right) and a vertical part (4 top, 8
// bottom), with 0 for the centre. For example, Top Right is 4 + 2 = 6. The modes are listed in
// grid order, row by row.
LVStageParameter position(int index, std::string_view name, std::uint64_t value) {
    return LVStageParameter::uint64(index, name, value)
        .modes({{5, "Top Left"},
                {4, "Top"},
                {6, "Top Right"},
                {1, "Left"},
                {0, "Center"},
                {2, "Right"},
                {9, "Bottom Left"},
                {8, "Bottom"},
                {10, "Bottom Right"}})
        .hint(LVEditorHint::Position);
}

std::vector<LVParameterMode> sizeMethods(const std::vector<LVParameterUse>& fixed,
                                         const std::vector<LVParameterUse>& percent) {
    // Only method 0 uses the fixed-size parameters, and only it has the extra "fixed" field.
    // Methods 1 to 4 share the percentage parameters.
    return {{0, "Fixed Size", fixed, "fixed"},
            {1, "Percent of Width", percent},
            {2, "Percent of Height", percent},
            {3, "Percent of Longer Side", percent},
            {4, "Percent of Shorter Side", percent}};
}

LVStageParameter pixelsOrPercent(int index, std::string_view name, bool value,
                                 std::vector<LVParameterUse> pixels,
                                 std::vector<LVParameterUse> percent) {
    // The value false selects Pixels and its parameters, and true selects Percent.
    return LVStageParameter::boolean(index, name, value)
        .modes({{0, "Pixels", std::move(pixels)}, {1, "Percent", std::move(percent)}});
}

lvp::Color colorFromValue(const lvp::Value& color) {
    lvp::Color out;
    if (const lvp::Value* components = color.find("components");
        components && components->isArray())
        for (const lvp::Value& c : *components->array()) out.components.push_back(c.realOr(0));
    const lvp::Value* name = color.find("colorSpace");
    const std::string space = name && name->isString() ? *name->string() : std::string();
    // A missing or unknown space name leaves colorSpace null.
    if (space == "sRGB")
        out.colorSpace = lvp::ColorSpace::sRGB();
    else if (space == "calibratedRGB")
        out.colorSpace = lvp::ColorSpace::genericRGB();
    else if (space == "deviceRGB")
        out.colorSpace = lvp::ColorSpace::device(lvp::ColorModel::RGB);
    else if (space == "calibratedWhite")
        out.colorSpace = lvp::ColorSpace::genericGray();
    else if (space == "deviceWhite")
        out.colorSpace = lvp::ColorSpace::device(lvp::ColorModel::Monochrome);
    // A space whose component count does not match would be misread; the count decides then.
    if (out.colorSpace && out.components.size() != out.colorSpace->numberOfComponents() + 1)
        out.colorSpace = nullptr;
    return out;
}

// This maps margins given for the displayed photo onto the stored pixels by EXIF orientation. For
// 6 it returns {r, t, l, b}, so the stored top edge takes the displayed right margin. Orientation
// 1 and any unlisted value pass the margins through.
LVBitmap::EdgeInsets storedMargins(double l, double r, double t, double b,
                                   std::uint32_t orientation) {
    // {top, left, bottom, right} of the stored pixels for each orientation.
    switch (orientation) {
        case 2:
            return {t, r, b, l};
        case 3:
            return {b, r, t, l};
        case 4:
            return {b, l, t, r};
        case 5:
            return {l, t, r, b};
        case 6:
            return {r, t, l, b};
        case 7:
            return {r, b, l, t};
        case 8:
            return {l, b, r, t};
        default:
            return {t, l, b, r};
    }
}

LVBitmap::EdgeInsets storedMargins(double l, double r, double t, double b, std::int64_t orientation,
                                   bool inPercent, lvp::Size imageSize) {
    // An orientation outside 0 to 8 gives default insets. Orientation 0 (none recorded) is treated
    // as 1.
    if (orientation < 0 || orientation > 8) return {};
    LVBitmap::EdgeInsets m =
        storedMargins(l, r, t, b, static_cast<std::uint32_t>(orientation == 0 ? 1 : orientation));
    // Percentages are applied after remapping, so stored left and right scale by imageSize.width.
    // For an orientation-6 photo with its stored size passed in, a displayed top percentage is
    // scaled by the stored width, which is its displayed height.
    if (inPercent) {
        m.left *= imageSize.width / 100;
        m.right *= imageSize.width / 100;
        m.top *= imageSize.height / 100;
        m.bottom *= imageSize.height / 100;
    }
    return m;
}

std::int64_t orientationOfMetadata(const lvp::Dictionary& metadata) {
    const lvp::Value* o = metadata.find(lvp::prop::kOrientation);
    // A missing orientation, or one that is not an integer, gives 0.
    return o ? o->integerOr(0) : 0;
}

lvp::Size fullSize(const LVBitmap& bitmap, bool rounded) {
    // Dividing by the scale undoes preview scaling: a 500-pixel-wide preview at scaleX 0.25 gives
    // 2000. Unless rounded, fractions are kept.
    lvp::Size s{bitmap.size().width / bitmap.scaleX(), bitmap.size().height / bitmap.scaleY()};
    if (rounded) s = {std::round(s.width), std::round(s.height)};
    return s;
}

lvp::Size displayedFullSize(const LVBitmap& bitmap, std::int64_t orientation, bool rounded) {
    lvp::Size s{double(bitmap.width()) / bitmap.scaleX(),
                double(bitmap.height()) / bitmap.scaleY()};
    // When not rounded, the size is truncated rather than rounded. An odd rotation value then
    // swaps width and height, which applies to orientation 6 for example.
    s = rounded ? lvp::Size{std::round(s.width), std::round(s.height)}
                : lvp::Size{std::trunc(s.width), std::trunc(s.height)};
    if (LVBitmap::bitmapRotationFromOrientation(int(orientation)) % 2 == 1)
        std::swap(s.width, s.height);
    return s;
}

// This turns full-size margins into preview pixels. An axis at scale 1 is left untouched.
void scaleForPreview(LVBitmap::EdgeInsets& m, const LVBitmap& bitmap) {
    if (bitmap.scaleX() != 1) {
        m.left *= bitmap.scaleX();
        m.right *= bitmap.scaleX();
    }
    if (bitmap.scaleY() != 1) {
        m.top *= bitmap.scaleY();
        m.bottom *= bitmap.scaleY();
    }
}

bool isEmpty(const LVBitmap::EdgeInsets& m) {
    // NaN margins count as empty rather than reaching the pixel operations.
    return !(m.top >= 1) && !(m.left >= 1) && !(m.bottom >= 1) && !(m.right >= 1);
}

lvp::Dictionary& subDictionary(lvp::Dictionary& metadata, std::string_view key) {
    lvp::Value* v = metadata.find(key);
    // A value of another type under the key is replaced by an empty dictionary, and its content is
    // lost. The key is looked up again to point at the stored entry.
    if (!v || !v->isDictionary()) {
        metadata.set(key, lvp::Value(lvp::Dictionary{}));
        v = metadata.find(key);
    }
    return *v->dictionary();
}

// Unlike subDictionary, this lookup never creates the entry.
const lvp::Dictionary* findSubDictionary(const lvp::Dictionary& metadata, std::string_view key) {
    const lvp::Value* v = metadata.find(key);
    return v ? v->dictionary() : nullptr;
}

lvp::Dictionary* findSubDictionary(lvp::Dictionary& metadata, std::string_view key) {
    lvp::Value* v = metadata.find(key);
    return v ? v->dictionary() : nullptr;
}

std::optional<std::string> stringEntry(const lvp::Dictionary& metadata, std::string_view dictionary,
                                       std::string_view key) {
    const lvp::Dictionary* d = findSubDictionary(metadata, dictionary);
    const lvp::Value* v = d ? d->find(key) : nullptr;
    const std::string* s = v ? v->string() : nullptr;
    // A missing sub-dictionary, a value that is not a string, or an empty string all give nullopt.
    if (!s || s->empty()) return std::nullopt;
    return *s;
}

void writeCaptureDate(lvp::Dictionary& metadata, lvp::Date date) {
    namespace prop = lvp::prop;
    // The same EXIF text goes into the original, digitized and TIFF date fields. Any missing
    // sub-dictionary is created.
    const lvp::Value text(lv::exifString(date));
    lvp::Dictionary& exif = subDictionary(metadata, prop::kExifDictionary);
    exif.set(prop::exif::kDateTimeOriginal, text);
    exif.set(prop::exif::kDateTimeDigitized, text);
    subDictionary(metadata, prop::kTIFFDictionary).set(prop::tiff::kDateTime, text);
}

std::filesystem::path resourcesFolder() {
    std::error_code ec;
    // For an installed program at <prefix>/bin, resources live in <prefix>/share/lumivorant. The
    // source tree is used when the link cannot be read or that folder is absent.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "lumivorant";
        if (std::filesystem::is_directory(installed, ec)) return installed;
    }
    return std::filesystem::path(LV_SOURCE_DIR) / "resources";
}

std::optional<std::string> firstResource(std::string_view folder, std::string_view extension) {
    std::error_code ec;
    std::vector<std::filesystem::path> found;
    std::filesystem::directory_iterator it(resourcesFolder() / folder, ec), end;
    // An error while iterating ends the scan and keeps the entries found so far. A missing folder
    // finds nothing.
    for (; !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // The extension is compared in lower case without its dot, so the caller passes "png",
        // which also matches "X.PNG".
        if (ext.size() > 1 && ext.substr(1) == extension && entry.is_regular_file(ec))
            found.push_back(entry.path());
    }
    if (found.empty()) return std::nullopt;
    // The lexically smallest path is taken, so the choice does not depend on the order in which
    // entries are listed.
    return std::min_element(found.begin(), found.end())->string();
}

}  // namespace LVStageSupport
