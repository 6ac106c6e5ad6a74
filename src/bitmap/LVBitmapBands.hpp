// Plane operations run where a bitmap's pixels are: on its planes, or band by band on its
// interleaved buffer through small planes, so that no operation has to split a photo into planes
// (and merge it back) or allocate a photo-sized copy for a point operation. Internal to the
// bitmap's operation sources.
//
// Threads: bands run in parallel on the one parallel helper; the kernels called inside a band
// then run serially (nested sweeps do). Errors: outcomes are LVBitmapBands::Run values, turned
// into LVError by report().
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "bitmap/LVBitmap.hpp"

class LVBitmapBands {
  public:
    using Planes = std::array<lvp::PixelView, 4>;
    using PlaneFilter = std::function<bool(const lvp::PixelView& src, const lvp::PixelView& dst)>;

    enum class Run { kDone, kLayoutNotHandled, kOutOfMemory, kFailed };

    // Runs `work` on the planes of a grey or RGBA bitmap (plane 0 grey, or R, G, B, A); other
    // layouts run nothing (kLayoutNotHandled). Planar bitmaps, and grey ones (whose buffer is
    // their one plane), run it once on their whole planes. An interleaved RGBA buffer runs it on
    // bands of rows, each split into cache-sized planes and, when `writes`, merged back: `work`
    // must then compute every pixel from that pixel alone and be safe to call concurrently.
    // kFailed when `work` returned false (bands already done keep their result).
    static Run forEachPlaneBand(LVBitmap& bitmap, bool writes,
                                const std::function<bool(const Planes&)>& work);

    // The pixels of an 8-bit RGBA bitmap held interleaved (R, G, B, A bytes a pixel), for kernels
    // that work on them as they are; a view without data for every other bitmap.
    static lvp::PixelView interleavedRGBA8(LVBitmap& bitmap);

    // Colour c of every pixel of an 8-bit bitmap through tables[c] (grey: tables[0]); a null
    // table leaves its colour alone. Interleaved RGBA is looked up as it is, without planes.
    // kLayoutNotHandled for float bitmaps, which have no tables.
    static Run lookUpColors(LVBitmap& bitmap, const std::array<const std::uint8_t*, 3>& tables);

    // Neighbourhood filters on the colour planes (kernelLayout().colorPlanes()): filter(src,
    // dst) writes a distinct plane of src's size, each pixel from those within `halo` rows of
    // it, the planes' edges being the image's. The pixels are filtered in place, in strips of
    // at least `minBandRows` rows each read with `halo` rows of context either side as they
    // were, whatever the representation: no photo-sized copy is made. Memory for the strips is
    // taken before any pixel is written; a filter refusing its planes part way leaves some
    // strips filtered (the kernels refuse only malformed planes, which are never passed).
    // `rgbaFilter`, when given, does the same as `filter` on interleaved 8-bit RGBA rows (each
    // colour from its own neighbours, alpha kept): such a bitmap is then filtered as it is,
    // without planes.
    static Run filterColorPlanes(LVBitmap& bitmap, std::uint64_t halo, std::uint64_t minBandRows,
                                 const PlaneFilter& filter, const PlaneFilter& rgbaFilter = {});

    // Rows of a band: about 256 KB of interleaved pixels, at least `minRows`, at most the
    // bitmap's height; the same in either representation.
    static std::uint64_t bandRows(const LVBitmap& bitmap, std::uint64_t minRows = 1);

    // The result of an operation that ran `run`: true for kDone and kLayoutNotHandled (the
    // pixels are left as they are); otherwise false with `error` filled.
    static bool report(Run run, LVError* error);
    // Fills `error` with one of LVBitmapErrorCode's reasons and returns false.
    static bool fail(LVError* error, std::int64_t code);
    // The same for an image-error code of the platform's routines (memory, or a layout or
    // parameter they refuse).
    static bool fail(LVError* error, lvp::ImageError code);
    // The result of an operation whose switch of representation did not happen: success for a
    // layout without planes (left as it is), a memory failure otherwise.
    static bool reportSwitch(LVBitmap::Switch result, LVError* error);

  private:
    // Puts the bitmap into planes (its separate channels): kDone when they are ready.
    static Run switchToPlanes(LVBitmap& bitmap);
};
