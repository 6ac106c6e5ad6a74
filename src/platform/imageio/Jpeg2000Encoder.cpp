// JPEG 2000 (JP2) writer over OpenJPEG: gray or RGB, with or without alpha, 8 or 16 bits; lossless
// at quality 1, otherwise the 9/7 wavelet aimed at a quality-derived PSNR; resolution box.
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

void putU16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void putU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t getU32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

// Grid points per metre as N / D * 10^E with 16-bit N and D and a signed byte E, as precise as
// those fields allow (300 dpi = 15000 / 127 * 10^2 exactly).
struct ResolutionTerms {
    unsigned n = 0, d = 127;
    int e = 0;
};

ResolutionTerms resolutionTerms(double dpi) {
    ResolutionTerms t;
    // dpi / 0.0254 = dpi * 5000 / 127
    double scaled = dpi * 5000.0;
    while (scaled > 65535.0 && t.e < 127) scaled /= 10.0, ++t.e;
    while (scaled * 10.0 <= 65535.0 && t.e > -127 && scaled != std::floor(scaled))
        scaled *= 10.0, --t.e;
    t.n = static_cast<unsigned>(std::clamp(std::lround(scaled), 1L, 65535L));
    return t;
}

// A 'res ' superbox: capture ('resc') and default display ('resd') resolution, both the output's
// DPI, since readers differ in which of the two they show.
std::vector<std::uint8_t> resolutionBox(double dpiX, double dpiY) {
    const ResolutionTerms h = resolutionTerms(dpiX), v = resolutionTerms(dpiY);
    std::vector<std::uint8_t> out;
    putU16(out, 0), putU16(out, 8 + 2 * 18);
    out.insert(out.end(), {'r', 'e', 's', ' '});
    for (const char* kind : {"resc", "resd"}) {
        putU16(out, 0), putU16(out, 18);
        out.insert(out.end(), kind, kind + 4);
        putU16(out, v.n), putU16(out, v.d), putU16(out, h.n), putU16(out, h.d);
        out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(v.e)));
        out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(h.e)));
    }
    return out;
}

}  // namespace

// The box goes at the end of the JP2 header box, which precedes the codestream, so the file is
// read back, extended and written again. A header that has one already is left alone.
bool addJpeg2000ResolutionBox(std::FILE* file, double dpiX, double dpiY) {
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file);
    if (size <= 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const std::uint32_t length = getU32(&bytes[at]);
        if (length < 8 || at + length > bytes.size()) return false;
        if (std::memcmp(&bytes[at + 4], "jp2h", 4) == 0) {
            for (std::size_t in = at + 8; in + 8 <= at + length;) {
                const std::uint32_t sub = getU32(&bytes[in]);
                if (std::memcmp(&bytes[in + 4], "res ", 4) == 0) return true;
                if (sub < 8) break;
                in += sub;
            }
            const std::vector<std::uint8_t> box = resolutionBox(dpiX, dpiY);
            putU32(&bytes[at], length + static_cast<std::uint32_t>(box.size()));
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at + length), box.begin(),
                         box.end());
            return std::fseek(file, 0, SEEK_SET) == 0 &&
                   std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                   std::fflush(file) == 0;
        }
        at += length;
    }
    return false;
}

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
    if (q >= 1.0 || job.options->lossless) {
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
    if (ok) {
        opj_stream_destroy(c.stream);  // end_compress has flushed it into the file
        c.stream = nullptr;
        ok = addJpeg2000ResolutionBox(job.file, job.options->dpiX, job.options->dpiY);
    }
    if (!ok) {
        *failure = "JPEG 2000 encoding failed: " +
                   (message.empty() ? std::string("write error") : message);
        return false;
    }
    return true;
}

}  // namespace lvp::imageio
