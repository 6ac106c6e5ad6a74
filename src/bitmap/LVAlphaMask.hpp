// LVAlphaMask: a mask picture laid out over bitmaps of one size, depth and colour space. Its grey
// levels (white opaque, black transparent) and, when it is not opaque all over, its coverage
// are scaled to that size once, so that a batch of photos of one size applies it to each in one
// pass (LVBitmap::applyAlphaMask).
//
// The grey level of a mask pixel is 0.2126 R + 0.7152 G + 0.0722 B of its colour matched into
// the bitmap's space (sRGB for bitmaps without an RGB space), taken at the mask's own size and
// then resampled with the one Lanczos scaler (8-bit planes for 8-bit bitmaps: no float round
// trip); a portrait mask over a landscape bitmap is scaled to the turned size and turned a
// quarter turn counter-clockwise.
// Ownership: immutable once made; shared between conversions by std::shared_ptr.
// Threads: const after make(), so any number of threads may apply it at once.
// Errors: make() returns nullptr when the mask cannot be drawn or memory runs out.
#pragma once

#include <cstdint>
#include <memory>

#include "bitmap/LVDrawableImage.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"

class LVBitmap;

class LVAlphaMask {
  public:
    // The mask laid out for bitmaps like `bitmap` (its size, depth and colour space), whatever
    // its pixels.
    static std::shared_ptr<const LVAlphaMask> make(const LVDrawableImage& mask,
                                                   const LVBitmap& bitmap);
    // Whether it was made for bitmaps like `bitmap`.
    bool fits(const LVBitmap& bitmap) const;

    // Grey levels, one per bitmap pixel (8-bit or float samples).
    const lvp::PixelBuffer& grey() const { return grey_; }
    // Coverage of the same size, or empty when the mask is opaque everywhere.
    const lvp::PixelBuffer& coverage() const { return coverage_; }
    bool isFloat() const { return isFloat_; }

  private:
    lvp::PixelBuffer grey_, coverage_;
    bool isFloat_ = false;
    lvp::ColorSpaceRef space_;
    lvp::RenderingIntent intent_ = lvp::RenderingIntent::Default;
};
