// libFuzzer entry point for the LVImage archive (the decoding service's image payload): reading an
// archive of arbitrary bytes, and using what was accepted (drawing it, archiving it again). Not
// part of the test suite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "platform/color/ColorSpace.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = LVImage::fromArchiveData(std::span(data, size));
    if (!image) return 0;
    // An accepted archive must archive again into one that is accepted with the same layout.
    auto again = image->archiveData();
    if (!again) std::abort();
    auto copy = LVImage::fromArchiveData(*again);
    if (!copy || copy->width() != image->width() || copy->height() != image->height() ||
        copy->bitsPerPixel() != image->bitsPerPixel())
        std::abort();
    // Reading it into the editing layout touches every pixel the archive claims to have.
    if (image->width() * image->height() <= (1u << 20))
        LVBitmap::fromImage(*image, lvp::ColorSpace::sRGB(), LVBitmap::kEditingBitmapInfo8, 8, 32,
                            {32, 32});
    return 0;
}
