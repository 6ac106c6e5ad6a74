// The table of image writers and the small helpers they share.
#include "platform/imageio/ImageEncoder.hpp"

#include <cmath>
#include <cstdio>

#include "platform/imageio/ImageDestination.hpp"

namespace lvp::imageio {

namespace {

// Commonest first. A new format is one row here plus its encoder source.
constexpr EncoderEntry kEncoders[] = {
    {ImageType::kJPEG, "jpg", jpegLayout, encodeJpeg, kExif | kIptc | kXmp, false},
    {ImageType::kPNG, "png", pngLayout, encodePng, kExif | kIptc | kXmp, false},
    {ImageType::kTIFF, "tiff", tiffLayout, encodeTiff, kExif | kIptc | kXmp, false},
    {ImageType::kGIF, "gif", gifLayout, encodeGif, kNoMetadata, false},
    {ImageType::kJPEG2000, "jp2", jpeg2000Layout, encodeJpeg2000, kExif | kIptc | kXmp, true},
    {ImageType::kBMP, "bmp", bmpLayout, encodeBmp, kNoMetadata, false},
    {ImageType::kPDF, "pdf", pdfLayout, encodePdf, kNoMetadata, false},
};

}  // namespace

std::span<const EncoderEntry> encoderTable() {
    return kEncoders;
}

const EncoderEntry* findEncoder(std::string_view typeIdentifier) {
    for (const EncoderEntry& e : kEncoders)
        if (e.typeIdentifier == typeIdentifier) return &e;
    return nullptr;
}

const Value* findEntry(const Dictionary& properties, std::string_view dictionary,
                       std::string_view key) {
    if (dictionary.empty()) return properties.find(key);
    const Value* sub = properties.find(dictionary);
    return sub ? sub->find(key) : nullptr;
}

std::string textEntry(const Dictionary& properties, std::string_view dictionary,
                      std::string_view key) {
    const Value* v = findEntry(properties, dictionary, key);
    if (!v) return {};
    if (const std::string* s = v->string()) return *s;
    if (v->isInteger()) return std::to_string(*v->toInteger());
    if (v->isReal()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", *v->toReal());
        return buf;
    }
    if (const Array* a = v->array()) {
        std::string out;
        for (const Value& item : *a)
            if (const std::string* s = item.string()) {
                if (!out.empty()) out += ", ";
                out += *s;
            }
        return out;
    }
    return {};
}

bool writeAll(std::FILE* file, const void* bytes, std::size_t count) {
    return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

}  // namespace lvp::imageio
