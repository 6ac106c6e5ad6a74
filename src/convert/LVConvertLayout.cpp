// The editing and output pixel layouts of a conversion.
#include "convert/LVConvertLayout.hpp"

#include "platform/color/ColorTransform.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace prop = lvp::prop;

namespace {

// Settings not yet resolved for a photo (LVConvertOutputSettings::resolvedFor) are read as RGB
// at 8 bits: what every photo can be written as.
LVConvertOutputSettings concrete(LVConvertOutputSettings s) {
    // Only the photo-dependent values change: {Original, Original} becomes {RGB, 8}, while an
    // explicit model or depth, the format, alpha and the other fields pass through as given.
    if (s.colorModel == LVColorModelOriginal) s.colorModel = LVColorModelRGB;
    if (s.colorDepth == LVColorDepthOriginal) s.colorDepth = LVColorDepth8;
    return s;
}

// A null space gives −1, which no model from the enumeration equals, so finalColorSpace never
// reuses a missing original.
std::int32_t modelNumber(const lvp::ColorSpaceRef& space) {
    return space ? static_cast<std::int32_t>(space->model()) : -1;
}

// Every value from LVColorModelGray to LVColorModelLab inclusive counts as known; anything outside
// that range fails.
bool isKnownModel(std::int32_t model) {
    return model >= LVColorModelGray && model <= LVColorModelLab;
}

}  // namespace

// askedModel_ keeps the model as passed, before concrete turns Original into RGB, so
// finalColorProfileName can still tell an output that keeps the photo's own model.
LVConvertLayout::LVConvertLayout(const LVConvertOutputSettings& output, bool preview)
    : output_(concrete(output)), askedModel_(output.colorModel), preview_(preview) {}

// Callers may pass −1 from finalColorSpaceModel; it lands in the default branch and gives null.
lvp::ColorSpaceRef LVConvertLayout::genericColorSpaceForModel(std::int32_t model) {
    switch (model) {
        case LVColorModelGray:
            return lvp::ColorSpace::genericGray();
        case LVColorModelRGB:
            return lvp::ColorSpace::sRGB();
        case LVColorModelCMYK:
            return lvp::ColorSpace::genericCMYK();
        case LVColorModelLab:
            return lvp::ColorSpace::genericLab();
        default:
            return nullptr;
    }
}

// --- Editing layout ---

std::uint32_t LVConvertLayout::editingAlphaInfo() const {
    return lvp::BitmapInfo::kAlphaLast;
}

std::uint32_t LVConvertLayout::editingBitsPerComponent() const {
    // `||` binds tighter than `?:`, so this reads (preview or 8-bit output) ? 8 : 32; a 16-bit
    // output outside the preview is therefore edited at 32 bits.
    return preview_ || output_.colorDepth == LVColorDepth8 ? 8 : 32;
}

std::uint32_t LVConvertLayout::editingBitmapInfo() const {
    std::uint32_t info = editingAlphaInfo();
    // The float and byte-order flags go with the 32-bit layout only; the 8-bit editing bitmap
    // carries just its alpha info.
    if (editingBitsPerComponent() == 32)
        info |= lvp::BitmapInfo::kFloatComponents | lvp::BitmapInfo::kByteOrder32Little;
    return info;
}

std::uint32_t LVConvertLayout::editingBitsPerPixel() const {
    // Four components (RGBA): 8 bits give 32 bits per pixel, 32 bits give 128.
    return 4 * editingBitsPerComponent();
}

lvp::ColorSpaceRef LVConvertLayout::editingColorSpace(const lvp::ColorSpaceRef& original) const {
    // An RGB original is edited in its own space; gray, CMYK, Lab or a null space is edited in
    // sRGB.
    if (original && original->model() == lvp::ColorModel::RGB) return original;
    return lvp::ColorSpace::sRGB();
}

// --- Output layout ---

std::uint32_t LVConvertLayout::finalAlphaInfo() const {
    // A model outside the enumeration gives 0 here.
    if (!isKnownModel(output_.colorModel)) return 0;
    return output_.hasAlpha ? lvp::BitmapInfo::kAlphaLast : lvp::BitmapInfo::kAlphaNone;
}

std::uint32_t LVConvertLayout::finalBitsPerComponent() const {
    // The preview is 8 bits whatever depth the output asks for.
    if (preview_) return 8;
    switch (output_.colorDepth) {
        case LVColorDepth8:
            return 8;
        case LVColorDepth16:
            return 16;
        case LVColorDepth32:
            return 32;
        default:
            return 0;
    }
}

std::uint32_t LVConvertLayout::finalBitmapInfo() const {
    std::uint32_t alpha = finalAlphaInfo();
    // The preview takes no float or byte-order flags, matching its 8 bits; an unknown depth gives
    // 0, which drops the alpha info as well.
    if (preview_) return alpha;
    switch (output_.colorDepth) {
        case LVColorDepth8:
            return alpha;
        case LVColorDepth16:
            return alpha | lvp::BitmapInfo::kByteOrder16Little;
        case LVColorDepth32:
            return alpha | lvp::BitmapInfo::kFloatComponents | lvp::BitmapInfo::kByteOrder32Little;
        default:
            return 0;
    }
}

