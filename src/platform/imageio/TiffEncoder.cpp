// TIFF writer over libtiff: every layout we produce (gray, RGB, CMYK, CIE Lab; 8/16-bit integers
// and 32-bit floats; unassociated alpha), with compression, resolution, orientation and ICC
// profile.
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageEncoder.hpp"

namespace lvp::imageio {

namespace {

struct TiffMessage {
    std::string text;
};

int tiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    auto* m = static_cast<TiffMessage*>(user);
    if (m->text.empty()) m->text = std::string(module ? module : "libtiff") + ": " + buf;
    return 1;
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Closes the handle on every path.
struct TiffHandle {
    TIFF* tif = nullptr;
    ~TiffHandle() {
        if (tif) TIFFClose(tif);
    }
};

int supportedCompression(int requested) {
    switch (requested) {
        case TIFFCompression::kLZW:
            return COMPRESSION_LZW;
        case TIFFCompression::kDeflate:
            return COMPRESSION_ADOBE_DEFLATE;
        case TIFFCompression::kPackBits:
            return COMPRESSION_PACKBITS;
        default:
            return COMPRESSION_NONE;
    }
}

// Our Lab rows use the ICC encodings (a/b offset by half the range); TIFF's CIELAB stores a/b as
// signed numbers (16-bit: 1/256 units). L is the same in both.
void toCIELab(std::uint8_t* row, std::size_t pixels, int channels, Sample sample) {
    for (std::size_t x = 0; x < pixels; ++x) {
        for (int c = 1; c <= 2; ++c) {
            const std::size_t i =
                x * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c);
            if (sample == Sample::U8) {
                row[i] = static_cast<std::uint8_t>(row[i] ^ 0x80);
            } else {
                std::uint16_t u;
                std::memcpy(&u, row + i * 2, 2);
                const double a = (u / 257.0 - 128.0) * 256.0;
                const auto s =
                    static_cast<std::int16_t>(std::clamp(std::lround(a), -32768L, 32767L));
                std::memcpy(row + i * 2, &s, 2);
            }
        }
    }
}

}  // namespace

LayoutChoice tiffLayout(const PackedLayout& source) {
    LayoutChoice c{source, false};  // TIFF stores every layout we handle...
    // ...but floating-point CIE Lab is not a TIFF convention readers share: 16 bits hold it.
    if (c.layout.model == ColorModel::Lab && c.layout.sample == Sample::F32)
        c.layout.sample = Sample::U16;
    return c;
}

bool encodeTiff(EncodeJob& job, std::string* failure) {
    RowConverter& rows = *job.rows;
    const PackedLayout& layout = rows.target();
    const std::size_t rowBytes = rows.rowBytes();
    const bool big = needsBigTiff(rowBytes, rows.height());

    // libtiff closes its descriptor; give it its own.
    const int fd = ::dup(fileno(job.file));
    if (fd < 0) {
        *failure = "The temporary file could not be opened for TIFF encoding.";
        return false;
    }
    TiffMessage message;
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, tiffError, &message);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, tiffWarning, nullptr);
    TiffHandle h;
    h.tif = TIFFFdOpenExt(fd, "output", big ? "w8" : "w", opts);
    TIFFOpenOptionsFree(opts);
    if (!h.tif) {
        ::close(fd);
        *failure = "TIFF encoding failed: " + message.text;
        return false;
    }
    TIFF* tif = h.tif;
    const int compression = supportedCompression(job.options->tiffCompression);
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    switch (layout.model) {
        case ColorModel::Monochrome:
            photometric = PHOTOMETRIC_MINISBLACK;
            break;
        case ColorModel::CMYK:
            photometric = PHOTOMETRIC_SEPARATED;
            break;
        case ColorModel::Lab:
            photometric = PHOTOMETRIC_CIELAB;
            break;
        default:
            break;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(rows.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(rows.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(layout.bitsPerSample()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(layout.channels()));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT,
                 layout.sample == Sample::F32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    if (layout.model == ColorModel::CMYK) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (layout.alpha) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFSetField(tif, TIFFTAG_PREDICTOR,
                     layout.sample == Sample::F32 ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL);
    // About 1 MB per strip: few strips to index, still streaming-friendly.
    const std::uint32_t rowsPerStrip = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
        (1u << 20) / std::max<std::size_t>(rowBytes, 1), 1, rows.height()));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(job.options->dpiX));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(job.options->dpiY));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    const int orientation = job.options->orientation;
    TIFFSetField(tif, TIFFTAG_ORIENTATION,
                 static_cast<std::uint16_t>(Orientation::fromExif(orientation).exif()));
    const Data& icc = rows.profile();
    // CIE L*a*b* says what it is (relative to D65, TIFF's default white); our generic Lab profile
    // would only add its tables.
    const bool selfDescribing =
        layout.model == ColorModel::Lab && icc == ColorSpace::genericLab()->iccData();
    if (job.options->embedProfile && !icc.empty() && !selfDescribing)
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());

    // libtiff's predictors work in place, so rows are always handed over in a copy.
    std::vector<std::uint8_t> scratch(rowBytes);
    for (std::uint64_t y = 0; y < rows.height(); ++y) {
        std::memcpy(scratch.data(), rows.row(y), rowBytes);
        if (layout.model == ColorModel::Lab && layout.sample != Sample::F32)
            toCIELab(scratch.data(), static_cast<std::size_t>(rows.width()), layout.channels(),
                     layout.sample);
        if (TIFFWriteScanline(tif, scratch.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            *failure = "TIFF encoding failed: " +
                       (message.text.empty() ? std::string("write error") : message.text);
            return false;
        }
    }
    if (!TIFFWriteDirectory(tif) || !TIFFFlush(tif)) {
        *failure = "TIFF encoding failed: " +
                   (message.text.empty() ? std::string("write error") : message.text);
        return false;
    }
    return true;
}

}  // namespace lvp::imageio
