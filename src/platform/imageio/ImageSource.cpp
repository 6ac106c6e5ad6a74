// ImageSource: file bytes → type, codec reader, properties dictionary, decoded images, thumbnails.
#include "platform/imageio/ImageSource.hpp"

#include <algorithm>
#include <cmath>

#include "platform/color/ColorSpace.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/Codec.hpp"
#include "platform/imageio/FileBytes.hpp"
#include "platform/imageio/GainMap.hpp"
#include "platform/imageio/MetadataReader.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/Thumbnail.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"

namespace lvp {

// The code is named once with the others of its domain.
static_assert(ImageSource::kReadError == LVErrorCode::kUnreadableImage);

using namespace imageio;

namespace {

std::string_view modelName(ColorModel m) {
    // Any model not named here reports as RGB.
    switch (m) {
        case ColorModel::Monochrome:
            return prop::kColorModelGray;
        case ColorModel::CMYK:
            return prop::kColorModelCMYK;
        case ColorModel::Lab:
            return prop::kColorModelLab;
        default:
            return prop::kColorModelRGB;
    }
}

// Unlike findEntry of the encoder helpers, this always looks one level down; nullptr when the
// sub-dictionary or the key is missing.
const Value* entry(const Dictionary& props, std::string_view dict, std::string_view key) {
    const Value* d = props.find(dict);
    return d ? d->find(key) : nullptr;
}

// Merges sub-dictionary `from` into `into`, keeping entries already there.
void mergeDictionaries(Dictionary& into, const Dictionary& from) {
    // The merge goes one level deep. A key `into` lacks is copied whole. When both sides hold
    // dictionaries, only the inner keys `into` lacks are added. When the kinds differ, `into`
    // keeps its value. Example: into {"{Exif}": {A: 1}} and from {"{Exif}": {A: 2, B: 3}} give
    // {"{Exif}": {A: 1, B: 3}}.
    for (const auto& [key, value] : from) {
        Value* mine = into.find(key);
        if (!mine) {
            into.set(key, value);
        } else if (mine->isDictionary() && value.isDictionary()) {
            for (const auto& [k, v] : *value.dictionary())
                if (!mine->dictionary()->contains(k)) mine->dictionary()->set(k, v);
        }
    }
}

// The shared reason for any read that finds the bytes damaged after reading them.
constexpr const char* kFileChanged = "The file changed while it was being read.";

}  // namespace

std::unique_ptr<ImageSource> ImageSource::createWithPath(const std::filesystem::path& path,
                                                         LVError* error) {
    // Only the file name, not the whole path, goes into messages and serves as the name hint whose
    // extension guides type detection.
    const std::string name = path.filename().string();
    std::string reason;
    auto bytes = FileBytes::open(path, kMaxFileBytes, reason);
    // This is the only case in which no source object comes back; every later problem is recorded
    // in the source's status.
    if (!bytes) {
        LVError::fill(error, LVErrorDomain, kReadError,
                      "Could not load an image from “" + name + "”.", reason);
        return nullptr;
    }
    return create(std::move(bytes), name);
}

std::unique_ptr<ImageSource> ImageSource::createWithData(Data data, std::string_view nameHint) {
    return create(std::make_unique<FileBytes>(std::move(data)), nameHint);
}

ImageSource::ImageSource() = default;

// Always returns a source. Failures are kept in status_ and statusMessage_, and every later query
// checks the status before it touches reader_.
std::unique_ptr<ImageSource> ImageSource::create(std::unique_ptr<FileBytes> fileBytes,
                                                 std::string_view nameHint) {
    std::unique_ptr<ImageSource> s(new ImageSource());
    // "image" stands in for the name in messages when no hint is given.
    s->name_ = nameHint.empty() ? std::string("image") : std::string(nameHint);
    s->bytes_ = std::move(fileBytes);
    const Bytes bytes = s->bytes_->bytes();
    if (bytes.empty()) {
        s->status_ = Status::UnexpectedEOF;
        s->statusMessage_ = "The file is empty.";
        return s;
    }
    const std::string ext = std::filesystem::path(std::string(nameHint)).extension().string();
    // The type is judged from at most the first 4096 bytes, with the name's extension (".jpg", or
    // empty) as a hint.
    s->type_ = typeForData(bytes.first(std::min<std::size_t>(bytes.size(), 4096)), ext);
    const TypeInfo* info = typeInfo(s->type_);
    const CodecEntry* codec = info ? codecNamed(info->codec) : nullptr;
    // An unknown type and a type with no codec entry both end as UnknownType, and type_ is cleared
    // so that type checks such as gainMap()'s match nothing.
    if (!codec) {
        s->type_.clear();
        s->status_ = Status::UnknownType;
        s->statusMessage_ = "The file is not in an image format that can be read.";
        return s;
    }
    std::string reason;
    s->reader_ = codec->open(bytes, s->type_, reason);
    if (!s->reader_) {
        s->status_ = Status::InvalidData;
        s->statusMessage_ = reason.empty() ? "The image data is damaged." : reason;
        return s;
    }
    // The first image's header must be readable and sane for the source to count as complete.
    auto header = std::make_unique<ImageHeader>();
    // The image count is checked before the first header is read, because readHeader(0) needs an
    // image 0.
    if (s->reader_->imageCount() == 0) {
        s->status_ = Status::InvalidData;
        s->statusMessage_ = "The file holds no image.";
        return s;
    }
    if (!s->reader_->readHeader(0, *header, reason)) {
        s->status_ = Status::InvalidData;
        s->statusMessage_ = reason.empty() ? "The image data is damaged." : reason;
        return s;
    }
    // Damage is checked after the header read, so bytes that changed while being read count as
    // UnexpectedEOF even when the header parsed.
    if (s->bytes_->damaged()) {
        s->status_ = Status::UnexpectedEOF;
        s->statusMessage_ = kFileChanged;
        return s;
    }
    s->status_ = Status::Complete;
    // The header is kept so that properties(0) need not read it again. The cache gets one empty
    // slot per image, and its size later bounds the index in properties().
    s->firstHeader_ = std::move(header);  // properties(0) needs it again
    s->propertiesCache_.resize(s->reader_->imageCount());
    return s;
}

ImageSource::~ImageSource() = default;

ImageSource::Status ImageSource::status() const {
    return status_;
}

std::string ImageSource::statusMessage() const {
    return statusMessage_;
}

std::size_t ImageSource::count() const {
    std::lock_guard lock(mutex_);
    // The mutex guards reader_; an incomplete source counts no images.
    return status_ == Status::Complete ? reader_->imageCount() : 0;
}

std::size_t ImageSource::pageCount() const {
    std::lock_guard lock(mutex_);
    // The larger of the two counts is reported, because a reader may count pages and images
    // differently.
    return status_ == Status::Complete ? std::max(reader_->pageCount(), reader_->imageCount()) : 0;
}

// Callers return its result directly, so every failure path fills *error with the same description
// and recovery text and only the reason differs.
bool ImageSource::failImage(LVError* error, const std::string& reason) const {
    return LVError::fill(error, LVErrorDomain, kReadError,
                         "Could not load an image from “" + name_ + "”.", reason,
                         "It may be damaged or use a file format that Lumivorant doesn’t "
                         "recognize as image.");
}

// True, with *error filled, when the bytes changed under a read. Callers test it before the read's
// own result, so the change is reported rather than a codec's reason.
bool ImageSource::failIfFileChanged(LVError* error) const {
    if (!bytes_->damaged()) return false;
    failImage(error, kFileChanged);
    return true;
}

std::optional<Dictionary> ImageSource::properties(std::size_t index, LVError* error,
                                                  SourceBlocks blocks) const {
    std::lock_guard lock(mutex_);
    if (status_ != Status::Complete) {
        failImage(error, statusMessage_);
        return std::nullopt;
    }
    if (index >= propertiesCache_.size()) {
        failImage(error, "There is no image number " + std::to_string(index) + ".");
        return std::nullopt;
    }
    // A cached dictionary serves any request that skips the blocks, with the source-metadata entry
    // removed from the copy. It serves a request that keeps the blocks only when it was itself
    // read with them; otherwise the dictionary is read again and replaces the cache entry.
    const bool keepBlocks = blocks == SourceBlocks::Keep;
    // Properties read without the blocks are read again when the blocks are asked for.
    if (const auto& cached = propertiesCache_[index];
        cached && (cached->withSourceBlocks || !keepBlocks)) {
        Dictionary props = cached->properties;
        if (!keepBlocks) props.erase(prop::kSourceMetadataDictionary);
        return props;
    }

    ImageHeader h;
    std::string reason;
    // The header kept by create() is moved out and dropped on first use, so it is used at most
    // once and later reads of image 0 go through readHeader.
    if (index == 0 && firstHeader_) {
        h = std::move(*firstHeader_);
        firstHeader_.reset();
    } else if (!reader_->readHeader(index, h, reason)) {
        failImage(error, reason);
        return std::nullopt;
    }
    Dictionary meta;
    std::string warning;
    // Metadata is gathered in three steps: container-level metadata from the whole file (with a
    // flag for CRW), then the header's own EXIF and XMP blocks, then whatever the reader adds as a
    // fallback.
    if (reader_->containerHasMetadata())
        readFileMetadata(bytes_->bytes(), type_ == UTType::kCRW, keepBlocks, meta, warning);
    if (!h.exif.empty() || !h.xmp.empty())
        readMetadataBlocks(Bytes(h.exif.data(), h.exif.size()), h.xmp, keepBlocks, meta, warning);
    reader_->fallbackMetadata(meta);

    Dictionary props;
    props.set(prop::kPixelWidth, static_cast<std::int64_t>(h.width));
    props.set(prop::kPixelHeight, static_cast<std::int64_t>(h.height));

    double dpiX = h.dpiX, dpiY = h.dpiY;
    // The header's resolution is used when both axes are positive. Otherwise TIFF XResolution and
    // YResolution are used with unit 2 (per inch, also assumed when the unit is missing) or unit 3
    // (per centimetre, times 2.54: 118.11 gives about 300 dpi).
    if (dpiX <= 0 || dpiY <= 0) {
        const Value* xr = entry(meta, prop::kTIFFDictionary, prop::tiff::kXResolution);
        const Value* yr = entry(meta, prop::kTIFFDictionary, prop::tiff::kYResolution);
        const Value* unit = entry(meta, prop::kTIFFDictionary, prop::tiff::kResolutionUnit);
        const std::int64_t u = unit ? unit->integerOr(2) : 2;
        if (xr && yr && (u == 2 || u == 3)) {
            const double f = u == 3 ? 2.54 : 1.0;
            dpiX = xr->realOr(0) * f;
            dpiY = yr->realOr(0) * f;
        }
    }
    // Any axis that ends non-positive or non-finite, including a resolution value that is no
    // number (realOr(0)), sets both axes to kDefaultResolution.
    if (!(dpiX > 0 && dpiY > 0 && std::isfinite(dpiX) && std::isfinite(dpiY)))
        dpiX = dpiY = kDefaultResolution;
    props.set(prop::kDPIWidth, dpiX);
    props.set(prop::kDPIHeight, dpiY);
    props.set(prop::kDepth, static_cast<std::int64_t>(h.depth));
    props.set(prop::kColorModel, modelName(h.model));
    props.set(prop::kHasAlpha, h.hasAlpha);
    props.set(prop::kIsFloat, h.isFloat);
    props.set(prop::kIsIndexed, h.isIndexed);

    int orientation = h.orientation;
    // The header's orientation wins. The TIFF tag is used only when it holds a valid value, and no
    // entry is written when neither gives one.
    if (orientation == 0)
        if (const Value* o = entry(meta, prop::kTIFFDictionary, prop::tiff::kOrientation)) {
            const std::int64_t v = o->integerOr(0);
            if (Orientation::isValid(v)) orientation = static_cast<int>(v);
        }
    if (orientation != 0) props.set(prop::kOrientation, orientation);

    // A description read from the ICC data is preferred over the header's profile name.
    std::string profile = h.icc.empty() ? std::string() : ColorSpace::profileDescription(h.icc);
    if (profile.empty()) profile = h.profileName;
    if (!profile.empty()) props.set(prop::kProfileName, profile);

    // Merge order sets precedence: the entries set above win over the header's extra properties,
    // and those win over the file metadata for the same keys.
    mergeDictionaries(props, h.properties);
    mergeDictionaries(props, meta);
    // The change check comes before caching, so a dictionary read from changed bytes is never
    // cached.
    if (failIfFileChanged(error)) return std::nullopt;
    propertiesCache_[index] = CachedProperties{props, keepBlocks};
    return props;
}

namespace {

// What a conversion's options ask of the codec.
DecodeRequest requestFor(const ImageSource::DecodeOptions& options) {
    // Only the minimum size and the opaque alpha slot are carried over; every other request field
    // keeps its default.
    DecodeRequest request;
    request.minimumWidth = options.minimumWidth;
    request.minimumHeight = options.minimumHeight;
    request.opaqueAlphaSlot = options.opaqueAlphaSlot;
    return request;
}

}  // namespace

bool ImageSource::createImage(std::size_t index, DecodedImage& out, LVError* error) const {
    return createImage(index, DecodeOptions{}, out, error);
}

bool ImageSource::createImage(std::size_t index, const DecodeOptions& options, DecodedImage& out,
                              LVError* error) const {
    std::lock_guard lock(mutex_);
    if (status_ != Status::Complete) return failImage(error, statusMessage_);
    if (index >= reader_->imageCount())
        return failImage(error, "There is no image number " + std::to_string(index) + ".");
    std::string reason;
    DecodedImage image;
    bytes_->willNeedAll();
    const DecodeRequest request = requestFor(options);
    const bool decoded = reader_->decode(index, request, image, reason);
    if (failIfFileChanged(error)) return false;
    // An empty buffer counts as failure even when decode() succeeded; `out` is left untouched on
    // every failure.
    if (!decoded || image.buffer.empty())
        return failImage(error, reason.empty() ? "The image data is damaged." : reason);
    out = std::move(image);
    return true;
}

// The lock moved in keeps the source's mutex held for the life of the rows, so every other locking
// call on this source waits until they are destroyed and must not be made from the thread holding
// them.
ImageSource::DecodedRows::DecodedRows(const ImageSource& source, std::unique_lock<std::mutex> lock,
                                      std::unique_ptr<imageio::RowDecoder> decoder)
    : source_(source), lock_(std::move(lock)), decoder_(std::move(decoder)) {}

ImageSource::DecodedRows::~DecodedRows() = default;

const ImageFormat& ImageSource::DecodedRows::format() const {
    return decoder_->format;
}
std::uint64_t ImageSource::DecodedRows::width() const {
    return decoder_->width;
}
std::uint64_t ImageSource::DecodedRows::height() const {
    return decoder_->height;
}

bool ImageSource::DecodedRows::readRow(std::uint64_t y, std::uint8_t* row, LVError* error) {
    std::string reason;
    const bool read = decoder_->readRow(y, row, reason);
    if (source_.failIfFileChanged(error)) return false;
    if (!read)
        return source_.failImage(error, reason.empty() ? "The image data is damaged." : reason);
    return true;
}

std::unique_ptr<ImageSource::DecodedRows> ImageSource::createRows(
    std::size_t index, const DecodeOptions& options) const {
    std::unique_lock lock(mutex_);
    if (status_ != Status::Complete || index >= reader_->imageCount()) return nullptr;
    bytes_->willNeedAll();
    const DecodeRequest request = requestFor(options);
    std::string reason;
    std::unique_ptr<imageio::RowDecoder> decoder = reader_->decodeRows(index, request, reason);
    // Any failure, including zero width or height or changed bytes, gives nullptr with no reason,
    // and returning releases the lock.
    if (!decoder || bytes_->damaged() || decoder->width == 0 || decoder->height == 0)
        return nullptr;
    return std::unique_ptr<DecodedRows>(
        new DecodedRows(*this, std::move(lock), std::move(decoder)));
}

bool ImageSource::createThumbnail(std::size_t index, std::uint32_t maxPixelSize, DecodedImage& out,
                                  LVError* error, bool applyOrientation) const {
    // A zero size is refused before any work; orientation 1 leaves the pixels as they are.
    if (maxPixelSize == 0) return failImage(error, "The thumbnail size must be at least 1 pixel.");
    int orientation = 1;
    // A JPEG's EXIF orientation is read on its own: reading all its metadata would cost a
    // thumbnail of a camera photo more than its reduced decode does.
    const std::optional<int> exif = applyOrientation && index == 0 && type_ == UTType::kJPEG
                                        ? jpegExifOrientation(bytes_->bytes())
                                        : std::nullopt;
    if (exif) {
        orientation = *exif;
    } else if (applyOrientation) {
        auto props = properties(index, error, SourceBlocks::Skip);
        if (!props) return false;
        if (const Value* o = props->find(prop::kOrientation))
            orientation = static_cast<int>(o->integerOr(1));
    }
    std::lock_guard lock(mutex_);
    if (status_ != Status::Complete) return failImage(error, statusMessage_);
    if (index >= reader_->imageCount())
        return failImage(error, "There is no image number " + std::to_string(index) + ".");
    std::string reason;
    DecodedImage image;
    DecodeRequest request;
    // The codec may decode at a reduced size no smaller than maxPixelSize; renderThumbnail then
    // scales it down and applies the orientation.
    request.minimumSize = maxPixelSize;
    const bool decoded = reader_->decode(index, request, image, reason);
    if (failIfFileChanged(error)) return false;
    if (!decoded || image.buffer.empty())
        return failImage(error, reason.empty() ? "The image data is damaged." : reason);
    DecodedImage thumb;
    if (!renderThumbnail(image, maxPixelSize, orientation, thumb, reason))
        return failImage(error, reason);
    out = std::move(thumb);
    return true;
}

std::optional<GainMap> ImageSource::gainMap() const {
    std::lock_guard lock(mutex_);
    // Only JPEG sources are searched, and a map found in bytes that changed is discarded.
    if (type_ != UTType::kJPEG || status_ != Status::Complete) return std::nullopt;
    std::optional<GainMap> map = findJpegGainMap(bytes_->bytes());
    if (bytes_->damaged()) return std::nullopt;
    return map;
}

}  // namespace lvp
