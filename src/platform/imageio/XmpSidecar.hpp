// XMP sidecar files: the "photo.ext.xmp" and "photo.xmp" beside a photo that browsers and RAW
// developers keep their ratings, labels, keywords and titles in, and reading them.
//
// A photo's sidecars are looked up by name only (no folder scan): "name.ext.xmp" first (it can
// belong to this file alone), then "name.xmp" (shared by a RAW+JPEG pair); the "xmp" may be in
// any case ("IMG_0001.XMP"), the photo's own name is matched exactly.
// Errors: unreadable or malformed sidecars read as nothing; a sidecar never fails a conversion.
// Threads: no shared state.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/value/Value.hpp"

namespace lvp {

// The sidecars of `photo` that exist, the more specific first.
std::vector<std::filesystem::path> xmpSidecarsOf(const std::filesystem::path& photo);

// The mapped entries (MetadataMapping.hpp) of one sidecar; nullopt when it cannot be read, no
// entries when it is no well-formed XMP. Sidecars above 16 MiB are not read.
std::optional<Dictionary> readXmpSidecar(const std::filesystem::path& sidecar);

// What the photo's sidecars say of the marks people set while sorting photos: the rating
// ("{IPTC}" StarRating, from xmp:Rating), the keywords ("{IPTC}" Keywords, from dc:subject) and
// the colour label ("{XMP}" Label, from xmp:Label), each from the more specific sidecar that has
// it; nullopt when the photo has no sidecar that reads. The title ("{IPTC}" ObjectName) comes too.
std::optional<Dictionary> xmpSidecarMarks(const std::filesystem::path& photo);

// Puts the sidecars' marks into `properties` over the photo's own (the sidecar is where browsers
// and culling keep them without touching the photo); the title only where the photo has none.
// True when anything was added or replaced.
bool applyXmpSidecars(const std::filesystem::path& photo, Dictionary& properties);

}  // namespace lvp
