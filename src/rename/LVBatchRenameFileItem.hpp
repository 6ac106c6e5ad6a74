// LVBatchRenameFileItem: a photo file read for renaming outside the photo list (the command line,
// tests): its image properties are read once, on creation, through lvp::ImageSource, with its XMP
// sidecars over them (lvp::applyXmpSidecars), and kept as plain values: the facts as
// lv::photoFacts reads them (camera, lens, keywords, copyright, owner, capture date), the
// resolution as DPIWidth (rounded). The file's dates are its birth time and modification time;
// the photo's date follows lv::photoDate.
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
        std::optional<lvp::Date> captureDate, created, modified;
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
    std::optional<lvp::Date> browserItemDate() const override;
    bool hasCaptureDate() const override { return captureDate_.has_value(); }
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

    void readFileDates();

    std::filesystem::path path_;
    std::optional<lvp::Date> captureDate_, created_, modified_;
    std::uint32_t orientation_ = 1;
    double width_ = 0, height_ = 0;
    std::uint64_t resolution_ = 0;
    std::string profileName_, colorModel_, maker_, model_, lens_, copyright_, owner_;
    std::vector<std::string> keywords_;
};
