// The capture date of a photo, read from its image properties: the one reading that the photo
// list, the renamer, the watermark and the date actions share, so a photo has one date wherever
// it is shown, named or changed.
//
// The first of these that reads as a date:
//   1. {Exif} DateTimeOriginal
//   2. {XMP} DateCreated (photoshop:DateCreated: when the picture was taken, as scanning software
//      and XMP-only tools record it)
//   3. {IPTC} DateCreated with TimeCreated (a date alone is its midnight)
//   4. {XMP} CreateDate (xmp:CreateDate)
//   5. {Exif} DateTimeDigitized
//   6. {TIFF} DateTime (EXIF's ModifyDate: when the file was last changed)
// Every date is the wall-clock time the file states (lv::dateFromExifString, lv::dateFromIsoText):
// a zone offset written with it (in the ISO text, or EXIF's OffsetTimeOriginal, OffsetTimeDigitized
// and OffsetTime beside the EXIF dates) is kept beside the date and never moves it, so a photo gets
// the same name, day and hour on every machine. Entries of the wrong type or that do not parse are
// passed over.
//
// A photo without any of them is dated by its file (photoDate): the file's creation date, else
// its modification date, marked as such wherever the date is shown as a capture date.
// Threads: pure, thread-safe.
#pragma once

#include <optional>

#include "platform/value/Value.hpp"
#include "util/Dates.hpp"

namespace lv {

// `properties` has the shape lvp::ImageSource gives (sub-dictionaries "{Exif}", "{TIFF}" …).
// The date with the zone offset written beside it.
std::optional<WrittenDate> writtenCaptureDate(const lvp::Dictionary& properties);
std::optional<lvp::Date> captureDate(const lvp::Dictionary& properties);

// Where a photo's date comes from.
enum class PhotoDateSource { Capture, FileCreation, FileModification };

struct PhotoDate {
    lvp::Date date;
    PhotoDateSource source;
    bool isFileDate() const { return source != PhotoDateSource::Capture; }
};

// The one rule for the date of a photo: its capture date, else the file's creation date, else
// its modification date; nullopt when none is known.
std::optional<PhotoDate> photoDate(const std::optional<lvp::Date>& capture,
                                   const std::optional<lvp::Date>& fileCreated,
                                   const std::optional<lvp::Date>& fileModified);

}  // namespace lv
