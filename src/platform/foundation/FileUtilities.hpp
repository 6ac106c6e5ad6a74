// File helpers every writer uses: atomic writes, replacing a file through its own volume, bounded
// whole-file reads, and unique "name 2.ext" names.
//
// Threads: all functions are safe to call from any thread; they touch only the paths given.
// Errors: functions return false / nullopt and fill the LVError (domain kFileErrorDomain, code =
// errno of the failing call, description naming the file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.hpp"

namespace lvp {

inline constexpr const char* kFileErrorDomain = "lvp.File";

// Writes `bytes` to a new temporary file in the folder of `path`, flushes it to disk and renames it
// over `path`, so readers see either the old or the new contents, never a torn file. A file already
// at `path` keeps its permissions; a new one gets 0666 less the umask. The folder must exist. On
// failure `path` is untouched and the temporary file is removed.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         LVError* error = nullptr);
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         LVError* error = nullptr);

// A file's times in seconds since 1970 as the file system keeps them: its birth time where the
// file system records one (never the inode change time, which says when the file was last
// touched, not made) and its modification time; both absent when the path cannot be queried.
struct FileTimes {
    std::optional<double> birth, modification;
};
FileTimes fileTimes(const std::filesystem::path& path);

// Moves the file `replacement` over `destination`, atomically for readers of `destination`. When
// the two lie on different volumes the contents are first copied into a temporary file beside
// `destination` (so the final step is still a rename on its volume). `replacement` is consumed.
bool replaceFile(const std::filesystem::path& destination, const std::filesystem::path& replacement,
                 LVError* error = nullptr);

// Copies the regular file `source` into a new hidden temporary file in the folder of
// `destination`: contents flushed to disk, the source's permission bits and modification time.
// The caller moves it into place (moveFileWithoutReplacing, rename) or removes it. Errors name the
// source (unreadable) or `destination` (not written), never the temporary file.
std::optional<std::filesystem::path> copyToTemporaryFileBeside(
    const std::filesystem::path& source, const std::filesystem::path& destination,
    LVError* error = nullptr);

// Renames `from` to `to` unless something already exists at `to`, in one atomic step (renameat2
// with RENAME_NOREPLACE; a hard link on file systems without it). Returns 0 or the errno (EEXIST
// when `to` is taken).
int moveFileWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Reads a whole regular file. Files larger than maxBytes are refused (no unbounded allocation).
std::optional<std::vector<std::uint8_t>> readFileContents(const std::filesystem::path& path,
                                                          LVError* error = nullptr,
                                                          std::uint64_t maxBytes = 1ull << 32);

// A new name for a temporary file in the folder of `destination` (nothing is created):
// ".lumivorant-<pid>-<random>.tmp". Every temporary file we write has this form, so one left by a
// process that died can be recognised and removed (removeStaleTemporaryFiles).
std::filesystem::path temporaryPathBeside(const std::filesystem::path& destination);

// Removes from `folder` (not its subfolders) the temporary files of our processes that are no
// longer running, including the encoders' own temporaries derived from those names. Files of live
// processes are left alone. Returns how many were removed; errors are ignored.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder);

// `p` made absolute (from the working folder; left relative when that fails) without "." and ".."
// parts; links are kept as named. The one spelling under which paths are compared and recorded.
std::filesystem::path absoluteNormalPath(const std::filesystem::path& p);

// `desired` if nothing exists there, otherwise the first free "stem 2.ext", "stem 3.ext", … in the
// same folder. Only a suggestion: another process may take the name before it is used.
std::filesystem::path uniqueFilePath(const std::filesystem::path& desired);

}  // namespace lvp
