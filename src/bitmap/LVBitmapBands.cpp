// Plane operations on a bitmap's planes or, band by band, on its interleaved buffer.
#include "bitmap/LVBitmapBands.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/graphics/PixelConversion.hpp"
#include "platform/kernels/PlaneKernels.hpp"
#include "util/Localization.hpp"

namespace {

// Pixels of a band: small enough that its planes stay in a core's cache.
constexpr std::uint64_t kBandBytes = 256 * 1024;

// `rows` rows of `v` from row `y`.
lvp::PixelView rowsOf(const lvp::PixelView& v, std::uint64_t y, std::uint64_t rows) {
    return {v.row(y), rows, v.width, v.rowBytes};
}

LVBitmapBands::Planes viewsOf(const std::array<lvp::PixelBuffer, 4>& planes, int count,
                              std::uint64_t y, std::uint64_t rows) {
    LVBitmapBands::Planes out{};
    for (int i = 0; i < count; ++i) out[i] = rowsOf(planes[i].view(), y, rows);
    return out;
}

// Scratch planes for one worker: `count` planes of width × rows samples.
bool allocateScratch(std::array<lvp::PixelBuffer, 4>& planes, int count, std::uint64_t width,
                     std::uint64_t rows, std::uint32_t bits) {
    for (int i = 0; i < count; ++i) {
        planes[i] = lvp::PixelBuffer::allocate(width, rows, bits);
        if (planes[i].empty()) return false;
    }
    return true;
}

}  // namespace

std::uint64_t LVBitmapBands::bandRows(const LVBitmap& bitmap, std::uint64_t minRows) {
    // Of the pixels, whatever their representation: planes and buffer are cut alike, so that a
    // filter gives the same result on either.
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    const std::uint64_t rowBytes = std::max<std::uint64_t>(
        1, bitmap.width() * static_cast<std::uint64_t>(layout.samples) * layout.bytesPerSample());
    const std::uint64_t rows = std::max<std::uint64_t>({1, minRows, kBandBytes / rowBytes});
    return std::min(rows, std::max<std::uint64_t>(1, bitmap.height()));
}

LVBitmapBands::Run LVBitmapBands::switchToPlanes(LVBitmap& bitmap) {
    switch (bitmap.switchToImageChannels()) {
        case LVBitmap::Switch::kDone:
            return Run::kDone;
        case LVBitmap::Switch::kLayoutNotHandled:
            return Run::kLayoutNotHandled;
        case LVBitmap::Switch::kFailed:
            return Run::kOutOfMemory;
    }
    return Run::kLayoutNotHandled;
}

LVBitmapBands::Run LVBitmapBands::forEachPlaneBand(LVBitmap& bitmap, bool writes,
                                                   const std::function<bool(const Planes&)>& work) {
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    if (!layout.isGray() && !layout.isRGBA()) return Run::kLayoutNotHandled;
    const bool interleaved = bitmap.editMode_ == LVBitmap::kEditModeBuffer && layout.isRGBA();
    if (!interleaved) {
        if (const Run r = switchToPlanes(bitmap); r != Run::kDone) return r;
        const auto& p = bitmap.imageChannels_;
        const Planes planes{p[0].view(), p[1].view(), p[2].view(), p[3].view()};
        return work(planes) ? Run::kDone : Run::kFailed;
    }

    const lvp::PixelView buffer = bitmap.imageBuffer_.view();
    if (!buffer.data) return Run::kLayoutNotHandled;
    const std::uint64_t rows = bandRows(bitmap);
    const std::uint64_t bands = (buffer.height + rows - 1) / rows;
    const int bytes = static_cast<int>(layout.bytesPerSample());
    // One set of band planes for each worker there can be, made before any pixel is written so
    // that a lack of memory leaves the picture as it was.
    const auto workers = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(bands, 1, std::max(1, lvp::concurrentApplyThreadLimit())));
    std::vector<std::array<lvp::PixelBuffer, 4>> scratch(workers);
    for (auto& planes : scratch)
        if (!allocateScratch(planes, 4, buffer.width, rows, 8u * bytes)) return Run::kOutOfMemory;
    std::mutex free;
    std::vector<std::size_t> unused(workers);
    for (std::size_t i = 0; i < workers; ++i) unused[i] = i;
    std::atomic<int> outcome{static_cast<int>(Run::kDone)};
    lvp::concurrentRanges(
        bands, {.workPerItem = buffer.width * rows}, [&](std::uint64_t b0, std::uint64_t b1) {
            // Ranges never outnumber the workers; the sets go back for ranges run one after
            // another (a nested sweep).
            std::size_t mine;
            {
                std::lock_guard<std::mutex> lock(free);
                if (unused.empty())
                    return static_cast<void>(outcome = static_cast<int>(Run::kFailed));
                mine = unused.back();
                unused.pop_back();
            }
            for (std::uint64_t band = b0; band < b1; ++band) {
                if (outcome != static_cast<int>(Run::kDone)) break;
                const std::uint64_t y = band * rows, n = std::min(rows, buffer.height - y);
                const lvp::PixelView pixels = rowsOf(buffer, y, n);
                const Planes planes = viewsOf(scratch[mine], 4, 0, n);
                bool ok = lvp::splitPlanes(pixels, 4, bytes, planes) == lvp::ImageError::kNoError &&
                          work(planes);
                if (ok && writes)
                    ok = lvp::mergePlanes(planes, 4, bytes, pixels) == lvp::ImageError::kNoError;
                if (!ok) outcome = static_cast<int>(Run::kFailed);
            }
            std::lock_guard<std::mutex> lock(free);
            unused.push_back(mine);
        });
    return static_cast<Run>(outcome.load());
}

