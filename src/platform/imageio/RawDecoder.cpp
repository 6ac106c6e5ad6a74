// Camera RAW decoding over LibRaw: full demosaiced decodes (16-bit sRGB), half-size decodes and
// the embedded previews for thumbnails, and the basic shooting facts when exiv2 cannot read the
// container.
//
// LibRaw reads through a stream of ours that notes every read past the end of the file: some of
// its decoders (lossless JPEG, the bit readers of compressed formats) go on past the end as if the
// data were zeros and return a picture they never read, all black or flat. Such a read, a short
// read of a preview, LibRaw's own count of data errors and its warnings that a decoder is missing
// fail the decode with a reason instead.
#include <libraw/libraw.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/imageio/Codec.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp::imageio {

namespace {

// A memory stream that counts what was asked of it beyond the end of the data.
class CountingStream final : public LibRaw_buffer_datastream {
  public:
    explicit CountingStream(Bytes data)
        : LibRaw_buffer_datastream(const_cast<std::uint8_t*>(data.data()), data.size()) {}

    int read(void* ptr, size_t size, size_t count) override {
        const INT64 at = tell();
        const int got = LibRaw_buffer_datastream::read(ptr, size, count);
        const auto wanted = static_cast<INT64>(size * count);
        if (wanted > 0 && at >= this->size())
            ++readsPastEnd;
        else if (tell() - at < wanted)
            ++shortReads;
        return got;
    }
    int get_char() override {
        if (tell() >= size()) ++charsPastEnd;
        return LibRaw_buffer_datastream::get_char();
    }
    void resetCounts() { readsPastEnd = charsPastEnd = shortReads = 0; }

    std::uint64_t readsPastEnd = 0;  // blocks asked for at or after the end
    std::uint64_t charsPastEnd = 0;  // single bytes asked for there (bit readers)
    std::uint64_t shortReads = 0;    // blocks that began inside and ran off the end
};

// One opened file: the stream outlives the LibRaw object reading it.
struct OpenRaw {
    std::unique_ptr<CountingStream> stream;
    std::unique_ptr<LibRaw> raw;
};

struct MemImageDeleter {
    void operator()(libraw_processed_image_t* p) const { LibRaw::dcraw_clear_mem(p); }
};
using MemImagePtr = std::unique_ptr<libraw_processed_image_t, MemImageDeleter>;

// A bit reader may look a few bytes ahead at the end of sound data; a file cut short is read past
// its end for every missing byte.
constexpr std::uint64_t kLookAheadReads = 16;

constexpr const char* kCutShort =
    "The raw image data is cut short: the file ends before the pixels it describes.";
constexpr const char* kPreviewCutShort =
    "The raw file's preview is cut short: the file ends before it does.";

// LibRaw's flip code → EXIF orientation.
int orientationOf(int flip) {
    switch (flip) {
        case 1:
            return 2;
        case 2:
            return 4;
        case 3:
            return 3;
        case 4:
            return 5;
        case 5:
            return 8;
        case 6:
            return 6;
        case 7:
            return 7;
        default:
            return 1;
    }
}

class RawReader final : public CodecReader {
  public:
    explicit RawReader(Bytes data) : data_(data) {}

    bool open(std::string& error) {
        opened_ = openRaw(error);
        return opened_.raw != nullptr;
    }

    bool readHeader(std::size_t, ImageHeader& h, std::string&) override {
        const libraw_image_sizes_t& s = opened_.raw->imgdata.sizes;
        h.width = s.width;
        h.height = s.height;
        h.depth = 16;
        h.model = ColorModel::RGB;
        h.orientation = orientationOf(s.flip);
        return true;
    }

    bool decode(std::size_t, const DecodeRequest& request, DecodedImage& out,
                std::string& error) override {
        const std::uint64_t w = opened_.raw->imgdata.sizes.width;
        const std::uint64_t h = opened_.raw->imgdata.sizes.height;
        if (!checkPixelLimit(w, h, error)) return false;
        if (request.minimumSize > 0) {
            // A preview that cannot be read leaves the mosaic, which says what is wrong with it.
            if (decodePreview(request.minimumSize, out, error)) return true;
            error.clear();
            return develop(std::max(w, h) / 2 >= request.minimumSize, out, error);
        }
        // A half-size read (each 2 × 2 sensor cell one pixel) when both sides stay at least the
        // minimum; cameras whose pixels are not square or whose sensor is turned come out of it
        // at other sizes, so those are checked after the fact and read again at full size.
        if ((request.minimumWidth > 0 || request.minimumHeight > 0) &&
            (w + 1) / 2 >= request.minimumWidth && (h + 1) / 2 >= request.minimumHeight) {
            if (!develop(true, out, error)) return false;
            if (out.buffer.width() >= request.minimumWidth &&
                out.buffer.height() >= request.minimumHeight)
                return true;
            out = DecodedImage{};
        }
        return develop(false, out, error);
    }

