// The freedesktop trash: trash folders per volume, info files, moving in, finding and restoring.
#include "platform/foundation/Trash.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/foundation/FileUtilities.hpp"
#include "platform/foundation/XdgFolders.hpp"

namespace lvp {
namespace {

namespace fs = std::filesystem;

// Always returns false, so callers can write "return fail(...)"; the errno text becomes the
// error's detail.
bool fail(LVError* error, int err, std::string description) {
    return LVError::fill(error, kFileErrorDomain, err, std::move(description), std::strerror(err));
}

// Only the last path component is shown, so a message names "photo.jpg" and not its whole folder
// path.
std::string quoted(const fs::path& path) {
    return "“" + path.filename().string() + "”";
}

// Path= values: every byte but the unreserved ones and '/' as %XX (RFC 2396, as the freedesktop
// trash rules ask).
std::string percentEncoded(std::string_view text) {
    // Each byte outside the plain set becomes % followed by two upper-case hex digits. For
    // example, a space (0x20) gives 0x20 >> 4 = 2 and 0x20 & 15 = 0, so "My Photo.jpg" becomes
    // "My%20Photo.jpg". Every byte of a multi-byte UTF-8 character is encoded separately.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
                           c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A % with fewer than two characters after it, or with non-hex digits, is copied as it is
        // rather than rejected.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string localDeletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buf[32];
    // The format has no time zone, so the stamp is local wall-clock time. Its fixed-width,
    // most-significant-first layout is what lets findInTrash compare two stamps as plain strings.
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

// A trash folder and, for the trashes at the top of a volume, that top (Path= is relative to it).
struct TrashFolder {
    // root is the trash folder that holds files/ and info/.
    fs::path root;
    fs::path topdir;  // empty for the home trash
};

// The device of the nearest folder of `path` that exists (the path itself when it does).
std::optional<dev_t> deviceOfNearest(fs::path path) {
    for (;;) {
        struct stat st {};
        // lstat is used so that a link is judged by its own device and not by its target's.
        if (::lstat(path.c_str(), &st) == 0) return st.st_dev;
        if (!path.has_parent_path() || path.parent_path() == path) return std::nullopt;
        path = path.parent_path();
    }
}

// The top of the volume holding `folder` (an existing folder on device `device`).
fs::path volumeTop(fs::path folder, dev_t device) {
    // The walk climbs while the parent is still on `device` and stops below the first parent that
    // is not. With a volume mounted at /media/usb, starting from /media/usb/photos, the walk stops
    // at /media/usb because /media lies on another device.
    while (folder.has_parent_path() && folder.parent_path() != folder) {
        struct stat st {};
        if (::stat(folder.parent_path().c_str(), &st) != 0 || st.st_dev != device) break;
        folder = folder.parent_path();
    }
    return folder;
}

// A folder only we may use: made 0700 when missing; an existing one must be a real folder (no
// link) of ours.
bool ownFolder(const fs::path& folder, int* err) {
    // Trying mkdir first and checking only on EEXIST avoids a gap between testing and creating.
    // lstat makes a link at this name fail S_ISDIR, and a folder owned by another user is refused
    // with EACCES.
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) {
        *err = errno;
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        *err = EACCES;
        return false;
    }
    return true;
}

// The administrator's shared trash of a volume, if it is one the freedesktop rules let us use.
std::optional<fs::path> adminTrash(const fs::path& topdir) {
    const fs::path shared = topdir / ".Trash";
    struct stat st {};
    // The shared trash counts only when it is a real folder with the sticky bit set. The per-user
    // subfolder is returned without checking whether it exists; callers create or search it.
    if (::lstat(shared.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_ISVTX))
        return std::nullopt;
    return shared / std::to_string(::getuid());
}

// Every trash that may hold files of the volume `near` lies on, home first.
std::vector<TrashFolder> trashesToSearch(const fs::path& near) {
    // The home trash is always first and is always searched, whatever volume `near` is on.
    std::vector<TrashFolder> out{{homeTrashFolder(), {}}};
    const fs::path folder = near.parent_path();
    if (const auto device = deviceOfNearest(folder)) {
        // The nearest existing ancestor is found again here because volumeTop needs a folder it
        // can stat.
        fs::path existing = folder;
        while (!fs::exists(existing) && existing.has_parent_path() &&
               existing.parent_path() != existing)
            existing = existing.parent_path();
        const fs::path topdir = volumeTop(existing, *device);
        if (auto admin = adminTrash(topdir)) out.push_back({*admin, topdir});
        out.push_back({topdir / (".Trash-" + std::to_string(::getuid())), topdir});
    }
    return out;
}

// The trash a file on `device` at `path` goes to, with files/ and info/ made.
std::optional<TrashFolder> trashFor(const fs::path& path, dev_t device, int* err) {
    const fs::path home = homeTrashFolder();
    std::error_code ec;
    // The parent of the home trash may not exist yet on a fresh account; an error here is ignored
    // because ownFolder reports any real failure.
    fs::create_directories(home.parent_path(), ec);
    if (!ownFolder(home, err)) return std::nullopt;
    struct stat homeStat {};
    if (::stat(home.c_str(), &homeStat) != 0) {
        *err = errno;
        return std::nullopt;
    }
    std::optional<TrashFolder> trash;
    // A file on the home trash's device goes there. Otherwise the administrator's trash is tried
    // first, and a refused ownFolder falls through to $topdir/.Trash-$uid, which overwrites *err.
    if (homeStat.st_dev == device) {
        trash = TrashFolder{home, {}};
    } else {
        const fs::path topdir = volumeTop(path.parent_path(), device);
        if (auto admin = adminTrash(topdir); admin && ownFolder(*admin, err)) {
            trash = TrashFolder{*admin, topdir};
        } else {
            const fs::path mine = topdir / (".Trash-" + std::to_string(::getuid()));
            if (!ownFolder(mine, err)) return std::nullopt;
            trash = TrashFolder{mine, topdir};
        }
    }
    if (!ownFolder(trash->root / "files", err) || !ownFolder(trash->root / "info", err))
        return std::nullopt;
    return trash;
}

struct InfoFile {
    fs::path original;
    std::string deletionDate;
};

// Only keys inside the [Trash Info] group are read, and at most 64 lines; a later Path= or
// DeletionDate= replaces an earlier one.
std::optional<InfoFile> readInfo(const fs::path& file, const TrashFolder& trash) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string line;
    bool inGroup = false;
    std::string path, date;
    for (int lines = 0; std::getline(in, line) && lines < 64; ++lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup) continue;
        if (line.rfind("Path=", 0) == 0) path = percentDecoded(line.substr(5));
        if (line.rfind("DeletionDate=", 0) == 0) date = line.substr(13);
    }
    // An info file without a Path= value is treated as no entry.
    if (path.empty()) return std::nullopt;
    // Relative paths are resolved against the volume top. Normalising lets the result be compared
    // with absoluteNormalPath's output in findInTrash.
    const fs::path original =
        path.front() == '/' || trash.topdir.empty() ? fs::path(path) : trash.topdir / path;
    return InfoFile{original.lexically_normal(), date};
}

}  // namespace

