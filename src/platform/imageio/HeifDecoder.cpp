// HEIC/HEIF (and AVIF, when libheif has a decoder for it) over libheif: the top-level images,
// 8–16-bit RGB(A) with the container's rotation and mirroring applied, ICC profiles, EXIF and
// XMP blocks, and embedded thumbnails.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imageio/Codec.hpp"
#include "platform/imageio/CodecLibraries.hpp"

namespace lvp::imageio {

namespace {

// Deleters go through the heifLibrary() function table, the same one every libheif call here uses.
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heifLibrary().heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heifLibrary().heif_image_release(i); }
};
struct ContextDeleter {
    void operator()(heif_context* c) const { heifLibrary().heif_context_free(c); }
};
using HandlePtr = std::unique_ptr<heif_image_handle, HandleDeleter>;
using HeifImagePtr = std::unique_ptr<heif_image, ImageDeleter>;

class HeifReader final : public CodecReader {
  public:
    explicit HeifReader(Bytes data) : data_(data) {}

    // Loads libheif, parses the container from memory and orders the top-level image IDs; must
    // succeed before any other call.
    bool open(std::string& error) {
        std::string why;
        if (!openHeifLibrary(why)) {
            error = "HEIF images cannot be read: " + why + ".";
            return false;
        }
        ctx_.reset(heifLibrary().heif_context_alloc());
        if (!ctx_) return fail("out of memory", error);
        // Sets libheif's maximum image size limit to 1 << 15 (32768).
        heifLibrary().heif_context_set_maximum_image_size_limit(ctx_.get(), 1 << 15);
        // The context reads data_ in place without copying, so data_ must outlive ctx_.
        heif_error e = heifLibrary().heif_context_read_from_memory_without_copy(
            ctx_.get(), data_.data(), data_.size(), nullptr);
        if (e.code != heif_error_Ok) return fail(e.message, error);
        const int n = heifLibrary().heif_context_get_number_of_top_level_images(ctx_.get());
        if (n <= 0) return fail("no image", error);
        ids_.resize(std::size_t(n));
        heifLibrary().heif_context_get_list_of_top_level_image_IDs(ctx_.get(), ids_.data(), n);
        // The primary image comes first.
        heif_item_id primary;
        if (heifLibrary().heif_context_get_primary_image_ID(ctx_.get(), &primary).code ==
            heif_error_Ok) {
            auto it = std::find(ids_.begin(), ids_.end(), primary);
            // Moves the primary ID to the front and keeps the rest in order, e.g. [5, 7, 9] with
            // primary 9 becomes [9, 5, 7].
            if (it != ids_.end()) std::rotate(ids_.begin(), it, it + 1);
        }
        return true;
    }

    std::size_t imageCount() override { return ids_.size(); }
    bool containerHasMetadata() const override { return false; }

    bool readHeader(std::size_t index, ImageHeader& h, std::string& error) override {
        HandlePtr handle = handleAt(index, error);
        if (!handle) return false;
        // Negative sizes from libheif are clamped to 0.
        h.width =
            std::uint64_t(std::max(0, heifLibrary().heif_image_handle_get_width(handle.get())));
        h.height =
            std::uint64_t(std::max(0, heifLibrary().heif_image_handle_get_height(handle.get())));
        // The depth reported is never below 8 bits.
        h.depth = std::uint32_t(
            std::max(8, heifLibrary().heif_image_handle_get_luma_bits_per_pixel(handle.get())));
        h.model = ColorModel::RGB;
        h.hasAlpha = heifLibrary().heif_image_handle_has_alpha_channel(handle.get()) != 0;
        h.icc = iccOf(handle.get());
        // Decoding applies the container's rotation and mirroring, so the pixels are upright.
        h.orientation = 1;
        metadataOf(handle.get(), h);
        return true;
    }

