/*
 * With a selection the text reads "n of m selected"; without one it is the plain count of the
 * photos shown.
 */
#include "ui/shell/LVPhotoCountText.hpp"

#include "library/LVPhotoCount.hpp"
#include "util/Localization.hpp"

std::string LVPhotoCountText::text(std::size_t shown, std::size_t selected) {
    if (selected > 0)
        return lv::formatText(lv::localized("%@ of %@ selected"),
                              {std::to_string(selected), std::to_string(shown)});
    return lv::photoCountText(shown);
}