lvp::PixelView LVBitmapBands::interleavedRGBA8(LVBitmap& bitmap) {
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    if (bitmap.editMode_ != LVBitmap::kEditModeBuffer || !layout.isRGBA() || layout.isFloat)
        return {};
    return bitmap.imageBuffer_.view();
}

LVBitmapBands::Run LVBitmapBands::lookUpColors(LVBitmap& bitmap,
                                               const std::array<const std::uint8_t*, 3>& tables) {
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    if (layout.isFloat || layout.colorPlanes() == 0) return Run::kLayoutNotHandled;
    if (!tables[0] && !tables[1] && !tables[2]) return Run::kDone;
    if (const lvp::PixelView pixels = interleavedRGBA8(bitmap); pixels.data)
        return lvp::tableLookupRGBA8(pixels, tables.data()) == lvp::ImageError::kNoError
                   ? Run::kDone
                   : Run::kFailed;
    return forEachPlaneBand(bitmap, true, [&](const Planes& p) {
        for (int c = 0; c < layout.colorPlanes(); ++c)
            if (tables[c] && lvp::tableLookup8(p[c], tables[c]) != lvp::ImageError::kNoError)
                return false;
        return true;
    });
}

LVBitmapBands::Run LVBitmapBands::filterColorPlanes(LVBitmap& bitmap, std::uint64_t halo,
                                                    std::uint64_t minBandRows,
                                                    const PlaneFilter& filter,
                                                    const PlaneFilter& rgbaFilter) {
    const LVBitmap::KernelLayout layout = bitmap.kernelLayout();
    if (layout.colorPlanes() == 0) return Run::kLayoutNotHandled;
    const lvp::PixelView rgba = rgbaFilter ? interleavedRGBA8(bitmap) : lvp::PixelView{};
    // An interleaved buffer is filtered as it is when it can be, or split into planes strip by
    // strip; planes are filtered as they are.
    const bool split =
        !rgba.data && bitmap.editMode_ == LVBitmap::kEditModeBuffer && layout.isRGBA();
    if (!rgba.data && !split) {
        if (const Run r = switchToPlanes(bitmap); r != Run::kDone) return r;
    }
    const lvp::PixelView buffer = bitmap.imageBuffer_.view();
    const auto& channels = bitmap.imageChannels_;
    const bool onPlanes = !rgba.data && !split;
    const std::uint64_t W = onPlanes ? channels[0].width() : buffer.width;
    const std::uint64_t H = onPlanes ? channels[0].height() : buffer.height;
    if (W == 0 || H == 0) return Run::kLayoutNotHandled;
    // What a strip holds: the filtered planes (the RGBA rows counting as one plane of 4-byte
    // samples); a split buffer carries its alpha plane along to be merged back.
    const int count = rgba.data ? 1 : layout.colorPlanes();
    const int bytes = static_cast<int>(rgba.data ? 4 : layout.bytesPerSample());
    const int moved = split ? 4 : count;
    const PlaneFilter& run = rgba.data ? rgbaFilter : filter;
    auto pixelsOf = [&](int i) { return onPlanes ? channels[i].view() : buffer; };

    // Rows y..y+n of the pixels into the first n rows of `to`, and back.
    auto load = [&](std::uint64_t y, std::uint64_t n, const Planes& to) {
        if (n == 0) return true;
        if (split)
            return lvp::splitPlanes(rowsOf(buffer, y, n), 4, bytes, to) ==
                   lvp::ImageError::kNoError;
        for (int i = 0; i < count; ++i)
            for (std::uint64_t r = 0; r < n; ++r)
                std::memcpy(to[i].row(r), pixelsOf(i).row(y + r), W * bytes);
        return true;
    };
    auto store = [&](std::uint64_t y, std::uint64_t n, const Planes& from) {
        if (split)
            return lvp::mergePlanes(from, 4, bytes, rowsOf(buffer, y, n)) ==
                   lvp::ImageError::kNoError;
        for (int i = 0; i < count; ++i)
            for (std::uint64_t r = 0; r < n; ++r)
                std::memcpy(pixelsOf(i).row(y + r), from[i].row(r), W * bytes);
        return true;
    };
    auto rowsFrom = [&](const std::array<lvp::PixelBuffer, 4>& planes, std::uint64_t y,
                        std::uint64_t n) { return viewsOf(planes, moved, y, n); };
    // n rows of the scratch planes `from`, from row `y`, to row `at` of `to` (which may be `from`).
    auto copyRows = [&](const std::array<lvp::PixelBuffer, 4>& from, std::uint64_t y,
                        const std::array<lvp::PixelBuffer, 4>& to, std::uint64_t at,
                        std::uint64_t n) {
        for (int i = 0; i < moved; ++i)
            for (std::uint64_t r = 0; r < n; ++r)
                std::memmove(to[i].row(at + r), from[i].row(y + r), W * bytes);
    };

    // The filter runs in place, strip by strip from the top of each worker's rows, so that no
    // photo-sized copy is made. A strip reads `halo` rows of context either side, as they were.
    // Planes and RGBA rows are read where they are: a strip's result is written back only once
    // the next strip has been filtered, so the rows above are still unwritten. A split buffer
    // is stored at once (its alpha plane rides in the strip) and carries the last rows it read
    // as the next strip's context. At the top of a worker's rows the context above is a copy
    // taken before any worker wrote; past its last row, a copy of the next worker's first rows.
    halo = std::min(halo, H);
    const std::uint64_t strip = std::max(bandRows(bitmap, minBandRows), halo);
    const std::uint64_t strips = (H + strip - 1) / strip;
    struct Range {
        std::uint64_t y0 = 0, y1 = 0;
        std::array<lvp::PixelBuffer, 4> head, tail;  // its first and last `halo` rows
        std::array<lvp::PixelBuffer, 4> in;          // a strip with its context, when copied
        std::array<std::array<lvp::PixelBuffer, 4>, 2> out;  // filtered: this strip, the last
    };
    std::vector<Range> ranges;
    std::mutex rangesLock;
    std::atomic<int> outcome{static_cast<int>(Run::kDone)};
    auto failWith = [&](Run run) { outcome = static_cast<int>(run); };
    lvp::concurrentRanges(strips, {.workPerItem = W * strip},
                          [&](std::uint64_t s0, std::uint64_t s1) {
                              Range range;
                              range.y0 = s0 * strip;
                              range.y1 = std::min(H, s1 * strip);
                              const std::uint64_t n = std::min(halo, range.y1 - range.y0);
                              // Everything a worker needs is allocated before any pixel is written,
                              // so that a lack of memory leaves the picture as it was.
                              const std::uint64_t most = strip + 2 * halo;
                              const std::uint32_t bits = 8u * bytes;
                              if (!allocateScratch(range.head, moved, W, n, bits) ||
                                  !allocateScratch(range.tail, moved, W, n, bits) ||
                                  !allocateScratch(range.in, moved, W, most, bits) ||
                                  !allocateScratch(range.out[0], count, W, most, bits) ||
                                  (!split && !allocateScratch(range.out[1], count, W, most, bits)))
                                  return failWith(Run::kOutOfMemory);
                              if (!load(range.y0, n, rowsFrom(range.head, 0, n)) ||
                                  !load(range.y1 - n, n, rowsFrom(range.tail, 0, n)))
                                  return failWith(Run::kFailed);
                              std::lock_guard<std::mutex> lock(rangesLock);
                              ranges.push_back(std::move(range));
                          });
    if (outcome != static_cast<int>(Run::kDone)) return static_cast<Run>(outcome.load());
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.y0 < b.y0; });

    lvp::concurrentApply(ranges.size(), [&](std::size_t k) {
        const Range& range = ranges[k];
        const auto& in = range.in;
        std::uint64_t carried = 0;  // rows of context above already in `in` (split buffers)
        struct Pending {
            std::uint64_t y = 0, n = 0, top = 0;
            int set = 0;
        };
        std::optional<Pending> pending;
        auto storePending = [&] {
            if (!pending) return true;
            const bool ok =
                store(pending->y, pending->n,
                      viewsOf(range.out[pending->set], count, pending->top, pending->n));
            pending.reset();
            return ok;
        };
        int set = 0;
        for (std::uint64_t y = range.y0; y < range.y1; y += strip) {
            if (outcome != static_cast<int>(Run::kDone)) return;
            const std::uint64_t n = std::min(strip, range.y1 - y);
            const std::uint64_t top = std::min(halo, y);
            const std::uint64_t below = std::min(halo, H - (y + n));
            const std::uint64_t rows = top + n + below;
            const auto& out = range.out[set];
            Planes src{};
            bool ok = true;
            if (!split && (y > range.y0 || top == 0) && y + n + below <= range.y1) {
                for (int i = 0; i < count; ++i) src[i] = rowsOf(pixelsOf(i), y - top, rows);
            } else {
                // Context above: the previous worker's last rows as they were, the rows carried
                // (a split buffer, past its first strip), or rows of this worker not written yet.
                if (y == range.y0 && k > 0) {
                    copyRows(ranges[k - 1].tail, 0, in, 0, top);
                } else if (carried < top) {
                    ok = load(y - top, top, rowsFrom(in, 0, top));
                }
                // This worker's rows, then the next worker's first rows as they were.
                const std::uint64_t own = std::min(y + n + below, range.y1) - y;
                const std::uint64_t borrowed = n + below - own;
                ok = ok && load(y, own, rowsFrom(in, top, own));
                if (ok && borrowed > 0) copyRows(ranges[k + 1].head, 0, in, top + own, borrowed);
                src = rowsFrom(in, 0, rows);
            }
            for (int i = 0; ok && i < count; ++i) ok = run(src[i], rowsOf(out[i].view(), 0, rows));
            if (ok && split) {
                Planes result = viewsOf(out, count, top, n);
                result[3] = rowsOf(in[3].view(), top, n);
                ok = store(y, n, result);
                // The last `halo` rows read for this strip are the next strip's context above.
                carried = std::min(halo, top + n);
                copyRows(in, top + n - carried, in, 0, carried);
            } else if (ok) {
                ok = storePending();
                pending = Pending{y, n, top, set};
                set = 1 - set;
            }
            if (!ok) return failWith(Run::kFailed);
        }
        if (!storePending()) failWith(Run::kFailed);
    });
    return static_cast<Run>(outcome.load());
}

