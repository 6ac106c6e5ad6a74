// LVCompanionSelection: which companions each photo of one copy takes along, and where they go —
// its XMP sidecars, and its RAW+JPEG partner with the partner's sidecars unless the partner is an
// item of the copy itself (then it is copied as that item and takes its own sidecars). Each
// companion is taken once per selection, by the first photo that asks ("IMG_1.xmp" is shared by a
// RAW and its JPEG). Destinations follow the photo's destination name
// (LVPhotoCompanions::renamedCompanion).
//
// Used by the copy operation as it runs (with each photo's final destination) and by the command
// line's dry run (with the planned ones), so both agree.
// Threads: one thread at a time. Looks at the photos' folders on disk.
#pragma once

#include <filesystem>
#include <set>
#include <vector>

class LVCompanionSelection {
  public:
    struct Companion {
        std::filesystem::path source, destination;
    };

    explicit LVCompanionSelection(const std::vector<std::filesystem::path>& items = {});

    // The companions `photo` takes along when copied to `destination`, now marked as taken.
    std::vector<Companion> take(const std::filesystem::path& photo,
                                const std::filesystem::path& destination);

  private:
    std::set<std::filesystem::path> items_, taken_;
};
