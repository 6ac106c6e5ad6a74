// WebP writing over libwebp: lossy (quality) or lossless, 8-bit RGB with or without alpha, and
// the ICC profile, EXIF and XMP as chunks of the extended format (libwebpmux).
#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/imageio/ImageEncoder.hpp"

namespace lvp::imageio {

namespace {

// The format's limit on each side.
constexpr std::uint64_t kWebpMaxSide = WEBP_MAX_DIMENSION;
// Encoder effort (libwebp's "method", 0 fastest … 6 smallest): 4 is cwebp's and libvips' default;
// 6 costs about twice the time for 1–2 % (docs/output-formats.md).
constexpr int kMethod = 4;

// Owns a WebPPicture so its imported pixel buffers are freed on every early return.
struct Picture {
    WebPPicture p;
    Picture() { WebPPictureInit(&p); }
    ~Picture() { WebPPictureFree(&p); }
};

// Holds the encoded bitstream. The mux below refers to these bytes without copying them, so this
// writer must be declared before the mux and outlive it.
struct MemoryWriter {
    WebPMemoryWriter w;
    MemoryWriter() { WebPMemoryWriterInit(&w); }
    ~MemoryWriter() { WebPMemoryWriterClear(&w); }
};

struct MuxDeleter {
    void operator()(WebPMux* m) const { WebPMuxDelete(m); }
};

// Turns libwebp's encoder error codes into user messages. Every code not listed gets the generic
// one.
std::string encodeError(WebPEncodingError e) {
    switch (e) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
            return "There is not enough memory to encode the image.";
        case VP8_ENC_ERROR_BAD_DIMENSION:
            return "WebP images cannot be wider or taller than 16383 pixels.";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
        case VP8_ENC_ERROR_PARTITION_OVERFLOW:
            return "The image is too detailed for WebP at this quality; choose a lower one.";
        case VP8_ENC_ERROR_FILE_TOO_BIG:
            return "The image is too large for WebP (files are limited to 4 GB).";
        default:
            return "WebP encoding failed.";
    }
}

// An empty block is skipped and counts as success. The final 1 makes the mux copy the bytes it is
// given.
bool setChunk(WebPMux* mux, const char* fourcc, const void* bytes, std::size_t size) {
    if (size == 0) return true;
    WebPData data{static_cast<const std::uint8_t*>(bytes), size};
    return WebPMuxSetChunk(mux, fourcc, &data, 1) == WEBP_MUX_OK;
}

}  // namespace

bool encodeWebp(EncodeJob& job, std::string* failure) {
    RowConverter& rows = *job.rows;
    const EncodeOptions& options = *job.options;
    // The size limit is checked before any pixels are gathered, so oversized images fail without
    // converting anything.
    if (rows.width() > kWebpMaxSide || rows.height() > kWebpMaxSide) {
        *failure = "WebP images cannot be wider or taller than 16383 pixels.";
        return false;
    }
    WebPConfig config;
    // WebPConfigInit fails only when the header and library ABI versions disagree.
    if (!WebPConfigInit(&config)) {
        *failure = "WebP encoding failed (library version mismatch).";
        return false;
    }
    config.method = kMethod;
    // In lossless mode libwebp reads quality as compression effort, not fidelity.
    if (options.lossless) {
        config.lossless = 1;
        config.exact = 1;  // keep the colour under transparent pixels: pixel-exact means all
        config.quality = 75;
    } else {
        // The encoder quality factor is scaled by 100 and rounded to a whole number, so 0.823
        // becomes 82.
        config.quality = static_cast<float>(std::lround(
            encoderQuality(*outputFormatNumbered(OutputFormatNumber::kWebP), options.quality) *
            100.0));
    }
    if (!WebPValidateConfig(&config)) {
        *failure = "WebP encoding failed (invalid settings).";
        return false;
    }

    // The whole converted image is held in memory. An empty result means either conversion failed
    // or allocation failed, and rows.failed() tells the two apart.
    const std::vector<std::uint8_t> pixels = wholeImage(rows);
    if (pixels.empty()) {
        *failure = rows.failed() ? "The pixels could not be converted."
                                 : "There is not enough memory to encode the image.";
        return false;
    }
    Picture picture;
    picture.p.width = static_cast<int>(rows.width());
    picture.p.height = static_cast<int>(rows.height());
    // The lossless encoder works on ARGB samples and the lossy one on YUV, so the import target
    // follows the mode.
    picture.p.use_argb = config.lossless;
    const int stride = static_cast<int>(rows.rowBytes());
    const bool alpha = rows.target().alpha;
    // Import copies the pixels into the picture's own storage, so its failure is reported as lack
    // of memory.
    if (!(alpha ? WebPPictureImportRGBA(&picture.p, pixels.data(), stride)
                : WebPPictureImportRGB(&picture.p, pixels.data(), stride))) {
        *failure = "There is not enough memory to encode the image.";
        return false;
    }
    MemoryWriter writer;
    picture.p.writer = WebPMemoryWrite;
    picture.p.custom_ptr = &writer.w;
    if (!WebPEncode(&config, &picture.p)) {
        *failure = encodeError(picture.p.error_code);
        return false;
    }

    Data exif;
    std::string xmp;
    if (!jobMetadata(job, &exif, &xmp, failure)) return false;
    const Data& icc = rows.profile();
    const bool embedIcc = options.embedProfile && !icc.empty();
    // With no metadata to embed, the simple bitstream is written as it is and libwebpmux is not
    // involved.
    if (exif.empty() && xmp.empty() && !embedIcc) {
        if (writeAll(job.file, writer.w.mem, writer.w.size)) return true;
        *failure = "WebP encoding failed: write error";
        return false;
    }

    // The extended format: the image plus its chunks, assembled by libwebpmux.
    std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxNew());
    WebPData image{writer.w.mem, writer.w.size};
    // ICCP is added only when embedding is asked for and a profile exists. EXIF and XMP are
    // skipped inside setChunk when empty, and the XMP fourcc ends in a space.
    if (!mux || WebPMuxSetImage(mux.get(), &image, 0) != WEBP_MUX_OK ||
        (embedIcc && !setChunk(mux.get(), "ICCP", icc.data(), icc.size())) ||
        !setChunk(mux.get(), "EXIF", exif.data(), exif.size()) ||
        !setChunk(mux.get(), "XMP ", xmp.data(), xmp.size())) {
        *failure = "The WebP metadata could not be written.";
        return false;
    }
    // assembled is initialised empty so WebPDataClear is valid. It owns the final file bytes until
    // they are written.
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        *failure = "The WebP metadata could not be written.";
        return false;
    }
    const bool written = writeAll(job.file, assembled.bytes, assembled.size);
    WebPDataClear(&assembled);
    if (!written) *failure = "WebP encoding failed: write error";
    return written;
}

}  // namespace lvp::imageio
