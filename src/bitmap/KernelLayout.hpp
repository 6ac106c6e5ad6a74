// The layouts the pixel kernels of LVBitmap handle, recognised by (bitsPerComponent,
// bitsPerPixel) alone, and the planes each works on. Internal to the bitmap's operation sources.
#pragma once

#include <cstdint>

namespace lv_kernel {

enum class Layout { Other, Gray8, GrayFloat, RGBA8, RGBAFloat };

inline Layout layoutOf(std::uint32_t bitsPerComponent, std::uint32_t bitsPerPixel) {
    if (bitsPerComponent == 8 && bitsPerPixel == 8) return Layout::Gray8;
    if (bitsPerComponent == 32 && bitsPerPixel == 32) return Layout::GrayFloat;
    if (bitsPerComponent == 8 && bitsPerPixel == 32) return Layout::RGBA8;
    if (bitsPerComponent == 32 && bitsPerPixel == 128) return Layout::RGBAFloat;
    return Layout::Other;
}

inline bool isFloat(Layout l) {
    return l == Layout::GrayFloat || l == Layout::RGBAFloat;
}
inline bool isRGBA(Layout l) {
    return l == Layout::RGBA8 || l == Layout::RGBAFloat;
}
// Planes 0..n−1 carry colour: 1 for grey, 3 for RGBA.
inline int colorPlaneCount(Layout l) {
    return l == Layout::Other ? 0 : (isRGBA(l) ? 3 : 1);
}

}  // namespace lv_kernel
