// JPEG XL writing over libjxl: lossy (distance from quality) or lossless, gray or RGB in 8 or 16
// bits or floats, alpha, the ICC profile, EXIF and XMP boxes; and the lossless recompression of a
// JPEG's coded data, from which the JPEG comes back byte for byte.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/imageio/CodecLibraries.hpp"
#include "platform/imageio/ImageEncoder.hpp"

namespace lvp::imageio {

namespace {

// Encoder effort (1 fastest … 9), measured on 24 MP photos (docs/output-formats.md): 7 is
// libjxl's default; lossless and recompression take 7 as well, which costs little there.
constexpr int kEffort = 7;
// Each call to process output fills at most this much. The chunk is written to the file before the
// next call, so the whole codestream is never held in memory at once.
constexpr std::size_t kOutputChunk = 1u << 20;

// libjxl's mapping of a 0..100 quality to a butteraugli distance (the one its own tool uses):
// 90 → 1.0, visually lossless; 80 → 1.9.
float distanceForQuality(double quality) {
    // `quality` is taken on a 0..1 scale and stretched to 0..100. From 30 up, the distance falls
    // linearly; below 30 a quadratic takes over and meets it at 30 (both give 6.4). Examples: 0.5
    // gives 4.6, 1.0 gives 0.1, and 0 gives 25.
    const double q = std::clamp(quality * 100.0, 0.0, 100.0);
    const double d =
        q >= 30 ? 0.1 + (100 - q) * 0.09 : 53.0 / 3000.0 * q * q - 23.0 / 20.0 * q + 25;
    return static_cast<float>(std::clamp(d, 0.0, 25.0));
}

// Owns the encoder and its thread runner for one output. `start` must succeed first; the caller
// then sets up `enc` and closes its input; `finish` then drains the output to the file.
struct Encoder {
    JxlEncoderOwner enc;
    JxlRunnerOwner runner;

    bool start(std::string* failure) {
        std::string why;
        if (!openJxlLibrary(why)) {
            *failure = "JPEG XL images cannot be written: " + why + ".";
            return false;
        }
        enc.reset(jxlLibrary().JxlEncoderCreate(nullptr));
        if (!enc) {
            *failure = "There is not enough memory to encode the image.";
            return false;
        }
        // Each job of a batch gets its share of the cores (the same limit as the pixel kernels).
        const auto threads = static_cast<std::size_t>(std::max(1, concurrentApplyThreadLimit()));
        // With a single thread no runner is created, and libjxl works on the calling thread.
        if (threads > 1) {
            runner.reset(jxlLibrary().JxlThreadParallelRunnerCreate(nullptr, threads));
            if (!runner || jxlLibrary().JxlEncoderSetParallelRunner(
                               enc.get(), jxlLibrary().JxlThreadParallelRunner, runner.get()) !=
                               JXL_ENC_SUCCESS) {
                *failure = "JPEG XL encoding failed (no threads).";
                return false;
            }
        }
        return true;
    }

