// LVBatchRenameFileItem: a photo file read for renaming outside the photo list (the command line,
// tests): its image properties are read once, on creation, through lvp::ImageSource and kept as
// plain values, chosen as the photo list's metadata snapshot chooses them:
//   capture date   lv::captureDate (util/CaptureDate.hpp), as the photo list and the date actions
//   resolution     DPIWidth (rounded)
//   lens           {ExifAux} LensModel, else {Exif} LensModel
//   keywords       {IPTC} Keywords
//   copyright      {IPTC} CopyrightNotice, else {TIFF} Copyright, else {PNG} Copyright
//   owner          {ExifAux} OwnerName, else {TIFF} Artist, else {PNG} Author
// The creation date is the file's birth time (status-change time where the file system has none).
//
// A file that cannot be decoded still makes an item: its metadata values are then missing.
// The photo list's records, whose metadata is read already, make items from their values
// (LVFileRenameItems), so there is one rename item class for both.
// Threads: immutable after creation.
#pragma once

#include <memory>

#include "rename/LVBatchRenameItem.hpp"

class LVBatchRenameFileItem final : public LVBatchRenameItem {
  public:
    // Values read elsewhere; missing ones as LVBatchRenameItem says.
    struct Values {
        std::optional<lvp::Date> captureDate, created;
        std::uint32_t orientation = 1;
        double width = 0, height = 0;
        std::uint64_t resolution = 0;
        std::string profileName, colorModel, maker, model, lens, copyright, owner;
        std::vector<std::string> keywords;
    };

    // Reads the file's properties now.
    explicit LVBatchRenameFileItem(std::filesystem::path path);
    // Over properties already read (a dictionary of the shape lvp::ImageSource gives).
    LVBatchRenameFileItem(std::filesystem::path path, const lvp::Dictionary& properties);
    // Over values already read; nothing is read from the file.
    static std::shared_ptr<const LVBatchRenameFileItem> itemWithValues(std::filesystem::path path,
                                                                       Values values);

    std::filesystem::path filePath() const override { return path_; }
    std::optional<lvp::Date> browserItemDate() const override { return captureDate_; }
    std::optional<lvp::Date> filteredFileCreationDate() const override { return created_; }
    std::uint32_t browserItemImageOrientation() const override { return orientation_; }
    double browserItemImageWidth() const override { return width_; }
    double browserItemImageHeight() const override { return height_; }
    std::uint64_t browserItemImageResolution() const override { return resolution_; }
    std::string browserItemImageColorProfileName() const override { return profileName_; }
    std::string browserItemImageColorModel() const override { return colorModel_; }
    std::string filteredCameraMaker() const override { return maker_; }
    std::string filteredCameraModel() const override { return model_; }
    std::string filteredCameraLensModel() const override { return lens_; }
    std::vector<std::string> filteredKeywords() const override { return keywords_; }
    std::string filteredCopyright() const override { return copyright_; }
    std::string filteredOwner() const override { return owner_; }

  private:
    struct ValuesKey {};

  public:
    LVBatchRenameFileItem(ValuesKey, std::filesystem::path path, Values values);

  private:
    void read(const lvp::Dictionary& properties);

    std::filesystem::path path_;
    std::optional<lvp::Date> captureDate_, created_;
    std::uint32_t orientation_ = 1;
    double width_ = 0, height_ = 0;
    std::uint64_t resolution_ = 0;
    std::string profileName_, colorModel_, maker_, model_, lens_, copyright_, owner_;
    std::vector<std::string> keywords_;
};
