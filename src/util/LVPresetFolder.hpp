// LVPresetFolder: a folder of preset files (one property-list dictionary per file) — reading them,
// the file-name rule, the name rule for presets the user names, and saving a whole list safely.
//
// File names: preset number i (from 1, in list order) is written to "%03ld_<name>.<extension>"
// (001_Web.convertpreset). The name inside the file is the real one; the file name only mirrors
// it and is made safe: "/", NUL, other control characters and bytes that are not UTF-8 become
// "_", and a long name is cut (at a character boundary) so that the whole file name fits the 255
// bytes Linux allows. The number prefix keeps every file name unique and inside the folder, so
// names such as "..", ".hidden" or "" cannot escape the folder or hide the file.
// Names the user types (LVPresetFolder::validateName) must in addition be non-blank, free of
// control characters, valid UTF-8 and at most kMaxPresetNameBytes bytes long.
//
// Saving (save): every preset is serialised first; each file is written through a temporary file
// renamed into place (a crash or a full disk never leaves a truncated preset); a file whose bytes
// are already right is left alone; only after all are written are the preset files that are no
// longer in the list removed. A failure stops the save, reports the preset file's name and leaves
// every file either as it was or complete.
// Reading (read): regular files (or links to one) directly in the folder, not hidden, with exactly
// the extension, sorted by file name; a file that cannot be read, is not a property list, holds no
// dictionary or is larger than kMaxPresetFileBytes is skipped with one warning. Never fails.
//
// Threads: no shared state; one folder should be written by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"

inline constexpr std::size_t kMaxPresetNameBytes = 200;
inline constexpr std::uint64_t kMaxPresetFileBytes = 16u << 20;

class LVPresetFolder {
  public:
    struct File {
        std::filesystem::path path;
        lvp::Dictionary dictionary;
    };
    struct Entry {
        std::string name;  // for the file name only
        lvp::Dictionary dictionary;
    };
    // Writes bytes to a path through a temporary file (lvp::writeFileAtomically); replaceable by
    // tests to fail at a chosen point.
    using Writer =
        std::function<bool(const std::filesystem::path&, std::span<const std::uint8_t>, LVError*)>;

    LVPresetFolder(std::filesystem::path folder, std::string extension);

    const std::filesystem::path& folder() const { return folder_; }
    const std::string& extension() const { return extension_; }

    std::vector<File> read(std::vector<std::string>* warnings = nullptr) const;
    // Creates the folder (with intermediate folders) when needed.
    bool save(std::span<const Entry> presets, LVError* error = nullptr) const;

    void setWriter(Writer writer) { writer_ = std::move(writer); }

    static std::string fileName(std::size_t position, std::string_view name,
                                std::string_view extension);
    // False with a message saying why for names the user may not give a preset.
    static bool validateName(std::string_view name, LVError* error = nullptr);
    // `base` when no name in `taken` equals it, else "base 2", "base 3", …
    static std::string proposedName(std::string_view base, std::span<const std::string> taken);

  private:
    bool isPresetFile(const std::filesystem::directory_entry& entry) const;

    std::filesystem::path folder_;
    std::string extension_;
    Writer writer_;
};
