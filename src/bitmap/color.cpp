// LVBitmap colour management: conversion through ICC profiles, assignment of a space of the same
// model, and soft proofing.
#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVBitmapBands.hpp"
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

bool knownIntent(lvp::RenderingIntent intent) {
    const auto i = static_cast<std::int32_t>(intent);
    return i >= 0 && i <= 4;
}

// The error of a conversion step that did not happen: memory, a layout the colour module does
// not read, or a transform lcms would not build or run.
bool failConversion(LVError* error, lvp::ImageError code) {
    switch (code) {
        case lvp::ImageError::kMemoryAllocation:
            return LVBitmapBands::fail(error, LVBitmapErrorCode::kOutOfMemory);
        case lvp::ImageError::kInvalidImageFormat:
            return LVBitmapBands::fail(error, LVBitmapErrorCode::kLayoutNotHandled);
        default:
            return LVBitmapBands::fail(error, LVBitmapErrorCode::kProfileRefused);
    }
}

}  // namespace

bool LVBitmap::convertToColorSpace(const lvp::ColorSpaceRef& colorSpace,
                                   lvp::RenderingIntent intent, bool blackPointCompensation,
                                   LVError* error) {
    if (const Switch s = switchToImageBuffer(); s != Switch::kDone)
        return LVBitmapBands::reportSwitch(s, error);
    if (!knownIntent(intent)) return LVBitmapBands::fail(error, LVBitmapErrorCode::kInvalidValue);
    auto transform = lvp::ColorTransform::between(imageFormat_.colorSpace, colorSpace, intent,
                                                  blackPointCompensation);
    if (!transform) return LVBitmapBands::fail(error, LVBitmapErrorCode::kProfileRefused);
    const lvp::ImageError err = convertToColorSpace(colorSpace, transform.get());
    return err == lvp::ImageError::kNoError || failConversion(error, err);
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

bool LVBitmap::assignColorSpace(const lvp::ColorSpaceRef& colorSpace, LVError* error) {
    if (colorSpace == imageFormat_.colorSpace) return true;
    // Same model but another number of components (DeviceN) would misread every pixel.
    if (!colorSpace || !imageFormat_.colorSpace ||
        colorSpace->model() != imageFormat_.colorSpace->model() ||
        colorSpace->numberOfComponents() != imageFormat_.colorSpace->numberOfComponents())
        return LVBitmapBands::fail(error, LVBitmapErrorCode::kProfileRefused);
    imageFormat_.colorSpace = colorSpace;
    return true;
}

bool LVBitmap::proofWithColorSpace(const lvp::ColorSpaceRef& colorSpace,
                                   lvp::RenderingIntent intent, bool blackPointCompensation,
                                   LVError* error) {
    if (const Switch s = switchToImageBuffer(); s != Switch::kDone)
        return LVBitmapBands::reportSwitch(s, error);
    // Without two profiles there is nothing to simulate: unchanged.
    const lvp::ColorSpaceRef& own = imageFormat_.colorSpace;
    if (!own || !colorSpace || !own->lcmsProfile() || !colorSpace->lcmsProfile()) return true;
    if (!knownIntent(intent)) return LVBitmapBands::fail(error, LVBitmapErrorCode::kInvalidValue);
    auto transform = lvp::ColorTransform::proof(own, colorSpace, intent, blackPointCompensation);
    // Two profiles lcms will not chain are a failure, not a photo left as it was.
    if (!transform) return LVBitmapBands::fail(error, LVBitmapErrorCode::kProfileRefused);
    const lvp::ImageError err = proofWithColorSpace(colorSpace, transform.get());
    return err == lvp::ImageError::kNoError || failConversion(error, err);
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
