// A colour value: components in a colour space, alpha last.
//
// Components are in the space's own units (0..1 for grey, RGB and CMYK; Lab as L 0..100, a and b
// -128..127), followed by alpha 0..1. A colour without a space is taken as device RGB or grey by
// the number of its components. Plain value.
#pragma once

#include <vector>

#include "platform/graphics/ImageFormat.hpp"

namespace lvp {

struct Color {
    ColorSpaceRef colorSpace;
    std::vector<double> components;  // colour components, then alpha

    static Color rgb(double r, double g, double b, double alpha = 1.0, ColorSpaceRef space = {}) {
        return {std::move(space), {r, g, b, alpha}};
    }
    static Color gray(double w, double alpha = 1.0, ColorSpaceRef space = {}) {
        return {std::move(space), {w, alpha}};
    }
    double alpha() const { return components.empty() ? 1.0 : components.back(); }
};

}  // namespace lvp
