// TIFF decoding over libtiff: 1–16-bit integer and 32-bit float samples, gray/RGB/CMYK/Lab/
// palette, alpha, strips or tiles, chunky or planar, every compression libtiff knows, pages.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/Codec.hpp"

namespace lvp::imageio {

namespace {

// In-memory source that libtiff reads through the client callbacks below; pos is the read cursor,
// and message keeps the first libtiff error text until fail turns it into the user-facing message
// and clears it.
struct MemoryFile {
    const std::uint8_t* data;
    toff_t size;
    toff_t pos;
    std::string message;
};

// Copies from the cursor at most n bytes, clamped to what remains, and returns 0 for a
// non-positive request or a cursor at or past the end. Example: size 100, pos 90, n 32 copies 10
// bytes and leaves pos at 100.
tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemoryFile*>(h);
    if (n <= 0 || f->pos >= f->size) return 0;
    const toff_t count = std::min<toff_t>(static_cast<toff_t>(n), f->size - f->pos);
    std::memcpy(buf, f->data + f->pos, count);
    f->pos += count;
    return static_cast<tmsize_t>(count);
}
// The handle is opened for reading only, so writes report zero bytes.
tmsize_t memWrite(thandle_t, void*, tmsize_t) {
    return 0;
}
// The new position is measured from the start, the cursor or the end, as whence selects, and is
// stored as given; memRead returns 0 while it is at or past size.
toff_t memSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    toff_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
    f->pos = base + off;
    return f->pos;
}
// Nothing to release: the bytes stay owned by whoever passed them to the reader.
int memClose(thandle_t) {
    return 0;
}
toff_t memSize(thandle_t h) {
    return static_cast<MemoryFile*>(h)->size;
}
// Exposes the whole caller buffer as the mapping and reports success with 1.
int memMap(thandle_t h, void** base, toff_t* size) {
    auto* f = static_cast<MemoryFile*>(h);
    *base = const_cast<std::uint8_t*>(f->data);
    *size = f->size;
    return 1;
}
// Nothing to unmap because memMap handed out the caller's buffer.
void memUnmap(thandle_t, void*, toff_t) {}

// Only the first error is kept, so the message names the root failure rather than its follow-ups;
// fail clears it afterwards. The text is truncated to 511 characters and prefixed with the module
// name when libtiff gives one.
int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* f = static_cast<MemoryFile*>(user);
    if (f->message.empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        f->message = module ? std::string(module) + ": " + buf : std::string(buf);
    }
    return 1;
}
// Warnings are dropped; returning 1 tells libtiff they were handled.
int onWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// How one directory's samples map to our layout.
struct Plan {
    ColorModel model = ColorModel::RGB;
    int colours = 3;
    bool alpha = false, premultiplied = false;
    // Defaults used until select reads the directory's tags.
    std::uint16_t bps = 8, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    bool isFloat = false, indexed = false, minIsWhite = false, labSigned = false;
    bool generic = false;    // through libtiff's RGBA reader
    bool alphaSlot = false;  // 8-bit RGB given an opaque alpha byte (RGBA)
    // Sub-byte samples are widened to one byte each: bps 1, 2 or 4 gives 8; 16 stays 16 and 32
    // stays 32.
    int outBits() const { return bps < 8 ? 8 : bps; }
    // Colour samples plus one for real alpha or the added opaque slot; example: 8-bit RGB with
    // alphaSlot gives 4, CMYK gives 4.
    int outSamples() const { return colours + (alpha || alphaSlot ? 1 : 0); }
};

// Where one directory's pixels are read from: strips or tiles, a band of rows at a time.
struct Bands {
    // separate is set only for planar files with more than one sample per pixel.
    bool tiled = false, separate = false;
    // bandRows is the tile length or the clamped rows per strip; stripsPerPlane is the strip count
    // of each plane when samples are stored plane by plane.
    std::uint32_t width = 0, height = 0, bandRows = 0, tileW = 0, stripsPerPlane = 0;
    int planes = 1;
    // chunkyRowBytes is the size of one interleaved row in band, for sub-byte samples rounded up
    // to whole bytes.
    std::size_t bytesPerSample = 1, chunkyRowBytes = 0;
    std::vector<std::uint8_t> band, scratch;  // the current band, chunky; one strip or tile
};

