// ImageDestination: options from the properties dictionary, the encoder table, exiv2 metadata and
// the temporary-file-then-rename discipline that keeps a destination whole or untouched.
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/GainMap.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/color/ColorSpace.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/FileBytes.hpp"
#include "platform/imageio/ImageEncoder.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/MetadataWriter.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp {

// The code is named once with the others of its domain.
static_assert(ImageDestination::kWriteErrorCode == LVErrorCode::kFileNotWritten);

using namespace imageio;

namespace {

// Builds the write error around the destination's file name only, with the cause and an optional
// hint as separate parts. Callers return its result directly as their own failure result.
bool fail(LVError* error, const std::filesystem::path& path, const std::string& reason,
          std::string suggestion = {}) {
    const std::string name = path.filename().string();
    return LVError::fill(error, LVErrorDomain, ImageDestination::kWriteErrorCode,
                         "The file \u201c" + name + "\u201d could not be written.", reason,
                         std::move(suggestion));
}

// Library messages (exiv2 names the file it opened) must not leak the hidden temporary name:
// the user knows the destination only.
std::string destinationWording(std::string why, const std::filesystem::path& temporary,
                               const std::filesystem::path& destination) {
    // Replaces every occurrence of the full temporary path first, then of its bare file name, with
    // the destination's file name, so "cannot open /dir/.a.jpg.Ab12Cd" becomes "cannot open
    // a.jpg". An empty hidden string is skipped because it would match at every position. Each
    // search resumes just past the inserted name, so a destination name that contains the hidden
    // text cannot loop forever.
    const std::string name = destination.filename().string();
    for (const std::string& hidden : {temporary.string(), temporary.filename().string()}) {
        if (hidden.empty()) continue;
        for (std::size_t at = why.find(hidden); at != std::string::npos;
             at = why.find(hidden, at + name.size()))
            why.replace(at, hidden.size(), name);
    }
    return why;
}

std::string systemReason(int err) {
    return std::strerror(err);
}

// Space-like errors and permission-like errors get a hint the user can act on. Every other errno
// gets an empty suggestion.
std::string suggestionFor(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "Free some space on the disk, then try again.";
        case EACCES:
        case EPERM:
        case EROFS:
            return "Choose a folder you can write to.";
        default:
            return {};
    }
}

// Accepts only finite values in (0, 1e6]. Anything else counts as absent, so the next resolution
// source still gets a chance.
std::optional<double> positive(const Value* v) {
    if (!v) return std::nullopt;
    auto d = v->toReal();
    if (!d || !std::isfinite(*d) || *d <= 0.0 || *d > 1.0e6) return std::nullopt;
    return d;
}

// Resolution: the top-level entries, else the TIFF tags (inch or centimetre), else PNG's
// pixels per metre, else JFIF density; kDefaultResolution when nothing says otherwise.
void readResolution(const Dictionary& p, EncodeOptions& o) {
    // If the top-level entries give even one axis, no other source is consulted.
    std::optional<double> x = positive(p.find(prop::kDPIWidth));
    std::optional<double> y = positive(p.find(prop::kDPIHeight));
    if (!x && !y) {
        x = positive(findEntry(p, prop::kTIFFDictionary, prop::tiff::kXResolution));
        y = positive(findEntry(p, prop::kTIFFDictionary, prop::tiff::kYResolution));
        const Value* unit = findEntry(p, prop::kTIFFDictionary, prop::tiff::kResolutionUnit);
        // A missing unit means inches (2). Unit 3 is centimetres: 118.11 per cm × 2.54 gives 300
        // dpi. Any other unit discards both values.
        const std::int64_t u = unit ? unit->integerOr(2) : 2;
        if (u == 3) {
            if (x) *x *= 2.54;
            if (y) *y *= 2.54;
        } else if (u != 2) {
            x.reset(), y.reset();
        }
    }
    if (!x && !y) {
        // Pixels per metre × 0.0254 gives dpi: 11811 gives 300.0.
        x = positive(findEntry(p, prop::kPNGDictionary, prop::png::kXPixelsPerMeter));
        y = positive(findEntry(p, prop::kPNGDictionary, prop::png::kYPixelsPerMeter));
        if (x) *x *= 0.0254;
        if (y) *y *= 0.0254;
    }
    if (!x && !y) {
        const Value* unit = findEntry(p, prop::kJFIFDictionary, prop::jfif::kDensityUnit);
        // JFIF unit 1 is per inch and 2 is per centimetre. Unit 0, or no unit, leaves the
        // densities unread.
        const std::int64_t u = unit ? unit->integerOr(0) : 0;
        if (u == 1 || u == 2) {
            x = positive(findEntry(p, prop::kJFIFDictionary, prop::jfif::kXDensity));
            y = positive(findEntry(p, prop::kJFIFDictionary, prop::jfif::kYDensity));
            if (u == 2) {
                if (x) *x *= 2.54;
                if (y) *y *= 2.54;
            }
        }
    }
    // A single known axis is copied to the other: x = 300 with no y gives 300 × 300. With neither,
    // the option defaults stay.
    if (x || y) {
        o.dpiX = x.value_or(*y);
        o.dpiY = y.value_or(*x);
    }
}

