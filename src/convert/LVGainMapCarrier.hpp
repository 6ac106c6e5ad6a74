// LVGainMapCarrier: a photo's HDR gain map carried beside its bitmap through a conversion — read
// with the photo, turned upright with it, scaled, cropped, trimmed, bordered, turned and flipped
// by the geometry actions in proportion (the map keeps its own resolution ratio), and written
// after the photo by the JPEG path (lvp::kGainMapProperty, platform/imageio/GainMap.hpp).
//
// What keeps a map: an RGB JPEG output, and actions that are metadata-only, watermarks (drawn
// over the photo, the map beneath them as it was) or geometry the map can follow (Scale, Crop,
// Rotate & Flip, Trim, Add Borders, Change Resolution). Any other action changes what the map's
// boosts were measured on, so the map is left out and the conversion notes why; so is a format
// that cannot carry one here.
// Threads: one carrier belongs to one conversion.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "bitmap/LVBitmap.hpp"
#include "convert/LVConvertChain.hpp"
#include "convert/LVConvertOutputSettings.hpp"
#include "platform/imageio/GainMap.hpp"
#include "platform/value/Value.hpp"

class LVConvertStage;

class LVGainMapCarrier {
  public:
    // Whether a conversion into `output` (resolved for the photo, or with the photo's own
    // model) with `stages` (run order, inactive ones skipped) keeps a gain map; when it does not,
    // `why` gets the note ("HDR gain map not kept: …").
    static bool keeps(const LVConvertOutputSettings& output, const LVStageArray& stages,
                      std::string* why);

    // The map decoded and turned as the photo is for EXIF `orientation` (1: as stored); null
    // with `why` when its pixels cannot be read.
    static std::unique_ptr<LVGainMapCarrier> make(lvp::GainMap map, int orientation,
                                                  std::string* why);

    // What `stage` is about to do to the photo's geometry, worked out from the photo and the
    // working metadata before it runs; then, once it ran, the same done to the map in proportion
    // to the photo's size before (`photoBefore`) and after.
    struct Step;
    Step stepFor(const LVConvertStage& stage, const LVBitmap& photo,
                 const lvp::Dictionary& metadata) const;
    // When the map cannot follow (memory), it is lost: lostReason() then says so, naming
    // `stageName`, and it is not written.
    void follow(const Step& step, lvp::Size photoBefore, const LVBitmap& photo,
                const std::string& stageName);
    const std::string& lostReason() const { return lost_; }

    // The property entry that writes the map after the photo, coded at `quality` (0..1).
    std::optional<lvp::Value> property(double quality, std::string* why);

    lvp::Size size() const { return pixels_->size(); }
    const LVBitmap& pixels() const { return *pixels_; }

    struct Step {
        enum class Kind { None, Scale, Trim, Turn, InnerBorder, OuterBorder } kind = Kind::None;
        LVBitmap::EdgeInsets margins;  // photo pixels (Trim, borders)
        int flip = 0, turns = 0;       // Turn: as Rotate & Flip's values
    };

  private:
    LVGainMapCarrier() = default;
    bool apply(const Step& step, lvp::Size photoBefore, const LVBitmap& photo);
    lvp::GainMap map_;
    std::unique_ptr<LVBitmap> pixels_;
    int neutral_ = 0;
    std::string lost_;
};
