// LVBitmap colour management: conversion through ICC profiles, assignment of a space of the same
// model, and soft proofing.
#include "bitmap/LVBitmap.hpp"
#include "platform/color/ColorTransform.hpp"
#include "platform/graphics/ImageDrawing.hpp"

namespace {

// Depths the colour module reads: 8 and 16-bit integers and 32-bit floats, and no decode array
// (a remapped range would be read as plain values).
bool colorManageable(const lvp::ImageFormat& f) {
    if (!f.decode.empty()) return false;
    if (f.bitsPerComponent == 8 || f.bitsPerComponent == 16) return true;
    return f.bitsPerComponent == 32 && lvp::BitmapInfo::isFloat(f.bitmapInfo);
}

std::size_t alphaSlot(std::uint32_t bitmapInfo) {
    return lvp::BitmapInfo::hasAlphaSlot(bitmapInfo) ? 1 : 0;
}

}  // namespace

lvp::ManagementIntent LVBitmap::managementIntentFromRenderingIntent(lvp::RenderingIntent intent) {
    return lvp::managementIntent(intent);
}

lvp::ColorTransformRef LVBitmap::createTransform(const std::vector<lvp::TransformStep>& steps) {
    return lvp::ColorTransform::create(steps);
}

bool LVBitmap::convertToColorSpace(const lvp::ColorSpaceRef& colorSpace,
                                   lvp::RenderingIntent intent, bool blackPointCompensation,
                                   LVError*) {
    if (const Switch s = switchToImageBuffer(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled;
    auto transform = lvp::ColorTransform::between(imageFormat_.colorSpace, colorSpace, intent,
                                                  blackPointCompensation);
    if (!transform) return false;  // kInternalError
    return convertToColorSpace(colorSpace, transform.get()) == lvp::ImageError::kNoError;
}

lvp::ImageError LVBitmap::convertToColorSpace(const lvp::ColorSpaceRef& colorSpace,
                                              const lvp::ColorTransform* transform) {
    if (!colorSpace || !transform) return lvp::ImageError::kNoError;
    if (const Switch s = switchToImageBuffer(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled ? lvp::ImageError::kNoError
                                              : lvp::ImageError::kMemoryAllocation;
    if (!colorManageable(imageFormat_)) return lvp::ImageError::kInvalidImageFormat;
    // The transform must read the pixels as they are and write the target's components.
    if (transform->inputComponents() != lvp::colorComponentCount(imageFormat_) ||
        transform->outputComponents() != colorSpace->numberOfComponents())
        return lvp::ImageError::kInvalidParameter;
    const std::uint32_t bpc = imageFormat_.bitsPerComponent;
    const auto bpp = static_cast<std::uint32_t>(
        (colorSpace->numberOfComponents() + alphaSlot(imageFormat_.bitmapInfo)) * bpc);
    const lvp::PixelLayout layout{bpc, imageFormat_.bitmapInfo};
    const lvp::PixelView src = imageBuffer_.view();
    if (bpp != imageFormat_.bitsPerPixel) {
        lvp::PixelBuffer out = lvp::PixelBuffer::allocate(src.width, src.height, bpp);
        if (out.empty()) return lvp::ImageError::kMemoryAllocation;
        if (transform->convert(src, layout, out.view(), layout) != lvp::ImageError::kNoError)
            return lvp::ImageError::kInternalError;
        imageBuffer_ = std::move(out);
    } else if (transform->convert(src, layout, src, layout) != lvp::ImageError::kNoError) {
        return lvp::ImageError::kInternalError;
    }
    imageFormat_.colorSpace = colorSpace;
    imageFormat_.bitsPerPixel = bpp;
    return lvp::ImageError::kNoError;
}

bool LVBitmap::assignColorSpace(const lvp::ColorSpaceRef& colorSpace, LVError*) {
    if (colorSpace == imageFormat_.colorSpace) return true;
    if (!colorSpace || !imageFormat_.colorSpace) return false;
    if (colorSpace->model() != imageFormat_.colorSpace->model()) return false;
    // Same model but another number of components (DeviceN) would misread every pixel.
    if (colorSpace->numberOfComponents() != imageFormat_.colorSpace->numberOfComponents())
        return false;
    imageFormat_.colorSpace = colorSpace;
    return true;
}

bool LVBitmap::proofWithColorSpace(const lvp::ColorSpaceRef& colorSpace,
                                   lvp::RenderingIntent intent, bool blackPointCompensation,
                                   LVError*) {
    if (const Switch s = switchToImageBuffer(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled;
    auto transform = lvp::ColorTransform::proof(imageFormat_.colorSpace, colorSpace, intent,
                                                blackPointCompensation);
    if (!transform) return true;  // nothing to simulate: unchanged
    return proofWithColorSpace(colorSpace, transform.get()) == lvp::ImageError::kNoError;
}

lvp::ImageError LVBitmap::proofWithColorSpace(const lvp::ColorSpaceRef& colorSpace,
                                              const lvp::ColorTransform* transform) {
    if (!colorSpace || !transform) return lvp::ImageError::kNoError;
    if (const Switch s = switchToImageBuffer(); s != Switch::kDone)
        return s == Switch::kLayoutNotHandled ? lvp::ImageError::kNoError
                                              : lvp::ImageError::kMemoryAllocation;
    if (!colorManageable(imageFormat_)) return lvp::ImageError::kInvalidImageFormat;
    const std::size_t comps = lvp::colorComponentCount(imageFormat_);
    if (transform->inputComponents() != comps || transform->outputComponents() != comps)
        return lvp::ImageError::kInvalidParameter;
    // In place, in the bitmap's own depth (a 16-bit bitmap is not read as floats).
    const lvp::PixelLayout layout{imageFormat_.bitsPerComponent, imageFormat_.bitmapInfo};
    const lvp::PixelView v = imageBuffer_.view();
    return transform->convert(v, layout, v, layout) == lvp::ImageError::kNoError
               ? lvp::ImageError::kNoError
               : lvp::ImageError::kInternalError;
}
