// Helpers shared by the stage kinds: colours, margin mapping, orientation and preview sizes.
#include "convert/stages/LVStageSupport.hpp"

#include <cmath>
#include <string>

#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace LVStageSupport {

lvp::Color colorFromValue(const lvp::Value& color) {
    lvp::Color out;
    if (const lvp::Value* components = color.find("components");
        components && components->isArray())
        for (const lvp::Value& c : *components->array()) out.components.push_back(c.realOr(0));
    const lvp::Value* name = color.find("colorSpace");
    const std::string space = name && name->isString() ? *name->string() : std::string();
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

std::int64_t orientationOfMetadata(const lvp::Dictionary& metadata) {
    const lvp::Value* o = metadata.find(lvp::prop::kOrientation);
    return o ? o->integerOr(0) : 0;
}

lvp::Size fullSize(const LVBitmap& bitmap, bool rounded) {
    lvp::Size s{bitmap.size().width / bitmap.scaleX(), bitmap.size().height / bitmap.scaleY()};
    if (rounded) s = {std::round(s.width), std::round(s.height)};
    return s;
}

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

}  // namespace LVStageSupport
