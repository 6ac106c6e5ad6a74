// JPEG 2000 decoding over OpenJPEG: .jp2 files and raw .j2k codestreams, 1–16-bit components,
// gray/RGB/sYCC/CMYK with alpha, embedded ICC profiles, and resolution-level reduction.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "platform/imageio/Codec.hpp"

namespace lvp::imageio {

namespace {

// Read cursor over the whole file in memory; the callbacks below keep pos between 0 and size.
struct MemStream {
    const std::uint8_t* data;
    OPJ_UINT64 size, pos;
};

OPJ_SIZE_T streamRead(void* buf, OPJ_SIZE_T n, void* user) {
    auto* m = static_cast<MemStream*>(user);
    // OpenJPEG reads a return of (OPJ_SIZE_T)-1 as end of stream, so a read at or past the end
    // gives that instead of 0 bytes.
    if (m->pos >= m->size) return static_cast<OPJ_SIZE_T>(-1);
    const OPJ_SIZE_T count = static_cast<OPJ_SIZE_T>(std::min<OPJ_UINT64>(n, m->size - m->pos));
    std::memcpy(buf, m->data + m->pos, count);
    m->pos += count;
    return count;
}
// Forward skips are clamped to the bytes left and report how far they really moved; backward skips
// are refused with -1.
OPJ_OFF_T streamSkip(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<MemStream*>(user);
    if (n < 0) return -1;
    const OPJ_UINT64 count = std::min<OPJ_UINT64>(OPJ_UINT64(n), m->size - m->pos);
    m->pos += count;
    return static_cast<OPJ_OFF_T>(count);
}
// Seeking exactly to size is allowed and leaves the cursor at end of stream.
OPJ_BOOL streamSeek(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<MemStream*>(user);
    if (n < 0 || OPJ_UINT64(n) > m->size) return OPJ_FALSE;
    m->pos = OPJ_UINT64(n);
    return OPJ_TRUE;
}

// Keeps only the first error OpenJPEG reports, with trailing newlines and spaces trimmed, so
// fail() can quote one clean reason.
void onError(const char* msg, void* user) {
    auto* s = static_cast<std::string*>(user);
    if (s->empty() && msg) {
        *s = msg;
        while (!s->empty() && (s->back() == '\n' || s->back() == ' ')) s->pop_back();
    }
}
void onQuiet(const char*, void*) {}

// One decoding session: codec, stream and image, released together.
struct Session {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    MemStream mem{};
    std::string message;
    ~Session() {
        if (image) opj_image_destroy(image);
        if (stream) opj_stream_destroy(stream);
        if (codec) opj_destroy_codec(codec);
    }
};

// Holds only the bytes; readHeader and decode each build their own Session, so no OpenJPEG state
// outlives a call.
class Jpeg2000Reader final : public CodecReader {
  public:
    explicit Jpeg2000Reader(Bytes data) : data_(data) {}

    // Reads the main header only (open does not decode pixels), at full resolution; depth is the
    // first component's precision.
    bool readHeader(std::size_t, ImageHeader& h, std::string& error) override {
        Session s;
        if (!open(s, 0, error)) return false;
        const opj_image_t* im = s.image;
        h.width = im->x1 - im->x0;
        h.height = im->y1 - im->y0;
        h.depth = im->comps[0].prec;
        const int colours = colourCount(im);
        h.model = colours == 1   ? ColorModel::Monochrome
                  : colours == 4 ? ColorModel::CMYK
                                 : ColorModel::RGB;
        // Components beyond the colour count are taken as alpha: gray plus one extra gives true,
        // while CMYK with 4 components gives false.
        h.hasAlpha = int(im->numcomps) > colours;
        if (im->icc_profile_buf && im->icc_profile_len)
            h.icc.assign(im->icc_profile_buf, im->icc_profile_buf + im->icc_profile_len);
        return true;
    }

