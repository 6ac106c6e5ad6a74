// Reading EXIF, IPTC and XMP through exiv2 into the property sub-dictionaries, following the
// mapping table of MetadataMapping.hpp.
//
// Internal to the imageio module. Never throws: exiv2 exceptions end here and come back as false
// with a reason. Entries already present in `properties` are kept (the first source wins).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/imageio/Codec.hpp"
#include "platform/imageio/MetadataMapping.hpp"

namespace Exiv2 {
class ExifData;
class IptcData;
class XmpData;
}  // namespace Exiv2

namespace lvp::imageio {

// Sets exiv2 up once for the process (XMP toolkit with its lock, quiet logging); the metadata
// writer calls it too, so that reading and writing threads share one initialisation.
void initializeExiv2();
// Held around every call into exiv2 that parses or serialises XMP (XmpParser::decode/encode, an
// image's readMetadata and writeMetadata): the toolkit is not safe on two threads at once.
// Recursive, so a caller already holding it may call another function that takes it.
std::unique_lock<std::recursive_mutex> lockXmpToolkit();

// Reads the metadata of a whole file held in memory. `crw` enables the "{CIFF}" rows. Besides the
// mapped entries, with `keepBlocks` the blocks themselves go to "{SourceMetadata}"
// (PropertyKeys.hpp).
bool readFileMetadata(Bytes file, bool crw, bool keepBlocks, Dictionary& properties,
                      std::string& error);
// Reads an EXIF block (TIFF-structured, starting at the byte-order mark) and an XMP packet, as
// HEIF and PNG eXIf keep them. Either may be empty.
bool readMetadataBlocks(Bytes exif, std::string_view xmp, bool keepBlocks, Dictionary& properties,
                        std::string& error);

// True for a mapping key that names one of exiv2's easy-access look-ups in the makers' notes
// ("Maker.ISOSpeed"; MetadataMapping.hpp).
bool isMakerNoteLookup(std::string_view key);
// The exiv2 key of the tag such a look-up finds in `exif` ("Exif.Nikon3.ISOSpeed"); nullopt for
// none or another key.
std::optional<std::string> makerNoteLookupTag(std::string_view key, const Exiv2::ExifData& exif);

// Metadata text as UTF-8: text that is valid UTF-8 stays as it is, anything else is read as
// Windows-1252 (Latin-1 with the printable 0x80-0x9F range), the usual legacy encoding.
std::string metadataTextAsUtf8(std::string_view raw);

// For the writer: the entries the mapping table finds in decoded blocks (what reading gives;
// `storedIptc` is the IIM block the IPTC was decoded from, when known), and one row's own value
// (an IPTC dataset or its XMP twin alone). May throw exiv2 errors only from the blocks' own
// accessors; both catch per entry.
void readMappedEntries(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                       const Exiv2::XmpData& xmp, Dictionary& properties,
                       const Data& storedIptc = {});
std::optional<Value> readMappedRow(const metadata::MappingEntry& row, const Exiv2::ExifData& exif,
                                   const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp);

}  // namespace lvp::imageio
