/*
 * Chooses the phrase by count: zero and one have their own localized texts, and larger counts fill
 * the "%@ photos" template with decimal digits.
 */
#include "library/LVPhotoCount.hpp"

#include "util/Localization.hpp"

namespace lv {

std::string photoCountText(std::size_t count) {
    if (count == 0) return localized("No photos");
    if (count == 1) return localized("1 photo");
    return formatText(localized("%@ photos"), {std::to_string(count)});
}

}  // namespace lv
