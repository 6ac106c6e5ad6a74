// The least work a "scale to long edge, re-encode" conversion can take with libjpeg-turbo alone:
// decode with DCT scaling at the smallest M/8 still at least the target, one separable triangle
// resize to the exact target, encode, EXIF (APP1) copied through. One thread; run several
// processes to use several cores. bench/convert_vs.sh times it as the floor for our converter.
//
// Usage: lv_jpeg_floor OUTDIR LONG_EDGE QUALITY FILE.jpg...
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Holds decoded pixels as 3 bytes per pixel, row after row with no padding, so row y starts at
// byte y * width * 3.
struct Image {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// Weights of a triangle filter widened by the reduction (an area-like average) for one axis.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};
// Each output index is mapped back to a centre in input coordinates. When shrinking, the support
// grows to 1/scale, so the triangle spans that many input pixels on each side. For example, going
// from 4000 to 1000 gives scale 0.25 and support 4. Output 0 has centre 2.0 and taps 0..6, with
// raw weights 0.625, 0.875, 0.875, 0.625, 0.375, 0.125 and 0, which sum to 3.5.
std::vector<Taps> taps(unsigned inLen, unsigned outLen) {
    const double scale = double(outLen) / inLen;
    const double support = scale < 1 ? 1 / scale : 1;
    std::vector<Taps> all(outLen);
    for (unsigned o = 0; o < outLen; ++o) {
        const double centre = (o + 0.5) / scale;
        const int lo = std::max(0, int(std::floor(centre - support)));
        const int hi = std::min(int(inLen) - 1, int(std::ceil(centre + support)));
        float sum = 0;
        all[o].first = lo;
        for (int i = lo; i <= hi; ++i) {
            const float x = float(std::max(0.0, 1 - std::abs(i + 0.5 - centre) / support));
            all[o].weights.push_back(x);
            sum += x;
        }
        // Dividing by the sum makes the weights add up to 1, including at the edges where taps
        // were clipped, so brightness is kept. The guard avoids dividing by zero.
        for (float& x : all[o].weights) x /= sum > 0 ? sum : 1;
    }
    return all;
}

// Rows first (each output row a weighted sum of input rows), then columns.
std::vector<unsigned char> resize(const Image& src, unsigned ow, unsigned oh) {
    // The vertical pass sums the weighted input rows into one float row of full input width. The
    // horizontal taps then read from that row, and the same buffer is reused for every output row.
    const std::vector<Taps> vt = taps(src.height, oh), ht = taps(src.width, ow);
    const std::size_t inRow = std::size_t(src.width) * 3;
    std::vector<float> row(inRow);
    std::vector<unsigned char> out(std::size_t(ow) * oh * 3);
    for (unsigned y = 0; y < oh; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (std::size_t k = 0; k < vt[y].weights.size(); ++k) {
            const unsigned char* in = &src.rgb[(vt[y].first + k) * inRow];
            const float w = vt[y].weights[k];
            for (std::size_t i = 0; i < inRow; ++i) row[i] += w * in[i];
        }
        unsigned char* o = &out[std::size_t(y) * ow * 3];
        for (unsigned x = 0; x < ow; ++x) {
            float r = 0, g = 0, b = 0;
            const float* p = &row[std::size_t(ht[x].first) * 3];
            for (std::size_t k = 0; k < ht[x].weights.size(); ++k, p += 3) {
                const float w = ht[x].weights[k];
                r += w * p[0];
                g += w * p[1];
                b += w * p[2];
            }
            // Rounding before clamping keeps sums that drift slightly past 255, or below 0, within
            // a byte.
            o[x * 3] = static_cast<unsigned char>(std::clamp(std::lround(r), 0L, 255L));
            o[x * 3 + 1] = static_cast<unsigned char>(std::clamp(std::lround(g), 0L, 255L));
            o[x * 3 + 2] = static_cast<unsigned char>(std::clamp(std::lround(b), 0L, 255L));
        }
    }
    return out;
}

bool convert(const std::filesystem::path& in, const std::filesystem::path& out, unsigned edge,
             int quality) {
    std::ifstream file(in, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
    if (bytes.empty()) return false;

    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), bytes.size());
    // Keeping APP1 markers of up to 0xFFFF bytes lets the EXIF block be written unchanged into the
    // output.
    jpeg_save_markers(&d, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&d, TRUE);
    const unsigned longer = std::max(d.image_width, d.image_height);
    d.scale_denom = 8;
    d.scale_num = 8;
    // This picks the smallest n in 1..8 for which the decoded long edge, ceil(longer * n / 8),
    // still reaches the target. For example, with longer 3000 and edge 1000, n=2 gives 750 and n=3
    // gives 1125, so the decode runs at 3/8. If no n reaches the target, the scale stays at 8/8.
    for (unsigned n = 1; n <= 8; ++n)
        if ((longer * n + 7) / 8 >= edge) {
            d.scale_num = n;
            break;
        }
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    // After jpeg_start_decompress, output_width and output_height already hold the DCT-scaled
    // size.
    Image src{d.output_width, d.output_height, {}};
    src.rgb.resize(std::size_t(src.width) * src.height * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &src.rgb[std::size_t(d.output_scanline) * src.width * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }

    // The target size comes from the original dimensions, not the scaled ones, so the aspect ratio
    // follows the source. Each side is at least 1 pixel.
    const double f = double(edge) / std::max(d.image_width, d.image_height);
    const unsigned ow = std::max(1u, unsigned(std::lround(d.image_width * f)));
    const unsigned oh = std::max(1u, unsigned(std::lround(d.image_height * f)));
    std::vector<unsigned char> pixels = resize(src, ow, oh);

    jpeg_compress_struct e{};
    jpeg_error_mgr eerr{};
    e.err = jpeg_std_error(&eerr);
    jpeg_create_compress(&e);
    unsigned char* outBytes = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&e, &outBytes, &outSize);
    e.image_width = ow;
    e.image_height = oh;
    e.input_components = 3;
    e.in_color_space = JCS_RGB;
    jpeg_set_defaults(&e);
    jpeg_set_quality(&e, quality, TRUE);
    jpeg_start_compress(&e, TRUE);
    // The saved markers must be written after jpeg_start_compress and before any scanline, or
    // libjpeg rejects them.
    for (jpeg_saved_marker_ptr m = d.marker_list; m; m = m->next)
        jpeg_write_marker(&e, m->marker, m->data, m->data_length);
    while (e.next_scanline < oh) {
        JSAMPROW row = &pixels[std::size_t(e.next_scanline) * ow * 3];
        jpeg_write_scanlines(&e, &row, 1);
    }
    jpeg_finish_compress(&e);
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // outBytes and outSize are only complete after jpeg_finish_compress. The buffer comes from
    // jpeg_mem_dest and is released with free once the compressor is destroyed.
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(outBytes), outSize);
    jpeg_destroy_compress(&e);
    std::free(outBytes);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s OUTDIR LONG_EDGE QUALITY FILE.jpg...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    const unsigned edge = unsigned(std::atoi(argv[2]));
    const int quality = std::atoi(argv[3]);
    int failures = 0;
    // Each file is written into OUTDIR under its own file name. Here only an empty or unreadable
    // file counts as a failure; a decoding error is handled by libjpeg's standard error handler
    // instead.
    for (int i = 4; i < argc; ++i) {
        const std::filesystem::path in = argv[i];
        if (!convert(in, outDir / in.filename(), edge, quality)) {
            std::fprintf(stderr, "%s: cannot convert\n", argv[i]);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
