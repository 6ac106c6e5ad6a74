// The metadata groups: their names, the table that puts each tag into one, and the policy's
// command-line and archive forms.
#include "platform/imageio/MetadataPolicy.hpp"

#include <algorithm>
#include <iterator>

namespace lvp {

namespace {

using G = MetadataGroup;

constexpr MetadataGroupName kNames[] = {
    {G::Location, "gps"},          {G::Camera, "camera"}, {G::MakerNotes, "makernotes"},
    {G::Dates, "dates"},           {G::Author, "author"}, {G::Keywords, "keywords"},
    {G::Thumbnails, "thumbnails"}, {G::Other, "other"},   {G::Profile, "icc"},
};

// Exact keys first, then prefixes; the first row that matches decides. Rows for the structural
// EXIF tags come before the "Exif.Photo." prefix so that removing the camera facts keeps a valid
// EXIF IFD.
struct KeyRow {
    // The group's text: the exiv2 key itself, or only its start when `prefix` is set.
    std::string_view key;
    // When true, any key beginning with `key` matches ("Xmp.plus." covers every Xmp.plus
    // property); when false, only an equal key does.
    bool prefix;
    G group;
};

// Order decides the group, because metadataGroupOfKey returns at the first match.
// "Exif.Photo.DateTimeOriginal" reaches Dates and "Exif.Photo.ColorSpace" reaches Other before the
// "Exif.Photo." prefix sends the rest to Camera. A row placed after a prefix row that already
// covers its key is never reached.
constexpr KeyRow kKeys[] = {
    // Location.
    {"Exif.GPSInfo.", true, G::Location},
    {"Xmp.exif.GPS", true, G::Location},
    // Maker notes.
    {"Exif.Photo.MakerNote", false, G::MakerNotes},
    {"Exif.MakerNote.", true, G::MakerNotes},
    // Thumbnails.
    {"Exif.Thumbnail.", true, G::Thumbnails},
    {"Xmp.xmp.Thumbnails", true, G::Thumbnails},
    {"Xmp.xmpGImg.", true, G::Thumbnails},
    // Capture and modification dates.
    {"Exif.Image.DateTime", false, G::Dates},
    {"Exif.Image.DateTimeOriginal", false, G::Dates},
    {"Exif.Photo.DateTimeOriginal", false, G::Dates},
    {"Exif.Photo.DateTimeDigitized", false, G::Dates},
    {"Exif.Photo.OffsetTime", true, G::Dates},
    {"Exif.Photo.SubSecTime", true, G::Dates},
    {"Iptc.Application2.DateCreated", false, G::Dates},
    {"Iptc.Application2.TimeCreated", false, G::Dates},
    {"Iptc.Application2.DigitizationDate", false, G::Dates},
    {"Iptc.Application2.DigitizationTime", false, G::Dates},
    {"Xmp.exif.DateTimeOriginal", false, G::Dates},
    {"Xmp.exif.DateTimeDigitized", false, G::Dates},
    {"Xmp.xmp.CreateDate", false, G::Dates},
    {"Xmp.xmp.ModifyDate", false, G::Dates},
    {"Xmp.xmp.MetadataDate", false, G::Dates},
    {"Xmp.photoshop.DateCreated", false, G::Dates},
    {"Xmp.tiff.DateTime", false, G::Dates},
    {"Png.Creation Time", false, G::Dates},
    // Authorship and rights.
    {"Exif.Image.Artist", false, G::Author},
    {"Exif.Image.Copyright", false, G::Author},
    {"Exif.Image.XPAuthor", false, G::Author},
    {"Iptc.Application2.Byline", true, G::Author},  // Byline, BylineTitle
    {"Iptc.Application2.Credit", false, G::Author},
    {"Iptc.Application2.Source", false, G::Author},
    {"Iptc.Application2.Copyright", false, G::Author},
    {"Iptc.Application2.Contact", false, G::Author},
    {"Iptc.Application2.Writer", false, G::Author},
    {"Xmp.dc.creator", false, G::Author},
    {"Xmp.dc.rights", false, G::Author},
    {"Xmp.dc.publisher", false, G::Author},
    {"Xmp.dc.contributor", false, G::Author},
    {"Xmp.xmpRights.", true, G::Author},
    {"Xmp.photoshop.Credit", false, G::Author},
    {"Xmp.photoshop.Source", false, G::Author},
    {"Xmp.photoshop.AuthorsPosition", false, G::Author},
    {"Xmp.photoshop.CaptionWriter", false, G::Author},
    {"Xmp.iptc.CreatorContactInfo", true, G::Author},
    {"Xmp.plus.", true, G::Author},
    {"Png.Author", false, G::Author},
    {"Png.Copyright", false, G::Author},
    // Keywords, categories, rating, label.
    {"Exif.Image.XPKeywords", false, G::Keywords},
    {"Exif.Image.Rating", true, G::Keywords},  // Rating, RatingPercent
    {"Iptc.Application2.Keywords", false, G::Keywords},
    {"Iptc.Application2.Category", false, G::Keywords},
    {"Iptc.Application2.SuppCategory", false, G::Keywords},
    {"Iptc.Application2.Subject", false, G::Keywords},
    {"Xmp.dc.subject", false, G::Keywords},
    {"Xmp.xmp.Rating", false, G::Keywords},
    {"Xmp.xmp.Label", false, G::Keywords},
    {"Xmp.MicrosoftPhoto.Rating", false, G::Keywords},
    {"Xmp.photoshop.Category", false, G::Keywords},
    {"Xmp.photoshop.SupplementalCategories", false, G::Keywords},
    {"Xmp.lr.hierarchicalSubject", false, G::Keywords},
    {"Xmp.digiKam.TagsList", false, G::Keywords},
    {"Xmp.mediapro.CatalogSets", false, G::Keywords},
    // What a reader needs to read the EXIF IFD at all, and text the photographer wrote.
    {"Exif.Photo.ExifVersion", false, G::Other},
    {"Exif.Photo.FlashpixVersion", false, G::Other},
    {"Exif.Photo.ColorSpace", false, G::Other},
    {"Exif.Photo.PixelXDimension", false, G::Other},
    {"Exif.Photo.PixelYDimension", false, G::Other},
    {"Exif.Photo.ComponentsConfiguration", false, G::Other},
    {"Exif.Photo.InteroperabilityTag", false, G::Other},
    {"Exif.Photo.UserComment", false, G::Other},
    {"Exif.Photo.ImageUniqueID", false, G::Other},
    {"Exif.Photo.Gamma", false, G::Other},
    {"Xmp.exif.ExifVersion", false, G::Other},
    {"Xmp.exif.FlashpixVersion", false, G::Other},
    {"Xmp.exif.ColorSpace", false, G::Other},
    {"Xmp.exif.PixelXDimension", false, G::Other},
    {"Xmp.exif.PixelYDimension", false, G::Other},
    {"Xmp.exif.ComponentsConfiguration", false, G::Other},
    {"Xmp.exif.UserComment", false, G::Other},
    {"Xmp.exif.ImageUniqueID", false, G::Other},
    // Camera, lens and how the picture was taken.
    {"Exif.Image.Make", false, G::Camera},
    {"Exif.Image.Model", false, G::Camera},
    {"Exif.Image.UniqueCameraModel", false, G::Camera},
    {"Exif.Image.CameraSerialNumber", false, G::Camera},
    {"Exif.Image.LensInfo", false, G::Camera},
    {"Exif.Photo.", true, G::Camera},
    {"Xmp.tiff.Make", false, G::Camera},
    {"Xmp.tiff.Model", false, G::Camera},
    {"Xmp.exif.", true, G::Camera},
    {"Xmp.exifEX.", true, G::Camera},
    {"Xmp.aux.", true, G::Camera},
    // exiv2's look-ups in the makers' notes (MetadataMapping.hpp).
    {"Maker.", true, G::MakerNotes},
};

// EXIF groups outside IFD0 and the EXIF, GPS, interoperability and thumbnail IFDs hold a maker
// note's fields (exiv2 names them after the maker: Exif.Canon.*, Exif.Nikon3.*, …).
bool isMakerNoteGroup(std::string_view key) {
    // IPTC, XMP and "Png." keys are never maker-note fields here; they fall through to Other in
    // metadataGroupOfKey.
    if (!key.starts_with("Exif.")) return false;
    const std::string_view rest = key.substr(5);
    // Takes the group name between the first two dots: "Exif.Canon.OwnerName" gives "Canon". With
    // no second dot, find returns npos and the whole rest is the group.
    const std::string_view group = rest.substr(0, rest.find('.'));
    // "Sub" names match as prefixes, so any group beginning "SubImage" or "SubThumb" ("SubImage2")
    // counts as standard. Every other name must match exactly.
    for (std::string_view standard : {"Image", "Photo", "GPSInfo", "Iop", "Thumbnail", "Image2",
                                      "Image3", "SubImage", "SubThumb", "MpfInfo"})
        if (group == standard || (standard.starts_with("Sub") && group.starts_with(standard)))
            return false;
    // Any other EXIF group, such as "Canon" or "Nikon3", is taken for a maker note's fields.
    return true;
}

// Only spaces and tabs at either end are removed, so " gps " matches "gps". A word that is empty
// or all blanks stays empty and names no group.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::span<const MetadataGroupName> metadataGroupNames() {
    return kNames;
}

// A linear walk of kKeys, then the maker-note test only when no row matched.
// "Exif.Canon.OwnerName" gives MakerNotes. "Exif.Image.Software" matches no row and is in the
// standard "Image" group, so it gives Other.
MetadataGroup metadataGroupOfKey(std::string_view key) {
    for (const KeyRow& row : kKeys)
        if (row.prefix ? key.starts_with(row.key) : key == row.key) return row.group;
    if (isMakerNoteGroup(key)) return G::MakerNotes;
    return G::Other;
}

std::optional<std::uint32_t> MetadataPolicy::parseGroups(std::string_view list,
                                                         std::string* unknown) {
    // Groups are OR-ed together, so repeated words ("gps,gps") or "all" beside names change
    // nothing.
    std::uint32_t groups = 0;
    while (true) {
        // Worked example: "gps, dates" yields "gps", then the remainder " dates" trimmed to
        // "dates"; the missing comma ends the loop. An empty list or a trailing comma produces an
        // empty word, which fails as unknown.
        const std::size_t comma = list.find(',');
        const std::string_view word = trimmed(list.substr(0, comma));
        // "all" leaves out Profile, so a list must say "all,icc" to cover the profile too.
        if (word == "all") {
            groups |= kAllButProfile;
        } else {
            const auto* it =
                std::find_if(std::begin(kNames), std::end(kNames),
                             [&](const MetadataGroupName& n) { return n.name == word; });
            if (it == std::end(kNames)) {
                // Only the first unknown word is reported, and the groups gathered before it are
                // discarded.
                if (unknown) *unknown = std::string(word);
                return std::nullopt;
            }
            groups |= static_cast<std::uint32_t>(it->group);
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return groups;
}

MetadataPolicy MetadataPolicy::fromStripAndKeep(std::optional<std::uint32_t> strip,
                                                std::optional<std::uint32_t> keep) {
    // Worked examples: strip only removes strip's groups. Keep "gps" alone starts from
    // kAllButProfile and clears Location, removing everything but gps and icc. Neither gives 0,
    // keep all. With both, strip's set loses keep's groups. Keep "icc" alone changes nothing, as
    // Profile is not in kAllButProfile.
    std::uint32_t removed = strip ? *strip : keep ? kAllButProfile : 0;
    if (keep) removed &= ~*keep;
    return {removed};
}

// Walks kNames rather than the bits, so names come out in table order and only named groups
// appear; keep all gives an empty array.
Value MetadataPolicy::archive() const {
    Array names;
    for (const MetadataGroupName& n : kNames)
        if (removes(n.group)) names.emplace_back(std::string(n.name));
    return Value(std::move(names));
}

MetadataPolicy MetadataPolicy::fromArchive(const Value* archive) {
    // Starts at removed 0 (keep all), which is also what a null or non-array archive returns.
    MetadataPolicy policy;
    const Array* names = archive ? archive->array() : nullptr;
    if (!names) return policy;
    for (const Value& v : *names) {
        const std::string* name = v.string();
        // Items that are not strings are skipped. Names matching no row add nothing, so
        // fromArchive(archive()) gives back any policy made of named groups.
        if (!name) continue;
        for (const MetadataGroupName& n : kNames)
            if (n.name == *name) policy.removed |= static_cast<std::uint32_t>(n.group);
    }
    return policy;
}

}  // namespace lvp
