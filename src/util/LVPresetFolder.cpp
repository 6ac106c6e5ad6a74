// Preset folders: reading, the file-name and name rules, and the safe save of a list.
#include "util/LVPresetFolder.hpp"

#include "platform/foundation/ErrorCodes.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/foundation/UnicodeText.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/Localization.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Linux limit on one path component, counted in bytes, not characters.
constexpr std::size_t kMaxFileNameBytes = 255;

// Only C0 controls and DEL count as control bytes here. Bytes 0x80 and above pass, so UTF-8
// multi-byte sequences are untouched.
bool isControl(unsigned char b) {
    return b < 0x20 || b == 0x7F;
}

// Lets save skip rewriting an unchanged file. The size is compared first, so the contents are read
// only when the sizes match. Any error gives false, which makes save rewrite the file.
bool sameBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != bytes.size() || ec)
        return false;
    // The read is capped at the expected size, so a file that grew since the size check cannot be
    // read in full.
    auto existing = lvp::readFileContents(path, nullptr, bytes.size());
    return existing && std::equal(existing->begin(), existing->end(), bytes.begin(), bytes.end());
}

}  // namespace

LVPresetFolder::LVPresetFolder(fs::path folder, std::string extension)
    : folder_(std::move(folder)), extension_(std::move(extension)) {
    // Default writer. setWriter can replace it, and save calls only writer_, never
    // lvp::writeFileAtomically directly.
    writer_ = [](const fs::path& path, std::span<const std::uint8_t> bytes, LVError* error) {
        return lvp::writeFileAtomically(path, bytes, error);
    };
}

bool LVPresetFolder::isPresetFile(const fs::directory_entry& entry) const {
    const std::string name = entry.path().filename().string();
    // Hidden files are skipped. The extension must match exactly and case-sensitively, so with
    // extension "convertpreset" a file "001_Web.ConvertPreset" is ignored.
    if (name.empty() || name.front() == '.') return false;
    if (entry.path().extension().string() != "." + extension_) return false;
    std::error_code ec;
    // Following links is fine; FIFOs and devices are never opened (a read could block forever).
    return entry.is_regular_file(ec);
}

std::vector<LVPresetFolder::File> LVPresetFolder::read(std::vector<std::string>* warnings) const {
    std::vector<File> files;
    // An empty folder path means "no folder", such as the defaults folder when no resources were
    // found.
    if (folder_.empty()) return files;
    std::error_code ec;
    std::vector<fs::path> paths;
    // A missing folder or an iteration error simply ends the listing, which keeps read from ever
    // failing.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
        if (isPresetFile(*it)) paths.push_back(it->path());
    // Sorting by path makes the zero-padded number prefix give list order: 001_ before 002_.
    std::sort(paths.begin(), paths.end());
    auto warn = [&](const fs::path& path, const std::string& reason) {
        if (warnings)
            warnings->push_back(
                lv::formatText(lv::localized("The preset file “%@” was skipped: %@"),
                               {path.filename().string(), reason}));
    };
    for (const fs::path& path : paths) {
        LVError error;
        std::optional<std::vector<std::uint8_t>> bytes =
            lvp::readFileContents(path, &error, kMaxPresetFileBytes);
        if (!bytes) {
            // The more specific failure reason is preferred, with the description as fallback, so
            // each skipped file gets one warning.
            warn(path, error.failureReason.empty() ? error.description : error.failureReason);
            continue;
        }
        std::optional<lvp::Value> plist = lvp::PropertyList::parse(*bytes, &error);
        if (!plist) {
            warn(path, lv::localized("it is not a property list."));
            continue;
        }
        if (!plist->dictionary()) {
            warn(path, lv::localized("it does not hold a dictionary."));
            continue;
        }
        files.push_back({path, std::move(*plist->dictionary())});
    }
    return files;
}

std::string LVPresetFolder::fileName(std::size_t position, std::string_view name,
                                     std::string_view extension) {
    char prefix[32];
    // Pads to at least three digits: position 7 gives "007_", position 12 gives "012_".
    std::snprintf(prefix, sizeof prefix, "%03zu_", position);
    // Bytes left for the name part. For "001_" and extension "convertpreset", room is 255 − (4 + 1
    // + 13) = 237. The min keeps room at 0 instead of wrapping when the prefix and extension alone
    // exceed 255.
    const std::size_t room =
        kMaxFileNameBytes - std::min(kMaxFileNameBytes, std::strlen(prefix) + 1 + extension.size());
    std::string safe;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = lvp::utf8SequenceLength(name, i);
        // A byte that starts no valid UTF-8 sequence becomes "_" and the scan advances by one
        // byte.
        std::string_view piece = n ? name.substr(i, n) : std::string_view("_");
        if (n == 1 && (name[i] == '/' || isControl(static_cast<unsigned char>(name[i]))))
            piece = "_";
        // The scan stops before a piece that would not fit, so a multi-byte character is never
        // split. A replacement "_" counts as one byte.
        if (safe.size() + piece.size() > room) break;
        safe += piece;
        i += n ? n : 1;
    }
    std::string out = prefix + safe;
    out += '.';
    out += extension;
    return out;
}

