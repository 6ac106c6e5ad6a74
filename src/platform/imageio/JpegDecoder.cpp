// JPEG decoding over libjpeg-turbo: gray, RGB, CMYK/YCCK (Adobe inverted), embedded ICC
// profiles, JFIF facts, and reduced decodes from the EXIF thumbnail or by DCT-domain scaling.
// jpeglib.h expects FILE and size_t to be declared already.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/Codec.hpp"
#include "platform/imageio/JpegDcScan.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp::imageio {

namespace {

// Everything libjpeg touches lives in this plain struct: the functions that setjmp hold no C++
// objects, so a longjmp out of libjpeg skips no destructors.
struct JpegJob {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int created;
    const unsigned char* data;
    unsigned long size;
    // Decode settings.
    unsigned int scaleNum;  // of 8
    J_COLOR_SPACE outSpace;
    int fast;
    // Outputs.
    JOCTET* icc;
    unsigned int iccLength;
    unsigned char** rows;
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* job = static_cast<JpegJob*>(cinfo->client_data);
    (*cinfo->err->format_message)(cinfo, job->message);
    std::longjmp(job->jump, 1);
}

// Warnings that some of the picture was never decoded fail the decode, instead of giving a grey
// or smeared rest: the file ends early, the scan data stops before the picture does, or is garbled
// (the decoder loses its place). Others (extra bytes before a marker, odd ICC chunks) are
// tolerated.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level != -1) return;
    switch (cinfo->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_MUST_RESYNC:
        case JWRN_HUFF_BAD_CODE:
            jpegErrorExit(cinfo);
            break;
        default:
            break;
    }
}

int jpegOpen(JpegJob* job) {
    job->cinfo.err = jpeg_std_error(&job->jerr);
    job->jerr.error_exit = jpegErrorExit;
    job->jerr.emit_message = jpegEmitMessage;
    job->cinfo.client_data = job;
    if (setjmp(job->jump)) return -1;
    jpeg_create_decompress(&job->cinfo);
    job->created = 1;
    jpeg_mem_src(&job->cinfo, job->data, job->size);
    jpeg_save_markers(&job->cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&job->cinfo, TRUE);
    return 0;
}

int jpegReadIcc(JpegJob* job) {
    if (setjmp(job->jump)) return -1;
    if (!jpeg_read_icc_profile(&job->cinfo, &job->icc, &job->iccLength)) {
        job->icc = nullptr;
        job->iccLength = 0;
    }
    return 0;
}

int jpegPrepare(JpegJob* job) {
    if (setjmp(job->jump)) return -1;
    job->cinfo.scale_num = job->scaleNum;
    job->cinfo.scale_denom = 8;
    job->cinfo.out_color_space = job->outSpace;
    if (job->fast) {
        job->cinfo.dct_method = JDCT_IFAST;
        job->cinfo.do_fancy_upsampling = FALSE;
    } else {
        job->cinfo.dct_method = JDCT_ISLOW;
    }
    jpeg_calc_output_dimensions(&job->cinfo);
    return 0;
}

int jpegReadPixels(JpegJob* job) {
    if (setjmp(job->jump)) return -1;
    jpeg_start_decompress(&job->cinfo);
    while (job->cinfo.output_scanline < job->cinfo.output_height) {
        JDIMENSION line = job->cinfo.output_scanline;
        if (jpeg_read_scanlines(&job->cinfo, job->rows + line, job->cinfo.output_height - line) ==
            0)
            return -1;
    }
    jpeg_finish_decompress(&job->cinfo);
    return 0;
}

int jpegStart(JpegJob* job) {
    if (setjmp(job->jump)) return -1;
    jpeg_start_decompress(&job->cinfo);
    return 0;
}

// The next output row into `row`; after the last one the rest of the file is read as decode()
// reads it, so a file damaged after its pixels fails here too.
int jpegReadRow(JpegJob* job, unsigned char* row) {
    if (setjmp(job->jump)) return -1;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&job->cinfo, rows, 1) != 1) return -1;
    if (job->cinfo.output_scanline == job->cinfo.output_height) jpeg_finish_decompress(&job->cinfo);
    return 0;
}

void jpegClose(JpegJob* job) {
    if (job->created) jpeg_destroy_decompress(&job->cinfo);
    job->created = 0;
    std::free(job->icc);
    job->icc = nullptr;
}

std::uint32_t get16(const std::uint8_t* p, bool little) {
    return little ? p[0] | p[1] << 8 : p[0] << 8 | p[1];
}
std::uint32_t get32(const std::uint8_t* p, bool little) {
    return little ? get16(p, true) | get16(p + 2, true) << 16
                  : get16(p, false) << 16 | get16(p + 2, false);
}

