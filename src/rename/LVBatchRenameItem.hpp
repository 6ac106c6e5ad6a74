// LVBatchRenameItem: a photo as the renamer reads it — its path and the metadata values rename
// tokens use (lv::photoFacts, util/PhotoFacts.hpp, for both implementations). The photo list's
// record implements it; LVBatchRenameFileItem reads a file directly.
//
// Missing values: dates are nullopt, strings empty, numbers 0, keywords empty.
// Threads: implementations are read from background name computations while the main thread may
// read them too; they must be safe for concurrent reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/value/Value.hpp"

class LVBatchRenameItem {
  public:
    virtual ~LVBatchRenameItem() = default;

    // Absolute path of the photo file (its name, extension and folder).
    virtual std::filesystem::path filePath() const = 0;
    // The file name with extension, as the photo list shows it.
    virtual std::string browserItemTitle() const { return filePath().filename().string(); }
    // The photo's date as lv::photoDate gives it: the capture date, else the file's creation
    // date, else its modification date.
    virtual std::optional<lvp::Date> browserItemDate() const = 0;
    // Whether browserItemDate() is a capture date (false: the file's date stands in).
    virtual bool hasCaptureDate() const = 0;
    virtual std::optional<lvp::Date> filteredFileCreationDate() const = 0;
    // EXIF orientation 1…8 (1 when unknown).
    virtual std::uint32_t browserItemImageOrientation() const = 0;
    // Stored (unrotated) pixel size; 0 when unknown.
    virtual double browserItemImageWidth() const = 0;
    virtual double browserItemImageHeight() const = 0;
    // Dots per inch; 0 when unknown.
    virtual std::uint64_t browserItemImageResolution() const = 0;
    virtual std::string browserItemImageColorProfileName() const = 0;
    // "RGB", "Gray", "CMYK", "Lab" or empty.
    virtual std::string browserItemImageColorModel() const = 0;
    virtual std::string filteredCameraMaker() const = 0;
    virtual std::string filteredCameraModel() const = 0;
    virtual std::string filteredCameraLensModel() const = 0;
    virtual std::vector<std::string> filteredKeywords() const = 0;
    virtual std::string filteredCopyright() const = 0;
    virtual std::string filteredOwner() const = 0;
};
