// The table of output formats: type identifier and file extension per imageFormat.
#include "convert/LVConvertOutputSettings.hpp"

#include <iterator>
#include <string_view>

#include "platform/imageio/ImageDestination.hpp"

namespace {

struct FormatRow {
    std::string_view type;
    std::string_view extension;
};
constexpr FormatRow kFormats[] = {
    {lvp::ImageType::kGIF, "gif"},      {lvp::ImageType::kJPEG, "jpg"},
    {lvp::ImageType::kJPEG2000, "jp2"}, {lvp::ImageType::kPDF, "pdf"},
    {lvp::ImageType::kPNG, "png"},      {lvp::ImageType::kTIFF, "tiff"},
    {lvp::ImageType::kBMP, "bmp"},
};

const FormatRow* formatRow(std::int32_t format) {
    if (format < 0 || format >= std::int32_t(std::size(kFormats))) return nullptr;
    return &kFormats[format];
}

}  // namespace

std::string LVConvertOutputSettings::fileTypeForFormat(std::int32_t format) {
    const FormatRow* row = formatRow(format);
    return row ? std::string(row->type) : std::string();
}

std::string LVConvertOutputSettings::fileExtensionForFormat(std::int32_t format) {
    const FormatRow* row = formatRow(format);
    return row ? std::string(row->extension) : std::string();
}
