// Resizes a binary PPM (P6, 8-bit RGB) with the Lanczos-3 scaler, for side-by-side timing and
// comparison with other tools (bench/compare_resize.sh). The input is mapped, not copied, as
// libvips maps its .v files. Prints the scaling time to stderr.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/geometry/Geometry.hpp"

namespace {

// Reads the next header token from p (skipping blanks and comments); false at the end.
bool token(const unsigned char*& p, const unsigned char* end, std::string& out) {
    // The token is cleared first, so a false return always comes with an empty string.
    out.clear();
    // Skips runs of whitespace and comments; a '#' comment runs to the end of its line, and the
    // newline that ends it is then skipped as whitespace.
    while (p < end) {
        if (*p == '#') {
            while (p < end && *p != '\n') ++p;
        } else if (std::isspace(*p)) {
            ++p;
        } else {
            break;
        }
    }
    while (p < end && !std::isspace(*p)) out.push_back(static_cast<char>(*p++));
    return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s IN.ppm OUT.ppm WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    // Files shorter than 16 bytes are rejected before anything is mapped.
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 16) {
        std::fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 1;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // The mapping is read-only and private, and the scaler reads its pixels straight from it.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) return std::perror(argv[1]), 1;
    const auto* p = static_cast<const unsigned char*>(map);
    const unsigned char* end = p + size;
    std::string magic, ws, hs, ms;
    // The header must be "P6", a width, a height and a maximum of exactly "255", and at least one
    // byte must follow, so that the step past the blank below stays inside the mapping.
    if (!token(p, end, magic) || magic != "P6" || !token(p, end, ws) || !token(p, end, hs) ||
        !token(p, end, ms) || ms != "255" || p >= end) {
        std::fprintf(stderr, "%s: not an 8-bit binary PPM\n", argv[1]);
        return 1;
    }
    // Exactly one byte is skipped, because the first pixel byte may itself look like whitespace to
    // the tokenizer.
    ++p;  // the single blank after the maximum value
    const std::uint64_t w = std::strtoull(ws.c_str(), nullptr, 10);
    const std::uint64_t h = std::strtoull(hs.c_str(), nullptr, 10);
    const std::uint64_t ow = std::strtoull(argv[3], nullptr, 10);
    const std::uint64_t oh = std::strtoull(argv[4], nullptr, 10);
    // At least w × h × 3 bytes must follow the header (a 4 × 2 image needs 24), and any bytes
    // beyond that are ignored.
    if (w == 0 || h == 0 || static_cast<std::uint64_t>(end - p) < w * h * 3) {
        std::fprintf(stderr, "%s: truncated\n", argv[1]);
        return 1;
    }
    // Source rows are packed at w × 3 bytes with no padding; the const_cast only fits the view's
    // pointer type.
    const lvp::PixelView src{const_cast<unsigned char*>(p), h, w, w * 3};
    // Output rows are packed too, which is why the PPM writer below can dump the buffer in one
    // write; an empty buffer is taken as a size the allocator refused.
    auto dst = lvp::PixelBuffer::allocateWithRowBytes(ow, oh, ow * 3);
    if (dst.empty()) {
        std::fprintf(stderr, "bad output size\n");
        return 1;
    }
    // Only the scaler call is timed: mapping, parsing and writing fall outside t0 and t1.
    const auto t0 = std::chrono::steady_clock::now();
    const lvp::ImageError err =
        lvp::scaleLanczos3(lvp::ScaleImage::interleaved(src, 3, lvp::SampleType::UInt8),
                           lvp::ScaleImage::interleaved(dst.view(), 3, lvp::SampleType::UInt8));
    const auto t1 = std::chrono::steady_clock::now();
    if (err != lvp::ImageError::kNoError) {
        std::fprintf(stderr, "scaling failed: %d\n", static_cast<int>(err));
        return 1;
    }
    std::fprintf(stderr, "scale %.1f ms\n",
                 std::chrono::duration<double, std::milli>(t1 - t0).count());
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return std::perror(argv[2]), 1;
    // The header ends with a single newline after 255, which is the one blank this program's own
    // reader skips.
    std::fprintf(out, "P6\n%llu %llu\n255\n", static_cast<unsigned long long>(ow),
                 static_cast<unsigned long long>(oh));
    std::fwrite(dst.data(), 1, dst.byteCount(), out);
    ::munmap(map, size);
    ::close(fd);
    // The exit status comes from fclose, so an error that appears only when buffered output is
    // flushed still makes the run fail.
    return std::fclose(out) == 0 ? 0 : 1;
}
