// Lossless JPEG rearrangement: flips, transposition and quarter turns done on the DCT coefficients
// (libjpeg-turbo's transform API), so the picture is not decoded and re-encoded and loses nothing.
//
// Partial MCUs: a JPEG is coded in blocks of 8 or 16 pixels (the MCU, by chroma subsampling).
// When the width or height is no multiple of it, the last blocks of a row or column are partly
// padding; a transform that moves that edge to the top or left cannot stay exact. jpegtran either
// leaves those blocks untransformed (a stripe at the edge) or trims them (-trim: the picture loses
// up to 15 pixels). We do neither: such a transform reports `Imperfect`, and the caller
// re-encodes instead — the picture keeps every pixel, only not losslessly. Which edges matter:
// a horizontal flip, a 270° turn and a transverse need the width to be whole MCUs, a vertical
// flip, a 90° turn and a transverse the height, a 180° turn both; a transposition never fails.
//
// Markers are not copied: the caller writes the metadata (the one metadata writer) and gets the
// source's ICC profile back from `JpegTransformResult::profile`. The JFIF header (version,
// density) is made by libjpeg from the source's.
// Threads: no shared state; any number of transforms may run at once.
// Errors: returned in the result; library errors never escape (no longjmp across C++ frames).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lvp {

// The eight rearrangements, named and ordered as jpegtran and TurboJPEG name them; turns are
// clockwise as the picture is shown.
enum class JpegTransformOp : std::uint8_t {
    None,
    FlipHorizontal,
    FlipVertical,
    Transpose,   // across the top-left to bottom-right diagonal
    Transverse,  // across the top-right to bottom-left diagonal
    Rotate90,
    Rotate180,
    Rotate270,
};

// `first`, then `then`.
JpegTransformOp composeJpegTransforms(JpegTransformOp first, JpegTransformOp then);
// What shows a picture stored with EXIF orientation 1..8 upright; None for other values.
JpegTransformOp jpegTransformForOrientation(int orientation);
// Width and height trade places.
bool jpegTransformSwapsAxes(JpegTransformOp op);

struct JpegTransformResult {
    enum class Status {
        Done,
        Imperfect,    // an edge of partial MCUs would move (see above); nothing written
        Unsupported,  // no 8-bit baseline or progressive JPEG the transform handles
    };
    Status status = Status::Unsupported;
    std::vector<std::uint8_t> bytes;  // the new JPEG, without EXIF, IPTC, XMP, ICC or comments
    std::uint64_t width = 0, height = 0;
    int components = 0;                 // 1 gray, 3 YCbCr or RGB, 4 CMYK or YCCK
    std::vector<std::uint8_t> profile;  // the source's ICC profile, empty when it has none
    std::string failure;                // why, when not Done
};

// `op` applied to the JPEG `source`. With None the entropy-coded data is kept byte for byte and
// only the metadata markers are left out.
JpegTransformResult transformJpeg(std::span<const std::uint8_t> source, JpegTransformOp op);

// Sets the JFIF density of `jpeg` (its first segment, when that is a JFIF APP0) to `dpiX` ×
// `dpiY` dots per inch; resolutions beyond 65535 are left as they are.
void setJfifDensity(std::vector<std::uint8_t>& jpeg, double dpiX, double dpiY);

}  // namespace lvp
