// The interface of what a bitmap can be read from: an LVImage or another LVBitmap.
#pragma once

#include <cstdint>

#include "platform/graphics/AffineTransform.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"

class LVDrawableImage {
  public:
    virtual ~LVDrawableImage() = default;
    virtual std::uint64_t width() const = 0;
    virtual std::uint64_t height() const = 0;
    virtual lvp::RenderingIntent renderingIntent() const = 0;
    // Draws the whole image into an RGBA buffer through `transform` (or stretched over the buffer
    // when null); returns an lvp::ImageError code. See lvp::drawImage for the rules.
    virtual lvp::ImageError drawInBuffer(const lvp::PixelView* buffer,
                                         const lvp::ImageFormat* format,
                                         const lvp::AffineTransform* transform) const = 0;
};
