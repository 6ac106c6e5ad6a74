// Image formats we recognise but do not decode (Photoshop, GIMP, OpenEXR …), so that a file of
// one is named as a picture that cannot be read instead of passing for a file that is no picture.
//
// Formats ImageSource decodes are never listed here: the type table (TypeIdentifiers.hpp) answers
// for them first. Threads: reentrant; the table is constant. Errors: empty results.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace lvp {

// The name of the format ("Photoshop document") that `extension` (with or without the dot, any
// case) names, when it is an image format we do not read; empty otherwise.
std::string_view unreadImageFormatForExtension(std::string_view extension);
// The same from the first bytes of a file, for formats with a distinctive signature.
std::string_view unreadImageFormatForData(std::span<const std::uint8_t> head);
// By extension, else by the file's first bytes (read when the extension says nothing).
std::string_view unreadImageFormatOfFile(const std::filesystem::path& path);

}  // namespace lvp