MetadataPolicy metadataPolicy(const Dictionary& p) {
    return MetadataPolicy::fromArchive(p.find(DestinationOption::kStripMetadata));
}

EncodeOptions readOptions(const Dictionary& p) {
    EncodeOptions o;
    // Non-finite quality is ignored, and other values are clamped, so 1.5 becomes 1.0.
    if (const Value* q = p.find(DestinationOption::kLossyCompressionQuality))
        if (auto d = q->toReal(); d && std::isfinite(*d)) o.quality = std::clamp(*d, 0.0, 1.0);
    if (const Value* l = p.find(DestinationOption::kLossless)) o.lossless = l->boolOr(false);
    if (const Value* c = findEntry(p, prop::kTIFFDictionary, prop::tiff::kCompression))
        o.tiffCompression = static_cast<int>(c->integerOr(TIFFCompression::kNone));
    // The top-level orientation wins over the TIFF one. An invalid value is kept as 0 rather than
    // rejected.
    const Value* orientation = p.find(prop::kOrientation);
    if (!orientation) orientation = findEntry(p, prop::kTIFFDictionary, prop::tiff::kOrientation);
    if (orientation) {
        const std::int64_t v = orientation->integerOr(0);
        o.orientation = Orientation::isValid(v) ? static_cast<int>(v) : 0;
    }
    readResolution(p, o);
    // The profile is embedded unless the strip policy removes the Profile group.
    o.embedProfile = !metadataPolicy(p).removes(MetadataGroup::Profile);
    if (const Value* fast = p.find(DestinationOption::kFastCompression))
        o.fastCompression = fast->boolOr(false);
    return o;
}

