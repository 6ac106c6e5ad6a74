// The capture date of a photo, read from its image properties: the one reading that the photo
// list, the renamer and the date actions share, so a photo has one date wherever it is shown,
// named or changed.
//
// The first of these that reads as a date:
//   1. {Exif} DateTimeOriginal
//   2. {XMP} DateCreated (photoshop:DateCreated: when the picture was taken, as scanning software
//      and XMP-only tools record it)
//   3. {IPTC} DateCreated with TimeCreated (a time without a zone is local time; a date alone is
//      its midnight)
//   4. {XMP} CreateDate (xmp:CreateDate)
//   5. {Exif} DateTimeDigitized
//   6. {TIFF} DateTime (EXIF's ModifyDate: when the file was last changed)
// EXIF dates as lv::dateFromExifString reads them, XMP and IPTC dates as lv::dateFromIsoText.
// Entries of the wrong type or that do not parse are passed over.
// Threads: pure, thread-safe.
#pragma once

#include <optional>

#include "platform/value/Value.hpp"

namespace lv {

// `properties` has the shape lvp::ImageSource gives (sub-dictionaries "{Exif}", "{TIFF}" …).
std::optional<lvp::Date> captureDate(const lvp::Dictionary& properties);

}  // namespace lv
