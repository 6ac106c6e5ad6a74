// HDR gain maps of JPEG files (Ultra HDR, as Pixel and Samsung phones write them): finding one
// behind a photo, decoding it, and writing a photo's gain map after the photo again.
//
// Layout: the photo (the primary image, SDR) is an ordinary JPEG whose APP2 "MPF" segment indexes
// two images (CIPA DC-007: the primary at offset 0, the gain map after the primary's EOI, offsets
// counted from the MPF segment's TIFF header); its XMP says hdrgm:Version and lists both in a
// GContainer directory (Container:Directory, each Item:Semantic "Primary" or "GainMap", the gain
// map's Item:Length). The gain map is a second JPEG (grey or colour, usually smaller than the
// photo) whose own XMP holds the hdrgm parameters (GainMapMin/Max, Gamma, Offset SDR/HDR, HDR
// capacity) and, where present, an APP2 "urn:iso:std:iso:ts:21496:-1" block with the ISO 21496-1
// form of the same; the primary then carries the ISO block's version-only form. The parameters do
// not depend on the geometry, so a map scaled, cropped or turned with its photo keeps them as
// stored.
//
// Errors: reading never fails loudly: a file whose index or gain map cannot be read as described
// has no gain map (nullopt). Writing returns false with a reason and leaves the file as the
// caller wrote it. Threads: plain functions; the XMP edits hold the XMP toolkit's lock.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/graphics/ImageFormat.hpp"
#include "platform/graphics/PixelBuffer.hpp"
#include "platform/value/Value.hpp"

namespace lvp {

struct GainMap {
    Data jpeg;        // the gain-map image as stored: a whole JPEG
    std::string xmp;  // its own XMP packet (the hdrgm parameters); may be empty
    Data iso;         // its ISO 21496-1 block (after the identifier); may be empty
    Data primaryIso;  // the primary's ISO 21496-1 version block; may be empty
};

// The gain map behind the JPEG `file` (whole file bytes), when its MPF index points at a JPEG
// that carries hdrgm XMP or an ISO 21496-1 block.
std::optional<GainMap> findJpegGainMap(std::span<const std::uint8_t> file);

// The gain map's pixels (8-bit grey or RGB, as stored); false with `why` when it cannot be read.
bool decodeGainMap(const GainMap& map, DecodedImage& out, std::string* why = nullptr);

// The value a gain-map sample has where the photo is not to be brightened (log boost 0), from its
// hdrgm parameters (GainMapMin, GainMapMax, Gamma of the first channel; 0 when absent), 0..255.
int neutralGainMapLevel(const GainMap& map);

// An XMP packet without what claims a gain map: the hdrgm properties and the GContainer directory
// (a photo written without its gain map, or with a new one, must not keep the old claims). The
// packet as it is when it has none of them or cannot be parsed.
std::string xmpWithoutGainMap(const std::string& xmp);
// Whether an XMP packet claims a gain map (hdrgm:Version or a GContainer directory).
bool xmpClaimsGainMap(std::string_view xmp);

// Property entry of a photo to be written with a gain map (top level, JPEG only): a dictionary
// with "JPEG" (data: the gain-map image with its own XMP and ISO blocks, GainMap::encode) and
// "PrimaryISO" (data, may be absent). ImageDestination writes it after the photo.
inline constexpr std::string_view kGainMapProperty = "{GainMap}";

// The property entry for `map`'s parameters over new pixels (8-bit grey, RGB or RGBA of which the
// alpha is ignored), coded as JPEG at `quality` 0..1; nullopt with `why` when it cannot be coded.
std::optional<Value> gainMapProperty(const GainMap& map, const PixelView& pixels,
                                     const ImageFormat& format, double quality,
                                     std::string* why = nullptr);

// Turns the JPEG at `path` into an Ultra HDR JPEG with the gain map of `property` (the
// kGainMapProperty entry): adds hdrgm:Version and the GContainer directory to its XMP (a new XMP
// segment when it has none), the primary's ISO version block and the MPF index after its APP
// segments, and the gain-map image after its end. The file is rewritten in place (the caller's
// temporary file). False with `why` when the file is no JPEG we can index.
bool appendGainMap(const std::filesystem::path& path, const Value& property, std::string* why);

}  // namespace lvp