    // Runs the encoder, writing what it makes to `file` as it goes.
    bool finish(std::FILE* file, std::string* failure) {
        std::vector<std::uint8_t> chunk(kOutputChunk);
        for (;;) {
            std::uint8_t* next = chunk.data();
            std::size_t available = chunk.size();
            const JxlEncoderStatus status =
                jxlLibrary().JxlEncoderProcessOutput(enc.get(), &next, &available);
            if (status == JXL_ENC_ERROR) {
                *failure = "JPEG XL encoding failed.";
                return false;
            }
            if (!writeAll(file, chunk.data(), static_cast<std::size_t>(next - chunk.data()))) {
                *failure = "JPEG XL encoding failed: write error";
                return false;
            }
            if (status == JXL_ENC_SUCCESS) return true;
        }
    }
};

// A zero-size box is not added at all and counts as success, so callers can pass an empty Exif or
// XMP block unchecked. Boxes are stored uncompressed.
bool addBox(JxlEncoder* enc, const char* type, const std::uint8_t* bytes, std::size_t size) {
    JxlBoxType box;
    std::copy(type, type + 4, box);
    return size == 0 ||
           jxlLibrary().JxlEncoderAddBox(enc, box, bytes, size, JXL_FALSE) == JXL_ENC_SUCCESS;
}

}  // namespace

// Every non-gray model is written as RGB; the sample type and alpha are kept from the source.
LayoutChoice jxlLayout(const PackedLayout& source) {
    LayoutChoice c;
    const bool gray = source.model == ColorModel::Monochrome;
    c.layout.model = gray ? ColorModel::Monochrome : ColorModel::RGB;
    c.layout.sample = source.sample;
    c.layout.alpha = source.alpha;
    return c;
}

bool encodeJxl(EncodeJob& job, std::string* failure) {
    RowConverter& rows = *job.rows;
    const EncodeOptions& options = *job.options;
    const PackedLayout& layout = rows.target();
    // Both sides are capped at 2^30, so the 32-bit casts below cannot truncate.
    if (rows.width() > (1u << 30) || rows.height() > (1u << 30)) {
        *failure = "The image is too large for JPEG XL.";
        return false;
    }
    Encoder e;
    if (!e.start(failure)) return false;
    JxlEncoder* enc = e.enc.get();

    JxlBasicInfo info;
    jxlLibrary().JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(rows.width());
    info.ysize = static_cast<std::uint32_t>(rows.height());
    info.bits_per_sample = static_cast<std::uint32_t>(layout.bitsPerSample());
    // Floats are declared as 32-bit samples with 8 exponent bits, the single-precision layout;
    // integers have none.
    info.exponent_bits_per_sample = layout.sample == Sample::F32 ? 8 : 0;
    info.num_color_channels = static_cast<std::uint32_t>(layout.colorChannels());
    // Alpha is extra channel 0, with the same depth and float layout as the colour channels.
    if (layout.alpha) {
        info.num_extra_channels = 1;
        info.alpha_bits = info.bits_per_sample;
        info.alpha_exponent_bits = info.exponent_bits_per_sample;
    }
    // Lossless keeps the samples in their own space; lossy codes them in XYB.
    info.uses_original_profile = options.lossless ? JXL_TRUE : JXL_FALSE;
    info.orientation = JXL_ORIENT_IDENTITY;
    const Data& icc = rows.profile();
    // Without a profile to embed, the image is tagged sRGB (gray sRGB for monochrome), so the
    // colour space is always set one way or the other.
    const bool embedIcc = options.embedProfile && !icc.empty();
    Data exif;
    std::string xmp;
    if (!jobMetadata(job, &exif, &xmp, failure)) return false;
    const bool boxes = !exif.empty() || !xmp.empty();
    // The container and boxes are requested only when there is metadata, so an image without EXIF
    // or XMP is written without them.
    if ((boxes && (jxlLibrary().JxlEncoderUseContainer(enc, JXL_TRUE) != JXL_ENC_SUCCESS ||
                   jxlLibrary().JxlEncoderUseBoxes(enc) != JXL_ENC_SUCCESS)) ||
        jxlLibrary().JxlEncoderSetBasicInfo(enc, &info) != JXL_ENC_SUCCESS) {
        *failure = "JPEG XL encoding failed (the image layout was refused).";
        return false;
    }
    if (layout.alpha) {
        JxlExtraChannelInfo alpha;
        jxlLibrary().JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &alpha);
        alpha.bits_per_sample = info.alpha_bits;
        alpha.exponent_bits_per_sample = info.alpha_exponent_bits;
        if (jxlLibrary().JxlEncoderSetExtraChannelInfo(enc, 0, &alpha) != JXL_ENC_SUCCESS) {
            *failure = "JPEG XL encoding failed (the alpha channel was refused).";
            return false;
        }
    }
    bool colour = false;
    if (embedIcc) {
        colour =
            jxlLibrary().JxlEncoderSetICCProfile(enc, icc.data(), icc.size()) == JXL_ENC_SUCCESS;
    } else {
        JxlColorEncoding srgb;
        jxlLibrary().JxlColorEncodingSetToSRGB(&srgb, layout.model == ColorModel::Monochrome);
        colour = jxlLibrary().JxlEncoderSetColorEncoding(enc, &srgb) == JXL_ENC_SUCCESS;
    }
    if (!colour) {
        *failure = "JPEG XL encoding failed (the colour profile was refused).";
        return false;
    }
    if (boxes) {
        // The EXIF box starts with the offset of the TIFF header: 0, it follows at once.
        Data exifBox(4, 0);
        exifBox.insert(exifBox.end(), exif.begin(), exif.end());
        // With no EXIF, the size passed is 0, so only the XMP box is added. Example: 1000 bytes of
        // TIFF data give a 1004-byte box.
        if (!addBox(enc, "Exif", exifBox.data(), exif.empty() ? 0 : exifBox.size()) ||
            !addBox(enc, "xml ", reinterpret_cast<const std::uint8_t*>(xmp.data()), xmp.size())) {
            *failure = "The JPEG XL metadata could not be written.";
            return false;
        }
        // Closing the boxes tells the encoder no more metadata will come.
        jxlLibrary().JxlEncoderCloseBoxes(enc);
    }