// The process umask without changing it (umask(2) would race with other threads).
mode_t currentUmask() {
    // Parses the octal value after "Umask:", so "Umask:\t0022" gives 022. Falls back to 022 when
    // the file or the line is missing.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

// A file beside the destination that becomes the destination only when complete.
class TemporaryFile {
  public:
    // Unless commit succeeded, the temporary is removed. Every early return therefore leaves the
    // destination untouched and no stray file behind.
    ~TemporaryFile() {
        if (file_) std::fclose(file_);
        if (!path_.empty() && !committed_) ::unlink(path_.c_str());
    }

    // The temporary is a hidden name in the destination's own folder, so the final rename stays
    // inside one file system.
    bool create(const std::filesystem::path& destination, int* err) {
        std::filesystem::path folder = destination.parent_path();
        if (folder.empty()) folder = ".";
        // The stem is cut to 200 characters so that the dot and the ".XXXXXX" suffix still fit
        // common file-name length limits.
        std::string stem = destination.filename().string().substr(0, 200);
        std::string pattern = (folder / ("." + stem + ".XXXXXX")).string();
        // mkostemp creates a unique file and replaces the X's in place. pattern then holds the
        // real name.
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            *err = errno;
            return false;
        }
        path_ = pattern;
        // mkostemp's restrictive mode is widened to what an ordinary new file would get: umask 022
        // gives 0644. The mode is kept so commit can reapply it.
        mode_ = 0666 & ~currentUmask();
        ::fchmod(fd, mode_);
        // On success the stream owns fd. On failure fd is closed here, and path_ is already set,
        // so the destructor unlinks the empty file.
        file_ = ::fdopen(fd, "w+b");
        if (!file_) {
            *err = errno;
            ::close(fd);
            return false;
        }
        return true;
    }

    std::FILE* file() const { return file_; }
    const std::filesystem::path& path() const { return path_; }

    // Flushes and closes the stream (the metadata writer reopens by path).
    bool close(int* err) {
        // errno is cleared so a stale value is not blamed. EIO stands in when the library sets
        // none.
        errno = 0;
        bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
        if (!ok) *err = errno ? errno : EIO;
        // fclose runs even after a flush error, and file_ is nulled, so the destructor never
        // closes twice. file() is null from here on.
        if (std::fclose(file_) != 0 && ok) {
            *err = errno ? errno : EIO;
            ok = false;
        }
        file_ = nullptr;
        return ok;
    }

    // Makes the bytes durable (unless told not to), then atomically replaces the destination.
    bool commit(const std::filesystem::path& destination, int* err, bool durable) {
        ::chmod(path_.c_str(), mode_);  // exiv2 may have replaced the file
        // fsync before rename: after a crash the destination name never points at incomplete
        // bytes.
        if (durable) {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0) {
                *err = errno;
                if (fd >= 0) ::close(fd);
                return false;
            }
            ::close(fd);
        }
        if (::rename(path_.c_str(), destination.c_str()) != 0) {
            *err = errno;
            return false;
        }
        // From here on the destination is the file, so the destructor must not unlink it.
        committed_ = true;
        if (!durable) return true;
        // Syncing the folder makes the rename itself survive a crash. Its failure is ignored.
        std::filesystem::path folder = destination.parent_path();
        if (folder.empty()) folder = ".";
        const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);  // best effort: the rename itself has happened
            ::close(dfd);
        }
        return true;
    }

  private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    mode_t mode_ = 0644;
    bool committed_ = false;
};

// Reads the whole file into out. If opening fails without errno being set, EIO is reported.
bool readWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>* out, int* err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *err = errno ? errno : EIO;
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
        *err = EIO;
        return false;
    }
    return true;
}

// The JPEG `jpeg` recompressed into JPEG XL at `path`, whole or not at all.
ImageDestination::TransformStatus writeJxlFromJpeg(const std::filesystem::path& path,
                                                   const std::vector<std::uint8_t>& jpeg,
                                                   LVError* error, std::string* whyNot) {
    using Status = ImageDestination::TransformStatus;
    TemporaryFile temp;
    int err = 0;
    if (!temp.create(path, &err)) {
        fail(error, path, systemReason(err), suggestionFor(err));
        return Status::Failed;
    }
    std::string why;
    // errno is cleared so that only errors raised during recompression are read afterwards.
    errno = 0;
    if (!recompressJpegToJxl(jpeg, temp.file(), &why)) {
        const int e = errno;
        // Storage errors are real failures. Any other refusal returns NotPossible with the
        // temporary unlinked and the destination untouched.
        if (e == ENOSPC || e == EDQUOT || e == EFBIG || e == EIO || e == EROFS) {
            fail(error, path, why + " (" + systemReason(e) + ")", suggestionFor(e));
            return Status::Failed;
        }
        // libjxl does not take every JPEG (arithmetic coding, odd markers): decode instead.
        if (whyNot) *whyNot = why;
        return Status::NotPossible;
    }
    // Close must precede commit. The JPEG XL result is always made durable here.
    if (!temp.close(&err) || !temp.commit(path, &err, true)) {
        fail(error, path, systemReason(err), suggestionFor(err));
        return Status::Failed;
    }
    return Status::Written;
}

}  // namespace