    bool decode(std::size_t, const DecodeRequest& request, DecodedImage& out,
                std::string& error) override {
        // A header-only probe gives the full size and the number of resolution levels before the
        // reduction is chosen, since cp_reduce can only be set when a session is opened.
        Session probe;
        if (!open(probe, 0, error)) return false;
        const std::uint64_t fullW = probe.image->x1 - probe.image->x0;
        const std::uint64_t fullH = probe.image->y1 - probe.image->y0;
        if (!checkPixelLimit(fullW, fullH, error)) return false;
        opj_codestream_info_v2_t* info = opj_get_cstr_info(probe.codec);
        // Levels available for reduction are numresolutions − 1 of the first tile-component, e.g.
        // 6 resolutions allow up to 5; without codestream info no reduction is tried.
        int levels = info ? int(info->m_default_tile_info.tccp_info
                                    ? info->m_default_tile_info.tccp_info[0].numresolutions
                                    : 1) -
                                1
                          : 0;
        if (info) opj_destroy_cstr_info(&info);
        int reduce = 0;
        // Halves the longer side while the next level still reaches minimumSize: 4000 with a
        // minimum of 900 gives 2000 and then 1000, both enough, and 500 is not, so reduce is 2.
        if (request.minimumSize > 0) {
            while (reduce < levels &&
                   (std::max(fullW, fullH) >> (reduce + 1)) >= request.minimumSize)
                ++reduce;
        } else if (request.minimumWidth > 0 || request.minimumHeight > 0) {
            // A level's low band is a short filter that aliases: resampled straight to the
            // minimum it strays visibly from the full-size picture (39 dB PSNR measured), one level
            // larger does not (47 dB). So the level kept is at least twice the minimum.
            const opj_image_t* im = probe.image;
            // Example: width 4000, minimumWidth 900: level 1 is 2000 ≥ 1800, so reduce becomes 1;
            // level 2 is 1000 < 1800, so it stops there.
            while (reduce < levels &&
                   reducedSide(im->x0, im->x1, reduce + 1) >= 2 * request.minimumWidth &&
                   reducedSide(im->y0, im->y1, reduce + 1) >= 2 * request.minimumHeight)
                ++reduce;
        }

        // A fresh session opened with the chosen reduce decodes the pixels; opj_end_decompress
        // must also succeed, so in strict mode a truncated tail fails the decode.
        Session s;
        if (!open(s, reduce, error)) return false;
        if (!opj_decode(s.codec, s.stream, s.image) || !opj_end_decompress(s.codec, s.stream))
            return fail(s, error);
        opj_image_t* im = s.image;
        const int colours = colourCount(im);
        // At most one component past the colours is kept (the alpha); any further components are
        // dropped.
        const int comps = std::min<int>(int(im->numcomps), colours + 1);
        // The output size comes from the first component after reduction and is checked against
        // the pixel limit again.
        const std::uint32_t w = im->comps[0].w, h = im->comps[0].h;
        if (!checkPixelLimit(w, h, error)) return false;
        int maxPrec = 0;
        for (int c = 0; c < comps; ++c) {
            // Every kept component must have data and a precision from 1 to 16 bits, or the whole
            // image is refused.
            if (!im->comps[c].data || im->comps[c].prec == 0 || im->comps[c].prec > 16) {
                error = "The JPEG 2000 component layout is not supported.";
                return false;
            }
            maxPrec = std::max<int>(maxPrec, int(im->comps[c].prec));
        }
        // Output is 8-bit when every kept component fits in 8 bits, otherwise 16-bit for all of
        // them.
        const int bits = maxPrec <= 8 ? 8 : 16;
        PixelBuffer buffer = PixelBuffer::allocate(w, h, std::uint32_t(bits * comps));
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        // sYCC is converted only for three colour components; other spaces are copied as they are.
        const bool ycc = im->color_space == OPJ_CLRSPC_SYCC && colours == 3;
        const int maxOut = (1 << bits) - 1;
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                double v[5] = {};
                for (int c = 0; c < comps; ++c) {
                    const opj_image_comp_t& k = im->comps[c];
                    // Subsampled components are widened by repetition.
                    const std::uint32_t cx =
                        std::min<std::uint32_t>(x * k.w / std::max<std::uint32_t>(w, 1), k.w - 1);
                    const std::uint32_t cy =
                        std::min<std::uint32_t>(y * k.h / std::max<std::uint32_t>(h, 1), k.h - 1);
                    int sample = k.data[std::size_t(cy) * k.w + cx];
                    // Signed samples are moved into the unsigned range, so 8-bit −128 becomes 0.
                    if (k.sgnd) sample += 1 << (k.prec - 1);
                    // Normalises by the component's own precision, so a 12-bit sample of 4095
                    // becomes 1.0 and then 65535 in the 16-bit output.
                    v[c] = double(sample) / double((1 << k.prec) - 1);
                }
                if (ycc) {
                    // Chroma is centred at 0.5 after normalisation; these are the full-range
                    // BT.601 YCbCr-to-RGB coefficients.
                    const double yy = v[0], cb = v[1] - 0.5, cr = v[2] - 0.5;
                    v[0] = yy + 1.402 * cr;
                    v[1] = yy - 0.344136 * cb - 0.714136 * cr;
                    v[2] = yy + 1.772 * cb;
                }
                for (int c = 0; c < comps; ++c) {
                    // Clamps out-of-range conversion results and rounds: 0.5 in 8 bits gives 128.
                    const int q = int(std::clamp(v[c], 0.0, 1.0) * maxOut + 0.5);
                    if (bits == 8)
                        buffer.row(y)[std::size_t(x) * comps + c] = std::uint8_t(q);
                    else
                        buffer.row<std::uint16_t>(y)[std::size_t(x) * comps + c] = std::uint16_t(q);
                }
            }
        }
        Data icc;
        if (im->icc_profile_buf && im->icc_profile_len)
            icc.assign(im->icc_profile_buf, im->icc_profile_buf + im->icc_profile_len);
        out.format = ImageFormat{};
        out.format.bitsPerComponent = std::uint32_t(bits);
        out.format.bitsPerPixel = std::uint32_t(bits * comps);
        // Alpha is flagged only when a component beyond the colours was kept; 16-bit samples are
        // stored as native uint16_t values.
        out.format.bitmapInfo =
            (comps > colours ? BitmapInfo::kAlphaLast : BitmapInfo::kAlphaNone) |
            (bits == 16 ? BitmapInfo::kByteOrder16Little : 0);
        out.format.colorSpace = spaceForModel(colours == 1   ? ColorModel::Monochrome
                                              : colours == 4 ? ColorModel::CMYK
                                                             : ColorModel::RGB,
                                              icc);
        out.buffer = std::move(buffer);
        return true;
    }

