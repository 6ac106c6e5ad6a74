// lumivorant-desktop-entry TEMPLATE OUTPUT: writes the desktop entry with its MimeType line made
// from the types we decode (their MIME types come from the type table), so a newly supported
// format is offered to the file manager without anyone remembering to list it. A decodable type
// without a MIME type fails the build.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/imageio/TypeIdentifiers.hpp"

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
        const lvp::TypeInfo* type = lvp::typeInfo(identifier);
        if (!type || type->mimeTypes.empty()) {
            std::cerr << "lumivorant-desktop-entry: no MIME type for the decodable type "
                      << identifier << "; add it to the type table (TypeIdentifiers.cpp)\n";
            complete = false;
            continue;
        }
        if (list.find(type->mimeTypes) == std::string::npos) list += type->mimeTypes;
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