bool LVPresetFolder::validateName(std::string_view name, LVError* error) {
    auto refuse = [&](const char* reason) {
        return LVError::fill(error, LVErrorDomain, LVErrorCode::kPresetName,
                             lv::localized("This name cannot be used for a preset."),
                             lv::localized(reason));
    };
    // Blank means only spaces and tabs; an empty string is blank too.
    if (name.find_first_not_of(" \t") == std::string_view::npos)
        return refuse("The name is empty.");
    // Length is checked in bytes before the UTF-8 scan, so a long invalid name is reported as too
    // long.
    if (name.size() > kMaxPresetNameBytes) return refuse("The name is too long.");
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = lvp::utf8SequenceLength(name, i);
        if (n == 0) return refuse("The name is not valid text.");
        if (n == 1 && isControl(static_cast<unsigned char>(name[i])))
            return refuse("The name contains control characters.");
        i += n;
    }
    return true;
}

std::string LVPresetFolder::proposedName(std::string_view base,
                                         std::span<const std::string> taken) {
    auto isTaken = [&](const std::string& candidate) {
        return std::find(taken.begin(), taken.end(), candidate) != taken.end();
    };
    std::string candidate(base);
    // Taken {"Web", "Web 2"} tries "Web", then "Web 2", and returns "Web 3".
    for (long k = 2; isTaken(candidate); ++k)
        candidate = std::string(base) + " " + std::to_string(k);
    return candidate;
}

bool LVPresetFolder::save(std::span<const Entry> presets, LVError* error) const {
    std::vector<std::pair<fs::path, lvp::Data>> files;
    files.reserve(presets.size());
    for (std::size_t i = 0; i < presets.size(); ++i) {
        // Positions start at 1 and follow list order. Moving a preset therefore changes its file
        // name, and the old name is removed as stale below.
        const fs::path path = folder_ / fileName(i + 1, presets[i].name, extension_);
        LVError serializeError;
        // Every preset is serialised before anything touches the disk, so a serialisation failure
        // leaves the folder exactly as it was.
        std::optional<lvp::Data> bytes = lvp::PropertyList::serialize(
            lvp::Value(presets[i].dictionary), lvp::PropertyListFormat::Xml, &serializeError);
        if (!bytes)
            return LVError::fill(error, LVErrorDomain, LVErrorCode::kFileNotWritten,
                                 lv::formatText(lv::localized("The preset “%@” cannot be saved."),
                                                {presets[i].name}),
                                 serializeError.description);
        files.emplace_back(path, std::move(*bytes));
    }

    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec)
        return LVError::fill(
            error, LVErrorDomain, LVErrorCode::kFileNotWritten,
            lv::formatText(lv::localized("The preset folder “%@” cannot be created."),
                           {folder_.string()}),
            ec.message());

    // The target paths are recorded so the cleanup pass spares them, including files skipped as
    // unchanged.
    std::set<fs::path> kept;
    for (const auto& [path, bytes] : files) {
        kept.insert(path);
        if (sameBytes(path, bytes)) continue;
        LVError writeError;
        if (!writer_(path, bytes, &writeError))
            return LVError::fill(
                error, LVErrorDomain, LVErrorCode::kFileNotWritten,
                lv::formatText(lv::localized("The preset file “%@” could not be written."),
                               {path.filename().string()}),
                writeError.failureReason.empty() ? writeError.description
                                                 : writeError.failureReason);
    }

    // Everything is written: the files of presets no longer in the list can go.
    std::vector<fs::path> stale;
    // The folder is listed again only after every write succeeded. A symlink with the extension
    // counts as stale even when dangling, because isPresetFile would reject a link whose target is
    // gone.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        const bool link = it->is_symlink(linkError);
        if ((isPresetFile(*it) || (link && it->path().extension() == "." + extension_)) &&
            !kept.count(it->path()))
            stale.push_back(it->path());
    }
    for (const fs::path& path : stale) {
        std::error_code removeError;
        // A false result with no error means the file was already gone, which is not treated as a
        // failure.
        if (!fs::remove(path, removeError) && removeError)
            return LVError::fill(
                error, LVErrorDomain, LVErrorCode::kFileNotWritten,
                lv::formatText(lv::localized("The old preset file “%@” could not be removed."),
                               {path.filename().string()}),
                removeError.message());
    }
    return true;
}
