// JPEG 2000 (JP2) writer over OpenJPEG: gray or RGB, with or without alpha, 8 or 16 bits; lossless
// at quality 1, otherwise the 9/7 wavelet aimed at a quality-derived PSNR; ICC profile.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <openjpeg.h>

#include "platform/imageio/ImageEncoder.hpp"

namespace lvp::imageio {

namespace {

extern "C" void opjError(const char* msg, void* user) {
    auto* text = static_cast<std::string*>(user);
    if (text->empty() && msg) {
        *text = msg;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
    }
}
extern "C" void opjQuiet(const char*, void*) {}

extern "C" OPJ_SIZE_T opjWrite(void* buffer, OPJ_SIZE_T bytes, void* user) {
    const std::size_t n = std::fwrite(buffer, 1, bytes, static_cast<std::FILE*>(user));
    return n == bytes ? n : static_cast<OPJ_SIZE_T>(-1);
}
extern "C" OPJ_OFF_T opjSkip(OPJ_OFF_T bytes, void* user) {
    return std::fseek(static_cast<std::FILE*>(user), static_cast<long>(bytes), SEEK_CUR) == 0
               ? bytes
               : -1;
}
extern "C" OPJ_BOOL opjSeek(OPJ_OFF_T offset, void* user) {
    return std::fseek(static_cast<std::FILE*>(user), static_cast<long>(offset), SEEK_SET) == 0;
}

struct Codec {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~Codec() {
        if (stream) opj_stream_destroy(stream);
        if (codec) opj_destroy_codec(codec);
        if (image) opj_image_destroy(image);
    }
};

// Quality 0..1 to a target PSNR in dB: 0.8 gives about 41 dB, a good photographic quality.
float psnrFor(double quality) {
    return static_cast<float>(25.0 + 20.0 * quality);
}

}  // namespace

LayoutChoice jpeg2000Layout(const PackedLayout& source) {
    LayoutChoice c;
    const bool gray = source.model == ColorModel::Monochrome;
    c.layout.model = gray ? ColorModel::Monochrome : ColorModel::RGB;
    c.layout.sample = source.sample == Sample::U8 ? Sample::U8 : Sample::U16;
    c.layout.alpha = source.alpha;
    // A JP2 declares alpha only next to an enumerated colour space (sRGB or gray), not next to an
    // ICC profile, so RGB with alpha goes to sRGB.
    c.toSRGB = source.alpha && !gray;
    return c;
}

bool encodeJpeg2000(EncodeJob& job, std::string* failure) {
    RowConverter& rows = *job.rows;
    const PackedLayout& layout = rows.target();
    const std::uint64_t w = rows.width(), h = rows.height();
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
        *failure = "The image is too large for JPEG 2000.";
        return false;
    }
    const int channels = layout.channels();
    const int precision = layout.bitsPerSample();
    const bool gray = layout.model == ColorModel::Monochrome;

    std::vector<opj_image_cmptparm_t> params(static_cast<std::size_t>(channels));
    for (opj_image_cmptparm_t& p : params) {
        std::memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(w);
        p.h = static_cast<OPJ_UINT32>(h);
        p.prec = static_cast<OPJ_UINT32>(precision);
        p.sgnd = 0;
    }
    Codec c;
    c.image = opj_image_create(static_cast<OPJ_UINT32>(channels), params.data(),
                               gray ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!c.image) {
        *failure = "JPEG 2000 encoding failed: out of memory.";
        return false;
    }
    opj_image_t* image = c.image;
    image->x0 = image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(w);
    image->y1 = static_cast<OPJ_UINT32>(h);
    if (layout.alpha) image->comps[channels - 1].alpha = 1;
    // The ICC profile is added afterwards by the metadata writer: OpenJPEG 2.5.0 asserts when
    // asked to write one (fixed upstream later).

    // OpenJPEG wants one plane of 32-bit integers per component.
    const std::size_t width = static_cast<std::size_t>(w);
    for (std::uint64_t y = 0; y < h; ++y) {
        const std::uint8_t* src = rows.row(y);
        const std::size_t base = static_cast<std::size_t>(y) * width;
        for (int ch = 0; ch < channels; ++ch) {
            OPJ_INT32* dst = image->comps[ch].data + base;
            if (precision == 8) {
                for (std::size_t x = 0; x < width; ++x)
                    dst[x] =
                        src[x * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)];
            } else {
                for (std::size_t x = 0; x < width; ++x) {
                    std::uint16_t v;
                    std::memcpy(&v,
                                src + (x * static_cast<std::size_t>(channels) +
                                       static_cast<std::size_t>(ch)) *
                                          2,
                                2);
                    dst[x] = v;
                }
            }
        }
    }

    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    const double q = std::clamp(job.options->quality, 0.0, 1.0);
    cp.tcp_numlayers = 1;
    if (q >= 1.0) {
        cp.irreversible = 0;
        cp.tcp_rates[0] = 0;  // lossless
        cp.cp_disto_alloc = 1;
    } else {
        cp.irreversible = 1;
        cp.cp_fixed_quality = 1;
        cp.tcp_distoratio[0] = psnrFor(q);
    }
    cp.tcp_mct = static_cast<char>(channels >= 3 ? 1 : 0);
    // Each resolution level halves the image; a side must still hold the smallest level.
    int levels = 6;
    const std::uint64_t smallest = std::min(w, h);
    while (levels > 1 && (std::uint64_t{1} << (levels - 1)) > smallest) --levels;
    cp.numresolution = levels;

    std::string message;
    c.codec = opj_create_compress(OPJ_CODEC_JP2);
    if (!c.codec) {
        *failure = "JPEG 2000 encoding failed: out of memory.";
        return false;
    }
    opj_set_error_handler(c.codec, opjError, &message);
    opj_set_warning_handler(c.codec, opjQuiet, nullptr);
    opj_set_info_handler(c.codec, opjQuiet, nullptr);
    bool ok = opj_setup_encoder(c.codec, &cp, image) == OPJ_TRUE;
    if (ok) {
        c.stream = opj_stream_create(1u << 20, OPJ_FALSE);
        ok = c.stream != nullptr;
    }
    if (ok) {
        opj_stream_set_user_data(c.stream, job.file, nullptr);
        opj_stream_set_write_function(c.stream, opjWrite);
        opj_stream_set_skip_function(c.stream, opjSkip);
        opj_stream_set_seek_function(c.stream, opjSeek);
        ok = opj_start_compress(c.codec, image, c.stream) && opj_encode(c.codec, c.stream) &&
             opj_end_compress(c.codec, c.stream);
    }
    if (!ok) {
        *failure = "JPEG 2000 encoding failed: " +
                   (message.empty() ? std::string("write error") : message);
        return false;
    }
    return true;
}

}  // namespace lvp::imageio
