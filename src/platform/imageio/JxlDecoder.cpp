// JPEG XL decoding over libjxl: gray or RGB in 8 or 16 bits or floats, alpha, the first frame of
// animations, the orientation applied, the ICC profile and the EXIF and XMP boxes.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/imageio/Codec.hpp"
#include "platform/imageio/CodecLibraries.hpp"

namespace lvp::imageio {

namespace {

// Upper bound for a metadata box buffer and for an accepted ICC profile. The box buffer starts at
// 64 KiB and doubles (64 KiB, 128 KiB, … 32 MiB, 64 MiB). The next doubling would pass this bound
// and fails, so no box buffer grows past 64 MiB. A profile is taken only when its size is strictly
// below it.
constexpr std::size_t kMaxBoxBytes = 64u << 20;
// Frame counting in `open` stops here, so `pageCount` reports at most this many pages for an
// animation, however many frames the file holds.
constexpr std::size_t kMaxFramesCounted = 100000;

// Wraps `why` into the user-facing message and returns false, so every failure path can be a
// single `return fail(...)`.
bool fail(const char* why, std::string& error) {
    error = std::string("The JPEG XL data cannot be decoded (") + why + ").";
    return false;
}

// Reads the same bytes twice with two separate decoders. `open` subscribes to no pixel event, so
// it only gathers header, colour, boxes and frame count. `decode` starts a fresh decoder that
// delivers the first frame's pixels. `readHeader` and `decode` both rely on `info_`, `icc_` and
// `originalEncoded_` as `open` left them, so `open` must succeed first.
class JxlReader final : public CodecReader {
  public:
    explicit JxlReader(Bytes data) : data_(data) {}

