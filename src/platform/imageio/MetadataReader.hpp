// Reading EXIF, IPTC and XMP through exiv2 into the property sub-dictionaries, following the
// mapping table of MetadataMapping.hpp.
//
// Internal to the imageio module. Never throws: exiv2 exceptions end here and come back as false
// with a reason. Entries already present in `properties` are kept (the first source wins).
#pragma once

#include <string>
#include <string_view>

#include "platform/imageio/Codec.hpp"

namespace lvp::imageio {

// Sets exiv2 up once for the process (XMP toolkit with its lock, quiet logging); the metadata
// writer calls it too, so that reading and writing threads share one initialisation.
void initializeExiv2();

// Reads the metadata of a whole file held in memory. `crw` enables the "{CIFF}" rows.
bool readFileMetadata(Bytes file, bool crw, Dictionary& properties, std::string& error);
// Reads an EXIF block (TIFF-structured, starting at the byte-order mark) and an XMP packet, as
// HEIF and PNG eXIf keep them. Either may be empty.
bool readMetadataBlocks(Bytes exif, std::string_view xmp, Dictionary& properties,
                        std::string& error);

}  // namespace lvp::imageio
