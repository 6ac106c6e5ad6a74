// XMP sidecar files: the "photo.ext.xmp" and "photo.xmp" beside a photo that browsers and RAW
// developers keep their ratings, keywords and titles in, and reading them.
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

// Gives `properties` the rating ("{IPTC}" StarRating), keywords ("{IPTC}" Keywords) and title
// ("{IPTC}" ObjectName) of the photo's sidecars where it has none of its own, the more specific
// sidecar first. True when anything was added.
bool fillFromXmpSidecars(const std::filesystem::path& photo, Dictionary& properties);

}  // namespace lvp
