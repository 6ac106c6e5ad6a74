// Multi-step ICC colour transforms over Little CMS, applied to pixel buffers and single colours.
//
// A transform is an ordered list of steps, each a colour space's profile used in one direction
// (device → connection space, connection space → connection space, connection space → device)
// with a rendering intent and a black point compensation flag. It is applied to buffers of 8-bit
// or 16-bit integers or 32-bit floats, with or without an alpha (or padding) sample per pixel,
// which is carried over unchanged.
//
// Sample ranges: integers span their full range; floats are 0..1 for gray, RGB and CMYK, and
// L 0..100, a/b -128..127 for Lab. 8-bit Lab stores L × 255/100 and a/b + 128 (ICC encoding).
// Precision: 8-bit data goes through lcms's optimised 8-bit path; 16-bit data is evaluated exactly;
// floats are evaluated exactly, except to or from CMYK, where a 16-bit transform precalculated on
// a fine grid is used (inputs clipped to 0..1, alpha copied unchanged): a CMYK profile's tables
// clip to 0..1 anyway, and per-pixel float evaluation of them costs about ten times as much.
// Byte order (the bitmap info's 0x7000 bits): 0 = host order, 0x1000 / 0x2000 = little-endian
// 16 / 32-bit, 0x3000 = big-endian 16-bit; big-endian floats are refused.
// Ownership: a transform keeps the spaces it was built from alive; share it by pointer.
// Threads: immutable once built; convert() may run concurrently from several threads and spreads
// large buffers over the parallel sweep itself.
// Errors: factories return nullptr; convert() returns lvp::ImageError codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/color/ColorSpace.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"

namespace lvp {

enum class TransformTag { DeviceToPCS, PCSToPCS, PCSToDevice };

struct TransformStep {
    ColorSpaceRef space;
    RenderingIntent intent = RenderingIntent::Default;
    TransformTag tag = TransformTag::DeviceToPCS;
    bool blackPointCompensation = false;
};

// The colour management intents the drawing intents map to.
enum class ManagementIntent { UseProfileHeader, Absolute, Relative, Perceptual, Saturation, None };
// 0 default → profile header, 1 absolute, 2 relative, 3 perceptual, 4 saturation, other → None.
ManagementIntent managementIntent(RenderingIntent intent);

// How one side's pixels are stored: depth (8, 16; anything else is 32-bit float) and the bitmap
// info's alpha info and byte order (other bits are ignored). Alpha info 7 (alpha only) has no
// colour and is refused.
struct PixelLayout {
    std::uint32_t bitsPerComponent = 8;
    std::uint32_t bitmapInfo = 0;
};

class ColorTransform {
  public:
    // nullptr when a step has no space or profile, an intent maps to None, the directions do not
    // chain (device → … → device) or lcms refuses the profiles.
    static std::shared_ptr<const ColorTransform> create(const std::vector<TransformStep>& steps);

    // source (device → PCS) then destination (PCS → device); a space without a usable profile is
    // replaced by the generic space of its model.
    static std::shared_ptr<const ColorTransform> between(const ColorSpaceRef& source,
                                                         const ColorSpaceRef& destination,
                                                         RenderingIntent intent, bool bpc);
    // Soft proof: own → proof (simulated: into the proof device and back) → own. Both need their
    // own ICC profiles; no generic fallback.
    static std::shared_ptr<const ColorTransform> proof(const ColorSpaceRef& own,
                                                       const ColorSpaceRef& proofSpace,
                                                       RenderingIntent intent, bool bpc);

    std::size_t inputComponents() const { return inputComponents_; }
    std::size_t outputComponents() const { return outputComponents_; }

    // Converts min(width) × min(height) pixels of src into dst; the same buffer works when both
    // layouts have the same pixel size. kInvalidImageFormat for layouts lcms cannot express,
    // kInternalError when lcms cannot build the transform for them.
    ImageError convert(const PixelView& src, const PixelLayout& srcLayout, const PixelView& dst,
                       const PixelLayout& dstLayout) const;

    // One colour: inputComponents() values in, outputComponents() values out, float ranges.
    bool convertColor(const double* in, double* out) const;

    ~ColorTransform();
    ColorTransform(const ColorTransform&) = delete;
    ColorTransform& operator=(const ColorTransform&) = delete;

    struct Private;

  private:
    ColorTransform();
    std::unique_ptr<Private> d_;
    std::size_t inputComponents_ = 0;
    std::size_t outputComponents_ = 0;
};

using ColorTransformRef = std::shared_ptr<const ColorTransform>;

}  // namespace lvp
