// LVFileInfo: reading the metadata snapshot out of an image properties dictionary.
#include "library/LVFileInfo.hpp"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/foundation/DateFormatter.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/Dates.hpp"
#include "util/PhotoFacts.hpp"

namespace prop = lvp::prop;

namespace {

// Starts true and is changed only through setLogsUnreadableFiles. Relaxed ordering is enough
// because this is a standalone flag.
std::atomic<bool> gLogUnreadable{true};

// A single shared empty snapshot means values() never returns null, and clearing the properties
// allocates nothing.
const std::shared_ptr<const LVFileInfo::Values>& emptyValues() {
    static const auto empty = std::make_shared<const LVFileInfo::Values>();
    return empty;
}

const lvp::Dictionary* subDictionary(const lvp::Dictionary& d, std::string_view name) {
    const lvp::Value* v = d.find(name);
    // A missing key or a value that is not a dictionary gives null. entry() accepts that null, so
    // callers can chain lookups without checking.
    return v ? v->dictionary() : nullptr;
}

const lvp::Value* entry(const lvp::Dictionary* d, std::string_view key) {
    return d ? d->find(key) : nullptr;
}

// Typed readers: a value of the wrong type counts as absent (files are not to be trusted).
std::optional<std::int64_t> integer(const lvp::Value* v) {
    if (!v) return std::nullopt;
    // Bools are accepted alongside integers. Finite reals whose magnitude is below 9e18 (inside
    // the int64 range) are truncated toward zero, so 3.9 becomes 3.
    if (v->isInteger() || v->isBool()) return v->toInteger();
    if (v->isReal()) {
        const double d = *v->toReal();
        if (std::isfinite(d) && std::abs(d) < 9.0e18) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> real(const lvp::Value* v) {
    if (!v || !v->isNumber()) return std::nullopt;
    const double d = *v->toReal();
    // NaN and infinities are read as absent.
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

std::optional<bool> boolean(const lvp::Value* v) {
    // Integers are accepted here as booleans as well.
    if (!v || !(v->isBool() || v->isInteger())) return std::nullopt;
    return v->toBool();
}

std::optional<std::string> text(const lvp::Value* v) {
    if (!v || !v->string()) return std::nullopt;
    return *v->string();
}

// Every main field is assigned, and an absent source leaves a field empty, so a reload also clears
// stale values.
void readMain(LVFileInfo::Values& v, const lvp::Dictionary& d, const lv::PhotoFacts& facts) {
    const lvp::Dictionary* exif = subDictionary(d, prop::kExifDictionary);
    v.width = integer(d.find(prop::kPixelWidth));
    v.height = integer(d.find(prop::kPixelHeight));
    v.resolutionX = real(d.find(prop::kDPIWidth));
    v.resolutionY = real(d.find(prop::kDPIHeight));
    v.colorModel = text(d.find(prop::kColorModel));
    v.depth = integer(d.find(prop::kDepth));
    v.hasAlpha = boolean(d.find(prop::kHasAlpha));
    v.isFloat = boolean(d.find(prop::kIsFloat));
    v.isIndexed = boolean(d.find(prop::kIsIndexed));
    v.orientation = integer(d.find(prop::kOrientation));
    v.profileName = text(d.find(prop::kProfileName));
    v.colorSpace = integer(entry(exif, prop::exif::kColorSpace));
    // The reset makes sure that when there is no capture date, no earlier date survives in a
    // Values that was passed in already filled.
    v.dateTimeOriginal.reset();
    v.captureDateOffset.reset();
    if (facts.captureDate) {
        v.dateTimeOriginal = facts.captureDate->date;
        v.captureDateOffset = facts.captureDate->offset;
    }
    const lvp::Value* digitized = entry(exif, prop::exif::kDateTimeDigitized);
    // A missing or non-string entry passes null, which dateFromString turns into no date.
    v.dateTimeDigitized = LVFileInfo::dateFromString(digitized ? digitized->string() : nullptr);
    v.rating = facts.rating;
    v.keywords = facts.keywords;
    v.label = facts.label;
}

void readExtra(LVFileInfo::Values& v, const lvp::Dictionary& d, const lv::PhotoFacts& facts) {
    const lvp::Dictionary* exif = subDictionary(d, prop::kExifDictionary);
    const lvp::Dictionary* aux = subDictionary(d, prop::kExifAuxDictionary);
    const lvp::Dictionary* tiff = subDictionary(d, prop::kTIFFDictionary);
    const lvp::Dictionary* gps = subDictionary(d, prop::kGPSDictionary);
    v.cameraLensModel = facts.lens;
    v.cameraMaker = facts.cameraMaker;
    v.cameraModel = facts.cameraModel;
    v.cameraFirmware = text(entry(aux, prop::exifAux::kFirmware));
    v.digitalZoomRatio = real(entry(exif, prop::exif::kDigitalZoomRatio));
    v.editingSoftware = text(entry(tiff, prop::tiff::kSoftware));
    v.exposureBias = real(entry(exif, prop::exif::kExposureBiasValue));
    v.exposureIndex = real(entry(exif, prop::exif::kExposureIndex));
    v.exposureMode = integer(entry(exif, prop::exif::kExposureMode));
    v.exposureProgram = integer(entry(exif, prop::exif::kExposureProgram));
    v.exposureTime = real(entry(exif, prop::exif::kExposureTime));
    v.flash = integer(entry(exif, prop::exif::kFlash));
    v.FNumber = real(entry(exif, prop::exif::kFNumber));
    // The fallback applies only when the FNumber key is missing entirely; a present FNumber of the
    // wrong type stays absent. For example, A=4 gives f/4 and A=5 gives about f/5.66.
    if (!entry(exif, prop::exif::kFNumber)) {
        // APEX aperture value A gives f/2^(A/2); out-of-range values are garbage, not apertures.
        const auto a = real(entry(exif, prop::exif::kApertureValue));
        v.FNumber = a && *a > 0 && *a < 10000 ? std::optional(std::exp2(*a / 2)) : std::nullopt;
    }
    v.focalLength = real(entry(exif, prop::exif::kFocalLength));
    const lvp::Value* iso = entry(exif, prop::exif::kISOSpeedRatings);
    // For an array, the last element is used, and an empty array means no rating. Otherwise the
    // entry is read as a single number.
    if (iso && iso->array())
        v.ISOSpeedRating = iso->array()->empty() ? std::nullopt : real(&iso->array()->back());
    else
        v.ISOSpeedRating = real(iso);
    v.focalLength35mm = integer(entry(exif, prop::exif::kFocalLenIn35mmFilm));
    v.whiteBalance = integer(entry(exif, prop::exif::kWhiteBalance));
    v.makerExposureProgram = text(entry(aux, prop::exifAux::kExposureProgram));
    v.makerMeteringMode = text(entry(aux, prop::exifAux::kMeteringMode));
    v.makerWhiteBalance = text(entry(aux, prop::exifAux::kWhiteBalance));
    v.lightSource = integer(entry(exif, prop::exif::kLightSource));
    v.meteringMode = integer(entry(exif, prop::exif::kMeteringMode));
    v.sceneCaptureType = integer(entry(exif, prop::exif::kSceneCaptureType));
    v.sensingMethod = integer(entry(exif, prop::exif::kSensingMethod));
    v.copyright = facts.copyright;
    v.owner = facts.owner;
    v.GPSAltitude = real(entry(gps, prop::gps::kAltitude));
    v.GPSAltitudeRef = integer(entry(gps, prop::gps::kAltitudeRef));
    v.GPSLatitude = real(entry(gps, prop::gps::kLatitude));
    v.GPSLongitude = real(entry(gps, prop::gps::kLongitude));
    v.GPSLatitudeRef = text(entry(gps, prop::gps::kLatitudeRef));
    v.GPSLongitudeRef = text(entry(gps, prop::gps::kLongitudeRef));
}

// The sidecars' marks over a snapshot of the file's values.
std::shared_ptr<const LVFileInfo::Values> marked(const LVFileInfo::Values& file,
                                                 const LVFileInfo::SidecarMarks& marks) {
    // The file's values are copied and each sidecar mark that is present replaces the file's own
    // value; absent marks keep the file's value.
    auto v = std::make_shared<LVFileInfo::Values>(file);
    if (marks.rating) v->rating = marks.rating;
    if (marks.label) v->label = marks.label;
    if (marks.keywords) v->keywords = marks.keywords;
    return v;
}

}  // namespace

// A new object starts on the shared empty snapshot, so values() is never null.
LVFileInfo::LVFileInfo(std::uint64_t fileID) : fileID_(fileID), values_(emptyValues()) {}

std::mutex& LVFileInfo::reloadMutex() const {
    // Sixty-four mutexes are shared by all objects and picked by address. For example, address
    // 4096 with an alignment of 8 gives 512 % 64 = 0. Two objects can share a lock, so code that
    // holds one must not lock another object's lock.
    static std::array<std::mutex, 64> locks;
    return locks[(reinterpret_cast<std::uintptr_t>(this) / alignof(LVFileInfo)) % locks.size()];
}

std::shared_ptr<const LVFileInfo::Values> LVFileInfo::values() const {
    // The atomic shared_ptr lets readers skip the mutex, and acquire pairs with the release in
    // store().
    return values_.load(std::memory_order_acquire);
}

// Every caller shown holds reloadMutex(). While marks are set, the raw file values are kept in
// marked_ and the marked overlay is what gets published.
void LVFileInfo::store(std::shared_ptr<const Values> fileValues) {
    if (marked_) {
        marked_->fileValues = fileValues;
        values_.store(marked(*fileValues, marked_->marks), std::memory_order_release);
    } else {
        values_.store(std::move(fileValues), std::memory_order_release);
    }
}

std::shared_ptr<const LVFileInfo::Values> LVFileInfo::fileValues() const {
    // marked_ is not atomic, so reading it needs the lock.
    std::lock_guard lock(reloadMutex());
    return marked_ ? marked_->fileValues : values();
}

void LVFileInfo::setSidecarMarks(std::optional<SidecarMarks> marks) {
    std::lock_guard lock(reloadMutex());
    // Clearing marks that are not set, or setting the same marks again, returns without publishing
    // anything.
    if (!marks && !marked_) return;
    if (marks && marked_ && marked_->marks == *marks) return;
    // The unmarked values are taken before marked_ changes, so new marks are never layered over
    // old ones.
    std::shared_ptr<const Values> file = marked_ ? marked_->fileValues : values();
    if (marks)
        marked_ = std::make_unique<Marked>(Marked{std::move(*marks), nullptr});
    else
        marked_.reset();
    store(std::move(file));
}

void LVFileInfo::reload(unsigned groups, const lvp::Dictionary* d) {
    std::lock_guard lock(reloadMutex());
    // The reload starts from the unmarked file values, so sidecar marks never get written into the
    // file's own values.
    auto next = std::make_shared<Values>(marked_ ? *marked_->fileValues : *values());
    const lvp::Dictionary empty;
    // A null dictionary reads as empty, so an unreadable file clears the groups that were asked
    // for instead of leaving them stale.
    const lvp::Dictionary& properties = d ? *d : empty;
    const lv::PhotoFacts facts = lv::photoFacts(properties);
    if (groups & kMain) {
        Values fresh;
        readMain(fresh, properties, facts);
        // Main fields are the first block of Values; copy them over one by one to keep the extras.
        next->width = fresh.width, next->height = fresh.height;
        next->resolutionX = fresh.resolutionX, next->resolutionY = fresh.resolutionY;
        next->colorModel = std::move(fresh.colorModel), next->depth = fresh.depth;
        next->hasAlpha = fresh.hasAlpha, next->isFloat = fresh.isFloat;
        next->isIndexed = fresh.isIndexed, next->orientation = fresh.orientation;
        next->profileName = std::move(fresh.profileName), next->colorSpace = fresh.colorSpace;
        next->dateTimeOriginal = fresh.dateTimeOriginal;
        next->captureDateOffset = fresh.captureDateOffset;
        next->dateTimeDigitized = fresh.dateTimeDigitized;
        next->rating = fresh.rating, next->keywords = std::move(fresh.keywords);
        next->label = fresh.label;
    }
    // readExtra assigns every extra field, so it can write straight into next.
    if (groups & kExtra) readExtra(*next, properties, facts);
    store(std::move(next));
}

void LVFileInfo::reloadMainProperties(const lvp::Dictionary& p) {
    reload(kMain, &p);
}
void LVFileInfo::reloadExtraProperties(const lvp::Dictionary& p) {
    reload(kExtra, &p);
}
void LVFileInfo::reloadAllProperties(const lvp::Dictionary& p) {
    reload(kMain | kExtra, &p);
}

bool LVFileInfo::reloadMainProperties(const std::filesystem::path& path) {
    auto p = readImageProperties(path);
    // When the file cannot be read, the requested groups are still cleared, and false is returned.
    reload(kMain, p ? &*p : nullptr);
    return p.has_value();
}
bool LVFileInfo::reloadExtraProperties(const std::filesystem::path& path) {
    auto p = readImageProperties(path);
    reload(kExtra, p ? &*p : nullptr);
    return p.has_value();
}
bool LVFileInfo::reloadAllProperties(const std::filesystem::path& path) {
    auto p = readImageProperties(path);
    reload(kMain | kExtra, p ? &*p : nullptr);
    return p.has_value();
}

void LVFileInfo::clearProperties() {
    // setValues substitutes the empty snapshot, and any sidecar marks are still laid over it.
    setValues(nullptr);
}

void LVFileInfo::setValues(std::shared_ptr<const Values> values) {
    std::lock_guard lock(reloadMutex());
    store(values ? std::move(values) : emptyValues());
}

std::optional<lvp::Dictionary> LVFileInfo::readImageProperties(const std::filesystem::path& path,
                                                               LVError* error, bool quiet) {
    LVError local;
    // A local error gives the log line something to print when the caller passes no error.
    LVError* err = error ? error : &local;
    std::optional<lvp::Dictionary> props;
    if (path.empty()) {
        // An empty path fails without touching the file system.
        LVError::fill(err, LVErrorDomain, lvp::ImageSource::kReadError, "No file was given.");
    } else if (auto source = lvp::ImageSource::createWithPath(path, err)) {
        // properties() fails with the source's status message for damaged or unknown files.
        props = source->properties(0, err, lvp::ImageSource::SourceBlocks::Skip);
    }
    // The failure is logged only when quiet is false and logging is switched on.
    if (!props && !quiet && gLogUnreadable.load(std::memory_order_relaxed))
        std::fprintf(stderr, "lumivorant: %s %s\n", err->description.c_str(),
                     err->failureReason.c_str());
    return props;
}

std::optional<lvp::Date> LVFileInfo::dateFromString(const std::string* text) {
    // A null pointer means there is no date string.
    if (!text) return std::nullopt;
    return lv::dateFromExifString(*text);
}

std::string LVFileInfo::stringFromDate(const std::optional<lvp::Date>& date) {
    if (!date) return {};
    // The pattern is built once, on the first call, so later locale changes are not picked up.
    static const std::string pattern =
        lvp::localizedDatePattern(lvp::DateStyle::Medium, lvp::DateStyle::Medium);
    return lvp::stringFromDate(*date, pattern);
}

void LVFileInfo::setLogsUnreadableFiles(bool log) {
    gLogUnreadable.store(log, std::memory_order_relaxed);
}