// The TIFF structure of a JPEG's EXIF block (APP1 "Exif"), read before the scan data; empty
// when there is none or its header is not TIFF's. `app1` tells whether any APP1 block (EXIF or
// XMP) was seen.
Bytes exifTiff(Bytes jpeg, bool* app1 = nullptr) {
    std::size_t pos = 2;
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        const std::uint8_t marker = jpeg[pos + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // scan data or end: no EXIF before it
        const std::size_t length = get16(&jpeg[pos + 2], false);
        if (length < 2 || pos + 2 + length > jpeg.size()) break;
        const Bytes body = jpeg.subspan(pos + 4, length - 2);
        pos += 2 + length;
        if (marker == 0xE1 && app1) *app1 = true;
        if (marker != 0xE1 || body.size() < 14 || std::memcmp(body.data(), "Exif\0\0", 6) != 0)
            continue;
        const Bytes tiff = body.subspan(6);
        const bool little = tiff[0] == 'I' && tiff[1] == 'I';
        if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return {};
        if (get16(&tiff[2], little) != 42) return {};
        return tiff;
    }
    return {};
}

// Calls entry(tag, type, value) for each entry of the IFD at `ifd` of `tiff` (the value read as
// a SHORT or a LONG by its type) and returns the offset of the next IFD; 0 when the IFD does
// not fit the block.
template <class Entry>
std::uint64_t eachIfdEntry(Bytes tiff, std::uint64_t ifd, Entry entry) {
    const bool little = tiff[0] == 'I';
    if (ifd == 0 || ifd + 2 > tiff.size()) return 0;
    const std::uint32_t entries = get16(&tiff[ifd], little);
    const std::uint64_t next = ifd + 2 + std::uint64_t{entries} * 12;
    if (next + 4 > tiff.size()) return 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t e = ifd + 2 + std::uint64_t{i} * 12;
        const std::uint32_t tag = get16(&tiff[e], little), type = get16(&tiff[e + 2], little);
        entry(tag, type, type == 3 ? get16(&tiff[e + 8], little) : get32(&tiff[e + 8], little));
    }
    return get32(&tiff[next], little);
}

// The JPEG thumbnail cameras store in the EXIF block (IFD1); empty when there is none or
// anything about it is out of bounds.
Bytes exifThumbnail(Bytes jpeg) {
    const Bytes tiff = exifTiff(jpeg);
    if (tiff.empty()) return {};
    // IFD0 only to find IFD1 behind it.
    const std::uint64_t ifd1 = eachIfdEntry(tiff, get32(&tiff[4], tiff[0] == 'I'),
                                            [](std::uint32_t, std::uint32_t, std::uint32_t) {});
    std::uint64_t offset = 0, size = 0;
    eachIfdEntry(tiff, ifd1, [&](std::uint32_t tag, std::uint32_t, std::uint32_t value) {
        if (tag == 0x0201) offset = value;  // JPEGInterchangeFormat
        if (tag == 0x0202) size = value;    // JPEGInterchangeFormatLength
    });
    if (size < 4 || offset + size > tiff.size()) return {};
    const Bytes thumb = tiff.subspan(offset, size);
    if (thumb[0] != 0xFF || thumb[1] != 0xD8) return {};
    return thumb;
}

struct JobGuard {
    JpegJob* job;
    ~JobGuard() {
        if (job) jpegClose(job);
    }
};

class JpegReader final : public CodecReader {
  public:
    explicit JpegReader(Bytes data) : data_(data) {}

    bool readHeader(std::size_t, ImageHeader& h, std::string& error) override {
        auto job = newJob();
        JobGuard guard{job.get()};
        if (jpegOpen(job.get()) != 0) return fail(job.get(), error);
        const jpeg_decompress_struct& c = job->cinfo;
        h.width = c.image_width;
        h.height = c.image_height;
        h.depth = 8;
        h.model = modelOf(c.jpeg_color_space);
        if (jpegReadIcc(job.get()) == 0 && job->icc)
            h.icc.assign(job->icc, job->icc + job->iccLength);
        Dictionary jfif;
        if (c.saw_JFIF_marker) {
            jfif.set(prop::jfif::kVersion,
                     Array{Value(int(c.JFIF_major_version)), Value(int(c.JFIF_minor_version))});
            jfif.set(prop::jfif::kXDensity, int(c.X_density));
            jfif.set(prop::jfif::kYDensity, int(c.Y_density));
            jfif.set(prop::jfif::kDensityUnit, int(c.density_unit));
            const double perInch = c.density_unit == 1 ? 1.0 : c.density_unit == 2 ? 2.54 : 0.0;
            if (perInch > 0 && c.X_density > 0 && c.Y_density > 0) {
                h.dpiX = c.X_density * perInch;
                h.dpiY = c.Y_density * perInch;
            }
        }
        jfif.set(prop::jfif::kIsProgressive, bool(c.progressive_mode));
        h.properties.set(prop::kJFIFDictionary, std::move(jfif));
        return true;
    }

