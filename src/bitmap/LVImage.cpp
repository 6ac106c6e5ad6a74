// LVImage: decoded images, their validated keyed archive, and drawing them into RGBA buffers.
#include "bitmap/LVImage.hpp"

#include <cstring>
#include <limits>

#include "platform/color/ColorSpace.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/graphics/ImageDrawing.hpp"
#include "platform/value/PropertyList.hpp"

namespace K = LVImageArchiveKey;

namespace {

// Rows must hold width × bitsPerPixel bits; the sizes must fit the pixel-buffer limit.
bool consistentRows(std::uint64_t width, std::uint64_t height, std::uint64_t rowBytes,
                    std::uint32_t bitsPerPixel) {
    // Zero width, height or depth is refused before the lines below divide by bitsPerPixel and by
    // height.
    if (width == 0 || height == 0 || bitsPerPixel == 0) return false;
    // Bounds width so that width × bitsPerPixel on the next line cannot overflow: with 32 bits a
    // pixel, width may be at most kMaxPixelBytes / 4.
    if (width > lvp::PixelBuffer::kMaxPixelBytes * 8 / bitsPerPixel) return false;
    // The row's bits are rounded up to whole bytes: width 3 at 4 bits a pixel needs (12 + 7) / 8 =
    // 2 bytes.
    if (rowBytes < (width * bitsPerPixel + 7) / 8) return false;
    // Dividing the limit by height checks rowBytes × height against kMaxPixelBytes without forming
    // a product that could overflow.
    return rowBytes <= lvp::PixelBuffer::kMaxPixelBytes / height;
}

// The profile takes precedence over the name when both are given; with neither, the result is null
// and the image has no colour space.
lvp::ColorSpaceRef spaceFrom(const lvp::Data* icc, const std::string* name) {
    if (icc) {
        lvp::ColorSpaceRef fromProfile = lvp::ColorSpace::fromICCData(*icc);
        // Keep the identity of the generic spaces when the archive names one with its own profile.
        if (fromProfile && name) {
            lvp::ColorSpaceRef named = lvp::ColorSpace::named(*name);
            // The named space is kept only when its profile equals the archived bytes; otherwise
            // the space built from the profile stands.
            if (named && named->iccData() == *icc) return named;
        }
        return fromProfile;
    }
    if (name) return lvp::ColorSpace::named(*name);
    return nullptr;
}

// Typed look-ups that tell "absent" from "present with the wrong type".
struct Reader {
    const lvp::Dictionary& d;
    // Cleared by the first key that is present with the wrong type or holds an out-of-range
    // integer, and never set again; callers test it once after all their reads.
    bool ok = true;

    const lvp::Data* data(std::string_view key) {
        const lvp::Value* v = d.find(key);
        if (!v) return nullptr;
        // A value of another type only clears ok; the caller learns of the mismatch through ok,
        // not through the returned pointer.
        if (!v->isData()) ok = false;
        return v->data();
    }
    const std::string* string(std::string_view key) {
        const lvp::Value* v = d.find(key);
        if (!v) return nullptr;
        if (!v->isString()) ok = false;
        return v->string();
    }
    // 32-bit signed integers, sign-extended; absent reads as 0.
    std::int64_t int32(std::string_view key) {
        const lvp::Value* v = d.find(key);
        if (!v) return 0;
        if (!v->isInteger()) {
            ok = false;
            return 0;
        }
        // Values outside the 32-bit range clear ok but are still returned, so a caller must test
        // ok before trusting any of them.
        std::int64_t i = *v->toInteger();
        if (i < std::numeric_limits<std::int32_t>::min() ||
            i > std::numeric_limits<std::int32_t>::max())
            ok = false;
        return i;
    }
};

}  // namespace

// Applies the same two tests fromDecodedImage uses, so a layout accepted here passes the
// readable-format check and consistentRows.
bool LVImage::acceptsLayout(const lvp::ImageFormat& format, std::uint64_t width,
                            std::uint64_t height, std::uint64_t rowBytes) {
    return lvp::isReadableSourceFormat(format) &&
           consistentRows(width, height, rowBytes, format.bitsPerPixel);
}