    void fallbackMetadata(Dictionary& props) override {
        const libraw_data_t& r = opened_.raw->imgdata;
        auto put = [&](std::string_view dict, std::string_view key, Value v) {
            Value& d = props[dict];
            if (!d.isDictionary()) d = Value(Dictionary());
            if (!d.dictionary()->contains(key)) d.dictionary()->set(key, std::move(v));
        };
        if (r.idata.make[0])
            put(prop::kTIFFDictionary, prop::tiff::kMake, std::string(r.idata.make));
        if (r.idata.model[0])
            put(prop::kTIFFDictionary, prop::tiff::kModel, std::string(r.idata.model));
        if (r.other.artist[0])
            put(prop::kTIFFDictionary, prop::tiff::kArtist, std::string(r.other.artist));
        if (r.other.iso_speed > 0)
            put(prop::kExifDictionary, prop::exif::kISOSpeedRatings,
                Array{Value(std::int64_t(r.other.iso_speed + 0.5f))});
        if (r.other.shutter > 0)
            put(prop::kExifDictionary, prop::exif::kExposureTime, double(r.other.shutter));
        if (r.other.aperture > 0)
            put(prop::kExifDictionary, prop::exif::kFNumber, double(r.other.aperture));
        if (r.other.focal_len > 0)
            put(prop::kExifDictionary, prop::exif::kFocalLength, double(r.other.focal_len));
        if (r.other.timestamp > 0) {
            std::tm tm{};
            const std::time_t t = r.other.timestamp;
            if (localtime_r(&t, &tm)) {
                char buf[32];
                std::strftime(buf, sizeof buf, "%Y:%m:%d %H:%M:%S", &tm);
                put(prop::kExifDictionary, prop::exif::kDateTimeOriginal, std::string(buf));
            }
        }
        if (r.lens.Lens[0])
            put(prop::kExifAuxDictionary, prop::exifAux::kLensModel, std::string(r.lens.Lens));
        if (r.shootinginfo.BodySerial[0])
            put(prop::kExifAuxDictionary, prop::exifAux::kSerialNumber,
                std::string(r.shootinginfo.BodySerial));
    }

  private:
    OpenRaw openRaw(std::string& error) const {
        OpenRaw o;
        o.stream = std::make_unique<CountingStream>(data_);
        o.raw.reset(new (std::nothrow) LibRaw(LIBRAW_OPIONS_NO_MEMERR_CALLBACK |
                                              LIBRAW_OPIONS_NO_DATAERR_CALLBACK));
        if (!o.raw) {
            error = "There is not enough memory to open the raw image.";
            return {};
        }
        const int rc = o.raw->open_datastream(o.stream.get());
        if (rc != LIBRAW_SUCCESS) {
            fail(rc, error);
            return {};
        }
        const libraw_image_sizes_t& s = o.raw->imgdata.sizes;
        if (!checkPixelLimit(std::max<std::uint64_t>(s.raw_width, 1),
                             std::max<std::uint64_t>(s.raw_height, 1), error) ||
            !checkPixelLimit(s.width, s.height, error))
            return {};
        return o;
    }

    // What went wrong with the data read since the counts were reset (by unpack or unpack_thumb,
    // `failed` when it gave up); "" when nothing did.
    static std::string damage(const OpenRaw& o, bool preview, bool failed) {
        const CountingStream& s = *o.stream;
        // A preview is read in one piece, exactly. Sound mosaic data is never read in blocks
        // from past the end, though a bit reader may look a few bytes beyond it, and a decoder
        // reading by blocks may ask for a whole last block.
        const bool cut = preview ? s.readsPastEnd + s.charsPastEnd + s.shortReads > 0
                                 : s.readsPastEnd > 0 || s.charsPastEnd > kLookAheadReads ||
                                       (failed && s.shortReads + s.charsPastEnd > 0);
        if (cut) return preview ? kPreviewCutShort : kCutShort;
        if (const unsigned errors = o.raw->get_internal_data_pointer()->unpacker_data.data_error)
            return "The raw image data is damaged (" + std::to_string(errors) +
                   (errors == 1 ? " error" : " errors") + " in its pixels).";
        const int warnings = o.raw->imgdata.process_warnings;
        if (warnings & LIBRAW_WARN_NO_JPEGLIB)
            return "The raw image needs a JPEG decoder that LibRaw was built without.";
        if (warnings & LIBRAW_WARN_NO_JASPER)
            return "The raw image needs a JPEG 2000 decoder that LibRaw was built without.";
        return {};
    }