    bool decode(std::size_t, const DecodeRequest& request, DecodedImage& out,
                std::string& error) override {
        auto job = newJob();
        JobGuard guard{job.get()};
        if (jpegOpen(job.get()) != 0) return fail(job.get(), error);
        if (!componentsHandled(job->cinfo, error)) return false;
        // A small request is served by the camera's own thumbnail when it is large enough and
        // shows the whole picture (same proportions, no letterbox): a few kilobytes read instead
        // of the whole scan.
        if (request.minimumSize > 0 && modelOf(job->cinfo.jpeg_color_space) != ColorModel::CMYK &&
            !nested_ &&
            decodeExifThumbnail(job->cinfo.image_width, job->cinfo.image_height, request, out))
            return true;
        ImageFormat format;
        if (!prepare(job.get(), request, format, error)) return false;
        if (job->fast && job->scaleNum == 1) {
            PixelBuffer means = jpegBlockMeans(job->cinfo, data_, int(format.bitsPerPixel / 8));
            if (!means.empty()) {
                out.format = std::move(format);
                out.buffer = std::move(means);
                return true;
            }
        }
        const std::uint64_t w = job->cinfo.output_width, hgt = job->cinfo.output_height;
        PixelBuffer buffer = PixelBuffer::allocate(w, hgt, format.bitsPerPixel);
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        std::vector<unsigned char*> rows(hgt);
        for (std::uint64_t y = 0; y < hgt; ++y) rows[y] = buffer.row(y);
        job->rows = rows.data();
        if (jpegReadPixels(job.get()) != 0) return fail(job.get(), error);
        out.format = std::move(format);
        out.buffer = std::move(buffer);
        return true;
    }

    std::unique_ptr<RowDecoder> decodeRows(std::size_t, const DecodeRequest& request,
                                           std::string& error) override {
        if (request.minimumSize > 0) return nullptr;  // thumbnails take their own shortcuts
        auto job = newJob();
        JobGuard guard{job.get()};
        ImageFormat format;
        if (jpegOpen(job.get()) != 0 || !componentsHandled(job->cinfo, error) ||
            !prepare(job.get(), request, format, error) || jpegStart(job.get()) != 0) {
            if (error.empty()) fail(job.get(), error);
            return nullptr;
        }
        auto rows = std::make_unique<JpegRows>(std::move(job));
        guard.job = nullptr;  // the rows close it
        rows->format = std::move(format);
        rows->width = rows->job()->cinfo.output_width;
        rows->height = rows->job()->cinfo.output_height;
        return rows;
    }

  private:
    class JpegRows final : public RowDecoder {
      public:
        explicit JpegRows(std::unique_ptr<JpegJob> job) : job_(std::move(job)) {}
        ~JpegRows() override { jpegClose(job_.get()); }
        JpegJob* job() const { return job_.get(); }

      protected:
        bool readNextRow(std::uint8_t* row, std::string& error) override {
            return jpegReadRow(job_.get(), row) == 0 || fail(job_.get(), error);
        }

      private:
        std::unique_ptr<JpegJob> job_;
    };

    static bool componentsHandled(const jpeg_decompress_struct& c, std::string& error) {
        const ColorModel model = modelOf(c.jpeg_color_space);
        const int components = model == ColorModel::Monochrome ? 1
                               : model == ColorModel::CMYK     ? 4
                                                               : 3;
        if (c.num_components == components || (model == ColorModel::RGB && c.num_components == 3))
            return true;
        error = "The JPEG data has an unsupported number of colour components.";
        return false;
    }

