// GIF writer: a palette of up to 256 colours chosen and dithered by libimagequant, written with
// giflib; transparency becomes one transparent palette index.
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <libimagequant.h>

#include "platform/imageio/ImageEncoder.hpp"

namespace lvp::imageio {

namespace {

// One deleter type with an overload for each libimagequant object, so all three unique_ptrs share
// it.
struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

// giflib's output callback: writes to the job's FILE and returns the bytes actually written, so a
// short write reaches giflib.
extern "C" int gifWrite(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(count), file));
}

// GIF stores the screen and frame sizes in 16-bit fields.
constexpr std::uint64_t kGifMaxSide = 65535;

}  // namespace

LayoutChoice gifLayout(const PackedLayout& source) {
    LayoutChoice c = rgb8Layout(source);
    // Pixels are converted to sRGB, since the file is written with no colour profile.
    c.toSRGB = true;  // GIF has no profile
    return c;
}

// Builds RGBA rows, quantises them to at most 256 colours with dithering, then writes one GIF89
// frame covering the whole screen.
bool encodeGif(EncodeJob& job, std::string* failure) {
    RowConverter& rows = *job.rows;
    const std::uint64_t w = rows.width(), h = rows.height();
    if (w > kGifMaxSide || h > kGifMaxSide) {
        *failure = "GIF images cannot be wider or taller than 65535 pixels.";
        return false;
    }
    const bool alpha = rows.target().alpha;
    const std::size_t width = static_cast<std::size_t>(w);

    // RGBA for the quantiser; GIF transparency is all or nothing, so alpha is cut at one half and
    // transparent pixels share one colour (and so one palette entry).
    std::vector<std::uint8_t> rgba(width * static_cast<std::size_t>(h) * 4);
    // Row pointers into rgba for libimagequant; rgba must outlive image, which reads from them
    // during quantising and remapping.
    std::vector<void*> rgbaRows(static_cast<std::size_t>(h));
    bool anyTransparent = false;
    for (std::uint64_t y = 0; y < h; ++y) {
        const std::uint8_t* src = rows.row(y);
        std::uint8_t* dst = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        rgbaRows[static_cast<std::size_t>(y)] = dst;
        for (std::size_t x = 0; x < width; ++x) {
            if (alpha) {
                const std::uint8_t* p = src + x * 4;
                // Cut at one half: alpha 127 becomes transparent, alpha 128 becomes opaque.
                if (p[3] < 128) {
                    // All transparent pixels become the same zero RGBA value, so the quantiser can
                    // give them one palette entry.
                    std::memset(dst + x * 4, 0, 4);
                    anyTransparent = true;
                } else {
                    std::memcpy(dst + x * 4, p, 3);
                    dst[x * 4 + 3] = 255;
                }
            } else {
                // Without alpha the converter gives 3 bytes per pixel, widened here to opaque
                // RGBA.
                std::memcpy(dst + x * 4, src + x * 3, 3);
                dst[x * 4 + 3] = 255;
            }
        }
    }

    std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
    if (!attr) {
        *failure = "The GIF palette could not be computed (out of memory).";
        return false;
    }
    std::unique_ptr<liq_image, LiqDeleter> image(liq_image_create_rgba_rows(
        attr.get(), rgbaRows.data(), static_cast<int>(w), static_cast<int>(h), 0));
    liq_result* rawResult = nullptr;
    if (!image || liq_image_quantize(image.get(), attr.get(), &rawResult) != LIQ_OK) {
        *failure = "The GIF palette could not be computed.";
        return false;
    }
    std::unique_ptr<liq_result, LiqDeleter> result(rawResult);
    // Full dithering, applied by the remapping below.
    liq_set_dithering_level(result.get(), 1.0f);
    // One palette index byte per pixel, laid out row by row with the image width as stride.
    std::vector<std::uint8_t> indices(width * static_cast<std::size_t>(h));
    std::vector<unsigned char*> indexRows(static_cast<std::size_t>(h));
    for (std::size_t y = 0; y < indexRows.size(); ++y) indexRows[y] = indices.data() + y * width;
    if (liq_write_remapped_image_rows(result.get(), image.get(), indexRows.data()) != LIQ_OK) {
        *failure = "The GIF palette could not be applied.";
        return false;
    }
    const liq_palette* palette = liq_get_palette(result.get());

    // The transparent index is the first palette entry with alpha 0; it stays -1 for images
    // without transparent pixels.
    int transparentIndex = -1;
    if (anyTransparent)
        for (unsigned i = 0; i < palette->count; ++i)
            if (palette->entries[i].a == 0) {
                transparentIndex = static_cast<int>(i);
                break;
            }
    // Colour table bits: the smallest power of two not below the palette size, at least 1; e.g. 5
    // colours give 3 bits (8 entries).
    int bits = 1;
    while ((1u << bits) < palette->count) ++bits;

    int err = 0;
    GifFileType* gif = EGifOpen(job.file, gifWrite, &err);
    if (!gif) {
        *failure = std::string("GIF encoding failed: ") + GifErrorString(err);
        return false;
    }
    // giflib's colour maps hold a power-of-two count, hence 1 << bits entries with the palette in
    // the first palette->count.
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        for (unsigned i = 0; i < palette->count; ++i) {
            map->Colors[i].Red = palette->entries[i].r;
            map->Colors[i].Green = palette->entries[i].g;
            map->Colors[i].Blue = palette->entries[i].b;
        }
        // Marks the output as GIF89, the version that has the graphic control extension.
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, static_cast<int>(w), static_cast<int>(h), bits, 0, map) ==
             GIF_OK;
    }
    if (ok && transparentIndex >= 0) {
        // Graphic control extension: no disposal, no delay, transparent colour flag.
        GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(transparentIndex)};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    }
    if (ok)
        ok = EGifPutImageDesc(gif, 0, 0, static_cast<int>(w), static_cast<int>(h), false,
                              nullptr) == GIF_OK;
    // Each remapped row is written in order; the loop stops at the first failure.
    for (std::size_t y = 0; ok && y < indexRows.size(); ++y)
        ok = EGifPutLine(gif, indexRows[y], static_cast<int>(w)) == GIF_OK;
    // The error is read before closing, because EGifCloseFile frees the handle.
    const int lastError = gif->Error;
    if (map) GifFreeMapObject(map);
    int closeErr = 0;
    // Closing is attempted even after a failure, so the handle is released in every case.
    const bool closed = EGifCloseFile(gif, &closeErr) == GIF_OK;
    if (!ok || !closed) {
        // A write failure is reported ahead of a close failure; an error code without text gives
        // "write error".
        const char* why = GifErrorString(!ok ? lastError : closeErr);
        *failure = std::string("GIF encoding failed: ") + (why ? why : "write error");
        return false;
    }
    return true;
}

}  // namespace lvp::imageio
