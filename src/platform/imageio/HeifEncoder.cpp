// AVIF and HEIC writing over libheif with its AV1 (aom) and HEVC (x265) encoders: quality or
// lossless, 8 bits or 10 from deeper pixels, alpha, the ICC profile, EXIF and XMP items.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/imageio/CodecLibraries.hpp"
#include "platform/imageio/ImageEncoder.hpp"

namespace lvp::imageio {

namespace {

// Encoder speeds for batch work, measured on 24 MP photos (docs/output-formats.md): aom's
// "speed" 0 (slowest) … 9, x265's preset names.
constexpr int kAomSpeed = 6;
// x265 preset name.
constexpr const char* kX265Preset = "fast";
// Quality from which chroma is kept at full resolution (4:4:4), as for JPEG.
constexpr double kFullChromaQuality = 0.9;
// The bits per channel deeper pixels are stored with: 10 is what every AVIF and HEIC decoder
// takes (Main 10, AV1 main profile); 12 would need profiles browsers and phones lack.
constexpr int kDeepBits = 10;

// Deleters for each libheif object, all called through heifLibrary().
struct ContextDeleter {
    void operator()(heif_context* c) const { heifLibrary().heif_context_free(c); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* e) const { heifLibrary().heif_encoder_release(e); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heifLibrary().heif_image_release(i); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heifLibrary().heif_image_handle_release(h); }
};
struct NclxDeleter {
    void operator()(heif_color_profile_nclx* n) const {
        heifLibrary().heif_nclx_color_profile_free(n);
    }
};
struct OptionsDeleter {
    void operator()(heif_encoding_options* o) const { heifLibrary().heif_encoding_options_free(o); }
};

// Returns true when e is an error, after writing what plus libheif's message to failure; false
// when e is Ok.
bool failed(heif_error e, const char* what, std::string* failure) {
    if (e.code == heif_error_Ok) return false;
    *failure = std::string(what) + " (" + heifMessage(e.message) + ").";
    return true;
}

// Output FILE for the write callback, with whether the last write succeeded.
struct WriteTarget {
    std::FILE* file;
    bool ok = true;
};

// libheif writer callback: writes all the bytes and turns a failed writeAll into an encoding
// error.
heif_error writeToFile(heif_context*, const void* data, size_t size, void* userdata) {
    auto* target = static_cast<WriteTarget*>(userdata);
    target->ok = writeAll(target->file, data, size);
    heif_error e{target->ok ? heif_error_Ok : heif_error_Encoding_error, heif_suberror_Unspecified,
                 target->ok ? "" : "write error"};
    return e;
}

// 16 bits to kDeepBits, rounded to the nearest.
std::uint16_t deepSample(const std::uint8_t* src) {
    // Largest sample at kDeepBits, 1023 for 10 bits.
    constexpr std::uint32_t kMax = (1u << kDeepBits) - 1;
    std::uint16_t v;
    std::memcpy(&v, src, 2);
    // Rounded scaling: 65535 → 1023, 32768 → 512; the product fits in 32 bits (at most 65535 ×
    // 1023).
    return static_cast<std::uint16_t>((v * kMax + 32767u) / 65535u);
}

// The pixels as a libheif image: interleaved RGB(A), 8 bits or kDeepBits, which libheif turns
// into YCbCr. Lossless images are given as 4:4:4 planes with G, B and R in Y, Cb and Cr (the
// identity matrix the file declares), so that no colour conversion touches them.
heif_image* makeImage(RowConverter& rows, bool lossless, std::string* failure) {
    // The converter's target layout decides alpha and depth; U16 samples are stored at kDeepBits.
    const PackedLayout& layout = rows.target();
    const bool alpha = layout.alpha;
    const bool deep = layout.sample == Sample::U16;
    const int bits = deep ? kDeepBits : 8;
    const heif_chroma chroma =
        lossless ? heif_chroma_444
        : deep   ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                 : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const int w = static_cast<int>(rows.width()), h = static_cast<int>(rows.height());
    heif_image* raw = nullptr;
    // Lossless images are created as YCbCr 4:4:4 so each channel gets its own plane.
    if (failed(heifLibrary().heif_image_create(
                   w, h, lossless ? heif_colorspace_YCbCr : heif_colorspace_RGB, chroma, &raw),
               "The image could not be prepared for encoding", failure))
        return nullptr;
    std::unique_ptr<heif_image, ImageDeleter> image(raw);
    // Planes in the order of the interleaved samples (R, G, B, A).
    std::vector<heif_channel> channels;
    if (lossless) {
        // Order follows the interleaved samples: R goes to Cr, G to Y, B to Cb, which is the GBR
        // identity matrix set later.
        channels = {heif_channel_Cr, heif_channel_Y, heif_channel_Cb};
        if (alpha) channels.push_back(heif_channel_Alpha);
    } else {
        channels = {heif_channel_interleaved};
    }
    std::vector<std::uint8_t*> planes;
    std::vector<int> strides;
    for (heif_channel c : channels) {
        int stride = 0;
        // Each plane holds w × h samples at the chosen bit depth; the stride comes back from
        // libheif.
        if (failed(heifLibrary().heif_image_add_plane(raw, c, w, h, bits),
                   "There is not enough memory to encode the image", failure))
            return nullptr;
        std::uint8_t* plane = heifLibrary().heif_image_get_plane(raw, c, &stride);
        if (!plane) {
            *failure = "There is not enough memory to encode the image.";
            return nullptr;
        }
        planes.push_back(plane);
        strides.push_back(stride);
    }
    // Samples per pixel, 3 or 4, the same count as the planes in the lossless case.
    const auto n = static_cast<std::size_t>(layout.channels());
    const std::size_t width = static_cast<std::size_t>(w);
    const std::size_t bytes = deep ? 2 : 1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = rows.row(static_cast<std::uint64_t>(y));
        const auto row = static_cast<std::size_t>(y);
        if (!lossless) {
            std::uint8_t* dst = planes[0] + row * static_cast<std::size_t>(strides[0]);
            if (!deep) {
                // 8-bit lossy rows are copied unchanged into the interleaved plane.
                std::memcpy(dst, src, width * n);
                continue;
            }
            for (std::size_t i = 0; i < width * n; ++i) {
                const std::uint16_t v = deepSample(src + 2 * i);
                std::memcpy(dst + 2 * i, &v, 2);
            }
            continue;
        }
        for (std::size_t k = 0; k < n; ++k) {
            std::uint8_t* dst = planes[k] + row * static_cast<std::size_t>(strides[k]);
            for (std::size_t x = 0; x < width; ++x) {
                // Sample k of pixel x, e.g. with 4 channels at 16 bits, pixel 2's G starts at (2 ×
                // 4 + 1) × 2 = 18 bytes.
                const std::uint8_t* s = src + (x * n + k) * bytes;
                if (!deep) {
                    dst[x] = *s;
                } else {
                    const std::uint16_t v = deepSample(s);
                    std::memcpy(dst + 2 * x, &v, 2);
                }
            }
        }
    }
    // Conversion failure is checked once, after every row has been read.
    if (rows.failed()) {
        *failure = "The pixels could not be converted.";
        return nullptr;
    }
    // Ownership passes to the caller, which must release it.
    return image.release();
}

// Sets up the encoder (quality, chroma, speed, threads), encodes one image with its colour
// description, adds EXIF and XMP, then writes the context to the job's file.
bool encodeHeif(EncodeJob& job, heif_compression_format format, std::string* failure) {
    RowConverter& rows = *job.rows;
    const EncodeOptions& options = *job.options;
    const bool avif = format == heif_compression_AV1;
    // libheif takes sizes as int.
    if (rows.width() > 0x7FFFFFFF || rows.height() > 0x7FFFFFFF) {
        *failure = "The image is too large for HEIF.";
        return false;
    }
    std::string why;
    if (!openHeifLibrary(why)) {
        *failure = std::string(avif ? "AVIF" : "HEIC") + " images cannot be written: " + why + ".";
        return false;
    }
    std::unique_ptr<heif_context, ContextDeleter> ctx(heifLibrary().heif_context_alloc());
    if (!ctx) {
        *failure = "There is not enough memory to encode the image.";
        return false;
    }
    heif_encoder* rawEncoder = nullptr;
    if (failed(heifLibrary().heif_context_get_encoder_for_format(ctx.get(), format, &rawEncoder),
               avif ? "No AV1 encoder is available" : "No HEVC encoder is available", failure))
        return false;
    std::unique_ptr<heif_encoder, EncoderDeleter> encoder(rawEncoder);
    heif_encoder* e = encoder.get();
    // Full chroma for lossless or quality at or above kFullChromaQuality, otherwise 4:2:0.
    const bool fullChroma = options.lossless || options.quality >= kFullChromaQuality;
    const double quality = encoderQuality(
        *outputFormatNumbered(avif ? OutputFormatNumber::kAVIF : OutputFormatNumber::kHEIC),
        options.quality);
    // The mapped quality is passed as a rounded percentage, e.g. 0.75 → 75.
    if (failed(options.lossless ? heifLibrary().heif_encoder_set_lossless(e, 1)
                                : heifLibrary().heif_encoder_set_lossy_quality(
                                      e, static_cast<int>(std::lround(quality * 100.0))),
               "The encoder refused the quality", failure) ||
        failed(heifLibrary().heif_encoder_set_parameter_string(e, "chroma",
                                                               fullChroma ? "444" : "420"),
               "The encoder refused the chroma setting", failure))
        return false;
    // Each job of a batch gets its share of the cores (the same limit as the pixel kernels).
    const int threads = std::max(1, concurrentApplyThreadLimit());
    if (avif) {
        if (failed(heifLibrary().heif_encoder_set_parameter_integer(e, "speed", kAomSpeed),
                   "The encoder refused the speed", failure))
            return false;
        // Thread counts are set without checking the result.
        heifLibrary().heif_encoder_set_parameter_integer(e, "threads", threads);
    } else {
        if (failed(heifLibrary().heif_encoder_set_parameter_string(e, "preset", kX265Preset),
                   "The encoder refused the speed", failure))
            return false;
        // x265 thread pool size, passed as text.
        const std::string pools = "x265:pools";
        heifLibrary().heif_encoder_set_parameter_string(e, pools.c_str(),
                                                        std::to_string(threads).c_str());
    }

    std::unique_ptr<heif_image, ImageDeleter> image(makeImage(rows, options.lossless, failure));
    if (!image) return false;
    const Data& icc = rows.profile();
    // The ICC profile is attached only when asked for and the converter has one.
    if (options.embedProfile && !icc.empty() &&
        failed(heifLibrary().heif_image_set_raw_color_profile(image.get(), "prof", icc.data(),
                                                              icc.size()),
               "The colour profile could not be written", failure))
        return false;
    // Lossless stores R, G and B as they are (identity matrix, 4:4:4); lossy uses BT.601 as the
    // decoders assume when nothing is said, full range.
    std::unique_ptr<heif_color_profile_nclx, NclxDeleter> nclx(
        heifLibrary().heif_nclx_color_profile_alloc());
    if (!nclx) {
        *failure = "There is not enough memory to encode the image.";
        return false;
    }
    // The identity matrix (RGB_GBR) pairs with makeImage's GBR planes; lossy pixels are converted
    // with BT.601.
    nclx->matrix_coefficients = options.lossless ? heif_matrix_coefficients_RGB_GBR
                                                 : heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->full_range_flag = 1;
    if (failed(heifLibrary().heif_image_set_nclx_color_profile(image.get(), nclx.get()),
               "The colour description could not be written", failure))
        return false;
    std::unique_ptr<heif_encoding_options, OptionsDeleter> encoding(
        heifLibrary().heif_encoding_options_alloc());
    // Alpha is saved only when the target layout has it.
    encoding->save_alpha_channel = rows.target().alpha ? 1 : 0;
    encoding->output_nclx_profile = nclx.get();
    // Both an ICC and an nclx colour box are written when a profile is present.
    encoding->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
    heif_image_handle* rawHandle = nullptr;
    if (failed(heifLibrary().heif_context_encode_image(ctx.get(), image.get(), e, encoding.get(),
                                                       &rawHandle),
               avif ? "AVIF encoding failed" : "HEIC encoding failed", failure))
        return false;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    // The source pixels are freed once encoded; the context holds the encoded image.
    image.reset();

    Data exif;
    std::string xmp;
    // Metadata is gathered after encoding, since the items are attached to the new handle.
    if (!jobMetadata(job, &exif, &xmp, failure)) return false;
    if (!exif.empty() &&
        failed(heifLibrary().heif_context_add_exif_metadata(ctx.get(), handle.get(), exif.data(),
                                                            static_cast<int>(exif.size())),
               "The EXIF metadata could not be written", failure))
        return false;
    if (!xmp.empty() &&
        failed(heifLibrary().heif_context_add_XMP_metadata(ctx.get(), handle.get(), xmp.data(),
                                                           static_cast<int>(xmp.size())),
               "The XMP metadata could not be written", failure))
        return false;

    WriteTarget target{job.file};
    // Writer interface version 1 with the FILE callback.
    heif_writer writer{1, &writeToFile};
    if (failed(heifLibrary().heif_context_write(ctx.get(), &writer, &target),
               avif ? "AVIF encoding failed" : "HEIC encoding failed", failure))
        return false;
    return true;
}

}  // namespace

// 8-bit sources stay 8-bit; every other sample type is encoded from 16-bit RGB.
LayoutChoice heicLayout(const PackedLayout& source) {
    LayoutChoice c;
    c.layout.model = ColorModel::RGB;
    c.layout.sample = source.sample == Sample::U8 ? Sample::U8 : Sample::U16;
    c.layout.alpha = source.alpha;
    return c;
}

LayoutChoice avifLayout(const PackedLayout& source) {
    // libheif 1.15 with aom 3.6 (Debian 12) aborts the process on AV1 deeper than 8 bits.
    LayoutChoice c = heicLayout(source);
    // AVIF is always given 8-bit samples.
    c.layout.sample = Sample::U8;
    return c;
}

// AVIF uses the AV1 encoder.
bool encodeAvif(EncodeJob& job, std::string* failure) {
    return encodeHeif(job, heif_compression_AV1, failure);
}

// HEIC uses the HEVC encoder.
bool encodeHeic(EncodeJob& job, std::string* failure) {
    return encodeHeif(job, heif_compression_HEVC, failure);
}

}  // namespace lvp::imageio