// Owns one libtiff handle over the in-memory bytes. open must succeed before any other call, and
// every read goes through select, which moves libtiff's current directory, so header, decode and
// row reads always reselect their directory first.
class TiffReader final : public CodecReader {
  public:
    // Keeps only the pointer and size of the bytes, with the cursor at 0; the data must outlive
    // the reader.
    explicit TiffReader(Bytes data) { file_ = {data.data(), data.size(), 0, {}}; }
    ~TiffReader() override {
        // The handle exists only if open succeeded.
        if (tif_) TIFFClose(tif_);
    }

    bool open(std::string& error) {
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        // Both handlers receive &file_ as user data, so libtiff messages land in file_.message.
        TIFFOpenOptionsSetErrorHandlerExtR(opts, onError, &file_);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, onWarning, &file_);
        // No single allocation above 2 GiB, whatever the directory claims.
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(2) << 30);
        tif_ = TIFFClientOpenExt("image", "rm", &file_, memRead, memWrite, memSeek, memClose,
                                 memSize, memMap, memUnmap, opts);
        TIFFOpenOptionsFree(opts);
        // fail turns the first recorded libtiff error into the message.
        if (!tif_) return fail(error);
        // The directory count is capped at 65535, and a file reporting none still counts as one
        // image, so directory 0 is attempted and select reports damage if it cannot be set.
        count_ = std::min<tdir_t>(TIFFNumberOfDirectories(tif_), 65535);
        if (count_ == 0) count_ = 1;
        return true;
    }

    std::size_t imageCount() override { return count_; }
    // Pages: the directories that are no reduced copy of another (thumbnails, previews).
    std::size_t pageCount() override {
        // With one directory there is nothing to tell apart, so no directory is visited.
        if (count_ <= 1) return count_;
        std::size_t pages = 0;
        for (tdir_t i = 0; i < count_; ++i) {
            std::uint32_t kind = 0;
            // A directory counts as a page unless it can be selected and its SubfileType carries
            // the reduced-image bit; a directory that fails to load still counts. The loop leaves
            // libtiff on the last directory visited.
            if (TIFFSetDirectory(tif_, i) && TIFFGetField(tif_, TIFFTAG_SUBFILETYPE, &kind) &&
                (kind & FILETYPE_REDUCEDIMAGE))
                continue;
            ++pages;
        }
        // Never 0 when there are several directories, even if all are marked reduced.
        return std::max<std::size_t>(pages, 1);
    }

    // Fills the header from the selected directory and its plan; depth is the plan's bps, which
    // select resets to 8 for layouts read through the generic RGBA path.
    bool readHeader(std::size_t index, ImageHeader& h, std::string& error) override {
        Plan p;
        if (!select(index, p, error)) return false;
        std::uint32_t w = 0, ht = 0;
        TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &ht);
        h.width = w;
        h.height = ht;
        h.depth = p.bps;
        h.model = p.model;
        h.hasAlpha = p.alpha;
        h.isFloat = p.isFloat;
        h.isIndexed = p.photometric == PHOTOMETRIC_PALETTE;
        std::uint32_t iccLength = 0;
        void* icc = nullptr;
        // The profile is copied because libtiff's pointer belongs to the current directory.
        if (TIFFGetField(tif_, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength)
            h.icc.assign(static_cast<std::uint8_t*>(icc),
                         static_cast<std::uint8_t*>(icc) + iccLength);
        // Only inch and centimetre units set dpi; centimetre values are scaled by 2.54, so 118.11
        // pixels per cm gives about 300 dpi. A missing resolution leaves dpi as it was.
        float xr = 0, yr = 0;
        std::uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (TIFFGetField(tif_, TIFFTAG_XRESOLUTION, &xr) &&
            TIFFGetField(tif_, TIFFTAG_YRESOLUTION, &yr) &&
            (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
            const double f = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
            h.dpiX = xr * f;
            h.dpiY = yr * f;
        }
        // The orientation tag is copied only for directories after the first and only when
        // Orientation::isValid accepts it; otherwise h.orientation keeps its prior value.
        std::uint16_t orientation = 0;
        if (index > 0 && TIFFGetField(tif_, TIFFTAG_ORIENTATION, &orientation) &&
            Orientation::isValid(orientation))
            h.orientation = orientation;
        return true;
    }

    // Reads a whole directory: prepare picks the plan, the generic layouts go through libtiff's
    // RGBA reader, and the rest is read band by band and converted row by row into one buffer of
    // the format formatOf describes.
    bool decode(std::size_t index, const DecodeRequest& request, DecodedImage& out,
                std::string& error) override {
        Plan p;
        std::uint32_t w = 0, h = 0;
        Data icc;
        if (!prepare(index, request, p, w, h, icc, error)) return false;
        if (p.generic) return decodeGeneric(w, h, icc, out, error);
        ImageFormat format;
        if (!formatOf(p, icc, format, error)) return false;
        // The buffer's row layout follows format.bitsPerPixel, which convertRow writes to exactly.
        PixelBuffer buffer = PixelBuffer::allocate(w, h, format.bitsPerPixel);
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        Bands bands;
        if (!startBands(p, w, h, bands, error)) return false;
        // The last band may be shorter: with h 100 and bandRows 16, the band at 96 holds 4 rows.
        for (std::uint32_t y0 = 0; y0 < h; y0 += bands.bandRows) {
            if (!readBand(p, bands, y0, error)) return false;
            const std::uint32_t rows = std::min(bands.bandRows, h - y0);
            for (std::uint32_t r = 0; r < rows; ++r)
                convertRow(p, bands.band.data() + r * bands.chunkyRowBytes, buffer.row(y0 + r), w);
        }
        out.format = std::move(format);
        out.buffer = std::move(buffer);
        return true;
    }

    // Returns nullptr without setting error for layouts that need the generic RGBA reader, so the
    // caller must fall back to decode for them.
    std::unique_ptr<RowDecoder> decodeRows(std::size_t index, const DecodeRequest& request,
                                           std::string& error) override {
        Plan p;
        std::uint32_t w = 0, h = 0;
        Data icc;
        if (!prepare(index, request, p, w, h, icc, error) || p.generic) return nullptr;
        // The row decoder copies the plan and refers to this reader, which must outlive it.
        auto rows = std::make_unique<TiffRows>(*this, p);
        if (!formatOf(p, icc, rows->format, error) || !startBands(p, w, h, rows->bands, error))
            return nullptr;
        rows->width = w;
        rows->height = h;
        return rows;
    }

  private:
    // Rows band by band from the reader's current directory; the reader must not change
    // directory while they are read (the image source keeps it busy).
    class TiffRows final : public RowDecoder {
      public:
        // The plan is copied so the decoder does not depend on the caller's Plan.
        TiffRows(TiffReader& reader, const Plan& plan) : reader_(reader), plan_(plan) {}
        // Public so decodeRows can fill it through startBands.
        Bands bands;

      protected:
        // Rows must be requested in order: a new band is read only when next_ reaches a band
        // boundary. With bandRows 16, bands are read at rows 0, 16 and 32, and rows 1 to 15 reuse
        // the band already read.
        bool readNextRow(std::uint8_t* row, std::string& error) override {
            const std::uint32_t r = next_ % bands.bandRows;
            if (r == 0 && !reader_.readBand(plan_, bands, next_, error)) return false;
            reader_.convertRow(plan_, bands.band.data() + r * bands.chunkyRowBytes, row,
                               bands.width);
            ++next_;
            return true;
        }

      private:
        TiffReader& reader_;
        const Plan plan_;
        // Index of the next row to return.
        std::uint32_t next_ = 0;
    };

    // Selects directory `index`, its plan for `request`, its size and its ICC profile.
    bool prepare(std::size_t index, const DecodeRequest& request, Plan& p, std::uint32_t& w,
                 std::uint32_t& h, Data& icc, std::string& error) {
        if (!select(index, p, error)) return false;
        TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &h);
        // Dimensions are checked against the pixel limit before any buffer is sized from them.
        if (!checkPixelLimit(w, h, error)) return false;
        std::uint32_t iccLength = 0;
        void* iccData = nullptr;
        if (TIFFGetField(tif_, TIFFTAG_ICCPROFILE, &iccLength, &iccData) && iccData && iccLength)
            icc.assign(static_cast<std::uint8_t*>(iccData),
                       static_cast<std::uint8_t*>(iccData) + iccLength);
        // The editing layout of a conversion, written in the same pass as the samples.
        p.alphaSlot = request.opaqueAlphaSlot && !p.generic && p.model == ColorModel::RGB &&
                      p.colours == 3 && !p.alpha && p.bps == 8 && !p.isFloat;
        return true;
    }

    // Describes the output layout. Example: 16-bit RGB with unassociated alpha gives 16 bits per
    // component, 64 bits per pixel and kAlphaLast with kByteOrder16Little.
    bool formatOf(const Plan& p, const Data& icc, ImageFormat& format, std::string& error) {
        const int outBits = p.outBits(), outSamples = p.outSamples();
        format = ImageFormat{};
        format.bitsPerComponent = std::uint32_t(outBits);
        format.bitsPerPixel = std::uint32_t(outBits * outSamples);
        std::uint32_t info = p.alpha       ? (p.premultiplied ? BitmapInfo::kAlphaPremultipliedLast
                                                              : BitmapInfo::kAlphaLast)
                             : p.alphaSlot ? BitmapInfo::kAlphaLast
                                           : BitmapInfo::kAlphaNone;
        if (outBits == 16) info |= BitmapInfo::kByteOrder16Little;
        if (p.isFloat) info |= BitmapInfo::kFloatComponents | BitmapInfo::kByteOrder32Little;
        format.bitmapInfo = info;
        if (p.indexed) {
            std::uint16_t *r, *g, *b;
            if (!TIFFGetField(tif_, TIFFTAG_COLORMAP, &r, &g, &b)) {
                error = "The TIFF palette is missing.";
                return false;
            }
            // The table has 2^bps entries, with bps at most 8 for indexed plans; 4-bit gives 16
            // entries and 48 bytes. Each 16-bit colormap value keeps its high byte, so 0xFF00
            // becomes 0xFF.
            const int entries = 1 << std::min<int>(p.bps, 8);
            std::vector<std::uint8_t> table(entries * 3);
            for (int i = 0; i < entries; ++i) {
                table[i * 3] = std::uint8_t(r[i] >> 8);
                table[i * 3 + 1] = std::uint8_t(g[i] >> 8);
                table[i * 3 + 2] = std::uint8_t(b[i] >> 8);
            }
            format.colorSpace = indexedSpace(table.data(), entries, icc);
        } else {
            format.colorSpace = spaceForModel(p.model, icc);
        }
        // L spans 0 to 100 and a and b span −128 to 127, matching the offset form convertRow
        // produces for CIELab.
        if (p.model == ColorModel::Lab) format.decode = {0, 100, -128, 127, -128, 127};
        return true;
    }

    // Clearing the message keeps a later failure from reusing stale text.
    bool fail(std::string& error) {
        error = file_.message.empty() ? std::string("The TIFF data is damaged.")
                                      : "The TIFF data is damaged (" + file_.message + ").";
        file_.message.clear();
        return false;
    }

    // Reads the sample layout tags, with libtiff defaults where they are absent, picks the colour
    // model, and decides whether samples are read directly or through the generic RGBA path.
    bool select(std::size_t index, Plan& p, std::string& error) {
        if (index >= count_ || !TIFFSetDirectory(tif_, static_cast<tdir_t>(index)))
            return fail(error);
        std::uint16_t sampleFormat = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &p.bps);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &p.spp);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_PLANARCONFIG, &p.planar);
        TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &compression);
        // Without a photometric tag, three or more samples are taken as RGB and fewer as
        // min-is-black gray.
        if (!TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &p.photometric))
            p.photometric = p.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        // Bounds the sample count before it sizes any row.
        if (p.spp < 1 || p.spp > 64) {
            error = "The TIFF data is damaged (bad number of samples).";
            return false;
        }
        std::uint16_t extraCount = 0;
        std::uint16_t* extraTypes = nullptr;
        TIFFGetField(tif_, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);

        p.isFloat = sampleFormat == SAMPLEFORMAT_IEEEFP;
        // Only unsigned or untyped 8- and 16-bit integers, and 32-bit floats, are read directly.
        const bool intOk =
            (sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_VOID) &&
            (p.bps == 8 || p.bps == 16);
        const bool floatOk = p.isFloat && p.bps == 32;
        switch (p.photometric) {
            case PHOTOMETRIC_MINISBLACK:
            case PHOTOMETRIC_MINISWHITE:
                p.model = ColorModel::Monochrome;
                p.colours = 1;
                p.minIsWhite = p.photometric == PHOTOMETRIC_MINISWHITE;
                break;
            case PHOTOMETRIC_RGB:
                p.colours = 3;
                break;
            case PHOTOMETRIC_YCBCR:
                // libtiff's JPEG codec is asked to return RGB, so JPEG-compressed YCbCr is read as
                // three-colour RGB; other YCbCr goes through the generic path.
                if (compression == COMPRESSION_JPEG) {
                    TIFFSetField(tif_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
                    p.colours = 3;
                } else {
                    p.generic = true;
                }
                break;
            case PHOTOMETRIC_SEPARATED: {
                std::uint16_t inkSet = INKSET_CMYK;
                TIFFGetFieldDefaulted(tif_, TIFFTAG_INKSET, &inkSet);
                // Plain CMYK only, and only with at least four samples.
                if (inkSet != INKSET_CMYK || p.spp < 4) {
                    error = "The TIFF uses inks other than CMYK, which are not supported.";
                    return false;
                }
                p.model = ColorModel::CMYK;
                p.colours = 4;
                break;
            }
            case PHOTOMETRIC_CIELAB:
            case PHOTOMETRIC_ICCLAB:
                p.model = ColorModel::Lab;
                p.colours = 3;
                // CIELab stores a and b signed; ICCLab already stores them offset.
                p.labSigned = p.photometric == PHOTOMETRIC_CIELAB;
                break;
            case PHOTOMETRIC_PALETTE:
                p.colours = 1;
                // Palettes deeper than 8 bits go through the generic path.
                p.indexed = p.bps <= 8;
                if (!p.indexed) p.generic = true;
                break;
            default:
                p.generic = true;
                break;
        }
        // Example: RGB with only two samples per pixel is rejected.
        if (p.colours > p.spp) {
            error = "The TIFF data is damaged (too few samples per pixel).";
            return false;
        }
        // One-sample 1-, 2- or 4-bit gray or palette data, which convertRow widens to bytes.
        const bool bilevel = p.spp == 1 && (p.bps == 1 || p.bps == 2 || p.bps == 4) &&
                             sampleFormat != SAMPLEFORMAT_IEEEFP &&
                             (p.model == ColorModel::Monochrome || p.indexed);
        // Float, signed, Lab and CMYK layouts that cannot be read directly are rejected; any other
        // unsupported depth, such as 12-bit gray, falls back to the generic path.
        if (!p.generic && !intOk && !floatOk && !bilevel) {
            if (p.isFloat || sampleFormat == SAMPLEFORMAT_INT || p.model == ColorModel::Lab ||
                p.model == ColorModel::CMYK) {
                error = "The TIFF sample format (" + std::to_string(p.bps) + "-bit" +
                        (p.isFloat                          ? " float"
                         : sampleFormat == SAMPLEFORMAT_INT ? " signed"
                                                            : "") +
                        ") is not supported.";
                return false;
            }
            p.generic = true;
        }
        if (p.model == ColorModel::Lab && p.isFloat) {
            error = "Floating-point Lab TIFF images are not supported.";
            return false;
        }
        // The plan is rewritten to match the generic reader's 8-bit RGBA output, with alpha
        // whenever extra samples exist.
        if (p.generic) {
            p.model = ColorModel::RGB;
            p.colours = 3;
            p.bps = 8;
            p.isFloat = false;
            p.indexed = false;
            p.alpha = extraCount > 0;
            p.premultiplied = true;
            return true;
        }
        // Extra samples beyond the colours of gray, RGB or palette data become alpha,
        // premultiplied only when the first extra sample is associated alpha; CMYK and Lab extras
        // are dropped by convertRow.
        if (p.spp > p.colours && p.model != ColorModel::CMYK && p.model != ColorModel::Lab) {
            p.alpha = true;
            p.premultiplied =
                extraCount > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
        }
        return true;
    }

    bool decodeGeneric(std::uint32_t w, std::uint32_t h, const Data& icc, DecodedImage& out,
                       std::string& error) {
        // Four bytes per pixel, written by libtiff as one 32-bit word each.
        PixelBuffer buffer = PixelBuffer::allocateWithRowBytes(w, h, std::uint64_t(w) * 4);
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        std::uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ORIENTATION, &orientation);
        // The RGBA reader would flip (not rotate) by the orientation tag; asking for the file's own
        // orientation keeps the stored order, which the thumbnail step then orients.
        const int requested =
            orientation >= 1 && orientation <= 4 ? orientation : ORIENTATION_TOPLEFT;
        char message[1024] = {};
        // libtiff fills message with the reason a layout cannot be read this way.
        if (!TIFFRGBAImageOK(tif_, message)) {
            error = std::string("The TIFF layout is not supported (") + message + ").";
            return false;
        }
        if (!TIFFReadRGBAImageOriented(tif_, w, h, static_cast<std::uint32_t*>(buffer.data()),
                                       requested, 0))
            return fail(error);
        std::uint16_t extraCount = 0;
        std::uint16_t* extraTypes = nullptr;
        TIFFGetField(tif_, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
        out.format = ImageFormat{};
        out.format.bitsPerComponent = 8;
        out.format.bitsPerPixel = 32;
        // Without extra samples the fourth byte is skipped rather than used as alpha.
        out.format.bitmapInfo =
            extraCount > 0 ? BitmapInfo::kAlphaPremultipliedLast : BitmapInfo::kAlphaNoneSkipLast;
        out.format.colorSpace = spaceForModel(ColorModel::RGB, icc);
        out.buffer = std::move(buffer);
        return true;
    }

    // Converts one row of `spp` chunky samples into the output layout.
    void convertRow(const Plan& p, const std::uint8_t* in, std::uint8_t* out,
                    std::uint32_t w) const {
        if (p.bps < 8) {
            const int maxv = (1 << p.bps) - 1;
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t bit = x * p.bps;
                // Samples are packed from the high bit: for bps 4 and x 3, bit 12 is in byte 1
                // with shift 0, the low nibble.
                int v = (in[bit >> 3] >> (8 - p.bps - (bit & 7))) & maxv;
                if (!p.indexed) {
                    v = v * 255 / maxv;
                    if (p.minIsWhite) v = 255 - v;
                }
                out[x] = std::uint8_t(v);
            }
            return;
        }
        const int bytes = p.bps / 8, keep = p.outSamples();
        if (p.alphaSlot) {  // 8-bit RGB (any extra samples dropped), alpha 255 added
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t* s = in + std::size_t(x) * p.spp;
                std::uint8_t* d = out + std::size_t(x) * 4;
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
            }
            return;
        }
        // Copies the first outSamples samples of each pixel and drops the rest; CMYK with five
        // samples keeps four.
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t* s = in + std::size_t(x) * p.spp * bytes;
            std::uint8_t* d = out + std::size_t(x) * keep * bytes;
            std::memcpy(d, s, std::size_t(keep) * bytes);
            // Inverts the single gray sample at its own width; the float case takes 1 as white.
            if (p.minIsWhite) {
                if (bytes == 1)
                    d[0] = std::uint8_t(255 - d[0]);
                else if (bytes == 2) {
                    std::uint16_t v;
                    std::memcpy(&v, d, 2);
                    v = std::uint16_t(65535 - v);
                    std::memcpy(d, &v, 2);
                } else {
                    float v;
                    std::memcpy(&v, d, 4);
                    v = 1.0f - v;
                    std::memcpy(d, &v, 4);
                }
            }
            // Flipping the top bit turns signed a and b into offset form: −128 (0x80) becomes 0, 0
            // becomes 128 and 127 becomes 255.
            if (p.labSigned) {
                if (bytes == 1) {
                    d[1] ^= 0x80;
                    d[2] ^= 0x80;
                } else {
                    for (int c = 1; c < 3; ++c) {
                        std::uint16_t v;
                        std::memcpy(&v, d + 2 * c, 2);
                        v ^= 0x8000;
                        std::memcpy(d + 2 * c, &v, 2);
                    }
                }
            }
        }
    }

    // The band geometry of the current directory and room for one band.
    bool startBands(const Plan& p, std::uint32_t w, std::uint32_t h, Bands& b, std::string& error) {
        b.width = w;
        b.height = h;
        b.tiled = TIFFIsTiled(tif_);
        if (b.tiled) {
            TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &b.tileW);
            TIFFGetField(tif_, TIFFTAG_TILELENGTH, &b.bandRows);
            // Tiles need a width and a length, or no band could be read.
            if (b.tileW == 0 || b.bandRows == 0) return fail(error);
        } else {
            TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &b.bandRows);
        }
        // Keeps bands within the image: a rows-per-strip value above h becomes h, and 0 becomes 1.
        b.bandRows = std::clamp<std::uint32_t>(b.bandRows, 1, h);
        b.separate = p.planar == PLANARCONFIG_SEPARATE && p.spp > 1;
        b.bytesPerSample = p.bps < 8 ? 1 : p.bps / 8;
        // A band holds bandRows chunky rows (whole bits per row for sub-byte samples).
        b.chunkyRowBytes = p.bps < 8 ? (std::size_t(w) * p.bps + 7) / 8
                                     : std::size_t(w) * p.spp * b.bytesPerSample;
        try {
            b.band.resize(b.chunkyRowBytes * b.bandRows);
            // scratch holds one decoded strip or tile, at least one byte.
            b.scratch.resize(
                std::max<std::size_t>(b.tiled ? TIFFTileSize(tif_) : TIFFStripSize(tif_), 1));
        } catch (const std::bad_alloc&) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        b.planes = b.separate ? p.spp : 1;
        // Separate strips are stored plane after plane: 30 strips over 3 planes give 10 per plane.
        b.stripsPerPlane = b.tiled ? 0 : TIFFNumberOfStrips(tif_) / b.planes;
        return true;
    }

    // The band of rows starting at y0, chunky, into b.band.
    bool readBand(const Plan& p, Bands& b, std::uint32_t y0, std::string& error) {
        // Reads one band for every plane and gathers it into chunky rows in band; for separate
        // planes each plane fills its own sample slot.
        const std::uint32_t w = b.width, tileW = b.tileW, bandRows = b.bandRows;
        const bool tiled = b.tiled, separate = b.separate;
        const std::size_t bytesPerSample = b.bytesPerSample, chunkyRowBytes = b.chunkyRowBytes;
        std::vector<std::uint8_t>& band = b.band;
        std::vector<std::uint8_t>& scratch = b.scratch;
        const std::uint32_t rows = std::min(bandRows, b.height - y0);
        for (int plane = 0; plane < b.planes; ++plane) {
            if (!tiled) {
                // Example: y0 32, bandRows 16, plane 2 and 10 strips per plane give strip 22.
                const std::uint32_t strip = y0 / bandRows + plane * b.stripsPerPlane;
                const tmsize_t got =
                    TIFFReadEncodedStrip(tif_, strip, scratch.data(), tmsize_t(scratch.size()));
                if (got < 0) return fail(error);
                const std::size_t planeRowBytes =
                    separate ? std::size_t(w) * bytesPerSample : chunkyRowBytes;
                for (std::uint32_t r = 0; r < rows; ++r) {
                    const std::uint8_t* src = scratch.data() + r * planeRowBytes;
                    // Each row is checked against the bytes actually decoded, so a short strip
                    // reports damage instead of reading past the data.
                    if (std::size_t(got) < (r + 1) * planeRowBytes) return fail(error);
                    scatter(separate, plane, p.spp, bytesPerSample, src, w, planeRowBytes,
                            band.data() + r * chunkyRowBytes);
                }
            } else {
                const std::size_t tileRowBytes =
                    separate ? std::size_t(tileW) * bytesPerSample
                             : (p.bps < 8 ? (std::size_t(tileW) * p.bps + 7) / 8
                                          : std::size_t(tileW) * p.spp * bytesPerSample);
                for (std::uint32_t x0 = 0; x0 < w; x0 += tileW) {
                    // bandRows equals the tile length, so y0 always starts a row of tiles.
                    const ttile_t tile = TIFFComputeTile(tif_, x0, y0, 0, std::uint16_t(plane));
                    if (TIFFReadEncodedTile(tif_, tile, scratch.data(), tmsize_t(scratch.size())) <
                        0)
                        return fail(error);
                    // The last tile across is clipped: width 100 with 64-wide tiles leaves 36
                    // columns.
                    const std::uint32_t cols = std::min(tileW, w - x0);
                    for (std::uint32_t r = 0; r < rows; ++r) {
                        const std::uint8_t* src = scratch.data() + r * tileRowBytes;
                        std::uint8_t* dst = band.data() + r * chunkyRowBytes;
                        if (separate) {
                            scatter(true, plane, p.spp, bytesPerSample, src, cols, tileRowBytes,
                                    dst + std::size_t(x0) * p.spp * bytesPerSample);
                        } else if (p.bps < 8) {
                            // Sub-byte tiles: copy bit by bit into the band row.
                            for (std::uint32_t c = 0; c < cols; ++c) {
                                // Reads the sample at bit sb of the tile row and writes it at bit
                                // db of the band row, clearing those bits first; with bps 1 and x0
                                // 64, column 0 lands at bit 64, byte 8, shift 7.
                                const std::uint32_t sb = c * p.bps, db = (x0 + c) * p.bps;
                                const int mask = (1 << p.bps) - 1;
                                const int v = (src[sb >> 3] >> (8 - p.bps - (sb & 7))) & mask;
                                const int shift = 8 - p.bps - (db & 7);
                                dst[db >> 3] =
                                    std::uint8_t((dst[db >> 3] & ~(mask << shift)) | v << shift);
                            }
                        } else {
                            std::memcpy(dst + std::size_t(x0) * p.spp * bytesPerSample, src,
                                        std::size_t(cols) * p.spp * bytesPerSample);
                        }
                    }
                }
            }
        }
        return true;
    }

    // Chunky rows are copied whole; a separate plane's samples go to their slot in each pixel, so
    // plane 1 of three 2-byte samples lands at byte offset (3x + 1) × 2.
    static void scatter(bool separate, int plane, int spp, std::size_t bytes,
                        const std::uint8_t* src, std::uint32_t w, std::size_t srcRowBytes,
                        std::uint8_t* dst) {
        if (!separate) {
            std::memcpy(dst, src, srcRowBytes);
            return;
        }
        for (std::uint32_t x = 0; x < w; ++x)
            std::memcpy(dst + (std::size_t(x) * spp + plane) * bytes, src + x * bytes, bytes);
    }

    // libtiff holds &file_ as its client handle and handler data, so it must live as long as tif_.
    MemoryFile file_;
    TIFF* tif_ = nullptr;
    tdir_t count_ = 0;
};

}  // namespace

// The second argument is unused; on failure nullptr is returned with error set by open.
std::unique_ptr<CodecReader> openTiff(Bytes data, std::string_view, std::string& error) {
    auto reader = std::make_unique<TiffReader>(data);
    if (!reader->open(error)) return nullptr;
    return reader;
}

}  // namespace lvp::imageio
