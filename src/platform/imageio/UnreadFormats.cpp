// The table of image formats we recognise without decoding them.
#include "platform/imageio/UnreadFormats.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/imageio/TypeIdentifiers.hpp"

namespace lvp {

namespace {

// Describes a format that can be named but not decoded. The returned name is a view into this
// static table, so it stays valid for the life of the program.
struct Format {
    std::string_view name;
    std::string_view extensions;  // space-separated, lower case
    std::string_view signature;   // at offset 0; empty when the format has none worth trusting
};

// First match wins. Entries with an empty signature are found only by extension; an entry with no
// extensions is found only by its signature.
constexpr Format kFormats[] = {
    {"Photoshop document", "psd psb", "8BPS"},
    {"JPEG XL image", "jxl", "\xff\x0a"},
    {"JPEG XL image", "", std::string_view("\0\0\0\x0cJXL \r\n\x87\n", 12)},
    {"GIMP image", "xcf", "gimp xcf"},
    {"OpenEXR image", "exr", "\x76\x2f\x31\x01"},
    {"Radiance HDR image", "hdr", "#?RADIANCE"},
    {"JPEG XR image", "jxr wdp hdp", "II\xbc\x01"},
    {"DDS texture", "dds", "DDS "},
    {"QOI image", "qoi", "qoif"},
    {"SVG drawing", "svg svgz", ""},
    {"Krita document", "kra", ""},
    {"OpenRaster image", "ora", ""},
    {"TGA image", "tga", ""},
    {"Netpbm image", "pbm pgm ppm pnm pam", ""},
    {"Windows icon", "ico cur", ""},
    {"Affinity Photo document", "afphoto", ""},
};

// ASCII-only, so that only A–Z change.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

}  // namespace

std::string_view unreadImageFormatForExtension(std::string_view extension) {
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    // Extensions of decodable types give an empty result even when they also appear in the table
    // below.
    if (extension.empty() || !typeForExtension(extension).empty()) return {};
    const std::string wanted = lower(extension);
    for (const Format& f : kFormats) {
        std::string_view list = f.extensions;
        while (!list.empty()) {
            const std::size_t space = list.find(' ');
            // substr with npos takes the rest of the list. For "jxr wdp hdp" and "wdp", the first
            // pass compares "jxr", then the list becomes "wdp hdp" and the second pass matches.
            if (list.substr(0, space) == wanted) return f.name;
            list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
        }
    }
    return {};
}

std::string_view unreadImageFormatForData(std::span<const std::uint8_t> head) {
    // Content we can decode is never reported as unread.
    if (!typeForData(head).empty()) return {};
    for (const Format& f : kFormats)
        if (!f.signature.empty() && head.size() >= f.signature.size() &&
            std::memcmp(head.data(), f.signature.data(), f.signature.size()) == 0)
            return f.name;
    return {};
}

// The extension is tried first, and the content is read only when it names nothing.
std::string_view unreadImageFormatOfFile(const std::filesystem::path& path) {
    if (auto byName = unreadImageFormatForExtension(path.extension().string()); !byName.empty())
        return byName;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // Sixteen bytes are enough for every signature in the table.
    std::array<std::uint8_t, 16> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    return unreadImageFormatForData(std::span(head.data(), static_cast<std::size_t>(in.gcount())));
}

}  // namespace lvp
