// LVFileRenameItem: a photo-list record as the renamer reads it, snapshotted when made so that the
// name preview can read it on its own queue while the list changes.
#pragma once

#include <memory>

#include "library/LVFile.hpp"
#include "rename/LVBatchRenameItem.hpp"

// Every override returns a copy of a member set in the constructor, and none reads the LVFile
// again, so a snapshot does not change after it is made.
class LVFileRenameItem final : public LVBatchRenameItem {
  public:
    explicit LVFileRenameItem(const LVFile& file);
    static std::vector<std::shared_ptr<const LVBatchRenameItem>> items(const LVFileArray& files);

    std::filesystem::path filePath() const override { return path_; }
    std::optional<lvp::Date> browserItemDate() const override { return date_; }
    // This comes from the file's creation date, not from the browser date above.
    std::optional<lvp::Date> filteredFileCreationDate() const override { return created_; }
    // Always 1 to 8, because the constructor clamps it.
    std::uint32_t browserItemImageOrientation() const override { return orientation_; }
    double browserItemImageWidth() const override { return width_; }
    double browserItemImageHeight() const override { return height_; }
    // Whole dots per inch; 0 stands for a missing or non-positive value.
    std::uint64_t browserItemImageResolution() const override { return resolution_; }
    std::string browserItemImageColorProfileName() const override { return profile_; }
    std::string browserItemImageColorModel() const override { return colorModel_; }
    std::string filteredCameraMaker() const override { return maker_; }
    std::string filteredCameraModel() const override { return model_; }
    std::string filteredCameraLensModel() const override { return lens_; }
    std::vector<std::string> filteredKeywords() const override { return keywords_; }
    std::string filteredCopyright() const override { return copyright_; }
    std::string filteredOwner() const override { return owner_; }

  private:
    std::filesystem::path path_;
    // The dates stay optional, empty when the file has none, while the text fields below become
    // empty strings instead.
    std::optional<lvp::Date> date_, created_;
    std::uint32_t orientation_ = 1;
    // Both are 0 when the file gives no size.
    double width_ = 0, height_ = 0;
    std::uint64_t resolution_ = 0;
    std::string profile_, colorModel_, maker_, model_, lens_, copyright_, owner_;
    // The file's keywords, copied as they were when the item was made.
    std::vector<std::string> keywords_;
};
