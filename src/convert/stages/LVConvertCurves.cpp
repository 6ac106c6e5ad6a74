// The Curves stage: four point arrays handed to the bitmap's curve operation.
#include "convert/stages/LVConvertCurves.hpp"

#include "bitmap/LVBitmap.hpp"

namespace {

// The two points (0, 0) and (255, 255) map every level to itself. This is the default of all four
// curves.
lvp::Value identityCurve() {
    return lvp::Value(lvp::Array{lvp::Array{0.0, 0.0}, lvp::Array{255.0, 255.0}});
}

}  // namespace

// keepsDefaultWhenMissing makes an archive without one of the curves keep the identity.
// currentChannel is never read by convertBitmap, so it cannot change the output.
const LVParameterTable& LVConvertCurves::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::pointArray(kPointsA, "pointsA", identityCurve())
            .keepsDefaultWhenMissing()
            .limits(0, 255)
            .label("RGB curve")
            .unit("levels")
            .hint(LVEditorHint::Curve),
        LVStageParameter::pointArray(kPointsR, "pointsR", identityCurve())
            .keepsDefaultWhenMissing()
            .limits(0, 255)
            .label("Red curve")
            .unit("levels")
            .hint(LVEditorHint::Curve),
        LVStageParameter::pointArray(kPointsG, "pointsG", identityCurve())
            .keepsDefaultWhenMissing()
            .limits(0, 255)
            .label("Green curve")
            .unit("levels")
            .hint(LVEditorHint::Curve),
        LVStageParameter::pointArray(kPointsB, "pointsB", identityCurve())
            .keepsDefaultWhenMissing()
            .limits(0, 255)
            .label("Blue curve")
            .unit("levels")
            .hint(LVEditorHint::Curve),
        LVStageParameter::int32(kCurrentChannel, "currentChannel", 0)
            .editorOnly()
            .label("Channel")
            .modes({{0, "RGB"}, {1, "Red"}, {2, "Green"}, {3, "Blue"}})
            .hint(LVEditorHint::Curve),
    };
    return table;
}

// The result is empty when the parameter holds no array. Each entry gives its first element as x
// and its second as y; realOr(0) turns a non-numeric coordinate into 0.
std::vector<lvp::Point> LVConvertCurves::points(Parameter index) const {
    std::vector<lvp::Point> out;
    if (const lvp::Array* a = parameter(index).array())
        for (const lvp::Value& p : *a)
            out.push_back({(*p.array())[0].realOr(0), (*p.array())[1].realOr(0)});
    return out;
}

// This is the inverse of points(). Each point becomes a two-element array [x, y], and the whole
// list replaces the parameter in the order given.
void LVConvertCurves::setPoints(Parameter index, const std::vector<lvp::Point>& points) {
    lvp::Array a;
    for (const lvp::Point& p : points) a.push_back(lvp::Array{p.x, p.y});
    setParameter(index, lvp::Value(std::move(a)));
}

// The four curves reach the bitmap in a fixed order: all channels, then red, green and blue. An
// inactive stage skips the call and succeeds.
bool LVConvertCurves::convertBitmap(LVBitmap& bitmap, lvp::Dictionary&, const LVConvertItem*,
                                    LVError* error) {
    if (!isActive()) return true;
    return bitmap.applyCurves(
        {points(kPointsA), points(kPointsR), points(kPointsG), points(kPointsB)}, error);
}