std::shared_ptr<LVImage> LVImage::fromDecodedImage(lvp::DecodedImage image) {
    // An empty buffer is refused before its dimensions are checked.
    if (image.buffer.empty()) return nullptr;
    if (!acceptsLayout(image.format, image.buffer.width(), image.buffer.height(),
                       image.buffer.rowBytes()))
        return nullptr;
    // The constructor is private, which std::make_shared cannot reach, so the object is wrapped by
    // hand.
    std::shared_ptr<LVImage> out(new LVImage);
    out->ownPixels_ = std::move(image.buffer);
    // The view is taken after the move, so it points at the buffer this object now owns.
    out->pixels_ = out->ownPixels_.view();
    out->imageFormat_ = std::move(image.format);
    // Every decoded image gets version 0, and so do the archives written from it.
    out->imageFormat_.version = 0;
    return out;
}

namespace {

// The keys of the table in order; "buffer.data" first when `pixels` is given.
lvp::Dictionary archiveOf(const lvp::ImageFormat& f, std::uint64_t width, std::uint64_t height,
                          std::uint64_t rowBytes, const std::uint8_t* pixels) {
    lvp::Dictionary d;
    // Zero rowBytes or height writes no buffer.data key; otherwise exactly rowBytes × height bytes
    // are copied, each row's padding included.
    if (pixels && rowBytes * height > 0)
        d.set(K::kBufferData, lvp::Data(pixels, pixels + rowBytes * height));
    const lvp::ColorSpaceRef& cs = f.colorSpace;
    // An indexed space archives its base space and table instead of its own profile and name.
    const bool indexed = cs && cs->model() == lvp::ColorModel::Indexed;
    if (cs && !indexed) {
        if (cs->hasICCProfile()) d.set(K::kICCProfile, cs->iccData());
        if (!cs->name().empty()) d.set(K::kColorSpaceName, cs->name());
    }
    // The decode array is stored as raw doubles, so reading it back needs the same double layout;
    // indexed images archive none.
    if (!indexed && !f.decode.empty()) {
        lvp::Data bytes(f.decode.size() * sizeof(double));
        std::memcpy(bytes.data(), f.decode.data(), bytes.size());
        d.set(K::kDecode, std::move(bytes));
    }
    if (indexed) {
        lvp::ColorSpaceRef base = cs->baseSpace();
        if (base && base->hasICCProfile()) d.set(K::kBaseICCProfile, base->iccData());
        if (base && !base->name().empty()) d.set(K::kBaseName, base->name());
        if (base && !cs->colorTable().empty()) {
            // The count is one more than the last index: a table whose last index is 255 archives
            // 256 entries.
            d.set(K::kTableCount, static_cast<std::int32_t>(cs->lastIndex() + 1));
            d.set(K::kTable, cs->colorTable());
        }
    }
    // Without a colour space no model is written, which the reader takes to allow any gray, RGB or
    // CMYK layout.
    if (cs) d.set(K::kModel, static_cast<std::int32_t>(cs->model()));
    // Dimensions and format fields are narrowed to 32 bits, the range Reader::int32 accepts when
    // reading them back.
    d.set(K::kHeight, static_cast<std::int32_t>(height));
    d.set(K::kWidth, static_cast<std::int32_t>(width));
    d.set(K::kRowBytes, static_cast<std::int32_t>(rowBytes));
    d.set(K::kBitsPerComponent, static_cast<std::int32_t>(f.bitsPerComponent));
    d.set(K::kBitsPerPixel, static_cast<std::int32_t>(f.bitsPerPixel));
    d.set(K::kBitmapInfo, static_cast<std::int32_t>(f.bitmapInfo));
    d.set(K::kVersion, static_cast<std::int32_t>(f.version));
    d.set(K::kRenderingIntent, static_cast<std::int32_t>(f.renderingIntent));
    return d;
}

}  // namespace

// Pixels are included only when the view has data, so an image read from a pixel-less archive
// archives without them again.
lvp::Dictionary LVImage::archive() const {
    return archiveOf(imageFormat_, width(), height(), rowBytes(),
                     static_cast<const std::uint8_t*>(pixels_.data));
}

lvp::Dictionary LVImage::archiveWithoutPixels(const lvp::ImageFormat& format, std::uint64_t width,
                                              std::uint64_t height, std::uint64_t rowBytes) {
    return archiveOf(format, width, height, rowBytes, nullptr);
}

std::optional<lvp::Data> LVImage::archiveData(LVError* error) const {
    return lvp::PropertyList::serialize(lvp::Value(archive()), lvp::PropertyListFormat::Binary,
                                        error);
}