// Example: RGB with alpha at 16 bits is (3 + 1) × 16 = 64; CMYK without alpha at 8 bits is 4 × 8 =
// 32. An unknown model returns 0 here, and an unknown depth gives 0 through finalBitsPerComponent.
std::uint32_t LVConvertLayout::finalBitsPerPixel() const {
    std::uint32_t components;
    switch (output_.colorModel) {
        case LVColorModelGray:
            components = 1;
            break;
        case LVColorModelRGB:
            components = 3;
            break;
        case LVColorModelCMYK:
            components = 4;
            break;
        case LVColorModelLab:
            components = 3;
            break;
        default:
            return 0;
    }
    if (output_.hasAlpha) components += 1;
    return finalBitsPerComponent() * components;
}

std::int32_t LVConvertLayout::finalColorSpaceModel() const {
    return isKnownModel(output_.colorModel) ? output_.colorModel : -1;
}

lvp::ColorSpaceRef LVConvertLayout::finalColorSpace(const lvp::ColorSpaceRef& original) const {
    std::int32_t model = finalColorSpaceModel();
    // Stripping is checked before the original is reused, so an output without its profile gets
    // the untagged space even when the photo's space already has the output's model.
    if (stripsProfile()) return untaggedColorSpace();
    // The photo's own space is kept only when its model number equals the output's; otherwise the
    // generic space of the output model is used, e.g. a gray photo written as RGB gets sRGB.
    if (original && modelNumber(original) == model) return original;
    return genericColorSpaceForModel(model);
}

bool LVConvertLayout::stripsProfile() const {
    return output_.metadataPolicy.removes(lvp::MetadataGroup::Profile);
}

lvp::ColorSpaceRef LVConvertLayout::untaggedColorSpace() const {
    // As the decoders read files without a profile (imageio's spaceForModel).
    if (finalColorSpaceModel() == LVColorModelRGB) return lvp::ColorSpace::sRGB();
    return genericColorSpaceForModel(finalColorSpaceModel());
}

lvp::Color LVConvertLayout::finalBackgroundColor(const lvp::Color& alphaColor,
                                                 const lvp::ColorSpaceRef& space) const {
    lvp::Color c = alphaColor;
    // The background is given in RGB (or gray) terms; it is handed over in the bitmap's space:
    // RGB while stages run, the photo's own when it is written as stored.
    if (c.components.size() == 2)
        c = lvp::Color::rgb(c.components[0], c.components[0], c.components[0], c.components[1]);
    // Conversion happens only for a target space that is not RGB and a colour holding three colour
    // components plus alpha; `out` holds the target's components plus one slot for alpha, e.g. 5
    // values for CMYK.
    if (space && space->model() != lvp::ColorModel::RGB && c.components.size() == 4) {
        const lvp::ColorTransformRef toSpace =
            lvp::ColorTransform::between(c.colorSpace ? c.colorSpace : lvp::ColorSpace::sRGB(),
                                         space, lvp::RenderingIntent::RelativeColorimetric, false);
        std::vector<double> out(space->numberOfComponents() + 1, 0.0);
        // When the transform is missing, takes other than three inputs, or fails, the colour keeps
        // its RGB components.
        if (toSpace && toSpace->inputComponents() == 3 &&
            toSpace->convertColor(c.components.data(), out.data())) {
            // The transform converts colour components only, so the alpha is copied over unchanged
            // into the last slot.
            out.back() = c.components[3];
            c.components = std::move(out);
        }
    }
    // The colour is tagged with `space` on every path, including a null space.
    c.colorSpace = space;
    return c;
}

std::string LVConvertLayout::finalColorProfileName(const std::string& name,
                                                   std::string_view colorModel) const {
    // Text outside the four names gives −1, which never equals an output model.
    std::int32_t model = colorModel == prop::kColorModelRGB    ? LVColorModelRGB
                         : colorModel == prop::kColorModelGray ? LVColorModelGray
                         : colorModel == prop::kColorModelCMYK ? LVColorModelCMYK
                         : colorModel == prop::kColorModelLab  ? LVColorModelLab
                                                               : -1;
    // Example: a CMYK photo whose profile is named "P", going to CMYK output, keeps "P"; so does
    // any photo with a non-empty name when the output keeps the photo's model.
    if ((model == output_.colorModel || askedModel_ == LVColorModelOriginal) && !name.empty())
        return name;
    // With the photo's model kept and an empty name, the empty name is returned rather than a
    // generic description.
    if (askedModel_ == LVColorModelOriginal) return name;
    // Otherwise the generic profile of the output model names it, e.g. an RGB photo written as
    // Gray gets the generic gray description; a model without a generic space falls back to
    // `name`.
    if (lvp::ColorSpaceRef generic = genericColorSpaceForModel(output_.colorModel))
        return generic->description();
    return name;
}