    bool decode(std::size_t index, const DecodeRequest& request, DecodedImage& out,
                std::string& error) override {
        HandlePtr handle = handleAt(index, error);
        if (!handle) return false;
        const int w = heifLibrary().heif_image_handle_get_width(handle.get());
        const int h = heifLibrary().heif_image_handle_get_height(handle.get());
        // The full image is checked against the pixel limit before a thumbnail is considered.
        if (!checkPixelLimit(std::uint64_t(std::max(0, w)), std::uint64_t(std::max(0, h)), error))
            return false;
        // A stored thumbnail serves when it is large enough.
        if (request.minimumSize > 0 &&
            heifLibrary().heif_image_handle_get_number_of_thumbnails(handle.get()) > 0) {
            heif_item_id tid;
            heif_image_handle* th = nullptr;
            // Only the first stored thumbnail is tried.
            if (heifLibrary().heif_image_handle_get_list_of_thumbnail_IDs(handle.get(), &tid, 1) ==
                    1 &&
                heifLibrary().heif_image_handle_get_thumbnail(handle.get(), tid, &th).code ==
                    heif_error_Ok) {
                HandlePtr thumb(th);
                // The thumbnail is used when its longer side reaches the request, e.g. 320 × 240
                // serves a minimum of 256.
                if (std::uint32_t(std::max(heifLibrary().heif_image_handle_get_width(th),
                                           heifLibrary().heif_image_handle_get_height(th))) >=
                        request.minimumSize &&
                    decodeHandle(thumb.get(), iccOf(handle.get()), out, error))
                    return true;
                // Whether the thumbnail was too small or failed to decode, its error is dropped
                // and the full image is decoded instead.
                error.clear();
            }
        }
        return decodeHandle(handle.get(), iccOf(handle.get()), out, error);
    }

  private:
    HandlePtr handleAt(std::size_t index, std::string& error) {
        heif_image_handle* h = nullptr;
        if (index >= ids_.size()) {
            fail("no such image", error);
            return nullptr;
        }
        // A new handle is fetched on every call; HandlePtr releases it when the caller is done.
        heif_error e = heifLibrary().heif_context_get_image_handle(ctx_.get(), ids_[index], &h);
        if (e.code != heif_error_Ok) {
            fail(e.message, error);
            return nullptr;
        }
        return HandlePtr(h);
    }

    static Data iccOf(const heif_image_handle* handle) {
        Data icc;
        const std::size_t n = heifLibrary().heif_image_handle_get_raw_color_profile_size(handle);
        // Profiles that are empty or reach 64 MiB are skipped; a failed read leaves no profile.
        if (n > 0 && n < (64u << 20)) {
            icc.resize(n);
            if (heifLibrary().heif_image_handle_get_raw_color_profile(handle, icc.data()).code !=
                heif_error_Ok)
                icc.clear();
        }
        return icc;
    }

    static void metadataOf(const heif_image_handle* handle, ImageHeader& h) {
        const int n =
            heifLibrary().heif_image_handle_get_number_of_metadata_blocks(handle, nullptr);
        if (n <= 0) return;
        // At most 64 metadata blocks are listed.
        std::vector<heif_item_id> ids(std::size_t(std::min(n, 64)));
        const int got = heifLibrary().heif_image_handle_get_list_of_metadata_block_IDs(
            handle, nullptr, ids.data(), int(ids.size()));
        for (int i = 0; i < got; ++i) {
            const std::string type =
                heifLibrary().heif_image_handle_get_metadata_type(handle, ids[i]);
            const std::string content =
                heifLibrary().heif_image_handle_get_metadata_content_type(handle, ids[i]);
            const std::size_t size =
                heifLibrary().heif_image_handle_get_metadata_size(handle, ids[i]);
            // Empty blocks and blocks of 64 MiB or more are skipped.
            if (size == 0 || size > (64u << 20)) continue;
            Data block(size);
            if (heifLibrary().heif_image_handle_get_metadata(handle, ids[i], block.data()).code !=
                heif_error_Ok)
                continue;
            // Only the first Exif block is kept; it must be longer than its 4-byte offset field.
            if (type == "Exif" && h.exif.empty() && size > 4) {
                // A 4-byte offset precedes the TIFF header.
                const std::uint32_t offset =
                    std::uint32_t(block[0]) << 24 | block[1] << 16 | block[2] << 8 | block[3];
                // The offset must leave at least one byte after it, otherwise the block is
                // ignored.
                if (std::uint64_t(offset) + 4 < size)
                    h.exif.assign(block.begin() + 4 + offset, block.end());
            } else if (type == "mime" && content == "application/rdf+xml" && h.xmp.empty()) {
                h.xmp.assign(block.begin(), block.end());
            }
        }
    }

