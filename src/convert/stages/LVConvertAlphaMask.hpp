// LVConvertAlphaMask ("Alpha Mask", identifier 23): takes the photo's alpha channel from a grey
// picture (white opaque, black transparent), stretched over the photo.
//
// Parameter: imageURL, a file reference (docs/stages.md; an archive holding only the path string
// "imagePath" reads too); default the first JPEG of the resources' "Masks" folder. The mask is
// decoded on first use and kept until the path changes or releaseImage(). A mask that cannot be
// read leaves the photo unchanged and succeeds. Not resettable. The mask laid out for a photo's
// size is kept for the next photos of that size (the last two sizes), so that a batch scales it
// once per size. Threads: see LVStageImageFile (the laid-out masks have a lock of their own);
// otherwise as LVConvertStage.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVStageImageFile.hpp"

class LVAlphaMask;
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
    void releaseImage();

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;

  private:
    // The mask laid out for `bitmap`, from the kept ones or made now; nullptr when it cannot be.
    std::shared_ptr<const LVAlphaMask> laidOut(const std::shared_ptr<LVImage>& mask,
                                               const LVBitmap& bitmap);

    LVStageImageFile image_;
    struct LaidOut {
        std::shared_ptr<LVImage> mask;
        std::shared_ptr<const LVAlphaMask> planes;
    };
    std::mutex laidOutLock_;
    std::vector<LaidOut> laidOut_;  // most recently used first
};
