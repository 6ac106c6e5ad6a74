// PNG decoding over libpng: 1–16-bit gray, RGB, palette and alpha; iCCP, sRGB, gAMA, cHRM, pHYs,
// tIME, eXIf and text chunks.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/imageio/Codec.hpp"
#include "platform/imageio/MetadataMapping.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp::imageio {

namespace {

// Plain data shared with libpng; the functions that setjmp hold no C++ objects.
struct PngJob {
    // libpng's read and info structs, both null until pngOpen creates them. pngClose resets them
    // to null, so closing twice is harmless.
    png_structp png;
    png_infop info;
    const unsigned char* data;
    std::size_t size;
    // The read offset into data; pngRead keeps pos no greater than size.
    std::size_t pos;
    // Error text from pngError. It stays empty when a failure came without a libpng error, such as
    // a null struct from png_create_read_struct.
    char message[256];
    // IHDR and friends, copied out inside the guarded function.
    png_uint_32 width, height;
    int bitDepth, colorType, interlace;
    int hasTRNS;
    // Points into libpng's info struct and is valid only until pngClose; readers copy it out
    // before then.
    png_bytep icc;
    png_uint_32 iccLength;
    int hasSRGB, srgbIntent;
    int hasGamma;
    double gamma;
    int hasCHRM;
    double chrm[8];
    int hasPHYs;
    png_uint_32 physX, physY;
    int physUnit;
    int hasTime;
    png_time time;
    png_bytep exif;
    png_uint_32 exifLength;
    // At most 256; palette holds three bytes per entry: red, green, blue.
    int paletteCount;
    unsigned char palette[256 * 3];
    // Decoding.
    int wantIndices;
    // When set, pngPrepare adds a 0xFF filler byte after each pixel.
    int alphaSlot;  // 8-bit RGB given an opaque alpha byte (RGBA)
    // Row pointers for png_read_image, owned by the caller of pngReadRows.
    unsigned char** rows;
    // The channel count and bit depth after pngPrepare's transforms, as reported once
    // png_read_update_info has run.
    png_uint_32 outChannels, outDepth;
};

// The error handler installed by pngOpen. It keeps the message for fail() and unwinds to the
// setjmp of whichever guarded function is running, which then returns -1.
void pngError(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    // Jump ourselves: returning would make libpng print the message before jumping.
    png_longjmp(png, 1);
}
// Warnings are dropped.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // Reading past the data becomes a libpng error through pngError. Since pos never exceeds size,
    // the subtraction cannot wrap.
    if (length > job->size - job->pos) png_error(png, "Unexpected end of PNG data");
    std::memcpy(out, job->data + job->pos, length);
    job->pos += length;
}

