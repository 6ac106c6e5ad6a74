// LVConvertLayout: the pixel layouts of one conversion, decided from the output settings — the
// editing layout in which stages see the photo and the output layout it is written in (alpha,
// bitmap info, bits per component and pixel, colour space and its model, the background that
// replaces transparency) — and the colour profile the output starts from.
//
// Editing layout: RGBA with alpha last, not premultiplied; 8-bit for the preview and for 8-bit
// output, 32-bit float otherwise (16-bit output is edited in float); the photo's RGB colour space,
// else sRGB. Output layout: the output's model, depth and alpha; the photo's colour space when
// its model is the output's, else the generic space of the output model. For the preview
// everything is 8-bit. A colour model or depth outside the enumerations gives 0 (or model −1, no
// colour space) where it decides the value.
// An output whose metadata policy strips the ICC profile is written in the space readers assume
// for untagged pixels of its model (untaggedColorSpace: sRGB for RGB), so its colours survive
// losing the profile.
// Threads: a plain value; concurrent reads are safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/LVConvertOutputSettings.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/graphics/Color.hpp"

class LVConvertLayout {
  public:
    // Settings still holding the photo's own model or depth (not resolved for a photo) are read
    // as RGB and 8 bits, except by finalColorProfileName.
    LVConvertLayout(const LVConvertOutputSettings& output, bool preview);

    bool isPreview() const { return preview_; }

    std::uint32_t editingAlphaInfo() const;
    std::uint32_t editingBitmapInfo() const;
    std::uint32_t editingBitsPerComponent() const;
    std::uint32_t editingBitsPerPixel() const;
    lvp::ColorSpaceRef editingColorSpace(const lvp::ColorSpaceRef& originalColorSpace) const;

    std::uint32_t finalAlphaInfo() const;
    std::uint32_t finalBitmapInfo() const;
    std::uint32_t finalBitsPerComponent() const;
    std::uint32_t finalBitsPerPixel() const;
    std::int32_t finalColorSpaceModel() const;
    lvp::ColorSpaceRef finalColorSpace(const lvp::ColorSpaceRef& originalColorSpace) const;
    // True when the output is written without its ICC profile.
    bool stripsProfile() const;
    // The space an untagged file of the output model is read in: sRGB for RGB, else the generic
    // space of the model (null outside the enumeration).
    lvp::ColorSpaceRef untaggedColorSpace() const;
    // `alphaColor` (gray + alpha or RGB + alpha) as a colour of `colorSpace`, the space the
    // bitmap is in when it is brought into the output layout (always RGB).
    lvp::Color finalBackgroundColor(const lvp::Color& alphaColor,
                                    const lvp::ColorSpaceRef& colorSpace) const;

    // The profile name of the output before any stage changes it: `originalName` when the photo's
    // model ("RGB", "Gray", "CMYK" or "Lab") is the output's (or the output keeps the photo's)
    // and the name is not empty, else the
    // description of the generic profile of the output model.
    std::string finalColorProfileName(const std::string& originalName,
                                      std::string_view originalColorModel) const;

    // The generic colour space of an output colour model; null outside the enumeration.
    static lvp::ColorSpaceRef genericColorSpaceForModel(std::int32_t model);

  private:
    LVConvertOutputSettings output_;
    std::int32_t askedModel_;  // before reading an original model as RGB
    bool preview_;
};
