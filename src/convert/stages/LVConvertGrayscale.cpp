// The Grayscale stage: the method number picks one grayscale operation of the bitmap.
#include "convert/stages/LVConvertGrayscale.hpp"

#include "bitmap/LVBitmap.hpp"

// The table is built once, on the first call, and shared by every Grayscale stage. A new stage
// starts at method 7, while a reset sets 0. Modes 3 to 5, 7 and 8 also carry a short name.
const LVParameterTable& LVConvertGrayscale::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::integerAsReal(kMethod, "method", 7)
            .resetTo(lvp::Value(0))
            .label("Method")
            .modes({{0, "Average"},
                    {1, "Minimum"},
                    {2, "Maximum"},
                    {3, "Red Channel", {}, "red"},
                    {4, "Green Channel", {}, "green"},
                    {5, "Blue Channel", {}, "blue"},
                    {6, "Lightness"},
                    {7, "Luma BT.601", {}, "bt601"},
                    {8, "Luma BT.709", {}, "bt709"}}),
    };
    return table;
}

bool LVConvertGrayscale::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                       LVError* error) {
    if (!isActive()) return true;
    // The profile gamma is used only by the two weighted cases. It is read as a double and
    // narrowed to float for them.
    const auto gamma = static_cast<float>(bitmap.profileGamma());
    switch (int64(kMethod)) {  // not narrowed: 2^32 + 7 is no method
        case 0:
            return bitmap.grayscaleAverage(error);
        case 1:
            return bitmap.grayscaleMinimum(error);
        case 2:
            return bitmap.grayscaleMaximum(error);
        case 3:
            return bitmap.grayscaleChannelR(error);
        case 4:
            return bitmap.grayscaleChannelG(error);
        case 5:
            return bitmap.grayscaleChannelB(error);
        case 6:
            return bitmap.grayscaleLightness(error);
        case 7:
            // These weights sum to 1, and so do the BT.709 ones below (0.2126 + 0.7152 + 0.0722),
            // so each method mixes the channels in full.
            return bitmap.grayscaleWeighted({0.299f, 0.587f, 0.114f}, gamma, error);  // BT.601
        case 8:
            return bitmap.grayscaleWeighted({0.2126f, 0.7152f, 0.0722f}, gamma, error);  // BT.709
        // Any value outside 0..8, negatives included, reports success and leaves the pixels and
        // the error untouched.
        default:
            return true;
    }
}