namespace {

// Top of a per-thread stack of warning gatherers. Each gatherer links to the one that was
// innermost before it.
thread_local ImageWriteWarnings* innermostGatherer = nullptr;

std::vector<std::string> unplacedWarnings(const std::vector<std::string>& entries) {
    std::vector<std::string> out;
    for (const std::string& entry : entries)
        out.push_back("The metadata entry \u201c" + entry + "\u201d could not be written.");
    return out;
}

}  // namespace

// Pushes this gatherer. Gatherers must be destroyed in reverse order of construction, as scoped
// objects are, or the stack breaks.
ImageWriteWarnings::ImageWriteWarnings() : outer_(innermostGatherer) {
    innermostGatherer = this;
}

ImageWriteWarnings::~ImageWriteWarnings() {
    innermostGatherer = outer_;
}

// Warnings go to the innermost gatherer of the calling thread only. With none alive, they are
// dropped.
void ImageWriteWarnings::report(const std::vector<std::string>& warnings) {
    if (innermostGatherer)
        innermostGatherer->warnings_.insert(innermostGatherer->warnings_.end(), warnings.begin(),
                                            warnings.end());
}

// The two flags enforce a single addImage and a single finalize. output is set only by
// setOutputFormat, and properties is a copy that finalize edits.
struct ImageDestination::State {
    std::filesystem::path path;
    const EncoderEntry* encoder = nullptr;
    bool hasImage = false;
    bool finalized = false;
    PixelView pixels;
    ImageFormat format;
    PackedLayout source;
    std::optional<OutputRequest> output;
    PackedLayout outputLayout;
    Dictionary properties;
    std::vector<std::string> warnings;
};

ImageDestination::~ImageDestination() = default;

std::unique_ptr<ImageDestination> ImageDestination::create(const std::filesystem::path& path,
                                                           std::string_view type,
                                                           std::size_t imageCount, LVError* error) {
    // Checks run in this order, and the first one that fails fills the error and returns null:
    // unknown type, an image count other than one, then a path without a file name.
    const EncoderEntry* encoder = findEncoder(type);
    if (!encoder) {
        fail(error, path,
             "Images of type \u201c" + std::string(type) + "\u201d cannot be written.");
        return nullptr;
    }
    if (imageCount != 1) {
        fail(error, path, "Only one image can be written to a file.");
        return nullptr;
    }
    if (path.empty() || path.filename().empty()) {
        fail(error, path, "The destination has no file name.");
        return nullptr;
    }
    std::unique_ptr<ImageDestination> d(new ImageDestination());
    d->state_ = std::make_unique<State>();
    d->state_->path = path;
    d->state_->encoder = encoder;
    return d;
}

bool ImageDestination::addImage(const PixelView& pixels, const ImageFormat& format,
                                const Dictionary& properties, LVError* error) {
    State& s = *state_;
    // The layout is validated before anything is stored, so a rejected call leaves the state
    // unchanged.
    if (s.hasImage || s.finalized)
        return fail(error, s.path, "Only one image can be written to a file.");
    std::string why;
    if (!readSourceLayout(format, pixels, &s.source, &why)) return fail(error, s.path, why);
    s.pixels = pixels;
    s.format = format;
    // Copied because finalize strips entries from it.
    s.properties = properties;
    s.hasImage = true;
    return true;
}

bool ImageDestination::setOutputFormat(const ImageFormat& format, std::vector<double> background,
                                       LVError* error) {
    State& s = *state_;
    // May come before or after addImage. A later successful call replaces the earlier request.
    if (s.finalized) return fail(error, s.path, "The file has already been written.");
    std::string why;
    if (!readRequestedLayout(format, &s.outputLayout, &why)) return fail(error, s.path, why);
    s.output = OutputRequest{format, std::move(background)};
    return true;
}

