// A photo record of the photo list (LVFile) as the converter reads it.
// Threads: as LVFile, safe to read from the conversion threads.
#pragma once

#include "convert/LVConvertItem.hpp"
#include "library/LVFile.hpp"

class LVFileConvertItem final : public LVConvertItem {
  public:
    explicit LVFileConvertItem(LVFileRef file) : file_(std::move(file)) {}
    std::filesystem::path filePath() const override { return file_->filePath(); }
    std::string browserItemTitle() const override { return file_->browserItemTitle(); }
    std::optional<lvp::Date> browserItemFileCreatedDate() const override;
    std::string browserItemImageColorProfileName() const override {
        return file_->browserItemImageColorProfileName().value_or(std::string());
    }

  private:
    LVFileRef file_;
};
