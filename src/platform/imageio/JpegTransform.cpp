// Lossless JPEG transforms over TurboJPEG's tjTransform, the marker walk that finds the ICC
// profile and leaves the metadata markers out, and the JFIF density patch.
#include "platform/imageio/JpegTransform.hpp"

#include <turbojpeg.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace lvp {

namespace {

// Each rearrangement as the matrix it applies to centred pixel coordinates (x right, y down).
using Matrix = std::array<int, 4>;  // a b / c d: (x, y) → (a x + b y, c x + d y)
constexpr Matrix kMatrices[] = {
    {1, 0, 0, 1},    // None
    {-1, 0, 0, 1},   // FlipHorizontal
    {1, 0, 0, -1},   // FlipVertical
    {0, 1, 1, 0},    // Transpose
    {0, -1, -1, 0},  // Transverse
    {0, -1, 1, 0},   // Rotate90: the top goes to the right
    {-1, 0, 0, -1},  // Rotate180
    {0, 1, -1, 0},   // Rotate270
};

Matrix product(const Matrix& m, const Matrix& n) {  // m after n
    return {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3], m[2] * n[0] + m[3] * n[2],
            m[2] * n[1] + m[3] * n[3]};
}

std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

struct Markers {
    bool valid = false;
    std::vector<std::uint8_t> profile;
    std::vector<std::uint8_t> withoutMetadata;  // the file less its metadata markers
};

bool startsWith(const std::uint8_t* p, std::size_t n, const char* text, std::size_t len) {
    return n >= len && std::memcmp(p, text, len) == 0;
}

// Walks the segments before the first scan: collects the ICC profile's chunks (APP2
// "ICC_PROFILE", in sequence order) and copies every segment that is not metadata. Kept: JFIF
// APP0, Adobe APP14 (it says how the colours are coded), tables and frame headers.
Markers walkMarkers(std::span<const std::uint8_t> in) {
    Markers m;
    if (in.size() < 4 || in[0] != 0xFF || in[1] != 0xD8) return m;
    m.withoutMetadata.assign(in.begin(), in.begin() + 2);
    std::map<int, std::vector<std::uint8_t>> chunks;
    int chunkCount = 0;
    std::size_t pos = 2;
    while (true) {
        if (pos + 2 > in.size() || in[pos] != 0xFF) return m;
        while (pos + 1 < in.size() && in[pos + 1] == 0xFF) ++pos;  // fill bytes
        if (pos + 2 > in.size()) return m;
        const std::uint8_t marker = in[pos + 1];
        if (marker == 0xDA) {  // start of scan: the rest is coded data, copied as it is
            m.withoutMetadata.insert(m.withoutMetadata.end(), in.begin() + pos, in.end());
            break;
        }
        if (marker == 0xD8 || marker == 0xD9 || marker == 0x01 ||
            (marker >= 0xD0 && marker <= 0xD7))
            return m;  // no segment of a well-formed header
        if (pos + 4 > in.size()) return m;
        const std::size_t length = be16(&in[pos + 2]);
        if (length < 2 || pos + 2 + length > in.size()) return m;
        const std::uint8_t* body = &in[pos + 4];
        const std::size_t bodySize = length - 2;
        bool keep = true;
        if (marker == 0xE2 && startsWith(body, bodySize, "ICC_PROFILE\0", 12) && bodySize >= 14) {
            chunks[body[12]].assign(body + 14, body + bodySize);
            chunkCount = body[13];
            keep = false;
        } else if (marker == 0xE0) {
            keep = startsWith(body, bodySize, "JFIF\0", 5);  // JFXX carries a thumbnail
        } else if (marker == 0xEE) {
            keep = startsWith(body, bodySize, "Adobe", 5);
        } else if ((marker >= 0xE1 && marker <= 0xEF) || marker == 0xFE) {
            keep = false;
        }
        if (keep)
            m.withoutMetadata.insert(m.withoutMetadata.end(), in.begin() + pos,
                                     in.begin() + pos + 2 + length);
        pos += 2 + length;
    }
    // A profile counts only when every chunk 1..n is there.
    if (chunkCount > 0 && static_cast<int>(chunks.size()) == chunkCount &&
        chunks.begin()->first == 1 && chunks.rbegin()->first == chunkCount)
        for (const auto& [seq, data] : chunks)
            m.profile.insert(m.profile.end(), data.begin(), data.end());
    m.valid = true;
    return m;
}

bool isPerfect(JpegTransformOp op, std::uint64_t w, std::uint64_t h, int mcuW, int mcuH) {
    const bool wholeW = w % static_cast<std::uint64_t>(mcuW) == 0;
    const bool wholeH = h % static_cast<std::uint64_t>(mcuH) == 0;
    switch (op) {
        case JpegTransformOp::FlipHorizontal:
        case JpegTransformOp::Rotate270:
            return wholeW;
        case JpegTransformOp::FlipVertical:
        case JpegTransformOp::Rotate90:
            return wholeH;
        case JpegTransformOp::Transverse:
        case JpegTransformOp::Rotate180:
            return wholeW && wholeH;
        default:
            return true;
    }
}

