#include "ui/shell/LVPhotoCountText.hpp"

#include "util/Localization.hpp"

std::string LVPhotoCountText::text(std::size_t shown, std::size_t selected) {
    if (selected > 0)
        return lv::formatText(lv::localized("%@ of %@ selected"),
                              {std::to_string(selected), std::to_string(shown)});
    if (shown == 0) return lv::localized("No photos");
    if (shown == 1) return lv::localized("1 photo");
    return lv::formatText(lv::localized("%@ photos"), {std::to_string(shown)});
}