bool LVBitmapBands::report(Run run, LVError* error) {
    switch (run) {
        case Run::kDone:
        case Run::kLayoutNotHandled:
            return true;
        case Run::kOutOfMemory:
            return fail(error, LVBitmapErrorCode::kOutOfMemory);
        case Run::kFailed:
            break;
    }
    return fail(error, LVBitmapErrorCode::kLayoutNotHandled);
}

bool LVBitmapBands::fail(LVError* error, lvp::ImageError code) {
    return fail(error, code == lvp::ImageError::kMemoryAllocation
                           ? LVBitmapErrorCode::kOutOfMemory
                           : LVBitmapErrorCode::kLayoutNotHandled);
}

bool LVBitmapBands::reportSwitch(LVBitmap::Switch result, LVError* error) {
    if (result == LVBitmap::Switch::kFailed) return fail(error, LVBitmapErrorCode::kOutOfMemory);
    return true;
}

bool LVBitmapBands::fail(LVError* error, std::int64_t code) {
    const char* reason = nullptr;
    switch (code) {
        case LVBitmapErrorCode::kOutOfMemory:
            reason = "There is not enough memory to edit the image.";
            break;
        case LVBitmapErrorCode::kProfileRefused:
            reason = "The color profile cannot be used with this image.";
            break;
        case LVBitmapErrorCode::kInvalidValue:
            reason = "A setting of the action is out of its range.";
            break;
        default:
            code = LVBitmapErrorCode::kLayoutNotHandled;
            reason = "The image’s pixel layout cannot be edited this way.";
            break;
    }
    const std::string text = lv::localized(reason);
    return LVError::fill(error, LVErrorDomain, code, text, text);
}
