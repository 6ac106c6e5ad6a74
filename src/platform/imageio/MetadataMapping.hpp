// The one table that ties entries of the image property dictionaries to exiv2 keys (EXIF, IPTC,
// XMP) and to PNG text keywords. ImageSource reads through it; ImageDestination writes through it.
//
// Contract:
// - Rows are plain constant data with static storage; the spans stay valid for the whole program.
// - Several rows may fill the same dictionary entry (alternative sources, e.g. IPTC keywords and
//   XMP dc:subject). Reading takes the first row, in table order, whose exiv2 key is present in
//   the file. Writing writes every row marked kWrite for an entry that is present, in table order,
//   so when two entries map to the same exiv2 key the later row wins (the "{ExifAux}" rows come
//   after "{Exif}" so that an owner or lens set through "{ExifAux}" is what reaches the file).
// - Rows of "{CIFF}" are read only for Canon CRW files.
// - Rows whose key starts with "Maker." name no tag but one of exiv2's easy-access look-ups, which
//   search the common makers' notes for a fact ("Maker.ISOSpeed": the ISO a Canon PowerShot or a
//   Nikon D100 records only in its maker note). They are read only, read exiv2's interpreted text
//   of the tag found ("Evaluative", "Canon EF 50mm f/1.8", ISO "200") and serve as the last
//   alternative of their entry; MetadataReader.cpp has the list.
// - The kinds say how a value converts between exiv2 and lvp::Value, in both directions.
// Threads: read-only data, safe everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lvp::metadata {

enum class ValueKind : std::uint8_t {
    String,         // text; ASCII EXIF values without trailing NULs/blanks. EXIF dates stay text
                    // "yyyy:MM:dd HH:mm:ss"; IPTC dates/times as exiv2 prints them
    Integer,        // one integer (short, long, byte, or a one-byte undefined value)
    Real,           // one real; rationals are divided out (1/250 → 0.004)
    IntegerArray,   // every component as an integer (ISO speeds, GPS version, subject area)
    RealArray,      // every component as a real (LensSpecification, white point)
    StringArray,    // repeatable IPTC datasets, or an XMP bag/seq: array of strings
    LangAlt,        // XMP language alternative: the "x-default" text (else the first)
    GpsCoordinate,  // three rationals d, m, s ↔ one unsigned real d + m/60 + s/3600
    GpsTime,        // three rationals h, m, s ↔ text "HH:mm:ss.SS"
    Comment,        // EXIF UserComment: text without its 8-byte character-code prefix
    Version,      // four ASCII digits "0232" ↔ array of integers (2, 3, 2); "0100" ↔ (1, 0, 0)
    Interpreted,  // read only: exiv2's interpreted text of the tag (a maker's lens "24-85mm
                  // F2.8-4")
};

// Which direction a row serves.
enum Use : std::uint8_t { kRead = 1, kWrite = 2, kReadWrite = 3 };

struct MappingEntry {
    std::string_view dictionary;  // a sub-dictionary key of PropertyKeys.hpp ("{Exif}", …)
    std::string_view entry;       // the entry inside it (PropertyKeys.hpp)
    std::string_view exiv2Key;    // "Exif.Photo.ExposureTime", "Iptc.Application2.Keywords", …
    ValueKind kind;
    std::uint8_t use;
};

// Every EXIF/IPTC/XMP-backed entry, in the order described above.
std::span<const MappingEntry> metadataMapping();

// "{PNG}" entries kept in PNG text chunks (tEXt/zTXt/iTXt), by keyword.
struct PngTextEntry {
    std::string_view entry;    // key in "{PNG}"
    std::string_view keyword;  // the chunk's keyword
};
std::span<const PngTextEntry> pngTextMapping();

}  // namespace lvp::metadata
