// Camera RAW decoding over LibRaw: full demosaiced decodes (16-bit sRGB), half-size decodes and
// the embedded previews for thumbnails, and the basic shooting facts when exiv2 cannot read the
// container.
#include <libraw/libraw.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/imageio/Codec.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp::imageio {

namespace {

struct RawDeleter {
    void operator()(libraw_data_t* r) const { libraw_close(r); }
};
using RawPtr = std::unique_ptr<libraw_data_t, RawDeleter>;

struct MemImageDeleter {
    void operator()(libraw_processed_image_t* p) const { libraw_dcraw_clear_mem(p); }
};
using MemImagePtr = std::unique_ptr<libraw_processed_image_t, MemImageDeleter>;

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
        raw_ = openRaw(error);
        return raw_ != nullptr;
    }

    bool readHeader(std::size_t, ImageHeader& h, std::string&) override {
        const libraw_image_sizes_t& s = raw_->sizes;
        h.width = s.width;
        h.height = s.height;
        h.depth = 16;
        h.model = ColorModel::RGB;
        h.orientation = orientationOf(s.flip);
        return true;
    }

    bool decode(std::size_t, const DecodeRequest& request, DecodedImage& out,
                std::string& error) override {
        const std::uint64_t w = raw_->sizes.width, h = raw_->sizes.height;
        if (!checkPixelLimit(w, h, error)) return false;
        if (request.minimumSize > 0) {
            if (decodePreview(request.minimumSize, out)) return true;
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
        const libraw_data_t& r = *raw_;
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
    RawPtr openRaw(std::string& error) const {
        RawPtr raw(
            libraw_init(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK));
        if (!raw) {
            error = "There is not enough memory to open the raw image.";
            return nullptr;
        }
        const int rc =
            libraw_open_buffer(raw.get(), const_cast<std::uint8_t*>(data_.data()), data_.size());
        if (rc != LIBRAW_SUCCESS) {
            fail(rc, error);
            return nullptr;
        }
        const libraw_image_sizes_t& s = raw->sizes;
        if (!checkPixelLimit(std::max<std::uint64_t>(s.raw_width, 1),
                             std::max<std::uint64_t>(s.raw_height, 1), error) ||
            !checkPixelLimit(s.width, s.height, error))
            return nullptr;
        return raw;
    }

    // Demosaics (or, `half`, bins) the sensor data into 16-bit sRGB in the stored orientation.
    bool develop(bool half, DecodedImage& out, std::string& error) {
        RawPtr raw = openRaw(error);
        if (!raw) return false;
        libraw_output_params_t& p = raw->params;
        p.output_bps = 16;
        p.output_color = 1;   // sRGB primaries
        p.gamm[0] = 1 / 2.4;  // sRGB tone curve
        p.gamm[1] = 12.92;
        p.use_camera_wb = 1;
        p.user_flip = 0;  // stored orientation; Orientation tells how to turn it
        p.half_size = half ? 1 : 0;
        int rc = libraw_unpack(raw.get());
        if (rc == LIBRAW_SUCCESS) rc = libraw_dcraw_process(raw.get());
        if (rc != LIBRAW_SUCCESS) return fail(rc, error);
        int err = 0;
        MemImagePtr image(libraw_dcraw_make_mem_image(raw.get(), &err));
        if (!image) return fail(err, error);
        if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 ||
            (image->bits != 8 && image->bits != 16))
            return fail(LIBRAW_UNSPECIFIED_ERROR, error);
        return copyBitmap(image.get(), out, error);
    }

    // The camera's embedded preview, when it is at least minimumSize on its longer side.
    bool decodePreview(std::uint32_t minimumSize, DecodedImage& out) {
        std::string error;
        RawPtr raw = openRaw(error);
        if (!raw || raw->thumbnail.tlength == 0) return false;
        if (std::max(raw->thumbnail.twidth, raw->thumbnail.theight) < minimumSize) return false;
        if (libraw_unpack_thumb(raw.get()) != LIBRAW_SUCCESS) return false;
        int err = 0;
        MemImagePtr thumb(libraw_dcraw_make_mem_thumb(raw.get(), &err));
        if (!thumb) return false;
        if (thumb->type == LIBRAW_IMAGE_JPEG) {
            const Bytes jpeg(thumb->data, thumb->data_size);
            std::string ignored;
            auto reader = openJpeg(jpeg, {}, ignored);
            ImageHeader header;
            if (!reader || !reader->readHeader(0, header, ignored)) return false;
            if (std::max(header.width, header.height) < minimumSize) return false;
            DecodeRequest request;
            request.minimumSize = minimumSize;
            return reader->decode(0, request, out, ignored);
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
    RawPtr raw_;
};

}  // namespace

std::unique_ptr<CodecReader> openRaw(Bytes data, std::string_view, std::string& error) {
    auto reader = std::make_unique<RawReader>(data);
    if (!reader->open(error)) return nullptr;
    return reader;
}

}  // namespace lvp::imageio
