// The freedesktop thumbnail cache: entry names, validation and atomic private writes.
#include "library/LVThumbnailCache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/color/ColorSpace.hpp"
#include "platform/foundation/Digest.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/foundation/XdgFolders.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/Localization.hpp"

namespace {

namespace png = lvp::prop::png;

// flavorNamed, flavorForSize, flavorOfSize and lookup take the first match in this order.
constexpr std::array kFlavors = {LVThumbnailFlavor::Normal, LVThumbnailFlavor::Large,
                                 LVThumbnailFlavor::XLarge, LVThumbnailFlavor::XXLarge};

// Characters GLib leaves unescaped in the path of a file URI.
bool keptInURI(unsigned char c) {
    // ASCII letters and digits are kept.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating NUL, so the c != 0 test keeps byte 0 out of the kept set
    // and has it escaped.
    return std::strchr("-_.!~*'()/&=:@+$,", c) != nullptr && c != 0;
}

// Recursion climbs until it meets an existing directory or a path that is its own parent (the
// root). EEXIST is accepted because the folder may appear between the test and mkdir; folders that
// already exist keep their mode.
bool makeFolder(const std::filesystem::path& folder, LVError* error) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    // Parents first, each private (the standard asks for 0700 folders).
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !makeFolder(folder.parent_path(), error))
        return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        const int code = errno;
        return LVError::fill(error, lvp::kFileErrorDomain, code,
                             lv::formatText(lv::localized("The folder “%@” could not be created."),
                                            {folder.string()}),
                             std::strerror(code));
    }
    return true;
}

// Null when the PNG dictionary, the key or a string value is missing.
const std::string* pngText(const lvp::Dictionary& properties, std::string_view key) {
    const lvp::Value* dict = properties.find(lvp::prop::kPNGDictionary);
    const lvp::Value* entry = dict ? dict->find(key) : nullptr;
    return entry ? entry->string() : nullptr;
}

}  // namespace

LVThumbnailCache::LVThumbnailCache() : base_(lvp::cacheHome() / "thumbnails") {}

std::string_view LVThumbnailCache::folderName(LVThumbnailFlavor flavor) {
    switch (flavor) {
        case LVThumbnailFlavor::Normal:
            return "normal";
        case LVThumbnailFlavor::Large:
            return "large";
        case LVThumbnailFlavor::XLarge:
            return "x-large";
        case LVThumbnailFlavor::XXLarge:
            return "xx-large";
    }
    // Reached only for a value outside the four enumerators.
    return "normal";
}

std::span<const LVThumbnailFlavor> LVThumbnailCache::allFlavors() {
    return kFlavors;
}

std::optional<LVThumbnailFlavor> LVThumbnailCache::flavorNamed(std::string_view name) {
    for (LVThumbnailFlavor f : kFlavors)
        if (folderName(f) == name) return f;
    return std::nullopt;
}

// The first flavor whose pixel size is at least the request; nullopt when the request exceeds
// every flavor.
std::optional<LVThumbnailFlavor> LVThumbnailCache::flavorForSize(std::uint32_t maxPixelSize) {
    for (LVThumbnailFlavor f : kFlavors)
        if (pixelSize(f) >= maxPixelSize) return f;
    return std::nullopt;
}

// Matches the exact pixel size only, unlike flavorForSize.
std::optional<LVThumbnailFlavor> LVThumbnailCache::flavorOfSize(std::uint32_t maxPixelSize) {
    for (LVThumbnailFlavor f : kFlavors)
        if (pixelSize(f) == maxPixelSize) return f;
    return std::nullopt;
}

std::string LVThumbnailCache::uriForPath(const std::filesystem::path& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : absolutePath.string()) {
        if (keptInURI(c)) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    return uri;
}

