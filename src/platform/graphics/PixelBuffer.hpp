// Pixel buffers: rows of pixels, top row first, owned (PixelBuffer) or borrowed (PixelView).
//
// Ownership: a PixelBuffer owns its allocation and frees it; it moves but does not copy implicitly
// (use clone()). Rows start on 64-byte boundaries, so rowBytes may exceed width × bytes per pixel.
// Threads: a buffer is a plain value; callers synchronise writes.
// Errors: allocation returns an empty buffer (data() == nullptr) instead of throwing; sizes whose
// byte count would overflow or exceed kMaxPixelBytes are refused the same way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lvp {

// A borrowed view of pixel rows (no ownership).
struct PixelView {
    void* data = nullptr;
    std::uint64_t height = 0;
    std::uint64_t width = 0;
    std::uint64_t rowBytes = 0;

    template <class T = std::uint8_t>
    T* row(std::uint64_t y) const {
        return reinterpret_cast<T*>(static_cast<std::uint8_t*>(data) + y * rowBytes);
    }
};

class PixelBuffer {
  public:
    // Largest allocation we make for one buffer (8 GiB): guards against hostile sizes.
    static constexpr std::uint64_t kMaxPixelBytes = 8ull << 30;
    static constexpr std::size_t kRowAlignment = 64;

    PixelBuffer() = default;
    ~PixelBuffer() { reset(); }
    PixelBuffer(PixelBuffer&& o) noexcept { *this = static_cast<PixelBuffer&&>(o); }
    PixelBuffer& operator=(PixelBuffer&& o) noexcept;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // Rows padded to kRowAlignment; contents uninitialised unless zeroed.
    static PixelBuffer allocate(std::uint64_t width, std::uint64_t height,
                                std::uint32_t bitsPerPixel, bool zeroed = false);
    // Exactly rowBytes per row (for formats whose readers need a given stride).
    static PixelBuffer allocateWithRowBytes(std::uint64_t width, std::uint64_t height,
                                            std::uint64_t rowBytes, bool zeroed = false);
    // Takes ownership of memory obtained from PixelBuffer::allocateBytes.
    static PixelBuffer adopt(void* data, std::uint64_t width, std::uint64_t height,
                             std::uint64_t rowBytes);
    static void* allocateBytes(std::uint64_t bytes);  // aligned; nullptr on failure
    // The allocation seam for tests: allocations above `bytes` fail as if memory had run out, so
    // that failure paths can be driven without exhausting memory. 0 lifts the limit (the default;
    // kMaxPixelBytes still holds). Process-wide; set it only while no other thread allocates.
    static void setAllocationLimitForTesting(std::uint64_t bytes);
    static void freeBytes(void* p);

    PixelBuffer clone() const;  // deep copy with the same rowBytes; empty on failure

    void reset();
    bool empty() const { return data_ == nullptr; }
    void* data() const { return data_; }
    std::uint64_t width() const { return width_; }
    std::uint64_t height() const { return height_; }
    std::uint64_t rowBytes() const { return rowBytes_; }
    std::uint64_t byteCount() const { return rowBytes_ * height_; }
    PixelView view() const { return {data_, height_, width_, rowBytes_}; }

    template <class T = std::uint8_t>
    T* row(std::uint64_t y) const {
        return reinterpret_cast<T*>(static_cast<std::uint8_t*>(data_) + y * rowBytes_);
    }

  private:
    void* data_ = nullptr;
    std::uint64_t width_ = 0;
    std::uint64_t height_ = 0;
    std::uint64_t rowBytes_ = 0;
};

}  // namespace lvp