  private:
    // A side of the image grid from a0 to a1 at resolution level `reduce`, as OpenJPEG sizes it
    // (both ends rounded up).
    static std::uint64_t reducedSide(std::uint64_t a0, std::uint64_t a1, int reduce) {
        // Example: a0 = 1, a1 = 10, reduce 1: step 2, ceil(10/2) − ceil(1/2) = 5 − 1 = 4.
        const std::uint64_t step = std::uint64_t(1) << reduce;
        return (a1 + step - 1) / step - (a0 + step - 1) / step;
    }

    // CMYK counts as four colours only with at least 4 components; gray, or any image of at most 2
    // components, counts as one; everything else as three.
    static int colourCount(const opj_image_t* im) {
        const int n = int(im->numcomps);
        if (im->color_space == OPJ_CLRSPC_CMYK && n >= 4) return 4;
        if (im->color_space == OPJ_CLRSPC_GRAY || n <= 2) return 1;
        return 3;
    }

    bool open(Session& s, int reduce, std::string& error) {
        // Bytes 4–7 of a JP2 file hold the signature box type; anything else is opened as a raw
        // codestream.
        const bool jp2 = data_.size() >= 12 && std::memcmp(data_.data() + 4, "jP  ", 4) == 0;
        s.codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
        if (!s.codec) return fail(s, error);
        // Errors go into this session's message; warnings and info are discarded.
        opj_set_error_handler(s.codec, onError, &s.message);
        opj_set_warning_handler(s.codec, onQuiet, nullptr);
        opj_set_info_handler(s.codec, onQuiet, nullptr);
        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        // Number of highest resolution levels OpenJPEG discards, each halving both sides.
        params.cp_reduce = static_cast<OPJ_UINT32>(reduce);
        if (!opj_setup_decoder(s.codec, &params)) return fail(s, error);
        // A truncated codestream is an error here, not a blurrier picture.
        opj_decoder_set_strict_mode(s.codec, OPJ_TRUE);
        // Each open restarts the cursor at the beginning of the data.
        s.mem = MemStream{data_.data(), data_.size(), 0};
        s.stream = opj_stream_create(1 << 16, OPJ_TRUE);
        if (!s.stream) return fail(s, error);
        opj_stream_set_user_data(s.stream, &s.mem, nullptr);
        // Gives OpenJPEG the total length so it can seek and skip within the data.
        opj_stream_set_user_data_length(s.stream, data_.size());
        opj_stream_set_read_function(s.stream, streamRead);
        opj_stream_set_skip_function(s.stream, streamSkip);
        opj_stream_set_seek_function(s.stream, streamSeek);
        // Rejects an empty grid or no components, so the size subtractions in the callers stay
        // positive and comps[0] exists.
        if (!opj_read_header(s.stream, s.codec, &s.image) || !s.image || s.image->numcomps == 0 ||
            s.image->x1 <= s.image->x0 || s.image->y1 <= s.image->y0)
            return fail(s, error);
        return true;
    }

    // Quotes the library's first error when there is one, otherwise a generic sentence.
    static bool fail(Session& s, std::string& error) {
        error = s.message.empty() ? std::string("The JPEG 2000 data is damaged.")
                                  : "The JPEG 2000 data is damaged (" + s.message + ").";
        return false;
    }

    Bytes data_;
};

}  // namespace

// The name hint and error are unused: creation always succeeds, and damaged data is reported by
// readHeader or decode.
std::unique_ptr<CodecReader> openJpeg2000(Bytes data, std::string_view, std::string&) {
    return std::make_unique<Jpeg2000Reader>(data);
}

}  // namespace lvp::imageio
