// The Gamma stage: from the profile's gamma to the chosen one, with a dead band around 1.
#include "convert/stages/LVConvertGamma.hpp"

#include <cmath>

#include "bitmap/LVBitmap.hpp"

const LVParameterTable& LVConvertGamma::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::real(kGamma, "gamma", 2.2).limits(1.0, 4.4).label("Gamma"),
    };
    return table;
}

std::optional<double> LVConvertGamma::exponentForProfileGamma(double profileGamma) const {
    const double r = profileGamma / gamma();
    if (std::fabs(r - 1.0) < 0.001) return std::nullopt;
    return r;
}

bool LVConvertGamma::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                   LVError* error) {
    if (!isActive()) return true;
    std::optional<double> exponent = exponentForProfileGamma(bitmap.profileGamma());
    // A gamma of 0 (an archive without the key) gives an infinite exponent, which the operation
    // refuses: the stage fails rather than blackening the photo.
    return !exponent || bitmap.adjustGamma(static_cast<float>(*exponent), error);
}
