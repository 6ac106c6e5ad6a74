// The photo being converted, as the converter and its stages see it.
//
// The photo list's record (LVFile) lives above the convert pipeline, so the pipeline reads a photo
// through this narrow interface; LVFile implements it, and headless callers use LVConvertFileItem.
// Threads: read-only during a conversion; implementations must be safe to read from the
// conversion thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/value/Value.hpp"

class LVConvertItem {
  public:
    virtual ~LVConvertItem() = default;
    // Absolute path of the photo file.
    virtual std::filesystem::path filePath() const = 0;
    // The photo's title: its file name with extension.
    virtual std::string browserItemTitle() const = 0;
    // The file's creation date, when known.
    virtual std::optional<lvp::Date> browserItemFileCreatedDate() const = 0;
    // The file's modification date, when known (from the file system).
    virtual std::optional<lvp::Date> browserItemFileModifiedDate() const;
    // The name of the photo's colour profile, or empty.
    virtual std::string browserItemImageColorProfileName() const = 0;
};

// A photo given by its path alone (the command line, tests).
class LVConvertFileItem final : public LVConvertItem {
  public:
    explicit LVConvertFileItem(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path filePath() const override { return path_; }
    std::string browserItemTitle() const override { return path_.filename().string(); }
    std::optional<lvp::Date> browserItemFileCreatedDate() const override;
    std::string browserItemImageColorProfileName() const override { return {}; }

  private:
    std::filesystem::path path_;
};
