// JPEG writer over libjpeg-turbo: 8-bit gray, RGB (YCbCr) or CMYK (Adobe), ICC profile, JFIF
// density.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "platform/imageio/ImageEncoder.hpp"

namespace lvp::imageio {

namespace {

// The error exit casts cinfo->err back to this struct, so pub must stay the first member.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats libjpeg's fatal error into the manager's buffer, then longjmps to runJpeg's setjmp,
// which copies the text out and destroys the compressor.
extern "C" void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped, so only fatal errors end a write.
extern "C" void jpegSilence(j_common_ptr, int) {}

// Everything decided before entering the setjmp zone, so that no C++ object lives across it.
struct JpegPlan {
    JDIMENSION width, height;
    int components;
    J_COLOR_SPACE colorSpace;
    int quality;  // 0..100
    bool fullChroma;
    bool invertInk;  // Adobe CMYK stores ink inverted
    UINT16 densityX, densityY;
    // Points into the row converter's profile and is not owned; null means no profile is written.
    const JOCTET* icc;
    unsigned iccSize;
};

// When plan.invertInk is set, scratch must hold at least width × components bytes; message
// receives up to JMSG_LENGTH_MAX bytes.
bool runJpeg(std::FILE* file, const JpegPlan& plan, RowConverter* rows, JSAMPLE* scratch,
             char* message) {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.emit_message = jpegSilence;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        std::strncpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = plan.width;
    cinfo.image_height = plan.height;
    cinfo.input_components = plan.components;
    cinfo.in_color_space = plan.colorSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, plan.quality, TRUE);
    cinfo.optimize_coding = TRUE;
    // Setting the first component's sampling factors to 1 makes it match the chroma components, so
    // colour is kept at full resolution instead of being subsampled.
    if (plan.fullChroma && plan.colorSpace == JCS_RGB) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    // A JFIF header is written for gray and RGB output, and left out for CMYK.
    cinfo.write_JFIF_header = plan.colorSpace != JCS_CMYK;
    cinfo.density_unit = 1;  // dots per inch
    cinfo.X_density = plan.densityX;
    cinfo.Y_density = plan.densityY;
    jpeg_start_compress(&cinfo, TRUE);
    // The profile goes after the headers written by jpeg_start_compress and before the first
    // scanline.
    if (plan.icc) jpeg_write_icc_profile(&cinfo, plan.icc, plan.iccSize);
    const std::size_t rowBytes = static_cast<std::size_t>(plan.width) * plan.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        const JSAMPLE* row = rows->row(cinfo.next_scanline);
        JSAMPROW out = const_cast<JSAMPROW>(row);
        // The source row is never changed; the inverted copy goes to scratch, matching the
        // inverted ink the decoder undoes for Adobe CMYK.
        if (plan.invertInk) {
            for (std::size_t i = 0; i < rowBytes; ++i)
                scratch[i] = static_cast<JSAMPLE>(255 - row[i]);
            out = scratch;
        }
        jpeg_write_scanlines(&cinfo, &out, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Rounds to whole dots per inch; anything under 1 falls back to kDefaultResolution and anything
// over 65535 is capped, e.g. 299.6 gives 300 and 0.4 gives the default.
UINT16 densityOf(double dpi) {
    const double d = std::round(dpi);
    return static_cast<UINT16>(d < 1.0 ? kDefaultResolution : d > 65535.0 ? 65535.0 : d);
}

}  // namespace

// Gray and CMYK keep their model and every other model becomes RGB, always 8-bit and without
// alpha.
LayoutChoice jpegLayout(const PackedLayout& source) {
    LayoutChoice c;
    c.layout.sample = Sample::U8;
    c.layout.alpha = false;
    const ColorModel m = source.model;
    c.layout.model = m == ColorModel::Monochrome || m == ColorModel::CMYK ? m : ColorModel::RGB;
    return c;
}

bool encodeJpeg(EncodeJob& job, std::string* failure) {
    RowConverter& rows = *job.rows;
    const PackedLayout& layout = rows.target();
    // Checked before narrowing the sizes to JDIMENSION.
    if (rows.width() > JPEG_MAX_DIMENSION || rows.height() > JPEG_MAX_DIMENSION) {
        *failure = "JPEG images cannot be wider or taller than 65500 pixels.";
        return false;
    }
    JpegPlan plan{};
    plan.width = static_cast<JDIMENSION>(rows.width());
    plan.height = static_cast<JDIMENSION>(rows.height());
    plan.components = layout.channels();
    plan.colorSpace = layout.model == ColorModel::Monochrome ? JCS_GRAYSCALE
                      : layout.model == ColorModel::CMYK     ? JCS_CMYK
                                                             : JCS_RGB;
    // A quality of 0.85 becomes 85; 0.9 or more also turns off chroma subsampling.
    const double q = std::clamp(job.options->quality, 0.0, 1.0);
    plan.quality = static_cast<int>(std::lround(q * 100.0));
    plan.fullChroma = q >= 0.9;  // keep colour detail when the user asks for high quality
    plan.invertInk = layout.model == ColorModel::CMYK;
    plan.densityX = densityOf(job.options->dpiX);
    plan.densityY = densityOf(job.options->dpiY);
    const Data& icc = rows.profile();
    // Profiles of 16 MiB or more are not embedded.
    if (job.options->embedProfile && !icc.empty() && icc.size() < (1u << 24)) {
        plan.icc = icc.data();
        plan.iccSize = static_cast<unsigned>(icc.size());
    }
    // Only CMYK needs scratch; otherwise the vector stays empty, and runJpeg never reads it.
    std::vector<JSAMPLE> scratch(plan.invertInk ? rows.rowBytes() : 0);
    char message[JMSG_LENGTH_MAX] = {0};
    if (!runJpeg(job.file, plan, &rows, scratch.data(), message)) {
        *failure = std::string("JPEG encoding failed: ") + message;
        return false;
    }
    return true;
}

}  // namespace lvp::imageio