    // Reads everything but the pixels: basic info, colour, boxes, and the frame count of an
    // animation.
    bool open(std::string& error) {
        std::string why;
        // The library may be unavailable; its own reason is passed on, and nothing else is tried.
        if (!openJxlLibrary(why)) {
            error = "JPEG XL images cannot be read: " + why + ".";
            return false;
        }
        // This decoder is local to `open`; `decode` creates its own rather than reusing it.
        JxlDecoderOwner dec(jxlLibrary().JxlDecoderCreate(nullptr));
        if (!dec) return fail("out of memory", error);
        if (jxlLibrary().JxlDecoderSubscribeEvents(
                dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_BOX |
                               JXL_DEC_FRAME) != JXL_DEC_SUCCESS ||
            jxlLibrary().JxlDecoderSetDecompressBoxes(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
            jxlLibrary().JxlDecoderSetInput(dec.get(), data_.data(), data_.size()) !=
                JXL_DEC_SUCCESS)
            return fail("the decoder refused the data", error);
        // All input is given in one call and closed, so a later NEED_MORE_INPUT can only mean the
        // file ends early.
        jxlLibrary().JxlDecoderCloseInput(dec.get());
        // Pending box state: `box` is the growing buffer the decoder writes into, and `boxTarget`
        // is where its content goes once the box ends. When `boxTarget` is null, no box is being
        // collected.
        std::vector<std::uint8_t> box;
        Data* boxTarget = nullptr;
        std::size_t boxUsed = 0;
        // Commits the box in progress. Releasing the buffer returns how many bytes at its end stay
        // unwritten, so only the written prefix is copied. Example: a 65536-byte buffer with 64000
        // unused keeps 1536 bytes. It runs when the next box starts and at the end of input.
        auto finishBox = [&] {
            if (!boxTarget) return;
            const std::size_t unused = jxlLibrary().JxlDecoderReleaseBoxBuffer(dec.get());
            boxUsed = box.size() - unused;
            boxTarget->assign(box.begin(), box.begin() + static_cast<std::ptrdiff_t>(boxUsed));
            boxTarget = nullptr;
        };
        bool haveInfo = false;
        for (;;) {
            const JxlDecoderStatus status = jxlLibrary().JxlDecoderProcessInput(dec.get());
            if (status == JXL_DEC_ERROR) return fail("the data is damaged", error);
            if (status == JXL_DEC_NEED_MORE_INPUT) return fail("the file is cut short", error);
            // The last box collected has no following box event, so it is committed here.
            if (status == JXL_DEC_SUCCESS) {
                finishBox();
                break;
            }
            if (status == JXL_DEC_BASIC_INFO) {
                if (jxlLibrary().JxlDecoderGetBasicInfo(dec.get(), &info_) != JXL_DEC_SUCCESS)
                    return fail("no image header", error);
                haveInfo = true;
            } else if (status == JXL_DEC_COLOR_ENCODING) {
                JxlColorEncoding encoded;
                // True when the original colour space is a named encoding rather than only an ICC
                // profile; `decode` uses this to choose which profile describes its pixels.
                originalEncoded_ = jxlLibrary().JxlDecoderGetColorAsEncodedProfile(
                                       dec.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                       &encoded) == JXL_DEC_SUCCESS;
                // A file that says sRGB is sRGB: no generated profile stands in for it.
                if (originalEncoded_ && encoded.white_point == JXL_WHITE_POINT_D65 &&
                    encoded.transfer_function == JXL_TRANSFER_FUNCTION_SRGB &&
                    (encoded.color_space == JXL_COLOR_SPACE_GRAY ||
                     encoded.primaries == JXL_PRIMARIES_SRGB))
                    continue;
                std::size_t size = 0;
                // A missing, empty or oversized profile leaves `icc_` empty, and a failed fetch
                // clears it, so `icc_` is either a whole profile or nothing.
                if (jxlLibrary().JxlDecoderGetICCProfileSize(dec.get(), nullptr,
                                                             JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                                             &size) == JXL_DEC_SUCCESS &&
                    size > 0 && size < kMaxBoxBytes) {
                    icc_.resize(size);
                    if (jxlLibrary().JxlDecoderGetColorAsICCProfile(
                            dec.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, icc_.data(),
                            size) != JXL_DEC_SUCCESS)
                        icc_.clear();
                }
            } else if (status == JXL_DEC_FRAME) {
                // Counted, not decoded: no pixel event is subscribed.
                if (++frames_ >= kMaxFramesCounted) break;
            } else if (status == JXL_DEC_BOX) {
                // Any earlier box is committed first, because a new box event means the previous
                // one has ended.
                finishBox();
                JxlBoxType type;
                if (jxlLibrary().JxlDecoderGetBoxType(dec.get(), type, JXL_TRUE) != JXL_DEC_SUCCESS)
                    continue;
                const std::string_view t(type, 4);
                // An Exif box after the first is skipped because `exifBox_` is no longer empty. A
                // box of any other type gets no target, so its content is not collected.
                Data* target = t == "Exif" && exifBox_.empty() ? &exifBox_
                               : t == "xml " && xmp_.empty()   ? &xmpBytes_
                                                               : nullptr;
                if (!target) continue;
                // Every collected box starts with a fresh 64 KiB buffer, zero-filled.
                box.assign(1u << 16, 0);
                boxTarget = target;
                jxlLibrary().JxlDecoderSetBoxBuffer(dec.get(), box.data(), box.size());
            } else if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
                // The buffer is full. The decoder's write position is kept, the buffer is doubled,
                // and the decoder resumes at the old end. Example: a full 65536-byte buffer grows
                // to 131072, and the new window is the 65536 bytes from offset 65536. The window
                // is re-set after the resize because the resize may move the storage.
                const std::size_t unused = jxlLibrary().JxlDecoderReleaseBoxBuffer(dec.get());
                const std::size_t used = box.size() - unused;
                if (box.size() * 2 > kMaxBoxBytes)
                    return fail("a metadata box is too large", error);
                box.resize(box.size() * 2);
                jxlLibrary().JxlDecoderSetBoxBuffer(dec.get(), box.data() + used,
                                                    box.size() - used);
            }
        }
        // Without basic info the reader has no sizes or channel counts, so the file is rejected
        // even if decoding itself reported success.
        if (!haveInfo) return fail("no image header", error);
        xmp_.assign(xmpBytes_.begin(), xmpBytes_.end());
        // The EXIF box starts with the offset of its TIFF header.
        if (exifBox_.size() > 4) {
            const std::uint32_t offset = std::uint32_t(exifBox_[0]) << 24 | exifBox_[1] << 16 |
                                         exifBox_[2] << 8 | exifBox_[3];
            // The 64-bit sum keeps a huge offset from wrapping. At least one byte must remain
            // after the skipped prefix. Example: offset 6 in a 100-byte box takes bytes 10..99 as
            // the TIFF data.
            if (std::uint64_t(offset) + 4 < exifBox_.size())
                exif_.assign(exifBox_.begin() + 4 + offset, exifBox_.end());
        }
        return true;
    }

