// The ISO speed and the lens that a camera records only in its maker note, worked out as exiftool
// works them out, or not at all: a value that is not the photo's is worse than none.
//
//   ISO    Canon: the camera's ISO setting when it is a number (CameraISO), else the base ISO
//          times the automatic ISO factor (BaseISO × AutoISO / 100, an auto-ISO shot), never the
//          base ISO alone; Kodak: the ISO of the binary maker notes of the DC, DX, CX, LS, V and Z
//          series; Nikon, Pentax, Samsung and Casio: the ISO tag exiv2 decodes, when it reads as
//          a positive number. Settings ("auto") and values in other units are not the ISO.
//   lens   a lens the maker note names in text (Panasonic), or the lens exiv2 names from the
//          maker note's lens code, when the code names one lens (not "none" or "unknown", 0 or
//          65535, nor one of the Pentax codes several lenses share) and the name fits the photo:
//          the focal length it was taken at lies in the name's range, its f-number is not wider
//          than the name's widest, a Canon's lens range is the name's; of exiv2's alternatives ("A
//          | B") the one that fits, none when several do. Else, for a Canon, the lens range as
//          exiftool prints it
//          ("7.1 - 21.3 mm": compacts and lenses no table knows).
// Internal to the imageio module. Errors: never throws; nullopt when nothing fits.
// Threads: pure functions of the decoded EXIF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Exiv2 {
class ExifData;
}  // namespace Exiv2

namespace lvp::imageio {

// `tag` (when given) receives the exiv2 key of the tag the value came from.
std::optional<std::int64_t> makerNoteIso(const Exiv2::ExifData& exif, std::string* tag = nullptr);
std::optional<std::string> makerNoteLens(const Exiv2::ExifData& exif, std::string* tag = nullptr);

// Whether `name` can be the lens of a photo taken at `focalLength` mm with f-number `fNumber`
// (either 0 when unknown), for a camera that reports its lens range as [rangeMin, rangeMax] (0 0
// when it does not): the name must hold a focal length ("24-70mm", "50mm F1.4").
bool lensNameFitsPhoto(std::string_view name, double focalLength, double fNumber,
                       double rangeMin = 0, double rangeMax = 0);

}  // namespace lvp::imageio