    // Decodes to interleaved RGB or RGBA, 8 bits per sample, or 16-bit little-endian for images
    // deeper than 8 bits, and copies the pixels into a new buffer.
    bool decodeHandle(const heif_image_handle* handle, const Data& icc, DecodedImage& out,
                      std::string& error) {
        const bool alpha = heifLibrary().heif_image_handle_has_alpha_channel(handle) != 0;
        const int depth = heifLibrary().heif_image_handle_get_luma_bits_per_pixel(handle);
        const bool deep = depth > 8;
        // Little-endian interleaved formats are requested for deep images, matching
        // kByteOrder16Little set below.
        const heif_chroma chroma =
            deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                 : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
        heif_image* raw = nullptr;
        heif_error e =
            heifLibrary().heif_decode_image(handle, &raw, heif_colorspace_RGB, chroma, nullptr);
        if (e.code != heif_error_Ok) return fail(e.message, error);
        HeifImagePtr image(raw);
        const int w = heifLibrary().heif_image_get_width(raw, heif_channel_interleaved);
        const int h = heifLibrary().heif_image_get_height(raw, heif_channel_interleaved);
        int stride = 0;
        const std::uint8_t* plane =
            heifLibrary().heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
        if (!plane || w <= 0 || h <= 0) return fail("no pixels", error);
        // The decoded size is checked again before a buffer is allocated for it.
        if (!checkPixelLimit(std::uint64_t(w), std::uint64_t(h), error)) return false;
        const int comps = alpha ? 4 : 3, bits = deep ? 16 : 8;
        PixelBuffer buffer =
            PixelBuffer::allocate(std::uint64_t(w), std::uint64_t(h), std::uint32_t(comps * bits));
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        const int stored =
            heifLibrary().heif_image_get_bits_per_pixel_range(raw, heif_channel_interleaved);
        for (int y = 0; y < h; ++y) {
            // Rows are read by libheif's stride, which can exceed the row's byte width.
            const std::uint8_t* src = plane + std::size_t(y) * stride;
            if (!deep) {
                std::memcpy(buffer.row(y), src, std::size_t(w) * comps);
                continue;
            }
            // Widen 10/12-bit samples to the full 16-bit range.
            auto* dst = buffer.row<std::uint16_t>(y);
            // Shift that moves the stored bits to the top of 16: 10 bits give 6, 16 bits give 0
            // (plain copy).
            const int shift = 16 - std::clamp(stored, 9, 16);
            for (int i = 0; i < w * comps; ++i) {
                std::uint16_t v;
                std::memcpy(&v, src + 2 * i, 2);
                // The top bits are repeated into the low ones, so full scale stays full scale:
                // 1023 with shift 6 is 65472 | 63 = 65535.
                dst[i] = shift ? std::uint16_t(v << shift | v >> (stored - shift)) : v;
            }
        }
        out.format = ImageFormat{};
        out.format.bitsPerComponent = std::uint32_t(bits);
        out.format.bitsPerPixel = std::uint32_t(comps * bits);
        out.format.bitmapInfo = (alpha ? BitmapInfo::kAlphaLast : BitmapInfo::kAlphaNone) |
                                (deep ? BitmapInfo::kByteOrder16Little : 0);
        out.format.colorSpace = spaceForModel(ColorModel::RGB, icc);
        out.buffer = std::move(buffer);
        return true;
    }

    // Wraps libheif's message in the reader's error text.
    static bool fail(const char* why, std::string& error) {
        error = "The HEIF data cannot be decoded (" + heifMessage(why) + ").";
        return false;
    }

    // data_ is declared before ctx_, so the context is freed before the bytes it reads.
    Bytes data_;
    std::unique_ptr<heif_context, ContextDeleter> ctx_;
    std::vector<heif_item_id> ids_;
};

}  // namespace

std::unique_ptr<CodecReader> openHeif(Bytes data, std::string_view, std::string& error) {
    auto reader = std::make_unique<HeifReader>(data);
    if (!reader->open(error)) return nullptr;
    return reader;
}

}  // namespace lvp::imageio
