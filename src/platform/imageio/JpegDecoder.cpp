// JPEG decoding over libjpeg-turbo: gray, RGB, CMYK/YCCK (Adobe inverted), embedded ICC
// profiles, JFIF facts, and DCT-domain scaling for reduced decodes.
// jpeglib.h expects FILE and size_t to be declared already.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/imageio/Codec.hpp"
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

// A truncated file is a failure, not a grey lower half; other warnings are tolerated.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(cinfo);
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

void jpegClose(JpegJob* job) {
    if (job->created) jpeg_destroy_decompress(&job->cinfo);
    job->created = 0;
    std::free(job->icc);
    job->icc = nullptr;
}

struct JobGuard {
    JpegJob* job;
    ~JobGuard() { jpegClose(job); }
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
        const Model model = modelOf(job->cinfo.jpeg_color_space);
        const int components = model == Model::Gray ? 1 : model == Model::CMYK ? 4 : 3;
        if (job->cinfo.num_components != components &&
            !(model == Model::RGB && job->cinfo.num_components == 3)) {
            error = "The JPEG data has an unsupported number of colour components.";
            return false;
        }
        job->outSpace = model == Model::Gray   ? JCS_GRAYSCALE
                        : model == Model::CMYK ? JCS_CMYK
                                               : JCS_RGB;
        job->scaleNum = 8;
        if (request.minimumSize > 0) {
            const std::uint64_t longer = std::max(job->cinfo.image_width, job->cinfo.image_height);
            for (unsigned n = 1; n <= 8; ++n)
                if ((longer * n + 7) / 8 >= request.minimumSize) {
                    job->scaleNum = n;
                    break;
                }
            job->fast = 1;
        }
        if (!checkPixelLimit(job->cinfo.image_width, job->cinfo.image_height, error)) return false;
        if (jpegPrepare(job.get()) != 0) return fail(job.get(), error);
        if (jpegReadIcc(job.get()) != 0) return fail(job.get(), error);
        Data icc;
        if (job->icc) icc.assign(job->icc, job->icc + job->iccLength);

        const std::uint64_t w = job->cinfo.output_width, hgt = job->cinfo.output_height;
        PixelBuffer buffer = PixelBuffer::allocate(w, hgt, 8u * components);
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        std::vector<unsigned char*> rows(hgt);
        for (std::uint64_t y = 0; y < hgt; ++y) rows[y] = buffer.row(y);
        job->rows = rows.data();
        if (jpegReadPixels(job.get()) != 0) return fail(job.get(), error);

        out.format = ImageFormat{};
        out.format.bitsPerComponent = 8;
        out.format.bitsPerPixel = 8u * components;
        out.format.bitmapInfo = BitmapInfo::kAlphaNone;
        out.format.colorSpace = spaceForModel(model, icc);
        // Adobe applications store CMYK inverted and say so with their APP14 marker.
        if (model == Model::CMYK && job->cinfo.saw_Adobe_marker)
            out.format.decode = {1, 0, 1, 0, 1, 0, 1, 0};
        out.buffer = std::move(buffer);
        return true;
    }

  private:
    static Model modelOf(J_COLOR_SPACE s) {
        if (s == JCS_GRAYSCALE) return Model::Gray;
        if (s == JCS_CMYK || s == JCS_YCCK) return Model::CMYK;
        return Model::RGB;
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
};

}  // namespace

std::unique_ptr<CodecReader> openJpeg(Bytes data, std::string_view, std::string&) {
    return std::make_unique<JpegReader>(data);
}

}  // namespace lvp::imageio