int pngOpen(PngJob* job) {
    // job is both the error pointer and, once set below, the I/O pointer, so both callbacks find
    // it.
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, pngError, pngWarning);
    if (!job->png) return -1;
    job->info = png_create_info_struct(job->png);
    if (!job->info) return -1;
    // Each guarded function sets its own jump point; a libpng error in any call below returns -1
    // from here.
    if (setjmp(png_jmpbuf(job->png))) return -1;
    png_set_read_fn(job->png, job, pngRead);
    // Lifts libpng's default cap on width and height; the pixel count is checked instead by
    // checkPixelLimit in prepare.
    png_set_user_limits(job->png, 0x7fffffff, 0x7fffffff);
    png_read_info(job->png, job->info);
    png_get_IHDR(job->png, job->info, &job->width, &job->height, &job->bitDepth, &job->colorType,
                 &job->interlace, nullptr, nullptr);
    job->hasTRNS = png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0;
    // compression is only an out-argument for png_get_iCCP and is not used.
    png_charp name;
    int compression;
    if (png_get_iCCP(job->png, job->info, &name, &compression, &job->icc, &job->iccLength) == 0) {
        job->icc = nullptr;
        job->iccLength = 0;
    }
    job->hasSRGB = png_get_sRGB(job->png, job->info, &job->srgbIntent) != 0;
    job->hasGamma = png_get_gAMA(job->png, job->info, &job->gamma) != 0;
    job->hasCHRM = png_get_cHRM(job->png, job->info, &job->chrm[0], &job->chrm[1], &job->chrm[2],
                                &job->chrm[3], &job->chrm[4], &job->chrm[5], &job->chrm[6],
                                &job->chrm[7]) != 0;
    job->hasPHYs = png_get_pHYs(job->png, job->info, &job->physX, &job->physY, &job->physUnit) != 0;
    png_timep t;
    // The tIME pointer belongs to libpng, so its fields are copied by value.
    job->hasTime = png_get_tIME(job->png, job->info, &t) != 0;
    if (job->hasTime) job->time = *t;
    if (png_get_eXIf_1(job->png, job->info, &job->exifLength, &job->exif) == 0) {
        job->exif = nullptr;
        job->exifLength = 0;
    }
    png_colorp palette;
    int count = 0;
    if (png_get_PLTE(job->png, job->info, &palette, &count) != 0) {
        // Capped so that the 768-byte palette array cannot overflow.
        job->paletteCount = count > 256 ? 256 : count;
        for (int i = 0; i < job->paletteCount; ++i) {
            job->palette[i * 3] = palette[i].red;
            job->palette[i * 3 + 1] = palette[i].green;
            job->palette[i * 3 + 2] = palette[i].blue;
        }
    }
    return 0;
}