std::shared_ptr<LVImage> LVImage::fromArchiveData(std::span<const std::uint8_t> bytes,
                                                  LVError* error) {
    std::optional<lvp::Value> v = lvp::PropertyList::parse(bytes, error);
    if (!v) return nullptr;
    const lvp::Dictionary* d = v->dictionary();
    if (!d) {
        LVError::fill(error, LVErrorDomain, LVErrorCode::kGeneral,
                      "The image archive is not a dictionary.");
        return nullptr;
    }
    // fromArchive does not say which check failed, so every refusal becomes this one general
    // error.
    std::shared_ptr<LVImage> image = fromArchive(*d);
    if (!image)
        LVError::fill(error, LVErrorDomain, LVErrorCode::kGeneral,
                      "The image archive is inconsistent.");
    return image;
}

std::shared_ptr<LVImage> LVImage::fromArchive(const lvp::Dictionary& archive) {
    return readArchive(archive, nullptr);
}

std::shared_ptr<LVImage> LVImage::fromArchive(const lvp::Dictionary& archive,
                                              std::shared_ptr<const lvp::SharedMemory> pixels) {
    // A null memory object is refused here; an archive meant to have no pixels goes through the
    // one-argument overload.
    if (!pixels) return nullptr;
    return readArchive(archive, std::move(pixels));
}

