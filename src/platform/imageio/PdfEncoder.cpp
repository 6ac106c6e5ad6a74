// PDF writer through cairo's PDF surface: one page the size of the image at its resolution, the
// pixels as one lossless image (with a soft mask for alpha), and the document information entries,
// dated by the photo (never by the clock, so that a photo gives the same bytes at every run).
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/imageio/ImageEncoder.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp::imageio {

namespace {

// cairo image surfaces are limited to 32767 pixels a side; larger images go in as tiles.
constexpr std::uint64_t kMaxSurfaceSide = 32767;
// Tiles are used only when a side exceeds kMaxSurfaceSide; a 4096-pixel square ARGB32 tile holds
// at most 64 MiB.
constexpr std::uint64_t kTileSide = 4096;

// This is cairo's stream callback. The closure is the FILE* given to
// cairo_pdf_surface_create_for_stream, and writeAll's boolean result becomes a cairo status, so a
// failed write later shows up as the surface's error status.
extern "C" cairo_status_t pdfWrite(void* closure, const unsigned char* data, unsigned int length) {
    return writeAll(static_cast<std::FILE*>(closure), data, length) ? CAIRO_STATUS_SUCCESS
                                                                    : CAIRO_STATUS_WRITE_ERROR;
}

// Owns one reference; moves, never copies.
struct SurfaceRef {
    // Null until a create call stores its result, and the destructor releases it only when set.
    // The noexcept move constructor is what lets a std::vector<SurfaceRef> grow without destroying
    // a surface twice.
    cairo_surface_t* s = nullptr;
    SurfaceRef() = default;
    SurfaceRef(SurfaceRef&& o) noexcept : s(o.s) { o.s = nullptr; }
    SurfaceRef& operator=(SurfaceRef&&) = delete;
    SurfaceRef(const SurfaceRef&) = delete;
    ~SurfaceRef() {
        if (s) cairo_surface_destroy(s);
    }
};

// Returns the text of the first pair, in the order given, whose entry is non-empty, so earlier
// pairs take priority; returns empty when none has text.
std::string firstText(const Dictionary& props,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> keys) {
    for (const auto& [dict, key] : keys) {
        std::string t = textEntry(props, dict, key);
        if (!t.empty()) return t;
    }
    return {};
}

// "yyyy:MM:dd HH:mm:ss" (EXIF) or "yyyy-MM-ddTHH:mm:ss…" (XMP) → "yyyy-MM-ddTHH:mm:ss" (the form
// cairo expects); empty when malformed.
std::string isoDate(const std::string& text) {
    // Needs at least the 19 characters of date and time, with a space or 'T' between them;
    // anything after the seconds, such as fractions or a zone, is cut off by substr.
    if (text.size() < 19 || (text[10] != ' ' && text[10] != 'T')) return {};
    std::string iso = text.substr(0, 19);
    // Positions 4 and 7 become '-' whatever they held, so both the colon and dash forms pass.
    // After that every other listed position must be a digit, and positions 13 and 16 must be
    // colons.
    iso[4] = iso[7] = '-';
    iso[10] = 'T';
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (iso[i] < '0' || iso[i] > '9') return {};
    if (iso[13] != ':' || iso[16] != ':') return {};
    return iso;
}

// When the photo was made, by the first of its dates that is well formed; empty when it has none.
std::string photoDate(const Dictionary& props) {
    using namespace prop;
    // Sources are tried in this order: original capture, XMP creation, digitizing, XMP create
    // date, and last the TIFF DateTime. A malformed entry is skipped rather than ending the
    // search.
    const std::pair<std::string_view, std::string_view> keys[] = {
        {kExifDictionary, exif::kDateTimeOriginal},
        {kXMPDictionary, xmp::kDateCreated},
        {kExifDictionary, exif::kDateTimeDigitized},
        {kXMPDictionary, xmp::kCreateDate},
        {kTIFFDictionary, tiff::kDateTime}};
    for (const auto& [dict, key] : keys)
        if (std::string iso = isoDate(textEntry(props, dict, key)); !iso.empty()) return iso;
    return {};
}

// cairo dates every document by the clock unless told otherwise: a photo without a date of its
// own would give other bytes at every run. The entry is blanked in place (same length, so the
// cross-reference offsets hold); it is in the document information near the file's end.
bool removeClockDate(std::FILE* file) {
    // Only the last 16 KiB are searched. If the entry is not found there, the file is left as
    // written and the call still succeeds.
    constexpr long kTail = 16384;
    // The flush puts the bytes cairo handed to stdio into the file before they are read back;
    // reading them back needs the file open for reading as well as writing.
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    const long start = std::max(0L, end - kTail);
    std::string tail(static_cast<std::size_t>(end - start), '\0');
    if (std::fseek(file, start, SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tail.size(), file) != tail.size())
        return false;
    const std::string key = "/CreationDate (D:";
    // rfind picks the last occurrence, the one in the trailing information dictionary.
    const std::size_t at = tail.rfind(key);
    const std::size_t close = at == std::string::npos ? at : tail.find(')', at);
    bool ok = true;
    if (close != std::string::npos) {
        // Spaces replace the whole entry, from its key through the closing parenthesis, so a
        // 40-byte entry becomes 40 spaces and every byte offset after it is unchanged.
        const std::string blanks(close + 1 - at, ' ');
        ok = std::fseek(file, start + static_cast<long>(at), SEEK_SET) == 0 &&
             std::fwrite(blanks.data(), 1, blanks.size(), file) == blanks.size() &&
             std::fflush(file) == 0;
    }
    // Every path leaves the position at the end of the file, and the blanking result is reported
    // only after that seek.
    return std::fseek(file, 0, SEEK_END) == 0 && ok;
}

void setDocumentInfo(cairo_surface_t* surface, const Dictionary& props) {
    using namespace prop;
    // Each entry takes the first source that has text, and empty entries are never passed to
    // cairo. A photo date becomes the document's creation date.
    const std::pair<cairo_pdf_metadata_t, std::string> info[] = {
        {CAIRO_PDF_METADATA_TITLE,
         firstText(props, {{kIPTCDictionary, iptc::kObjectName}, {kPNGDictionary, png::kTitle}})},
        {CAIRO_PDF_METADATA_AUTHOR, firstText(props, {{kTIFFDictionary, tiff::kArtist},
                                                      {kIPTCDictionary, iptc::kByline},
                                                      {kPNGDictionary, png::kAuthor}})},
        {CAIRO_PDF_METADATA_SUBJECT, firstText(props, {{kIPTCDictionary, iptc::kCaptionAbstract},
                                                       {kTIFFDictionary, tiff::kImageDescription},
                                                       {kPNGDictionary, png::kDescription}})},
        {CAIRO_PDF_METADATA_KEYWORDS, textEntry(props, kIPTCDictionary, iptc::kKeywords)},
        {CAIRO_PDF_METADATA_CREATOR, textEntry(props, kTIFFDictionary, tiff::kSoftware)},
        {CAIRO_PDF_METADATA_CREATE_DATE, photoDate(props)},
    };
    for (const auto& [key, text] : info)
        if (!text.empty()) cairo_pdf_surface_set_metadata(surface, key, text.c_str());
}

}  // namespace

// Whatever the source, the PDF gets 8-bit RGB rows, with alpha only when the source has it;
// encodePdf relies on exactly 3 or 4 bytes per pixel.
LayoutChoice pdfLayout(const PackedLayout& source) {
    LayoutChoice c;
    c.layout.model = ColorModel::RGB;
    c.layout.sample = Sample::U8;
    c.layout.alpha = source.alpha;
    c.toSRGB = true;  // cairo draws device RGB, which viewers take as sRGB
    return c;
}

bool encodePdf(EncodeJob& job, std::string* failure) {
    RowConverter& rows = *job.rows;
    const bool alpha = rows.target().alpha;
    const std::uint64_t w = rows.width(), h = rows.height();
    // Page units are points, 72 to the inch. At 300 dpi each pixel is 0.24 pt, so 3000 pixels span
    // 720 pt, ten inches.
    const double sx = 72.0 / job.options->dpiX, sy = 72.0 / job.options->dpiY;

    SurfaceRef pdf;
    // The page is sized in points, and the write callback receives job.file as its closure.
    pdf.s = cairo_pdf_surface_create_for_stream(pdfWrite, job.file, static_cast<double>(w) * sx,
                                                static_cast<double>(h) * sy);
    if (cairo_surface_status(pdf.s) != CAIRO_STATUS_SUCCESS) {
        *failure = std::string("PDF encoding failed: ") +
                   cairo_status_to_string(cairo_surface_status(pdf.s));
        // On this early return SurfaceRef destroys the surface that is in error; nothing has been
        // drawn yet.
        return false;
    }
    // This is set before drawing and before cairo_surface_finish, which is what writes the
    // document information.
    setDocumentInfo(pdf.s, *job.properties);
    cairo_t* cr = cairo_create(pdf.s);
    // After this scale, drawing coordinates are pixels, so tiles are placed at pixel offsets.
    cairo_scale(cr, sx, sy);

    // A single tile covers the whole image when both sides fit a cairo image surface; otherwise
    // tiles are 4096 pixels. For example, 40000 x 100 gives tile 4096 and one band of ten tiles,
    // 100 rows tall, the last tile 3136 wide (40000 - 9 x 4096).
    const std::uint64_t tile =
        w <= kMaxSurfaceSide && h <= kMaxSurfaceSide ? std::max(w, h) : kTileSide;
    // RGB24 still takes 32 bits per pixel; its top byte is unused by cairo.
    const cairo_format_t format = alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    for (std::uint64_t ty = 0; ty < h; ty += tile) {
        const std::uint64_t th = std::min(tile, h - ty);
        // One horizontal band of tiles is built at a time, so only one band's pixels are held and
        // each source row is fetched once, in top-to-bottom order.
        std::vector<SurfaceRef> band;
        for (std::uint64_t tx = 0; tx < w; tx += tile) {
            const std::uint64_t tw = std::min(tile, w - tx);
            band.emplace_back();
            band.back().s =
                cairo_image_surface_create(format, static_cast<int>(tw), static_cast<int>(th));
            if (cairo_surface_status(band.back().s) != CAIRO_STATUS_SUCCESS) {
                // The context is released here; the band's surfaces and the PDF surface are
                // released by SurfaceRef on return.
                cairo_destroy(cr);
                *failure = "PDF encoding failed: out of memory.";
                return false;
            }
            // cairo requires a flush before writing an image surface's data directly, and
            // mark_dirty afterwards, which the paint loop below does.
            cairo_surface_flush(band.back().s);
        }
        for (std::uint64_t y = 0; y < th; ++y) {
            // The same source row feeds every tile of the band; tile t takes the columns starting
            // at t*tile.
            const std::uint8_t* src = rows.row(ty + y);
            for (std::size_t t = 0; t < band.size(); ++t) {
                cairo_surface_t* s = band[t].s;
                const std::uint64_t x0 = t * tile;
                const int tw = cairo_image_surface_get_width(s);
                // Rows of a cairo image surface are stride bytes apart, which may be more than
                // width*4; each pixel is one native-endian 32-bit word.
                auto* dst = reinterpret_cast<std::uint32_t*>(
                    cairo_image_surface_get_data(s) +
                    static_cast<std::size_t>(y) *
                        static_cast<std::size_t>(cairo_image_surface_get_stride(s)));
                for (int x = 0; x < tw; ++x) {
                    const std::size_t sxi =
                        static_cast<std::size_t>(x0) + static_cast<std::size_t>(x);
                    if (alpha) {
                        const std::uint8_t* p = src + sxi * 4;
                        const std::uint32_t a = p[3];
                        // cairo's ARGB32 is premultiplied, so each colour is scaled by alpha with
                        // rounding: red 200 at alpha 128 gives (200*128+127)/255 = 100.
                        auto pm = [a](std::uint32_t c) { return (c * a + 127) / 255; };
                        dst[x] = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
                    } else {
                        const std::uint8_t* p = src + sxi * 3;
                        // The source bytes are R, G, B; they go into bits 16, 8 and 0, with the
                        // top byte set opaque.
                        dst[x] = 0xFF000000u | (std::uint32_t{p[0]} << 16) |
                                 (std::uint32_t{p[1]} << 8) | p[2];
                    }
                }
            }
        }
        for (std::size_t t = 0; t < band.size(); ++t) {
            cairo_surface_mark_dirty(band[t].s);
            // Each tile is painted at its pixel origin (t*tile, ty).
            cairo_set_source_surface(cr, band[t].s, static_cast<double>(t * tile),
                                     static_cast<double>(ty));
            cairo_paint(cr);
        }
    }
    // Drawing errors stick to the context, so its status is read before the context is destroyed.
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes the rest of the document through the callback; write errors show up as the
    // surface status checked next.
    cairo_surface_finish(pdf.s);
    const cairo_status_t status =
        drawn != CAIRO_STATUS_SUCCESS ? drawn : cairo_surface_status(pdf.s);
    if (status != CAIRO_STATUS_SUCCESS) {
        *failure = std::string("PDF encoding failed: ") + cairo_status_to_string(status);
        return false;
    }
    // With no photo date set, cairo stamped the clock's date, and that entry is blanked in the
    // finished file; a photo date stays.
    if (photoDate(*job.properties).empty() && !removeClockDate(job.file)) {
        *failure = "PDF encoding failed: the file could not be read back.";
        return false;
    }
    return true;
}

}  // namespace lvp::imageio