bool ImageDestination::finalize(LVError* error) {
    State& s = *state_;
    if (s.finalized) return fail(error, s.path, "The file has already been written.");
    if (!s.hasImage) return fail(error, s.path, "No image was given.");
    // Set before any work, so a failed finalize cannot be retried on the same object.
    s.finalized = true;
    std::error_code ec;
    if (std::filesystem::is_directory(s.path, ec))
        return fail(error, s.path, "A folder of that name is in the way.");

    const EncoderEntry& encoder = *s.encoder;
    // The encoder picks its layout from the requested output when there is one, otherwise from the
    // source.
    const LayoutChoice choice = encoder.layout(s.output ? s.outputLayout : s.source);
    std::string why;
    std::unique_ptr<RowConverter> rows = RowConverter::create(
        s.pixels, s.format, s.output ? &*s.output : nullptr, choice.layout, choice.toSRGB, &why);
    if (!rows) return fail(error, s.path, why);
    const EncodeOptions options = readOptions(s.properties);
    const MetadataPolicy policy = metadataPolicy(s.properties);
    removeStrippedEntries(s.properties, policy);
    const OutputFormat* table = outputFormatForType(encoder.typeIdentifier);

    MetadataFacts facts;
    facts.width = rows->width();
    facts.height = rows->height();
    facts.orientation = options.orientation;
    facts.dpiX = options.dpiX;
    facts.dpiY = options.dpiY;
    facts.sRGB = rows->isSRGBOutput();
    // No metadata blocks are placed when the encoder has no metadata route or the type has no
    // output-format entry.
    facts.blocks =
        encoder.metadata == MetadataRoute::None || !table ? kNoMetadata : table->metadata;
    facts.policy = policy;
    // The metadata writer gets the profile only when the encoder needs it to, the target has no
    // alpha, and the policy keeps profiles.
    const Data profile =
        encoder.profileByMetadataWriter && !rows->target().alpha && options.embedProfile
            ? rows->profile()
            : Data();
    if (!profile.empty()) facts.profile = &profile;
    if (!rows->profile().empty())
        if (ColorSpaceRef space = ColorSpace::fromICCData(rows->profile()))
            facts.profileName = space->description();
    // exiv2 runs only on its own route and only when something is left to write after stripping.
    const bool exiv2Writes =
        encoder.metadata == MetadataRoute::Exiv2 && hasMetadataToWrite(s.properties, facts);
    // exiv2 cannot rewrite BigTIFF, and a photo's metadata is never left out in silence (the
    // encoder itself states orientation, resolution and profile).
    MetadataFacts blocksOnly = facts;
    // With orientation cleared, the check below asks only about metadata beyond orientation.
    blocksOnly.orientation = 0;
    const bool bigTiff = encoder.typeIdentifier == ImageType::kTIFF &&
                         needsBigTiff(rows->rowBytes(), rows->height());
    // False only when the policy removes every group in kAllButProfile.
    const bool keepsSomeBlocks =
        (policy.removed & MetadataPolicy::kAllButProfile) != MetadataPolicy::kAllButProfile;
    // A BigTIFF is refused only if metadata would otherwise be silently lost. A BigTIFF that
    // passes here skips exiv2 below.
    if (bigTiff && keepsSomeBlocks && hasMetadataToWrite(s.properties, blocksOnly))
        return fail(error, s.path,
                    "A TIFF this large (over 4 GB) is written as BigTIFF, which cannot carry the "
                    "photo\u2019s metadata.",
                    "Leave the metadata out (strip all) or write a smaller image.");

    TemporaryFile temp;
    int err = 0;
    if (!temp.create(s.path, &err))
        return fail(error, s.path, systemReason(err), suggestionFor(err));
    std::vector<std::string> unplaced;
    // The encoder gets the metadata facts only on the Encoder route. Entries it cannot place are
    // collected in unplaced.
    EncodeJob job{temp.file(),
                  rows.get(),
                  &options,
                  &s.properties,
                  encoder.metadata == MetadataRoute::Encoder ? &facts : nullptr,
                  &unplaced};
    // errno is cleared so that any storage error seen afterwards comes from the encode.
    errno = 0;
    const bool encoded = encoder.encode(job, &why);
    // An encoder can report success even though row conversion failed. That result is still
    // rejected.
    if (encoded && rows->failed()) return fail(error, s.path, "The pixels could not be converted.");
    if (!encoded) {
        // Codecs report "write error"; the system says why (full disk, quota, I/O).
        const int e = errno;
        const bool storage = e == ENOSPC || e == EDQUOT || e == EFBIG || e == EIO || e == EROFS;
        if (storage) why += " (" + systemReason(e) + ")";
        return fail(error, s.path, destinationWording(why, temp.path(), s.path),
                    storage ? suggestionFor(e) : std::string());
    }
    if (!temp.close(&err)) return fail(error, s.path, systemReason(err), suggestionFor(err));
    // The converter is released before the metadata and gain-map passes over the finished file.
    rows.reset();
    if (exiv2Writes && !bigTiff &&
        !writeMetadata(temp.path(), s.properties, facts, &why, &unplaced))
        return fail(error, s.path, destinationWording(why, temp.path(), s.path));
    // Unplaced entries become warnings. A gain map that cannot be appended adds a warning but does
    // not fail the write.
    s.warnings = unplacedWarnings(unplaced);
    // An HDR gain map goes after the photo, once its markers are final.
    if (const Value* gainMap = s.properties.find(kGainMapProperty);
        gainMap && encoder.typeIdentifier == ImageType::kJPEG &&
        !appendGainMap(temp.path(), *gainMap, &why))
        s.warnings.push_back("HDR gain map not kept: " + why);

    // Durability is on unless kDurable is present and false.
    const Value* durable = s.properties.find(DestinationOption::kDurable);
    if (!temp.commit(s.path, &err, !durable || durable->boolOr(true)))
        return fail(error, s.path, systemReason(err), suggestionFor(err));
    // Warnings reach the gatherer only after the destination has been replaced.
    ImageWriteWarnings::report(s.warnings);
    return true;
}