fs::path homeTrashFolder() {
    return dataHome() / "Trash";
}

std::optional<TrashedFile> moveToTrash(const fs::path& path, LVError* error) {
    // The path is made absolute and normal first, so the Path= value and the error message match
    // what findInTrash will later compare.
    const fs::path original = absoluteNormalPath(path);
    const std::string what = "The file " + quoted(original) + " couldn’t be moved to the trash.";
    struct stat st {};
    // lstat, not stat, so a link is trashed itself and its device is the link's own.
    if (::lstat(original.c_str(), &st) != 0) {
        fail(error, errno, what);
        return std::nullopt;
    }
    int err = 0;
    const auto trash = trashFor(original, st.st_dev, &err);
    if (!trash) {
        fail(error, err, what);
        return std::nullopt;
    }
    // Path= is absolute for the home trash and relative for a volume trash; for example
    // /media/usb/a.jpg under topdir /media/usb is stored as "a.jpg".
    const std::string pathValue = trash->topdir.empty()
                                      ? original.string()
                                      : original.lexically_relative(trash->topdir).string();
    const std::string contents = "[Trash Info]\nPath=" + percentEncoded(pathValue) +
                                 "\nDeletionDate=" + localDeletionDate() + "\n";
    const std::string stem = original.stem().string(), extension = original.extension().string();
    // The first try keeps the original name; later tries insert a number before the extension, so
    // "photo.jpg" becomes "photo.2.jpg", then "photo.3.jpg", up to 99999 tries.
    for (int n = 1; n < 100000; ++n) {
        const std::string name =
            n == 1 ? original.filename().string() : stem + "." + std::to_string(n) + extension;
        TrashedFile item{original, trash->root / "files" / name,
                         trash->root / "info" / (name + ".trashinfo")};
        // Claiming the info file's name first is what keeps two programs from one name.
        const int fd = ::open(item.info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            fail(error, errno, what);
            return std::nullopt;
        }
        struct stat taken {};
        // A files/ entry with no info file still holds this name, so the claimed info file is
        // given up and the next name is tried.
        if (::lstat(item.trashed.c_str(), &taken) == 0) {  // a file without its info file
            ::close(fd);
            ::unlink(item.info.c_str());
            continue;
        }
        const bool written =
            ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
        // errno is saved before close() can overwrite it. A short write with no error reports the
        // errno from the write call.
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(item.info.c_str());
            fail(error, written ? errno : writeError, what);
            return std::nullopt;
        }
        // rename only works within one file system, which trashFor ensures by choosing a trash on
        // the file's own device. On failure the info file is removed so no orphan entry is left.
        if (::rename(original.c_str(), item.trashed.c_str()) != 0) {
            const int renameError = errno;
            ::unlink(item.info.c_str());
            fail(error, renameError, what);
            return std::nullopt;
        }
        return item;
    }
    fail(error, EEXIST, what);
    return std::nullopt;
}

