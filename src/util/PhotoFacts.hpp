// The facts people look a photo up by — camera, lens, owner, copyright, title, keywords, capture
// date, rating and colour label — read from its image properties by one set of rules. The photo
// list's snapshot (LVFileInfo), the renamer's items, the watermark's text and `lumivorant info`
// all take them from here, so a photo has one camera, one lens and one owner wherever it is shown,
// named or stamped.
//
//   camera maker, model   {TIFF} Make, Model as written
//   camera                the maker and the model as people name the camera: the model alone when
//                         it names the maker already ("Canon" + "Canon EOS R5", "EASTMAN KODAK
//                         COMPANY" + "KODAK EASYSHARE C330"), else the maker without company
//                         words ("NIKON CORPORATION" → "NIKON") before the model
//   lens                  {ExifAux} LensModel (EXIF LensModel, XMP aux:Lens or exifEX:LensModel,
//                         the lens the maker note names; imageio/MetadataReader.cpp; {Exif}
//                         LensModel where a dictionary made by hand has it), else the lens
//                         information (LensSpecification) as exiftool prints it: "17-35mm f/2.8",
//                         "50mm f/1.8"
//   owner                 {ExifAux} OwnerName, else {TIFF} Artist, else {PNG} Author
//   copyright             {IPTC} CopyrightNotice (else XMP dc:rights), else {TIFF} Copyright,
//                         else {PNG} Copyright
//   title                 {IPTC} ObjectName (else XMP dc:title)
//   keywords              {IPTC} Keywords (XMP dc:subject, else IPTC-IIM)
//   capture date          lv::writtenCaptureDate (util/CaptureDate.hpp), with its zone offset
//   rating                {IPTC} StarRating (XMP xmp:Rating; -1 rejected, 0 to 5)
//   label                 {XMP} Label (xmp:Label) as a colour label: the words of
//                         lv::colorLabelNames() in any case, "Grey" too; another word is label 0
// Empty texts and lists count as absent. The XMP values a sidecar gives win over the photo's own
// (lvp::applyXmpSidecars, run by whoever reads the file) before these rules see them.
// Threads: pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value/Value.hpp"
#include "util/Dates.hpp"

namespace lv {

struct PhotoFacts {
    std::optional<std::string> cameraMaker, cameraModel, camera, lens;
    std::optional<std::string> owner, copyright, title;
    std::optional<std::vector<std::string>> keywords;
    std::optional<WrittenDate> captureDate;
    std::optional<std::int64_t> rating, label;
};

// `properties` has the shape lvp::ImageSource gives (sub-dictionaries "{TIFF}", "{Exif}" …).
PhotoFacts photoFacts(const lvp::Dictionary& properties);

// The rule for `camera` above; nullopt when both are empty.
std::optional<std::string> cameraName(std::string_view maker, std::string_view model);

// LensSpecification's four numbers (shortest and longest focal length, the apertures at each)
// as exiftool prints them; nullopt when they are not four numbers with a focal length.
std::optional<std::string> lensSpecificationText(const lvp::Value& specification);

// The colour labels' words by label number 0…7, as the filter and the list write them: "none",
// "red", "orange", "yellow", "green", "blue", "purple", "gray".
const std::array<std::string_view, 8>& colorLabelNames();
// The label a word names (any case; "grey" too); nullopt for a word that names none.
std::optional<std::int64_t> colorLabelFromName(std::string_view word);

}  // namespace lv