const std::vector<std::string>& ImageDestination::warnings() const {
    return state_->warnings;
}

bool ImageDestination::write(const std::filesystem::path& path, std::string_view type,
                             const PixelView& pixels, const ImageFormat& format,
                             const Dictionary& properties, LVError* error) {
    // The three steps run in order and stop at the first failure, which has already filled error.
    auto d = create(path, type, 1, error);
    return d && d->addImage(pixels, format, properties, error) && d->finalize(error);
}

ImageDestination::TransformStatus ImageDestination::writeTransformedJpeg(
    const std::filesystem::path& path, const TransformedJpeg& request, const Dictionary& properties,
    LVError* error, std::string* whyNot) {
    // NotPossible leaves the destination untouched and reports why in whyNot, so the caller can
    // fall back. Failed means error was filled.
    const auto notPossible = [&](std::string why) {
        if (whyNot) *whyNot = std::move(why);
        return TransformStatus::NotPossible;
    };
    std::string reason;
    std::unique_ptr<FileBytes> bytes =
        FileBytes::open(request.source, ImageSource::kMaxFileBytes, reason);
    if (!bytes) return notPossible(reason);
    const bool toJxl = request.type == ImageType::kJPEGXL;
    if (!toJxl && request.type != ImageType::kJPEG)
        return notPossible("Only JPEG and JPEG XL are written from a JPEG's coded data.");
    // Only a plain, untransformed JPEG-to-JPEG-XL request can keep the source bytes. They are
    // copied before the file bytes are released.
    const bool keep = toJxl && request.keepSource && request.op == JpegTransformOp::None;
    JpegTransformResult t = transformJpeg(bytes->bytes(), request.op);
    std::vector<std::uint8_t> original;
    if (keep) original.assign(bytes->bytes().begin(), bytes->bytes().end());
    // Checked after both the transform and the copy, so output from a source that changed while it
    // was read is discarded.
    if (bytes->damaged()) return notPossible("The source changed while it was read.");
    bytes.reset();
    if (t.status != JpegTransformResult::Status::Done) return notPossible(t.failure);
    // A nonzero requested width means both dimensions are compared. A nonzero component count is
    // compared separately.
    if ((request.width && (t.width != request.width || t.height != request.height)) ||
        (request.components && t.components != request.components))
        return notPossible("The transformed JPEG would not be the picture asked for.");

    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        fail(error, path, "A folder of that name is in the way.");
        return TransformStatus::Failed;
    }
    if (keep) return writeJxlFromJpeg(path, original, error, whyNot);

    Dictionary props = properties;
    const EncodeOptions options = readOptions(props);
    const MetadataPolicy policy = metadataPolicy(props);
    removeStrippedEntries(props, policy);
    // The transformed bytes carry the resolution worked out from properties, the same way a fresh
    // encode would.
    setJfifDensity(t.bytes, options.dpiX, options.dpiY);

    TemporaryFile temp;
    int err = 0;
    bool written = temp.create(path, &err);
    if (written) {
        errno = 0;
        written = writeAll(temp.file(), t.bytes.data(), t.bytes.size());
        if (!written) err = errno ? errno : EIO;
    }
    if (written) written = temp.close(&err);
    if (!written) {
        fail(error, path, systemReason(err), suggestionFor(err));
        return TransformStatus::Failed;
    }
    MetadataFacts facts;
    facts.width = t.width;
    facts.height = t.height;
    facts.orientation = options.orientation;
    facts.dpiX = options.dpiX;
    facts.dpiY = options.dpiY;
    // Exif, IPTC and XMP are written in place of whatever the transformed file already carries.
    facts.blocks = kExif | kIptc | kXmp;
    facts.policy = policy;
    facts.replaceFileMetadata = true;
    ColorSpaceRef space = t.profile.empty() ? nullptr : ColorSpace::fromICCData(t.profile);
    // The output counts as sRGB only for three components with no profile or an sRGB one.
    facts.sRGB = t.components == 3 && (t.profile.empty() || isSRGB(space));
    if (space) facts.profileName = space->description();
    if (options.embedProfile && !t.profile.empty()) facts.profile = &t.profile;
    std::string why;
    std::vector<std::string> unplaced;
    if (!writeMetadata(temp.path(), props, facts, &why, &unplaced)) {
        fail(error, path, destinationWording(why, temp.path(), path));
        return TransformStatus::Failed;
    }
    // The JPEG with its metadata is read back and recompressed into a second temporary. The first
    // is never committed, so its destructor unlinks it.
    if (toJxl) {
        std::vector<std::uint8_t> jpeg;
        if (!readWholeFile(temp.path(), &jpeg, &err)) {
            fail(error, path, systemReason(err), suggestionFor(err));
            return TransformStatus::Failed;
        }
        return writeJxlFromJpeg(path, jpeg, error, whyNot);
    }
    // A JPEG result is always made durable, whatever kDurable says.
    if (!temp.commit(path, &err, true)) {
        fail(error, path, systemReason(err), suggestionFor(err));
        return TransformStatus::Failed;
    }
    ImageWriteWarnings::report(unplacedWarnings(unplaced));
    return TransformStatus::Written;
}

std::vector<std::string> ImageDestination::typeIdentifiers() {
    std::vector<std::string> out;
    // Listed in encoder-table order.
    for (const EncoderEntry& e : encoderTable()) out.emplace_back(e.typeIdentifier);
    return out;
}

bool ImageDestination::canWrite(std::string_view type) {
    return findEncoder(type) != nullptr;
}

std::string ImageDestination::preferredExtension(std::string_view type) {
    // Empty when the type cannot be written or has no output-format entry.
    const OutputFormat* f = findEncoder(type) ? outputFormatForType(type) : nullptr;
    return f ? std::string(f->extension) : std::string();
}

}  // namespace lvp
