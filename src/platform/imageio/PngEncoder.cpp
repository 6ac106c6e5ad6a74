// PNG writer over libpng: gray or RGB, with or without alpha, 8 or 16 bits; ICC profile, physical
// resolution and the "{PNG}" text entries as text chunks.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "platform/imageio/ImageEncoder.hpp"
#include "platform/imageio/MetadataMapping.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp::imageio {

namespace {

// Carries libpng's error text out of runPng; snprintf truncates it to 255 characters.
struct PngMessage {
    char text[256];
};

// Stores the message, then jumps back into runPng's setjmp, which destroys the structs and returns
// false.
extern "C" void pngError(png_structp png, png_const_charp message) {
    auto* m = static_cast<PngMessage*>(png_get_error_ptr(png));
    std::snprintf(m->text, sizeof m->text, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

extern "C" void pngWarning(png_structp, png_const_charp) {}

// Everything runPng needs, prepared outside the setjmp zone; its pointers refer to storage in
// encodePng that must live until runPng returns.
struct PngPlan {
    png_uint_32 width, height;
    int bitDepth, colorType;
    bool swap16;
    png_uint_32 ppmX, ppmY;
    png_const_bytep icc;
    png_uint_32 iccSize;
    png_textp texts;
    int textCount;
    bool fast;  // EncodeOptions::fastCompression
};

// The setjmp zone: only C-style state here.
bool runPng(std::FILE* file, const PngPlan& plan, RowConverter* rows, PngMessage* message) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, pngError, pngWarning);
    if (!png) {
        std::snprintf(message->text, sizeof message->text, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp is set before any libpng call that can raise an error, and after a jump the structs
    // are destroyed here; a null info is also handled by this branch.
    if (!info || setjmp(png_jmpbuf(png))) {
        if (!info) std::snprintf(message->text, sizeof message->text, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_benign_errors(png, 1);  // a profile libpng dislikes is dropped, not fatal
#ifdef PNG_SKIP_sRGB_CHECK_PROFILE
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
#endif
    // Adaptive filtering with run-length deflate: on photographs within a few percent of
    // zlib level 6 and three to five times faster (figures in the notes). Asked to be fast (a
    // thumbnail), one filter and Huffman codes alone: on photographs about as small, and half
    // the time again.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, plan.fast ? PNG_FILTER_SUB : PNG_ALL_FILTERS);
    png_set_compression_strategy(png, plan.fast ? Z_HUFFMAN_ONLY : Z_RLE);
    png_set_IHDR(png, info, plan.width, plan.height, plan.bitDepth, plan.colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // pHYs is always written, in pixels per meter.
    png_set_pHYs(png, info, plan.ppmX, plan.ppmY, PNG_RESOLUTION_METER);
    if (plan.icc) png_set_iCCP(png, info, "ICC Profile", 0, plan.icc, plan.iccSize);
    if (plan.textCount > 0) png_set_text(png, info, plan.texts, plan.textCount);
    png_write_info(png, info);
    // The swap is set after png_write_info and affects only the row data, turning 16-bit samples
    // into PNG's big-endian order.
    if (plan.swap16) png_set_swap(png);
    // Each row is requested once, top to bottom.
    for (png_uint_32 y = 0; y < plan.height; ++y)
        png_write_row(png, const_cast<png_bytep>(rows->row(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool isASCII(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

png_uint_32 perMeter(double dpi) {
    // Converts dpi to pixels per meter: 300 dpi gives 11811.02, rounded to 11811. The clamp to 1
    // through 2^31-1 makes 0 dpi give 1.
    const double v = std::round(dpi / 0.0254);
    return static_cast<png_uint_32>(std::clamp(v, 1.0, 2147483647.0));
}

}  // namespace

LayoutChoice pngLayout(const PackedLayout& source) {
    LayoutChoice c;
    // Gray stays gray and every other model becomes RGB; 8-bit stays 8-bit and every other sample
    // becomes 16-bit.
    c.layout.model =
        source.model == ColorModel::Monochrome ? ColorModel::Monochrome : ColorModel::RGB;
    c.layout.sample = source.sample == Sample::U8 ? Sample::U8 : Sample::U16;
    c.layout.alpha = source.alpha;
    return c;
}

bool encodePng(EncodeJob& job, std::string* failure) {
    RowConverter& rows = *job.rows;
    const PackedLayout& layout = rows.target();
    // Checked before the 32-bit casts below.
    if (rows.width() > PNG_USER_WIDTH_MAX || rows.height() > PNG_USER_HEIGHT_MAX) {
        *failure = "The image is too large for PNG.";
        return false;
    }
    PngPlan plan{};
    plan.width = static_cast<png_uint_32>(rows.width());
    plan.height = static_cast<png_uint_32>(rows.height());
    plan.bitDepth = layout.sample == Sample::U8 ? 8 : 16;
    const bool gray = layout.model == ColorModel::Monochrome;
    plan.colorType = gray ? (layout.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                          : (layout.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    const std::uint16_t probe = 1;
    // True only for 16-bit rows on hosts that store the low byte of a 16-bit value first.
    plan.swap16 = plan.bitDepth == 16 && *reinterpret_cast<const std::uint8_t*>(&probe) == 1;
    plan.ppmX = perMeter(job.options->dpiX);
    plan.ppmY = perMeter(job.options->dpiY);
    plan.fast = job.options->fastCompression;
    const Data& icc = rows.profile();
    if (job.options->embedProfile && !icc.empty()) {
        plan.icc = icc.data();
        plan.iccSize = static_cast<png_uint_32>(icc.size());
    }

    // Text chunks: plain Latin text as tEXt (zTXt when long), anything else as UTF-8 iTXt.
    std::vector<std::string> keys, values;
    // keys and values are filled completely before texts points into them, so no later growth can
    // move those strings.
    for (const metadata::PngTextEntry& e : metadata::pngTextMapping()) {
        std::string text = textEntry(*job.properties, prop::kPNGDictionary, e.entry);
        if (text.empty()) continue;
        keys.emplace_back(e.keyword);
        values.push_back(std::move(text));
    }
    std::vector<png_text> texts(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        png_text& t = texts[i];
        std::memset(&t, 0, sizeof t);
        t.key = keys[i].data();
        t.text = values[i].data();
        // ASCII reads the same as Latin-1, so it can go in tEXt. Other text goes in iTXt, whose
        // language and translated keyword stay null from the memset.
        if (isASCII(values[i])) {
            t.compression =
                values[i].size() > 1024 ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
            t.text_length = values[i].size();
        } else {
            t.compression = PNG_ITXT_COMPRESSION_NONE;
            t.itxt_length = values[i].size();
        }
    }
    plan.texts = texts.empty() ? nullptr : texts.data();
    plan.textCount = static_cast<int>(texts.size());

    PngMessage message{};
    if (!runPng(job.file, plan, &rows, &message)) {
        *failure = std::string("PNG encoding failed: ") + message.text;
        return false;
    }
    return true;
}

}  // namespace lvp::imageio
