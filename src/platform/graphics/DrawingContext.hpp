// A 2-D drawing context (cairo) over a pixel buffer, in a y-up space like the description's
// drawing layer: origin at the bottom-left corner, one unit per pixel.
//
// Ownership: the context borrows the pixels; they must outlive it and must not be touched by other
// code while it is open. Drawing reaches the pixels at the latest when the context is destroyed
// (or at flush()).
// Layouts: 8-bit RGBA (alpha info 1, 3) and 8-bit RGBX (alpha info 5) are drawn into directly
// (components swapped in place to cairo's order while the context is open, straight alpha
// premultiplied on the way and back again, in one pass each way; for straight alpha only over
// the part limitTo() names, when the caller knows it before drawing); every other
// RGBA or single-channel layout (16-bit, float, grey) gets a transparent 8-bit drawing layer that
// is composited source-over onto the pixels when the context is flushed, so untouched pixels keep
// their full precision.
// Threads: one thread at a time.
#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/AffineTransform.hpp"
#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"

namespace lvp {

class DrawingContext {
  public:
    // nullptr for layouts we cannot draw into (see above) or when cairo fails.
    static std::unique_ptr<DrawingContext> create(const PixelView& pixels,
                                                  const ImageFormat& format);
    ~DrawingContext();
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

    std::uint64_t width() const { return width_; }
    std::uint64_t height() const { return height_; }

    // The current transform from user space to the y-up pixel space.
    AffineTransform transform() const;
    void setTransform(const AffineTransform& t);
    void concat(const AffineTransform& t);  // t applies first to points, as in AffineTransform
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double angle);
    void saveState();
    void restoreState();

    // Writes everything drawn so far into the pixels (the context stays usable).
    void flush();
    // Whether the pixels (8-bit straight RGBA) are premultiplied while the context is open and
    // made straight again when it closes.
    bool restoresStraightAlpha() const { return restore_ == Restore::kUnpremultiply; }

    // Draws only inside `rect` (user space, as the current transform maps it) from now on. For
    // straight 8-bit RGBA only that part of the pixels is premultiplied and turned into cairo's
    // order, and back when the context closes, instead of the whole picture; the rest is never
    // touched. Call it before drawing. The limit holds for the rest of the context's life,
    // restoreState() included; a later call narrows it, never widens it.
    void limitTo(const Rect& rect);

    // The cairo_t* for platform code that draws (text, images, shadows). Its matrix already holds
    // the y flip; use transform()/setTransform() to work in the y-up space. Asking for it before
    // limitTo() readies the whole picture for drawing.
    void* cairo() const;

  private:
    DrawingContext() = default;
    void restorePixels();

    PixelView pixels_;
    ImageFormat format_;
    std::uint64_t width_ = 0, height_ = 0;
    void* surface_ = nullptr;  // cairo_surface_t*
    void* cr_ = nullptr;       // cairo_t*
    PixelBuffer layer_;        // drawing layer for the layouts not drawn into directly
    bool direct_ = false;
    // What closing the context undoes in the pixels, and where (pixel rows and columns).
    enum class Restore { kNothing, kSwap, kUnpremultiply };
    Restore restore_ = Restore::kNothing;
    struct Region {
        std::uint64_t x = 0, y = 0, width = 0, height = 0;
    };
    // Where drawing is limited to (pixels, rows from the top), clipped again after every restore.
    std::optional<Region> limit_;
    void clipToLimit();
    // Straight pixels waiting to be readied for drawing (by limitTo or cairo()), and the part
    // that was.
    mutable bool pending_ = false;
    mutable Region ready_;
    void ready(const Region& region) const;
    PixelView partOf(const Region& region) const;  // those pixels of 8-bit RGBA
};

}  // namespace lvp
