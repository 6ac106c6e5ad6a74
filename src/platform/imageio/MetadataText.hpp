// Metadata as exiv2 reads it to people: the words of a coded EXIF or GPS value ("Normal",
// "Above sea level", "Auto bracket") and the properties of an XMP packet, for `lumivorant info`
// and the info panel. The program's own display strings (LVFileInfo) come first where they
// exist; these fill in for the fields they do not cover.
// Errors: never throws; nullopt or nothing when exiv2 has no words or the packet is not XMP.
// Threads: safe from any thread (exiv2's XMP parser is serialised by the reader's lock).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/value/Value.hpp"

namespace lvp {

// exiv2's words for an integer entry of a property sub-dictionary that the metadata mapping ties
// to an EXIF tag ("{Exif}" "Contrast" 0 → "Normal"); nullopt when the entry is no such tag or
// exiv2 knows no word for the value.
std::optional<std::string> interpretedMetadataValue(std::string_view dictionary,
                                                    std::string_view entry, const Value& value);

// The properties of an XMP packet in the packet's order, as ("prefix:Name", text): language
// alternatives give their default text, arrays their items joined with ", ", struct fields their
// path ("Iptc4xmpCore:CreatorContactInfo/Iptc4xmpCore:CiEmailWork"). Empty for a packet exiv2
// cannot parse.
std::vector<std::pair<std::string, std::string>> xmpPropertyTexts(std::string_view packet);

}  // namespace lvp
