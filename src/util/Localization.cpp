// Catalogue lookup for user-visible texts and "%@" template filling.
#include "util/Localization.hpp"

#include <atomic>

namespace lv {

namespace {

std::atomic<std::shared_ptr<const LocalizationCatalogue>>& currentCatalogue() {
    static std::atomic<std::shared_ptr<const LocalizationCatalogue>> catalogue;
    return catalogue;
}

}  // namespace

std::string localized(std::string_view englishText) {
    // The acquire load pairs with the release store in installLocalizationCatalogue, so a newly
    // installed map is seen fully built. The local shared_ptr keeps this catalogue alive for the
    // whole lookup, even if another thread replaces it meanwhile.
    const auto catalogue = currentCatalogue().load(std::memory_order_acquire);
    if (catalogue) {
        // The key is copied into a std::string because the map is keyed by std::string. A miss
        // falls through to the English text.
        auto it = catalogue->find(std::string(englishText));
        if (it != catalogue->end()) return it->second;
    }
    return std::string(englishText);
}

void installLocalizationCatalogue(std::shared_ptr<const LocalizationCatalogue> catalogue) {
    currentCatalogue().store(std::move(catalogue), std::memory_order_release);
}

std::string formatText(std::string_view format, std::initializer_list<std::string_view> arguments) {
    std::string out;
    out.reserve(format.size() + 16);
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' at the very end, or followed by any other character, is copied as it stands: "50%"
        // stays "50%" and "%d" stays "%d". Arguments left over after the last "%@" are ignored.
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '@') {
                if (next != arguments.end()) out += *next++;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace lv
