// lumivorant-desktop-entry TEMPLATE OUTPUT: writes the desktop entry with its MimeType line made
// from the types we decode, so a newly supported format is offered to the file manager without
// anyone remembering to list it. A decodable type without a MIME type here fails the build.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "platform/imageio/TypeIdentifiers.hpp"

namespace {

// Type identifier → MIME types (shared-mime-info names first, then common aliases).
const std::map<std::string_view, std::string_view>& mimeTypes() {
    static const std::map<std::string_view, std::string_view> table = {
        {lvp::UTType::kJPEG, "image/jpeg;image/pjpeg;"},
        {lvp::UTType::kPNG, "image/png;"},
        {lvp::UTType::kTIFF, "image/tiff;"},
        {lvp::UTType::kGIF, "image/gif;"},
        {lvp::UTType::kJPEG2000, "image/jp2;image/jpx;image/jpm;"},
        {lvp::UTType::kBMP, "image/bmp;image/x-bmp;"},
        {lvp::UTType::kWebP, "image/webp;"},
        {lvp::UTType::kHEIC, "image/heic;image/heic-sequence;"},
        {lvp::UTType::kHEIF, "image/heif;image/heif-sequence;"},
        {lvp::UTType::kAVIF, "image/avif;"},
        {lvp::UTType::kPDF, "application/pdf;"},
        {lvp::UTType::kDNG, "image/x-adobe-dng;"},
        {lvp::UTType::kCR2, "image/x-canon-cr2;"},
        {lvp::UTType::kCR3, "image/x-canon-cr3;"},
        {lvp::UTType::kCRW, "image/x-canon-crw;"},
        {lvp::UTType::kNEF, "image/x-nikon-nef;"},
        {lvp::UTType::kNRW, "image/x-nikon-nrw;"},
        {lvp::UTType::kARW, "image/x-sony-arw;"},
        {lvp::UTType::kSR2, "image/x-sony-sr2;"},
        {lvp::UTType::kORF, "image/x-olympus-orf;"},
        {lvp::UTType::kRAF, "image/x-fuji-raf;"},
        {lvp::UTType::kRW2, "image/x-panasonic-rw2;"},
        {lvp::UTType::kPEF, "image/x-pentax-pef;"},
        {lvp::UTType::kSRW, "image/x-samsung-srw;"},
        {lvp::UTType::kRWL, "image/x-leica-rwl;"},
        {lvp::UTType::kX3F, "image/x-sigma-x3f;"},
        {lvp::UTType::kMRW, "image/x-minolta-mrw;"},
        {lvp::UTType::k3FR, "image/x-hasselblad-3fr;"},
        {lvp::UTType::kIIQ, "image/x-phaseone-iiq;"},
    };
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: lumivorant-desktop-entry TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "lumivorant-desktop-entry: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string text{std::istreambuf_iterator<char>(in), {}};
    std::string list;
    bool complete = true;
    for (const std::string& identifier : lvp::decodableTypeIdentifiers()) {
        auto found = mimeTypes().find(identifier);
        if (found == mimeTypes().end()) {
            std::cerr << "lumivorant-desktop-entry: no MIME type for the decodable type "
                      << identifier << "; add it to " << __FILE__ << "\n";
            complete = false;
            continue;
        }
        if (list.find(found->second) == std::string::npos) list += found->second;
    }
    if (!complete) return 1;
    const std::string marker = "@MIME_TYPES@";
    for (std::size_t at; (at = text.find(marker)) != std::string::npos;)
        text.replace(at, marker.size(), list);
    std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::cerr << "lumivorant-desktop-entry: cannot write " << temporary << "\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
