// The RGB spaces photographers name rather than point at: "srgb", "display-p3" and "adobe-rgb",
// built with Little CMS from their published primaries, white point and tone curves (defined in
// ColorSpace.cpp beside the generic spaces). Their ICC data is stable from run to run.
// Threads: each space is built once, on first use, and shared.
#pragma once

#include <span>
#include <string_view>

#include "platform/graphics/ImageFormat.hpp"

namespace lvp {

// The names, in the order a help text lists them.
std::span<const std::string_view> standardColorSpaceNames();
// The space of one of those names (sRGB is ColorSpace::sRGB() itself); nullptr for others.
ColorSpaceRef standardColorSpace(std::string_view name);

}  // namespace lvp