std::shared_ptr<LVImage> LVImage::readArchive(const lvp::Dictionary& archive,
                                              std::shared_ptr<const lvp::SharedMemory> shared) {
    Reader r{archive};
    const lvp::Data* pixels = r.data(K::kBufferData);
    // Pixels come either in the archive or beside it, never both.
    if (shared && archive.contains(K::kBufferData)) return nullptr;
    // An absent model reads as 0, so the branch for images without a colour space tests whether
    // the key is present rather than trusting this value.
    const std::int64_t model = r.int32(K::kModel);
    lvp::ImageFormat f;
    const bool indexed = model == static_cast<std::int64_t>(lvp::ColorModel::Indexed);
    if (!indexed) {
        f.colorSpace = spaceFrom(r.data(K::kICCProfile), r.string(K::kColorSpaceName));
    } else {
        lvp::ColorSpaceRef base = spaceFrom(r.data(K::kBaseICCProfile), r.string(K::kBaseName));
        const std::int64_t count = r.int32(K::kTableCount);
        const lvp::Data* table = r.data(K::kTable);
        // Missing any of the three leaves no space; with an indexed model the readability check
        // below then refuses the archive.
        if (base && count != 0 && table) {
            // The table must hold exactly count entries of the base space's components.
            const auto comps = static_cast<std::int64_t>(base->numberOfComponents());
            // The table size is counted in bytes: an RGB base (3 components) with count 4 needs
            // exactly 12 bytes, and more than 256 entries is refused.
            if (count < 1 || count > 256 || comps < 1 ||
                static_cast<std::int64_t>(table->size()) != count * comps)
                return nullptr;
            f.colorSpace =
                lvp::ColorSpace::indexed(base, static_cast<int>(count - 1), table->data());
            if (!f.colorSpace) return nullptr;
        }
    }
    // An indexed image's decode array is ignored, matching what archiveOf writes.
    if (const lvp::Data* decode = r.data(K::kDecode); decode && !indexed) {
        // Decode values come in pairs of doubles: with 8-byte doubles, 32 bytes give two pairs and
        // 24 bytes are refused.
        if (decode->size() % (2 * sizeof(double)) != 0) return nullptr;
        f.decode.resize(decode->size() / sizeof(double));
        if (!decode->empty()) std::memcpy(f.decode.data(), decode->data(), decode->size());
    }
    const std::int64_t height = r.int32(K::kHeight);
    const std::int64_t width = r.int32(K::kWidth);
    const std::int64_t rowBytes = r.int32(K::kRowBytes);
    const std::int64_t bpc = r.int32(K::kBitsPerComponent);
    const std::int64_t bpp = r.int32(K::kBitsPerPixel);
    const std::int64_t info = r.int32(K::kBitmapInfo);
    const std::int64_t version = r.int32(K::kVersion);
    const std::int64_t intent = r.int32(K::kRenderingIntent);
    // A single key of the wrong type or outside the 32-bit range refuses the whole archive here,
    // before any value is used.
    if (!r.ok) return nullptr;
    // Width, height and rowBytes may still be 0 at this point; each pixel source below decides
    // whether it accepts zero.
    if (height < 0 || width < 0 || rowBytes < 0 || bpc <= 0 || bpp <= 0 || info < 0) return nullptr;
    if (intent < 0 || intent > static_cast<std::int64_t>(lvp::RenderingIntent::Saturation))
        return nullptr;
    f.bitsPerComponent = static_cast<std::uint32_t>(bpc);
    f.bitsPerPixel = static_cast<std::uint32_t>(bpp);
    f.bitmapInfo = static_cast<std::uint32_t>(info);
    f.version = static_cast<std::uint32_t>(version);
    f.renderingIntent = static_cast<lvp::RenderingIntent>(intent);

    // The layout must be one we can read: depths, component counts (of the space, or of the
    // archived model when the space could not be made), decode length, table size.
    if (f.colorSpace) {
        if (!lvp::isReadableSourceFormat(f)) return nullptr;
    } else {
        // An image without a colour space archives no model (its writer had none to name), so an
        // absent model allows any layout a gray, RGB or CMYK space could read; a given model
        // must fit its own component count.
        auto readableAs = [&](lvp::ColorModel m) {
            lvp::ImageFormat probe = f;
            probe.colorSpace = lvp::ColorSpace::device(m);
            return lvp::isReadableSourceFormat(probe);
        };
        bool readable = false;
        if (!archive.contains(K::kModel))
            readable = readableAs(lvp::ColorModel::Monochrome) ||
                       readableAs(lvp::ColorModel::RGB) || readableAs(lvp::ColorModel::CMYK);
        else if (model == static_cast<std::int64_t>(lvp::ColorModel::Lab))
            readable = readableAs(lvp::ColorModel::RGB);  // same component count
        else if (model == static_cast<std::int64_t>(lvp::ColorModel::Monochrome) ||
                 model == static_cast<std::int64_t>(lvp::ColorModel::RGB) ||
                 model == static_cast<std::int64_t>(lvp::ColorModel::CMYK))
            readable = readableAs(static_cast<lvp::ColorModel>(model));
        if (!readable) return nullptr;
    }

    std::shared_ptr<LVImage> out(new LVImage);
    out->imageFormat_ = std::move(f);
    const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height),
               rb = static_cast<std::uint64_t>(rowBytes);
    if (shared) {
        // consistentRows bounds rb × h first, so the size comparison on the next line cannot
        // overflow; the shared memory may be longer than that product but not shorter.
        if (!consistentRows(w, h, rb, out->imageFormat_.bitsPerPixel)) return nullptr;
        if (shared->size() < rb * h) return nullptr;
        out->sharedPixels_ = std::move(shared);
        // The const_cast only gives the view its pointer type; nothing in this class writes
        // through it.
        out->pixels_ = {const_cast<std::uint8_t*>(out->sharedPixels_->data()), h, w, rb};
    } else if (pixels) {
        if (!consistentRows(w, h, rb, out->imageFormat_.bitsPerPixel)) return nullptr;
        // Archived pixels must match rb × h exactly, unlike shared memory, which may be longer.
        if (pixels->size() != rb * h) return nullptr;
        // Allocated with the archived rowBytes, so the single memcpy below lays out the rows and
        // their padding unchanged.
        out->ownPixels_ = lvp::PixelBuffer::allocateWithRowBytes(w, h, rb);
        if (out->ownPixels_.empty()) return nullptr;
        std::memcpy(out->ownPixels_.data(), pixels->data(), pixels->size());
        out->pixels_ = out->ownPixels_.view();
    } else {
        // No pixels: keep the dimensions, but only consistent ones.
        if ((w != 0 || h != 0) && !consistentRows(w, h, rb, out->imageFormat_.bitsPerPixel))
            return nullptr;
        out->pixels_ = {nullptr, h, w, rb};
    }
    return out;
}

lvp::ImageError LVImage::drawInBuffer(const lvp::PixelView* buffer, const lvp::ImageFormat* format,
                                      const lvp::AffineTransform* transform) const {
    // The pixels are drawn with the format they were decoded or archived in; a view without data
    // is still passed on, and lvp::drawImage decides the outcome.
    return lvp::drawImage(pixels_, imageFormat_, buffer, format, transform);
}