    // Output space, scale and dimensions for `request`, and the format of the pixels it gives.
    static bool prepare(JpegJob* job, const DecodeRequest& request, ImageFormat& format,
                        std::string& error) {
        const ColorModel model = modelOf(job->cinfo.jpeg_color_space);
        const int components = model == ColorModel::Monochrome ? 1
                               : model == ColorModel::CMYK     ? 4
                                                               : 3;
        // libjpeg-turbo writes the alpha slot itself (255) in the same pass as the colour.
        const bool alphaSlot = request.opaqueAlphaSlot && model == ColorModel::RGB;
        job->outSpace = model == ColorModel::Monochrome ? JCS_GRAYSCALE
                        : model == ColorModel::CMYK     ? JCS_CMYK
                        : alphaSlot                     ? JCS_EXT_RGBA
                                                        : JCS_RGB;
        const int samples = alphaSlot ? 4 : components;
        job->scaleNum = 8;
        if (request.minimumSize > 0) {
            const std::uint64_t longer = std::max(job->cinfo.image_width, job->cinfo.image_height);
            for (unsigned n = 1; n <= 8; ++n)
                if ((longer * n + 7) / 8 >= request.minimumSize) {
                    job->scaleNum = n;
                    break;
                }
            job->fast = 1;
        } else if (request.minimumWidth > 0 || request.minimumHeight > 0) {
            job->scaleNum = reducedScale(job->cinfo.image_width, job->cinfo.image_height,
                                         request.minimumWidth, request.minimumHeight);
        }
        if (!checkPixelLimit(job->cinfo.image_width, job->cinfo.image_height, error)) return false;
        if (jpegPrepare(job) != 0) return fail(job, error);
        if (jpegReadIcc(job) != 0) return fail(job, error);
        Data icc;
        if (job->icc) icc.assign(job->icc, job->icc + job->iccLength);

        format = ImageFormat{};
        format.bitsPerComponent = 8;
        format.bitsPerPixel = 8u * samples;
        format.bitmapInfo = alphaSlot ? BitmapInfo::kAlphaLast : BitmapInfo::kAlphaNone;
        format.colorSpace = spaceForModel(model, icc);
        // Adobe applications store CMYK inverted and say so with their APP14 marker.
        if (model == ColorModel::CMYK && job->cinfo.saw_Adobe_marker)
            format.decode = {1, 0, 1, 0, 1, 0, 1, 0};
        return true;
    }

    bool decodeExifThumbnail(std::uint64_t width, std::uint64_t height,
                             const DecodeRequest& request, DecodedImage& out) {
        const Bytes thumb = exifThumbnail(data_);
        if (thumb.empty()) return false;
        JpegReader reader(thumb);
        reader.nested_ = true;
        ImageHeader h;
        std::string error;
        if (!reader.readHeader(0, h, error) || h.width == 0 || h.height == 0) return false;
        if (std::max(h.width, h.height) < request.minimumSize) return false;
        const double ratio = double(width) / double(height), own = double(h.width) / h.height;
        if (std::abs(own - ratio) > 0.02 * ratio) return false;
        DecodedImage image;
        if (!reader.decode(0, request, image, error) || image.buffer.empty()) return false;
        out = std::move(image);
        return true;
    }

    // The smallest DCT scaling n/8 whose output (each side rounded up, as libjpeg does) is still
    // at least minWidth × minHeight.
    static unsigned reducedScale(std::uint64_t width, std::uint64_t height, std::uint64_t minWidth,
                                 std::uint64_t minHeight) {
        for (unsigned n = 1; n < 8; ++n)
            if ((width * n + 7) / 8 >= minWidth && (height * n + 7) / 8 >= minHeight) return n;
        return 8;
    }

    static ColorModel modelOf(J_COLOR_SPACE s) {
        if (s == JCS_GRAYSCALE) return ColorModel::Monochrome;
        if (s == JCS_CMYK || s == JCS_YCCK) return ColorModel::CMYK;
        return ColorModel::RGB;
    }

    std::unique_ptr<JpegJob> newJob() const {
        auto job = std::make_unique<JpegJob>();
        std::memset(job.get(), 0, sizeof(JpegJob));
        job->data = data_.data();
        job->size = static_cast<unsigned long>(data_.size());
        job->scaleNum = 8;
        job->outSpace = JCS_RGB;
        return job;
    }

    static bool fail(JpegJob* job, std::string& error) {
        error = job->message[0] ? std::string("The JPEG data is damaged (") + job->message + ")."
                                : std::string("The JPEG data is damaged.");
        return false;
    }

    Bytes data_;
    bool nested_ = false;  // a thumbnail's own reader never looks for a thumbnail inside
};

}  // namespace

std::unique_ptr<CodecReader> openJpeg(Bytes data, std::string_view, std::string&) {
    return std::make_unique<JpegReader>(data);
}

std::optional<int> jpegExifOrientation(Bytes jpeg) {
    bool app1 = false;
    const Bytes tiff = exifTiff(jpeg, &app1);
    if (tiff.empty()) return app1 ? std::nullopt : std::optional<int>(1);
    std::optional<int> orientation;
    eachIfdEntry(tiff, get32(&tiff[4], tiff[0] == 'I'),
                 [&](std::uint32_t tag, std::uint32_t type, std::uint32_t value) {
                     if (tag == 0x0112 && type == 3 && Orientation::isValid(value))
                         orientation = static_cast<int>(value);  // Orientation, a SHORT
                 });
    return orientation;
}

}  // namespace lvp::imageio