std::optional<LVThumbnailCache::FileFacts> LVThumbnailCache::factsForFile(
    const std::filesystem::path& absolutePath) {
    struct stat st {};
    // nullopt for a missing path or for anything that is not a regular file, such as a folder.
    if (::stat(absolutePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileFacts facts;
    facts.uri = uriForPath(absolutePath);
    // Whole seconds only; the nanoseconds are dropped, and this value is compared as decimal text
    // in entries.
    facts.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    facts.size = static_cast<std::uint64_t>(st.st_size);
    return facts;
}

std::filesystem::path LVThumbnailCache::entryPath(const FileFacts& facts,
                                                  LVThumbnailFlavor flavor) const {
    // Named by the MD5 of the URI in hex, so the same file has the same name in every flavor
    // folder.
    return base_ / folderName(flavor) / (lvp::md5Hex(facts.uri) + ".png");
}

std::filesystem::path LVThumbnailCache::failureEntryPath(const FileFacts& facts) const {
    // Failure entries sit in a folder per program version, so entries written by another version
    // are not found.
    return base_ / "fail" / (std::string("lumivorant-") + LV_VERSION_STRING) /
           (lvp::md5Hex(facts.uri) + ".png");
}

bool LVThumbnailCache::isValidEntry(const std::filesystem::path& entry,
                                    const FileFacts& facts) const {
    std::unique_ptr<lvp::ImageSource> source = lvp::ImageSource::createWithPath(entry);
    // An entry that is missing or not fully readable counts as invalid.
    if (!source || source->status() != lvp::ImageSource::Status::Complete) return false;
    const std::optional<lvp::Dictionary> properties =
        source->properties(0, nullptr, lvp::ImageSource::SourceBlocks::Skip);
    if (!properties) return false;
    const std::string* uri = pngText(*properties, png::kThumbURI);
    const std::string* mtime = pngText(*properties, png::kThumbMTime);
    // The URI and modification time must be present and equal to the file's; the size is compared
    // only when the entry carries one, so entries without it pass.
    if (!uri || !mtime || *uri != facts.uri || *mtime != std::to_string(facts.mtime)) return false;
    if (const std::string* size = pngText(*properties, png::kThumbSize))
        return *size == std::to_string(facts.size);
    return true;
}

std::optional<std::filesystem::path> LVThumbnailCache::lookup(const FileFacts& facts,
                                                              LVThumbnailFlavor flavor) const {
    for (LVThumbnailFlavor f : kFlavors) {
        // Every flavor at least as large as the request is tried, so a larger entry may be
        // returned when the exact one is missing or stale.
        if (pixelSize(f) < pixelSize(flavor)) continue;
        std::filesystem::path entry = entryPath(facts, f);
        if (isValidEntry(entry, facts)) return entry;
    }
    return std::nullopt;
}

bool LVThumbnailCache::hasFailed(const FileFacts& facts) const {
    // Validated like a thumbnail, so a failure stops counting once the file's time or size
    // changes.
    return isValidEntry(failureEntryPath(facts), facts);
}

bool LVThumbnailCache::store(const FileFacts& facts, LVThumbnailFlavor flavor,
                             const lvp::DecodedImage& thumbnail, LVError* error) const {
    return write(entryPath(facts, flavor), facts, thumbnail, error);
}

bool LVThumbnailCache::storeFailure(const FileFacts& facts, LVError* error) const {
    lvp::DecodedImage pixel;
    // A one-pixel image: the failure entry only needs to carry the file's facts in its text.
    pixel.buffer = lvp::PixelBuffer::allocate(1, 1, 32, true);
    if (!pixel.buffer.data())
        return LVError::fill(error, LVErrorDomain, ENOMEM, lv::localized("Out of memory."));
    pixel.format.bitsPerComponent = 8;
    pixel.format.bitsPerPixel = 32;
    pixel.format.colorSpace = lvp::ColorSpace::sRGB();
    pixel.format.bitmapInfo = lvp::BitmapInfo::kAlphaLast;
    return write(failureEntryPath(facts), facts, pixel, error);
}

bool LVThumbnailCache::write(const std::filesystem::path& entry, const FileFacts& facts,
                             const lvp::DecodedImage& image, LVError* error) const {
    // Missing folders are made first, each private.
    if (!makeFolder(entry.parent_path(), error)) return false;
    lvp::Dictionary text;
    text.set(png::kThumbURI, facts.uri);
    text.set(png::kThumbMTime, std::to_string(facts.mtime));
    text.set(png::kThumbSize, std::to_string(facts.size));
    text.set(png::kSoftware, "Lumivorant");
    lvp::Dictionary properties;
    properties.set(lvp::prop::kPNGDictionary, std::move(text));
    // A cache entry is made again when missing or damaged: written fast, and not waited for.
    properties.set(lvp::DestinationOption::kFastCompression, true);
    properties.set(lvp::DestinationOption::kDurable, false);
    // Written under a private name, made 0600, then renamed: readers see a whole entry or none,
    // and never one with looser permissions.
    std::string hidden = entry.filename().string();
    hidden.insert(hidden.begin(), '.');
    // For entry abc.png in process 4242, the temporary name is .abc.png.4242; the process id keeps
    // two processes off the same file.
    hidden.append(1, '.').append(std::to_string(::getpid()));
    const std::filesystem::path temporary = entry.parent_path() / hidden;
    LVError failure;
    // On a write failure, the error keeps the destination's domain, code and reason but names the
    // entry.
    if (!lvp::ImageDestination::write(temporary, lvp::ImageType::kPNG, image.buffer.view(),
                                      image.format, properties, &failure)) {
        return LVError::fill(
            error, failure.domain, failure.code,
            lv::formatText(lv::localized("The thumbnail “%@” could not be written."),
                           {entry.string()}),
            failure.failureReason);
    }
    // errno is saved before unlink, which may change it; the temporary file is removed on either
    // failure.
    if (::chmod(temporary.c_str(), 0600) != 0 || ::rename(temporary.c_str(), entry.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return LVError::fill(
            error, lvp::kFileErrorDomain, code,
            lv::formatText(lv::localized("The thumbnail “%@” could not be written."),
                           {entry.string()}),
            std::strerror(code));
    }
    return true;
}