    // Demosaics (or, `half`, bins) the sensor data into 16-bit sRGB in the stored orientation.
    bool develop(bool half, DecodedImage& out, std::string& error) {
        OpenRaw o = openRaw(error);
        if (!o.raw) return false;
        libraw_output_params_t& p = o.raw->imgdata.params;
        p.output_bps = 16;
        p.output_color = 1;   // sRGB primaries
        p.gamm[0] = 1 / 2.4;  // sRGB tone curve
        p.gamm[1] = 12.92;
        p.use_camera_wb = 1;
        p.user_flip = 0;  // stored orientation; Orientation tells how to turn it
        p.half_size = half ? 1 : 0;
        o.stream->resetCounts();
        int rc = o.raw->unpack();
        // A file cut short often makes the decoder stop with an input error: say why.
        if (std::string problem = damage(o, false, rc != LIBRAW_SUCCESS); !problem.empty()) {
            error = problem;
            return false;
        }
        if (rc == LIBRAW_SUCCESS) rc = o.raw->dcraw_process();
        if (rc != LIBRAW_SUCCESS) return fail(rc, error);
        int err = 0;
        MemImagePtr image(o.raw->dcraw_make_mem_image(&err));
        if (!image) return fail(err, error);
        if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 ||
            (image->bits != 8 && image->bits != 16))
            return fail(LIBRAW_UNSPECIFIED_ERROR, error);
        return copyBitmap(image.get(), out, error);
    }

    // The camera's embedded preview, when it is at least minimumSize on its longer side. False
    // with `error` empty when there is none that large, with the reason when it is damaged.
    bool decodePreview(std::uint32_t minimumSize, DecodedImage& out, std::string& error) {
        OpenRaw o = openRaw(error);
        if (!o.raw) return false;
        error.clear();
        const libraw_thumbnail_t& t = o.raw->imgdata.thumbnail;
        if (t.tlength == 0 || std::max(t.twidth, t.theight) < minimumSize) return false;
        const INT64 offset = o.raw->get_internal_data_pointer()->internal_data.toffset;
        if (offset < 0 || static_cast<std::uint64_t>(offset) + t.tlength > data_.size()) {
            error = kPreviewCutShort;
            return false;
        }
        o.stream->resetCounts();
        const int rc = o.raw->unpack_thumb();
        if (std::string problem = damage(o, true, rc != LIBRAW_SUCCESS); !problem.empty()) {
            error = problem;
            return false;
        }
        if (rc != LIBRAW_SUCCESS) return false;
        int err = 0;
        MemImagePtr thumb(o.raw->dcraw_make_mem_thumb(&err));
        if (!thumb) return false;
        if (thumb->type == LIBRAW_IMAGE_JPEG) {
            const Bytes jpeg(thumb->data, thumb->data_size);
            auto reader = openJpeg(jpeg, {}, error);
            ImageHeader header;
            if (!reader || !reader->readHeader(0, header, error)) return false;
            if (std::max(header.width, header.height) < minimumSize) return false;
            DecodeRequest request;
            request.minimumSize = minimumSize;
            return reader->decode(0, request, out, error);
        }
        if (thumb->type == LIBRAW_IMAGE_BITMAP && thumb->colors == 3 &&
            std::max(thumb->width, thumb->height) >= minimumSize)
            return copyBitmap(thumb.get(), out, error);
        return false;
    }

    static bool copyBitmap(const libraw_processed_image_t* image, DecodedImage& out,
                           std::string& error) {
        const std::uint32_t bits = image->bits, comps = image->colors;
        const std::uint64_t w = image->width, h = image->height;
        const std::uint64_t rowBytes = w * comps * bits / 8;
        if (std::uint64_t(image->data_size) < rowBytes * h)
            return fail(LIBRAW_UNSPECIFIED_ERROR, error);
        PixelBuffer buffer = PixelBuffer::allocate(w, h, bits * comps);
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        for (std::uint64_t y = 0; y < h; ++y)
            std::memcpy(buffer.row(y), image->data + y * rowBytes, rowBytes);
        out.format = ImageFormat{};
        out.format.bitsPerComponent = bits;
        out.format.bitsPerPixel = bits * comps;
        out.format.bitmapInfo =
            bits == 16 ? BitmapInfo::kByteOrder16Little : BitmapInfo::kAlphaNone;
        out.format.colorSpace = spaceForModel(ColorModel::RGB, {});
        out.buffer = std::move(buffer);
        return true;
    }

    static bool fail(int code, std::string& error) {
        const char* text = libraw_strerror(code);
        error = std::string("The raw image cannot be decoded (") + (text ? text : "unknown error") +
                ").";
        return false;
    }

    Bytes data_;
    OpenRaw opened_;  // for the header and metadata; each decode opens the file afresh
};

}  // namespace

std::unique_ptr<CodecReader> openRaw(Bytes data, std::string_view, std::string& error) {
    auto reader = std::make_unique<RawReader>(data);
    if (!reader->open(error)) return nullptr;
    return reader;
}

}  // namespace lvp::imageio