    // Only the first frame of an animation is an image to us.
    std::size_t pageCount() override { return info_.have_animation ? frames_ : 1; }
    bool containerHasMetadata() const override { return false; }

    // The page index is ignored: every page reports the first frame's header.
    bool readHeader(std::size_t, ImageHeader& h, std::string&) override {
        // The decoder turns the pixels upright, so the sizes are the upright ones.
        const bool turned = info_.orientation >= JXL_ORIENT_TRANSPOSE;
        h.width = turned ? info_.ysize : info_.xsize;
        h.height = turned ? info_.xsize : info_.ysize;
        h.depth = info_.bits_per_sample;
        h.isFloat = info_.exponent_bits_per_sample > 0;
        h.model = info_.num_color_channels == 1 ? ColorModel::Monochrome : ColorModel::RGB;
        h.hasAlpha = info_.alpha_bits > 0;
        h.icc = icc_;
        // The orientation is already applied to the pixels, so 1 keeps it from being applied a
        // second time; the EXIF block is passed on as stored.
        h.orientation = 1;
        h.exif = exif_;
        h.xmp = xmp_;
        return true;
    }

    // Decodes only the first frame into a packed buffer, with straight (unpremultiplied) alpha.
    // The format is 8 bits for depths up to 8, 16 bits for depths up to 16, and 32-bit float for
    // float files or XYB files with a profile. The colour space comes from the decoder's output
    // profile when there is one.
    bool decode(std::size_t, const DecodeRequest&, DecodedImage& out, std::string& error) override {
        const bool turned = info_.orientation >= JXL_ORIENT_TRANSPOSE;
        const std::uint64_t w = turned ? info_.ysize : info_.xsize;
        const std::uint64_t h = turned ? info_.xsize : info_.ysize;
        // The pixel limit is checked on the upright sizes before any buffer is allocated.
        if (!checkPixelLimit(w, h, error)) return false;

        JxlDecoderOwner dec(jxlLibrary().JxlDecoderCreate(nullptr));
        if (!dec) return fail("out of memory", error);
        // Each job of a batch gets its share of the cores (the same limit as the pixel kernels).
        const auto threads = static_cast<std::size_t>(std::max(1, concurrentApplyThreadLimit()));
        JxlRunnerOwner runner(jxlLibrary().JxlThreadParallelRunnerCreate(nullptr, threads));
        if (!runner ||
            jxlLibrary().JxlDecoderSetParallelRunner(
                dec.get(), jxlLibrary().JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
            jxlLibrary().JxlDecoderSubscribeEvents(
                dec.get(), JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
            jxlLibrary().JxlDecoderSetUnpremultiplyAlpha(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
            jxlLibrary().JxlDecoderSetInput(dec.get(), data_.data(), data_.size()) !=
                JXL_DEC_SUCCESS)
            return fail("the decoder refused the data", error);
        jxlLibrary().JxlDecoderCloseInput(dec.get());

        // Gray stays one channel; any other colour count is delivered as three. Alpha adds a
        // fourth (or second) interleaved channel.
        const std::uint32_t colors = info_.num_color_channels == 1 ? 1 : 3;
        const bool alpha = info_.alpha_bits > 0;
        const std::uint32_t channels = colors + (alpha ? 1 : 0);
        // Pixels coded in XYB with an ICC profile come out in linear light: floats keep them
        // free of banding. Otherwise the file's own depth.
        const bool xybWithProfile = !info_.uses_original_profile && !originalEncoded_;
        const bool isFloat = info_.exponent_bits_per_sample > 0 || xybWithProfile;
        // Example: a 10- or 12-bit file comes out as 16-bit integers, and a 1-bit file as 8-bit.
        const std::uint32_t bits = isFloat ? 32 : info_.bits_per_sample > 8 ? 16 : 8;
        // Align 0 asks for rows with no padding, matching the buffer allocated on the next line.
        const JxlPixelFormat format{channels,
                                    isFloat      ? JXL_TYPE_FLOAT
                                    : bits == 16 ? JXL_TYPE_UINT16
                                                 : JXL_TYPE_UINT8,
                                    JXL_NATIVE_ENDIAN, 0};
        // libjxl writes rows back to back.
        PixelBuffer buffer = PixelBuffer::allocateWithRowBytes(w, h, w * channels * (bits / 8));
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        Data dataIcc;
        bool done = false;
        while (!done) {
            const JxlDecoderStatus status = jxlLibrary().JxlDecoderProcessInput(dec.get());
            switch (status) {
                case JXL_DEC_COLOR_ENCODING: {
                    // A named space comes out as it is; an ICC profile's pixels come out in the
                    // space the decoder says (linear sRGB from XYB).
                    if (originalEncoded_) break;
                    std::size_t size = 0;
                    if (jxlLibrary().JxlDecoderGetICCProfileSize(dec.get(), nullptr,
                                                                 JXL_COLOR_PROFILE_TARGET_DATA,
                                                                 &size) == JXL_DEC_SUCCESS &&
                        size > 0 && size < kMaxBoxBytes) {
                        dataIcc.resize(size);
                        if (jxlLibrary().JxlDecoderGetColorAsICCProfile(
                                dec.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, dataIcc.data(),
                                size) != JXL_DEC_SUCCESS)
                            dataIcc.clear();
                    }
                    break;
                }
                case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                    std::size_t size = 0;
                    // The decoder's required size must fit the buffer, and the rows must be packed
                    // exactly. Example: 3000 wide RGBA at 16 bits needs 24000 bytes per row.
                    if (jxlLibrary().JxlDecoderImageOutBufferSize(dec.get(), &format, &size) !=
                            JXL_DEC_SUCCESS ||
                        size > buffer.byteCount() || buffer.rowBytes() != w * channels * (bits / 8))
                        return fail("the image size is inconsistent", error);
                    if (jxlLibrary().JxlDecoderSetImageOutBuffer(dec.get(), &format, buffer.data(),
                                                                 buffer.byteCount()) !=
                        JXL_DEC_SUCCESS)
                        return fail("the pixel layout was refused", error);
                    break;
                }
                case JXL_DEC_FULL_IMAGE:
                    done = true;  // the first frame is all we read
                    break;
                // Success before any full image means the file has no frame to show.
                case JXL_DEC_SUCCESS:
                    return fail("there is no image", error);
                case JXL_DEC_NEED_MORE_INPUT:
                    return fail("the file is cut short", error);
                case JXL_DEC_ERROR:
                default:
                    return fail("the data is damaged", error);
            }
        }
        out.format = ImageFormat{};
        out.format.bitsPerComponent = bits;
        out.format.bitsPerPixel = channels * bits;
        out.format.bitmapInfo =
            (alpha ? BitmapInfo::kAlphaLast : BitmapInfo::kAlphaNone) |
            (isFloat      ? BitmapInfo::kFloatComponents | BitmapInfo::kByteOrder32Little
             : bits == 16 ? BitmapInfo::kByteOrder16Little
                          : 0u);
        // The delivered-data profile is used when there is one; otherwise the original profile
        // from `open` is used, which is empty for a file named as sRGB.
        out.format.colorSpace =
            spaceForModel(colors == 1 ? ColorModel::Monochrome : ColorModel::RGB,
                          dataIcc.empty() ? icc_ : dataIcc);
        out.buffer = std::move(buffer);
        return true;
    }

  private:
    // The source bytes, parsed once in `open` and again in every `decode`.
    Bytes data_;
    JxlBasicInfo info_{};
    // `exifBox_` is the Exif box as stored, and `exif_` is its TIFF part after the offset prefix.
    // `xmpBytes_` holds the xml box, which is copied into `xmp_` after parsing.
    Data icc_, exif_, exifBox_, xmpBytes_;
    std::string xmp_;
    std::size_t frames_ = 0;
    bool originalEncoded_ = false;  // the file names its colour space instead of a profile
};

}  // namespace

// Returns null with `error` set when the library is missing or `open` rejects the data. The second
// parameter is not used.
std::unique_ptr<CodecReader> openJxl(Bytes data, std::string_view, std::string& error) {
    auto reader = std::make_unique<JxlReader>(data);
    if (!reader->open(error)) return nullptr;
    return reader;
}

}  // namespace lvp::imageio
