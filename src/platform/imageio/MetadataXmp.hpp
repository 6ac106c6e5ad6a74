// Parsing XMP packets as readers of photos must: exiv2's toolkit refuses a whole packet for one
// property written twice ("Duplicate property or field node", as Photoshop 7 wrote some) or one
// element whose name is no XML name (a "exif:TIFF/EPStandardID" some converters write), losing
// every other property. exiftool reads such packets and keeps the first of two properties; so do
// we: a packet the toolkit refuses is read again with the later copies of a property, and the
// elements that are not XML, left out.
//
// Internal to the imageio module. Every call holds the XMP toolkit's lock (lockXmpToolkit).
// Errors: never throws; false when even the repaired packet cannot be parsed.
// Threads: safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Exiv2 {
class XmpData;
}  // namespace Exiv2

namespace lvp::imageio {

// Parses `packet` into `xmp` (cleared first), repairing it when the toolkit refuses it as it is.
// A NUL some phones put after the packet is no part of it.
bool decodeXmpPacket(std::string_view packet, Exiv2::XmpData& xmp);

// The packet without the later copies of a property (within and across rdf:Description elements,
// as attributes or elements) and without elements whose name is no XML name; nullopt when there
// is nothing of the kind to take out.
std::optional<std::string> repairedXmpPacket(std::string_view packet);

// True when a JPEG (the whole file) continues its XMP in extension segments ("Extended XMP", the
// APP1 segments headed "http://ns.adobe.com/xmp/extension/"), which exiv2 does not read.
bool jpegHasXmpExtension(std::span<const std::uint8_t> file);

}  // namespace lvp::imageio
