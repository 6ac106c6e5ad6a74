// LVConvertAlphaMask ("Alpha Mask", identifier 23): takes the photo's alpha channel from a grey
// picture (white opaque, black transparent), stretched over the photo.
//
// Parameter: imageURL, a file reference (docs/stages.md; an archive holding only the path string
// "imagePath" reads too); default the first JPEG of the resources' "Masks" folder. The mask is
// decoded on first use and kept until the path changes or releaseImage(). A mask that cannot be
// read leaves the photo unchanged and succeeds. Not resettable. Threads: see LVStageImageFile;
// otherwise as LVConvertStage.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVStageImageFile.hpp"

class LVImage;

class LVConvertAlphaMask final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 23;
    enum Parameter { kImageURL };
    static const LVParameterTable& parameterTable();

    LVConvertAlphaMask() : LVConvertStage(kStageID, parameterTable()) {}

    std::optional<std::string> imageURL() const { return string(kImageURL); }
    void setImageURL(std::optional<std::string> path) {
        setParameter(kImageURL, path ? lvp::Value(*path) : lvp::Value());
    }
    std::shared_ptr<LVImage> image() const { return image_.image(imageURL().value_or("")); }
    void releaseImage() { image_.releaseImage(); }

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;

  private:
    LVStageImageFile image_;
};