struct Handle {
    tjhandle h = tjInitTransform();
    ~Handle() {
        if (h) tjDestroy(h);
    }
};

}  // namespace

JpegTransformOp composeJpegTransforms(JpegTransformOp first, JpegTransformOp then) {
    const Matrix m = product(kMatrices[static_cast<int>(then)], kMatrices[static_cast<int>(first)]);
    for (int i = 0; i < 8; ++i)
        if (kMatrices[i] == m) return static_cast<JpegTransformOp>(i);
    return JpegTransformOp::None;  // unreachable: the eight form a group
}

JpegTransformOp jpegTransformForOrientation(int orientation) {
    switch (orientation) {
        case 2:
            return JpegTransformOp::FlipHorizontal;
        case 3:
            return JpegTransformOp::Rotate180;
        case 4:
            return JpegTransformOp::FlipVertical;
        case 5:
            return JpegTransformOp::Transpose;
        case 6:
            return JpegTransformOp::Rotate90;
        case 7:
            return JpegTransformOp::Transverse;
        case 8:
            return JpegTransformOp::Rotate270;
        default:
            return JpegTransformOp::None;
    }
}

bool jpegTransformSwapsAxes(JpegTransformOp op) {
    return kMatrices[static_cast<int>(op)][0] == 0;
}

JpegTransformResult transformJpeg(std::span<const std::uint8_t> source, JpegTransformOp op) {
    JpegTransformResult r;
    Markers markers = walkMarkers(source);
    if (!markers.valid) {
        r.failure = "The file is no JPEG whose headers can be read.";
        return r;
    }
    Handle handle;
    if (!handle.h) {
        r.failure = "The JPEG transform could not be started.";
        return r;
    }
    int width = 0, height = 0, subsampling = -1, colorspace = -1;
    if (source.size() > 0xFFFFFFFFu ||
        tjDecompressHeader3(handle.h, source.data(), static_cast<unsigned long>(source.size()),
                            &width, &height, &subsampling, &colorspace) != 0 ||
        subsampling < 0 || subsampling >= TJ_NUMSAMP || width <= 0 || height <= 0) {
        r.failure = std::string("The JPEG cannot be transformed: ") + tjGetErrorStr2(handle.h);
        return r;
    }
    r.components = colorspace == TJCS_GRAY                                ? 1
                   : (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) ? 4
                                                                          : 3;
    const bool swap = jpegTransformSwapsAxes(op);
    r.width = static_cast<std::uint64_t>(swap ? height : width);
    r.height = static_cast<std::uint64_t>(swap ? width : height);
    if (!isPerfect(op, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                   tjMCUWidth[subsampling], tjMCUHeight[subsampling])) {
        r.status = JpegTransformResult::Status::Imperfect;
        r.failure = "The picture's edge is not made of whole JPEG blocks.";
        return r;
    }
    r.profile = std::move(markers.profile);
    if (op == JpegTransformOp::None) {
        r.bytes = std::move(markers.withoutMetadata);
        r.status = JpegTransformResult::Status::Done;
        return r;
    }
    tjtransform xform;
    std::memset(&xform, 0, sizeof xform);
    xform.op = static_cast<int>(op);  // our order is TurboJPEG's
    xform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjTransform(handle.h, source.data(), static_cast<unsigned long>(source.size()),
                               1, &out, &outSize, &xform, 0);
    if (rc != 0 || !out) {
        r.failure = std::string("The JPEG cannot be transformed: ") + tjGetErrorStr2(handle.h);
        if (out) tjFree(out);
        r.profile.clear();
        return r;
    }
    r.bytes.assign(out, out + outSize);
    tjFree(out);
    r.status = JpegTransformResult::Status::Done;
    return r;
}

void setJfifDensity(std::vector<std::uint8_t>& jpeg, double dpiX, double dpiY) {
    // SOI, then APP0: FF E0, length, "JFIF\0", version (2), units, X density, Y density.
    if (jpeg.size() < 20 || jpeg[2] != 0xFF || jpeg[3] != 0xE0 ||
        std::memcmp(&jpeg[6], "JFIF\0", 5) != 0)
        return;
    const auto density = [](double dpi) -> long {
        if (!std::isfinite(dpi) || dpi < 1.0 || dpi > 65535.0) return -1;
        return std::lround(dpi);
    };
    const long x = density(dpiX), y = density(dpiY);
    if (x < 0 || y < 0) return;
    jpeg[13] = 1;  // dots per inch
    jpeg[14] = static_cast<std::uint8_t>(x >> 8);
    jpeg[15] = static_cast<std::uint8_t>(x & 0xFF);
    jpeg[16] = static_cast<std::uint8_t>(y >> 8);
    jpeg[17] = static_cast<std::uint8_t>(y & 0xFF);
}

}  // namespace lvp
