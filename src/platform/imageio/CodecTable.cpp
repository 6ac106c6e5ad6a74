// The table of decoders and the helpers they share (pixel limit, colour spaces).
#include <array>

#include "platform/color/ColorSpace.hpp"
#include "platform/imageio/Codec.hpp"

namespace lvp::imageio {

namespace {

// Looked up by the name the type table (TypeIdentifiers.cpp) gives.
constexpr CodecEntry kCodecs[] = {
    {"jpeg", &openJpeg}, {"png", &openPng},           {"heif", &openHeif}, {"tiff", &openTiff},
    {"raw", &openRaw},   {"gif", &openGif},           {"webp", &openWebp}, {"jxl", &openJxl},
    {"psd", &openPsd},   {"jpeg2000", &openJpeg2000}, {"bmp", &openBmp},
};

}  // namespace

const CodecEntry* codecNamed(std::string_view name) {
    for (const CodecEntry& c : kCodecs)
        if (c.name == name) return &c;
    return nullptr;
}

bool checkPixelLimit(std::uint64_t width, std::uint64_t height, std::string& error) {
    if (width == 0 || height == 0) {
        error = "The image has no pixels.";
        return false;
    }
    if (width > kMaxPixelCount || height > kMaxPixelCount || width * height > kMaxPixelCount) {
        error = "The image is too large (" + std::to_string(width) + " × " +
                std::to_string(height) + " pixels; at most 2^30 pixels are decoded).";
        return false;
    }
    return true;
}

ColorSpaceRef spaceForModel(ColorModel model, const Data& icc) {
    // Decoders describe their pixels as grey, RGB, CMYK or Lab; anything else is taken as RGB.
    if (model != ColorModel::Monochrome && model != ColorModel::CMYK && model != ColorModel::Lab)
        model = ColorModel::RGB;
    if (!icc.empty())
        if (ColorSpaceRef s = ColorSpace::fromICCData(icc); s && s->model() == model) return s;
    switch (model) {
        case ColorModel::Monochrome:
            return ColorSpace::genericGray();
        case ColorModel::CMYK:
            return ColorSpace::genericCMYK();
        case ColorModel::Lab:
            return ColorSpace::genericLab();
        default:
            return ColorSpace::sRGB();
    }
}

ColorSpaceRef indexedSpace(const std::uint8_t* rgbTable, int entries, const Data& icc) {
    if (entries < 1) return nullptr;
    return ColorSpace::indexed(spaceForModel(ColorModel::RGB, icc), std::min(entries, 256) - 1,
                               rgbTable);
}

}  // namespace lvp::imageio