int pngPrepare(PngJob* job) {
    if (setjmp(png_jmpbuf(job->png))) return -1;
    png_structp png = job->png;
    // Indexed output keeps one palette index per byte, with png_set_packing spreading 1-, 2- and
    // 4-bit indices. Otherwise the palette is expanded to RGB and tRNS to an alpha channel.
    if (job->colorType == PNG_COLOR_TYPE_PALETTE) {
        if (job->wantIndices) {
            png_set_packing(png);
        } else {
            png_set_palette_to_rgb(png);
            if (job->hasTRNS) png_set_tRNS_to_alpha(png);
        }
    } else {
        if (job->colorType == PNG_COLOR_TYPE_GRAY && job->bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (job->hasTRNS) png_set_tRNS_to_alpha(png);
    }
    // PNG stores 16-bit samples big-endian; swapping them gives the little-endian order that
    // prepare declares with kByteOrder16Little.
    if (job->bitDepth == 16) png_set_swap(png);
    if (job->alphaSlot) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Lets png_read_image run every Adam7 pass into the full rows.
    png_set_interlace_handling(png);
    // Applies the transforms to info, so the channels and depth read below describe the rows as
    // delivered.
    png_read_update_info(png, job->info);
    job->outChannels = png_get_channels(png, job->info);
    job->outDepth = png_get_bit_depth(png, job->info);
    return 0;
}

int pngReadRows(PngJob* job) {
    if (setjmp(png_jmpbuf(job->png))) return -1;
    // Fills all rows at once, which also works for interlaced images.
    png_read_image(job->png, job->rows);
    return 0;
}

// The next row of a non-interlaced image.
int pngReadRow(PngJob* job, unsigned char* row) {
    if (setjmp(png_jmpbuf(job->png))) return -1;
    // Called once per row, in order; interlaced images never reach here because decodeRows refuses
    // them.
    png_read_row(job->png, row, nullptr);
    return 0;
}

void pngClose(PngJob* job) {
    // info is passed to the destroy call only when it was created.
    if (job->png) png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
    job->png = nullptr;
    job->info = nullptr;
}

struct JobGuard {
    PngJob* job;
    // Closes the job on every return path unless job has been cleared, as decodeRows does when it
    // hands the job to PngRows.
    ~JobGuard() {
        if (job) pngClose(job);
    }
};

// A big-endian 32-bit read, the byte order of PNG chunk lengths.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Latin-1 code points map one to one onto Unicode: bytes below 0x80 are copied and the others take
// two bytes, so 0xE9 becomes 0xC3 0xA9.
std::string latin1ToUtf8(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Inflates at most 1 MiB of text; longer or broken streams are skipped.
bool inflateText(const std::uint8_t* p, std::size_t n, std::string& out) {
    // uncompress returns an error when the text would not fit this buffer, so such a chunk is
    // skipped.
    std::vector<unsigned char> buf(1 << 20);
    uLongf len = buf.size();
    if (uncompress(buf.data(), &len, p, n) != Z_OK) return false;
    out.assign(reinterpret_cast<char*>(buf.data()), len);
    return true;
}

// Text chunks anywhere in the file, walked directly so that those after the pixel data count too.
void readTextChunks(Bytes data, Dictionary& pngDict) {
    // Skips the 8-byte signature. Each chunk is length, type, body and CRC, 12 bytes plus the
    // body; the CRC is not checked here.
    std::size_t at = 8;
    while (at + 12 <= data.size()) {
        const std::uint32_t length = be32(&data[at]);
        // A length that runs past the data ends the walk, so a truncated file still yields the
        // chunks before the damage.
        if (length > data.size() - at - 12) break;
        const std::string_view type(reinterpret_cast<const char*>(&data[at + 4]), 4);
        const std::uint8_t* body = &data[at + 8];
        // at advances before the type tests, so every continue moves on to the next chunk.
        at += 12 + static_cast<std::size_t>(length);
        if (type == "IEND") break;
        if (type != "tEXt" && type != "zTXt" && type != "iTXt") continue;
        const std::string_view chunk(reinterpret_cast<const char*>(body), length);
        const std::size_t nul = chunk.find('\0');
        // The keyword must be 1 to 79 bytes.
        if (nul == std::string_view::npos || nul == 0 || nul > 79) continue;
        const std::string_view keyword = chunk.substr(0, nul);
        std::string text;
        if (type == "tEXt") {
            text = latin1ToUtf8(chunk.substr(nul + 1));
        } else if (type == "zTXt") {
            // A zTXt chunk is keyword\0, one method byte, then the deflate stream at nul + 2.
            if (nul + 2 > chunk.size() ||
                !inflateText(body + nul + 2, chunk.size() - nul - 2, text))
                continue;
            text = latin1ToUtf8(text);
        } else {
            // keyword\0 flag method language\0 translated\0 text
            if (nul + 3 > chunk.size()) continue;
            const bool compressed = chunk[nul + 1] != 0;
            std::size_t lang = chunk.find('\0', nul + 3);
            if (lang == std::string_view::npos) continue;
            std::size_t translated = chunk.find('\0', lang + 1);
            if (translated == std::string_view::npos) continue;
            const std::string_view rest = chunk.substr(translated + 1);
            if (compressed) {
                if (!inflateText(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size(),
                                 text))
                    continue;
            } else {
                // iTXt text is already UTF-8, so it is kept as is.
                text = std::string(rest);
            }
        }
        // The first chunk for a keyword wins; later chunks never replace an entry already set.
        for (const metadata::PngTextEntry& e : metadata::pngTextMapping())
            if (e.keyword == keyword && !pngDict.contains(e.entry)) pngDict.set(e.entry, text);
    }
}

class PngReader final : public CodecReader {
  public:
    explicit PngReader(Bytes data) : data_(data) {}

    // Opens a fresh job for the header alone, and the guard closes it on return, so the header
    // read and each decode parse the data from its start.
    bool readHeader(std::size_t, ImageHeader& h, std::string& error) override {
        PngJob* job = newJob();
        JobGuard guard{job};
        if (pngOpen(job) != 0) return fail(job, error);
        h.width = job->width;
        h.height = job->height;
        h.depth = static_cast<std::uint32_t>(job->bitDepth);
        const int ct = job->colorType;
        // Palette images report RGB through the colour bit, and tRNS counts as alpha even without
        // an alpha channel.
        h.model = (ct & PNG_COLOR_MASK_COLOR) ? ColorModel::RGB : ColorModel::Monochrome;
        h.hasAlpha = (ct & PNG_COLOR_MASK_ALPHA) || job->hasTRNS;
        h.isIndexed = ct == PNG_COLOR_TYPE_PALETTE;
        if (job->icc) h.icc.assign(job->icc, job->icc + job->iccLength);
        // An sRGB chunk names the profile only when no ICC profile is embedded.
        if (job->hasSRGB && h.icc.empty()) h.profileName = "sRGB IEC61966-2.1";
        if (job->hasPHYs && job->physUnit == PNG_RESOLUTION_METER && job->physX && job->physY) {
            // Pixels per meter times 0.0254 gives dpi, so 11811 gives 299.9994.
            h.dpiX = job->physX * 0.0254;
            h.dpiY = job->physY * 0.0254;
        }
        if (job->exif) h.exif.assign(job->exif, job->exif + job->exifLength);

        Dictionary d;
        if (job->hasGamma) d.set(prop::png::kGamma, job->gamma);
        // Always set: 0 means no interlace, 1 means Adam7.
        d.set(prop::png::kInterlaceType, job->interlace);
        if (job->hasSRGB) d.set(prop::png::kSRGBIntent, job->srgbIntent);
        if (job->hasCHRM) {
            Array c;
            for (double v : job->chrm) c.emplace_back(v);
            d.set(prop::png::kChromaticities, std::move(c));
        }
        if (job->hasPHYs && job->physUnit == PNG_RESOLUTION_METER) {
            d.set(prop::png::kXPixelsPerMeter, static_cast<std::int64_t>(job->physX));
            d.set(prop::png::kYPixelsPerMeter, static_cast<std::int64_t>(job->physY));
        }
        if (job->hasTime) {
            char buf[32];
            // tIME is kept in the EXIF text form: year:month:day hour:minute:second.
            std::snprintf(buf, sizeof buf, "%04d:%02d:%02d %02d:%02d:%02d", job->time.year,
                          job->time.month, job->time.day, job->time.hour, job->time.minute,
                          job->time.second);
            d.set(prop::png::kModificationTime, std::string(buf));
        }
        // Runs over the whole data, since text chunks after the pixel data are not in the info
        // read by pngOpen.
        readTextChunks(data_, d);
        h.properties.set(prop::kPNGDictionary, std::move(d));
        return true;
    }

    bool decode(std::size_t, const DecodeRequest& request, DecodedImage& out,
                std::string& error) override {
        PngJob* job = newJob();
        JobGuard guard{job};
        ImageFormat format;
        if (!prepare(job, request, format, error)) return false;
        // prepare's bitsPerPixel sizes each row; 8-bit RGBA gives 32 bits.
        PixelBuffer buffer = PixelBuffer::allocate(job->width, job->height, format.bitsPerPixel);
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        // One pointer per buffer row, so libpng writes straight into the buffer.
        std::vector<unsigned char*> rows(job->height);
        for (png_uint_32 y = 0; y < job->height; ++y) rows[y] = buffer.row(y);
        job->rows = rows.data();
        if (pngReadRows(job) != 0) return fail(job, error);
        out.format = std::move(format);
        out.buffer = std::move(buffer);
        return true;
    }

    std::unique_ptr<RowDecoder> decodeRows(std::size_t, const DecodeRequest& request,
                                           std::string& error) override {
        PngJob* job = newJob();
        JobGuard guard{job};
        ImageFormat format;
        if (!prepare(job, request, format, error)) return nullptr;
        // Interlaced rows are complete only after the last pass.
        if (job->interlace != PNG_INTERLACE_NONE) return nullptr;
        // The PngJob moves into the row decoder. job still points at it, which is why job->width
        // and job->height stay readable below.
        auto rows = std::make_unique<PngRows>(std::move(job_));
        guard.job = nullptr;  // the rows close it
        rows->format = std::move(format);
        rows->width = job->width;
        rows->height = job->height;
        return rows;
    }

  private:
    class PngRows final : public RowDecoder {
      public:
        explicit PngRows(std::unique_ptr<PngJob> job) : job_(std::move(job)) {}
        // Ownership moved here, so this decoder closes the libpng structs when it is destroyed.
        ~PngRows() override { pngClose(job_.get()); }

      protected:
        bool readNextRow(std::uint8_t* row, std::string& error) override {
            // On a libpng error, fail sets the message and the read returns false.
            return pngReadRow(job_.get(), row) == 0 || fail(job_.get(), error);
        }

      private:
        std::unique_ptr<PngJob> job_;
    };

    // Opens the job, sets its transforms for `request` and tells the format of its rows.
    bool prepare(PngJob* job, const DecodeRequest& request, ImageFormat& format,
                 std::string& error) {
        if (pngOpen(job) != 0) return fail(job, error);
        if (!checkPixelLimit(job->width, job->height, error)) return false;
        // Index output is used only for a non-empty palette without tRNS; a palette with
        // transparency is expanded to RGBA.
        const bool indexed =
            job->colorType == PNG_COLOR_TYPE_PALETTE && !job->hasTRNS && job->paletteCount > 0;
        job->wantIndices = indexed;
        // The editing layout of a conversion, written by libpng in the same pass.
        job->alphaSlot = request.opaqueAlphaSlot && job->colorType == PNG_COLOR_TYPE_RGB &&
                         job->bitDepth == 8 && !job->hasTRNS;
        if (pngPrepare(job) != 0) return fail(job, error);
        const std::uint32_t channels = job->outChannels, depth = job->outDepth;
        // After the transforms, a layout must be 8 or 16 bits with one to four channels; anything
        // else is refused.
        if ((depth != 8 && depth != 16) || channels < 1 || channels > 4) {
            error = "The PNG layout is not supported.";
            return false;
        }
        format = ImageFormat{};
        format.bitsPerComponent = depth;
        format.bitsPerPixel = depth * channels;
        // Two or four channels means gray or colour followed by alpha.
        format.bitmapInfo =
            (channels == 2 || channels == 4) ? BitmapInfo::kAlphaLast : BitmapInfo::kAlphaNone;
        if (depth == 16) format.bitmapInfo |= BitmapInfo::kByteOrder16Little;
        Data icc;
        if (job->icc) icc.assign(job->icc, job->icc + job->iccLength);
        const ColorModel model =
            (job->colorType & PNG_COLOR_MASK_COLOR) ? ColorModel::RGB : ColorModel::Monochrome;
        // A null space from either helper is reported as an unusable palette.
        format.colorSpace = indexed ? indexedSpace(job->palette, job->paletteCount, icc)
                                    : spaceForModel(model, icc);
        if (!format.colorSpace) {
            error = "The PNG palette cannot be used.";
            return false;
        }
        return true;
    }

    PngJob* newJob() {
        job_ = std::make_unique<PngJob>();
        // Zeroing makes every flag, pointer, count and the message start empty.
        std::memset(job_.get(), 0, sizeof(PngJob));
        job_->data = data_.data();
        job_->size = data_.size();
        return job_.get();
    }
    static bool fail(PngJob* job, std::string& error) {
        // Includes libpng's message when one was recorded.
        error = job->message[0] ? std::string("The PNG data is damaged (") + job->message + ")."
                                : std::string("The PNG data is damaged.");
        return false;
    }

    // The encoded bytes, read again by each header and decode call.
    Bytes data_;
    std::unique_ptr<PngJob> job_;
};

}  // namespace

// The name and error arguments are unused, and nothing is parsed until readHeader or decode runs.
std::unique_ptr<CodecReader> openPng(Bytes data, std::string_view, std::string&) {
    return std::make_unique<PngReader>(data);
}

}  // namespace lvp::imageio
