// The Set Rating stage: the IPTC star rating.
#include "convert/stages/LVConvertSetRating.hpp"

#include "convert/stages/LVStageSupport.hpp"
#include "platform/imageio/PropertyKeys.hpp"

// Writes one star rating into the IPTC dictionary. The table holds a single integer limited to
// 0..5. When the stage is active, convertBitmap overwrites the star-rating key with the stored
// value, leaves the bitmap alone and returns true.
const LVParameterTable& LVConvertSetRating::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::int64(kRating, "rating", 5).limits(0, 5).label("Rating").unit("stars"),
    };
    return table;
}

bool LVConvertSetRating::convertBitmap(LVBitmap&, lvp::Dictionary& metadata, const LVConvertItem*,
                                       LVError*) {
    if (!isActive()) return true;
    LVStageSupport::subDictionary(metadata, lvp::prop::kIPTCDictionary)
        .set(lvp::prop::iptc::kStarRating, lvp::Value(rating()));
    return true;
}
