// Uniform type identifiers for the image files we decode: each type's identifier, description,
// file-name extensions and conformance, and the identifier of a file by its content.
//
// Our own table (no system registry): it lists exactly the types ImageSource can decode, plus the
// abstract types they conform to ("public.image", "public.camera-raw-image", "public.data" …).
// Threads: all functions are reentrant; the table is constant.
// Errors: unknown identifiers give empty results (empty string, empty list, false).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lvp {

namespace UTType {
inline constexpr std::string_view kItem = "public.item";
inline constexpr std::string_view kData = "public.data";
inline constexpr std::string_view kImage = "public.image";
inline constexpr std::string_view kCameraRawImage = "public.camera-raw-image";
inline constexpr std::string_view kJPEG = "public.jpeg";
inline constexpr std::string_view kPNG = "public.png";
inline constexpr std::string_view kTIFF = "public.tiff";
inline constexpr std::string_view kGIF = "com.compuserve.gif";
inline constexpr std::string_view kJPEG2000 = "public.jpeg-2000";
inline constexpr std::string_view kBMP = "com.microsoft.bmp";
inline constexpr std::string_view kWebP = "org.webmproject.webp";
inline constexpr std::string_view kHEIC = "public.heic";
inline constexpr std::string_view kHEIF = "public.heif";
inline constexpr std::string_view kAVIF = "public.avif";
inline constexpr std::string_view kJPEGXL = "public.jpeg-xl";
inline constexpr std::string_view kPSD = "com.adobe.photoshop-image";
inline constexpr std::string_view kPDF = "com.adobe.pdf";
inline constexpr std::string_view kDNG = "com.adobe.raw-image";
inline constexpr std::string_view kCR2 = "com.canon.cr2-raw-image";
inline constexpr std::string_view kCR3 = "com.canon.cr3-raw-image";
inline constexpr std::string_view kCRW = "com.canon.crw-raw-image";
inline constexpr std::string_view kNEF = "com.nikon.raw-image";
inline constexpr std::string_view kNRW = "com.nikon.nrw-raw-image";
inline constexpr std::string_view kARW = "com.sony.arw-raw-image";
inline constexpr std::string_view kSR2 = "com.sony.sr2-raw-image";
inline constexpr std::string_view kORF = "com.olympus.raw-image";
inline constexpr std::string_view kRAF = "com.fuji.raw-image";
inline constexpr std::string_view kRW2 = "com.panasonic.rw2-raw-image";
inline constexpr std::string_view kPEF = "com.pentax.raw-image";
inline constexpr std::string_view kSRW = "com.samsung.raw-image";
inline constexpr std::string_view kRWL = "com.leica.raw-image";
inline constexpr std::string_view kX3F = "com.sigma.raw-image";
inline constexpr std::string_view kMRW = "com.konicaminolta.raw-image";
inline constexpr std::string_view k3FR = "com.hasselblad.3fr-raw-image";
inline constexpr std::string_view kIIQ = "com.phaseone.raw-image";
}  // namespace UTType

struct TypeInfo {
    std::string_view identifier;
    std::string_view description;                  // e.g. "JPEG image"
    std::span<const std::string_view> extensions;  // lower case, preferred first
    std::span<const std::string_view> conformsTo;  // direct parents
    std::string_view codec;                        // decoder name; empty for abstract types
    // MIME types, ";"-terminated: the shared-mime-info name first, then common aliases.
    std::string_view mimeTypes;
};

const TypeInfo* typeInfo(std::string_view identifier);
// Identifiers of every type ImageSource can decode, in table order.
std::vector<std::string> decodableTypeIdentifiers();

std::string typeDescription(std::string_view identifier);
std::vector<std::string> typeExtensions(std::string_view identifier);
// Reflexive and transitive; false for unknown identifiers other than equal ones.
bool typeConformsTo(std::string_view identifier, std::string_view other);
bool isRawImageType(std::string_view identifier);

// The decodable type whose extensions include `extension` (with or without the dot, any case);
// empty when none.
std::string typeForExtension(std::string_view extension);
// The type of a file's content. `head` is the start of the file (4 KiB is plenty); the extension
// only breaks ties between formats that share a container (TIFF-based RAW formats, ISO media).
// Empty when the content is no format we decode.
std::string typeForData(std::span<const std::uint8_t> head, std::string_view extensionHint = {});
// Reads the start of the file; empty when it cannot be read or is not a decodable type.
std::string typeForFile(const std::filesystem::path& path);

}  // namespace lvp