    JxlEncoderFrameSettings* frame = jxlLibrary().JxlEncoderFrameSettingsCreate(enc, nullptr);
    if (!frame ||
        jxlLibrary().JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT,
                                                      kEffort) != JXL_ENC_SUCCESS ||
        (options.lossless ? jxlLibrary().JxlEncoderSetFrameLossless(frame, JXL_TRUE)
                          : jxlLibrary().JxlEncoderSetFrameDistance(
                                frame, distanceForQuality(encoderQuality(
                                           *outputFormatNumbered(OutputFormatNumber::kJPEGXL),
                                           options.quality)))) != JXL_ENC_SUCCESS) {
        *failure = "JPEG XL encoding failed (the settings were refused).";
        return false;
    }
    // The whole converted image is held in memory. An empty result means either conversion failed
    // or allocation failed, and `rows.failed()` tells the two apart for the message.
    const std::vector<std::uint8_t> pixels = wholeImage(rows);
    if (pixels.empty()) {
        *failure = rows.failed() ? "The pixels could not be converted."
                                 : "There is not enough memory to encode the image.";
        return false;
    }
    // The channel count and sample type match the layout set in the basic info, interleaved in
    // native byte order with no row padding.
    const JxlPixelFormat format{static_cast<std::uint32_t>(layout.channels()),
                                layout.sample == Sample::U8    ? JXL_TYPE_UINT8
                                : layout.sample == Sample::U16 ? JXL_TYPE_UINT16
                                                               : JXL_TYPE_FLOAT,
                                JXL_NATIVE_ENDIAN, 0};
    if (jxlLibrary().JxlEncoderAddImageFrame(frame, &format, pixels.data(), pixels.size()) !=
        JXL_ENC_SUCCESS) {
        *failure = "JPEG XL encoding failed (the pixels were refused).";
        return false;
    }
    // No more frames or boxes follow; `finish` can then run to completion.
    jxlLibrary().JxlEncoderCloseInput(enc);
    return e.finish(job.file, failure);
}

// The JPEG's coded data is stored as it is, not decoded to pixels. The reconstruction data lets
// the original file be rebuilt from the output. A JPEG the encoder cannot take fails with its own
// message.
bool recompressJpegToJxl(std::span<const std::uint8_t> jpeg, std::FILE* file,
                         std::string* failure) {
    Encoder e;
    if (!e.start(failure)) return false;
    JxlEncoder* enc = e.enc.get();
    // The container carries the reconstruction data ("jbrd") and the JPEG's EXIF and XMP boxes.
    if (jxlLibrary().JxlEncoderUseContainer(enc, JXL_TRUE) != JXL_ENC_SUCCESS ||
        jxlLibrary().JxlEncoderStoreJPEGMetadata(enc, JXL_TRUE) != JXL_ENC_SUCCESS) {
        *failure = "JPEG XL encoding failed.";
        return false;
    }
    JxlEncoderFrameSettings* frame = jxlLibrary().JxlEncoderFrameSettingsCreate(enc, nullptr);
    if (!frame || jxlLibrary().JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT,
                                                                kEffort) != JXL_ENC_SUCCESS) {
        *failure = "JPEG XL encoding failed (the settings were refused).";
        return false;
    }
    if (jxlLibrary().JxlEncoderAddJPEGFrame(frame, jpeg.data(), jpeg.size()) != JXL_ENC_SUCCESS) {
        *failure = "This JPEG cannot be recompressed into JPEG XL.";
        return false;
    }
    jxlLibrary().JxlEncoderCloseInput(enc);
    return e.finish(file, failure);
}

}  // namespace lvp::imageio
