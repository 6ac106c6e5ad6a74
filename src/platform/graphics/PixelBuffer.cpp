// Aligned allocation and ownership of pixel buffers.
#include "platform/graphics/PixelBuffer.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace lvp {

// The self-check keeps a buffer from freeing its own memory. reset() releases the current
// allocation before `o`'s pointer is taken, and `o` is then left empty with all sizes 0, so its
// destructor frees nothing.
PixelBuffer& PixelBuffer::operator=(PixelBuffer&& o) noexcept {
    if (this != &o) {
        reset();
        data_ = o.data_;
        width_ = o.width_;
        height_ = o.height_;
        rowBytes_ = o.rowBytes_;
        o.data_ = nullptr;
        o.width_ = o.height_ = o.rowBytes_ = 0;
    }
    return *this;
}

namespace {
// The allocation limit set for tests; 0 means no limit beyond kMaxPixelBytes. Relaxed order is
// used because only the value matters, not ordering with other memory.
std::atomic<std::uint64_t> gTestLimit{0};
}  // namespace

void PixelBuffer::setAllocationLimitForTesting(std::uint64_t bytes) {
    gTestLimit.store(bytes, std::memory_order_relaxed);
}

// Zero-byte and oversized requests fail early, as does any request above the test limit. The size
// is rounded up to a multiple of 64 because aligned_alloc requires the size to be a multiple of
// the alignment: 100 bytes becomes 128.
void* PixelBuffer::allocateBytes(std::uint64_t bytes) {
    if (bytes == 0 || bytes > kMaxPixelBytes) return nullptr;
    const std::uint64_t limit = gTestLimit.load(std::memory_order_relaxed);
    if (limit != 0 && bytes > limit) return nullptr;
    std::uint64_t rounded = (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    return std::aligned_alloc(kRowAlignment, static_cast<std::size_t>(rounded));
}

void PixelBuffer::freeBytes(void* p) {
    std::free(p);
}

PixelBuffer PixelBuffer::allocate(std::uint64_t width, std::uint64_t height,
                                  std::uint32_t bitsPerPixel, bool zeroed) {
    if (width == 0 || height == 0 || bitsPerPixel == 0) return {};
    // Rejecting `width` above kMaxPixelBytes / bitsPerPixel keeps `width * bitsPerPixel` from
    // overflowing. A width of 3 at 24 bits gives (72 + 7) / 8 = 9 bytes, padded to a 64-byte row.
    if (width > kMaxPixelBytes / bitsPerPixel) return {};
    std::uint64_t minRow = (width * bitsPerPixel + 7) / 8;
    std::uint64_t rowBytes = (minRow + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    return allocateWithRowBytes(width, height, rowBytes, zeroed);
}

PixelBuffer PixelBuffer::allocateWithRowBytes(std::uint64_t width, std::uint64_t height,
                                              std::uint64_t rowBytes, bool zeroed) {
    if (width == 0 || height == 0 || rowBytes == 0) return {};
    // The same overflow guard for `rowBytes * height`, checked before the product is used.
    if (height > kMaxPixelBytes / rowBytes) return {};
    void* p = allocateBytes(rowBytes * height);
    if (!p) return {};
    // The whole `rowBytes * height` is cleared, so row padding is zeroed too.
    if (zeroed) std::memset(p, 0, rowBytes * height);
    return adopt(p, width, height, rowBytes);
}

PixelBuffer PixelBuffer::adopt(void* data, std::uint64_t width, std::uint64_t height,
                               std::uint64_t rowBytes) {
    PixelBuffer b;
    b.data_ = data;
    b.width_ = width;
    b.height_ = height;
    b.rowBytes_ = rowBytes;
    return b;
}

PixelBuffer PixelBuffer::clone() const {
    if (empty()) return {};
    // The copy keeps the source's stride, so byteCount() bytes, padding included, fit exactly.
    PixelBuffer b = allocateWithRowBytes(width_, height_, rowBytes_);
    if (!b.empty()) std::memcpy(b.data_, data_, byteCount());
    return b;
}

void PixelBuffer::reset() {
    freeBytes(data_);
    data_ = nullptr;
    width_ = height_ = rowBytes_ = 0;
}

}  // namespace lvp
