// LVPhotoCompanions: the files that belong with a photo on disk — its XMP sidecars
// ("name.ext.xmp", "name.xmp") and its RAW+JPEG partner (the same name stem in the same folder,
// one a camera RAW, the other a JPEG or HEIC: lvp::shotLeaders, ShotFiles.hpp) — and the names
// they take when the photo is copied under a new name.
//
// Types come from the extension, not the content: a pair is what the camera wrote side by side,
// and looking at names needs no reading. Stems match exactly (Linux names are case-sensitive);
// extensions in any case.
// Errors: folders that cannot be read give no partner. Threads: no shared state.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

class LVPhotoCompanions {
  public:
    struct Pair {
        std::filesystem::path raw, jpeg;  // `jpeg` may be a HEIC
    };

    static bool isRaw(const std::filesystem::path& file);
    // A JPEG or HEIC, the picture a camera writes beside its RAW.
    static bool isJpeg(const std::filesystem::path& file);

    // The photo's XMP sidecars that exist, the more specific ("name.ext.xmp") first.
    static std::vector<std::filesystem::path> sidecars(const std::filesystem::path& photo);
    // The JPEG of a RAW photo or the RAW of a JPEG, from the photo's folder (sorted by name when
    // there are several, the first wins).
    static std::optional<std::filesystem::path> partner(const std::filesystem::path& photo);
    // Sidecars, the partner and the partner's own sidecars, each once.
    static std::vector<std::filesystem::path> companions(const std::filesystem::path& photo);

    // The RAW+JPEG pairs among `photos`, without touching the disk; each file is in one pair at
    // most, the first JPEG listed for a RAW wins.
    static std::vector<Pair> pairs(const std::vector<std::filesystem::path>& photos);

    // The name `companion` takes when `photo` becomes `renamed`: the part after the photo's name
    // (or its stem) is kept — "IMG_1.CR2.xmp" → "Trip_001.CR2.xmp", "IMG_1.xmp" → "Trip_001.xmp",
    // the partner "IMG_1.JPG" → "Trip_001.JPG" — in `renamed`'s folder. A companion whose name does
    // not start with the photo's stem keeps its own name.
    static std::filesystem::path renamedCompanion(const std::filesystem::path& companion,
                                                  const std::filesystem::path& photo,
                                                  const std::filesystem::path& renamed);
};