bool restoreFromTrash(const TrashedFile& item, LVError* error) {
    const std::string what = "The file " + quoted(item.original) + " couldn’t be put back.";
    struct stat st {};
    // Both checks use lstat, so a dangling link at either path still counts as present.
    if (::lstat(item.trashed.c_str(), &st) != 0) return fail(error, errno, what);
    if (::lstat(item.original.c_str(), &st) == 0) return fail(error, EEXIST, what);
    std::error_code ec;
    fs::create_directories(item.original.parent_path(), ec);
    if (ec) return fail(error, ec.value(), what);
    // moveFileWithoutReplacing returns 0 on success or an error number. The info file is removed
    // only after the file is back, and a failure to remove it is ignored.
    if (const int err = moveFileWithoutReplacing(item.trashed, item.original); err != 0)
        return fail(error, err, what);
    ::unlink(item.info.c_str());
    return true;
}

std::optional<TrashedFile> findInTrash(const fs::path& path) {
    const fs::path original = absoluteNormalPath(path);
    std::optional<TrashedFile> newest;
    std::string newestDate;
    for (const TrashFolder& trash : trashesToSearch(original)) {
        std::error_code ec;
        // A trash whose info/ folder is missing or unreadable sets ec and is skipped, not
        // reported.
        for (fs::directory_iterator it(trash.root / "info", ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path infoPath = it->path();
            if (infoPath.extension() != ".trashinfo") continue;
            const auto info = readInfo(infoPath, trash);
            if (!info || info->original != original) continue;
            // The trashed file's name is the info file's name without ".trashinfo":
            // "a.jpg.trashinfo" gives files/a.jpg.
            const fs::path trashed = trash.root / "files" / infoPath.stem();
            struct stat st {};
            if (::lstat(trashed.c_str(), &st) != 0) continue;
            // Dates compare as strings. An equal date does not skip, so among entries with the
            // same stamp the last one visited wins.
            if (newest && info->deletionDate < newestDate) continue;
            newest = TrashedFile{original, trashed, infoPath};
            newestDate = info->deletionDate;
        }
    }
    return newest;
}

}  // namespace lvp
