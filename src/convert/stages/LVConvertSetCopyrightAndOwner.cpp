// The Set Copyright and Owner stage: one notice and one name into every dictionary that has them.
#include "convert/stages/LVConvertSetCopyrightAndOwner.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "convert/stages/LVStageSupport.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/Localization.hpp"

namespace {

lvp::Value defaultCopyright() {
    return lvp::Value(lv::localized("All rights reserved"));
}

lvp::Value defaultOwner() {
    return lvp::Value(LVConvertSetCopyrightAndOwner::userFullName());
}

}  // namespace

const LVParameterTable& LVConvertSetCopyrightAndOwner::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::string(kCopyright, "copyright", "All rights reserved")
            .computedDefault(&defaultCopyright)
            .label("Copyright"),
        LVStageParameter::string(kOwner, "owner", "").computedDefault(&defaultOwner).label("Owner"),
    };
    return table;
}

// Looks up the account of the real user ID in the password database, with the 16384-byte buffer
// holding the entry's strings. A failed lookup or a missing entry gives an empty string.
std::string LVConvertSetCopyrightAndOwner::userFullName() {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    // The GECOS field is "Full Name,room,phone,…".
    std::string gecos = found->pw_gecos ? found->pw_gecos : "";
    // Keeps the text before the first comma. With no comma, find gives npos and the whole field
    // stays.
    gecos = gecos.substr(0, gecos.find(','));
    if (!gecos.empty()) return gecos;
    return found->pw_name ? found->pw_name : "";
}

bool LVConvertSetCopyrightAndOwner::convertBitmap(LVBitmap&, lvp::Dictionary& metadata,
                                                  const LVConvertItem*, LVError*) {
    if (!isActive()) return true;
    namespace prop = lvp::prop;
    using LVStageSupport::subDictionary;
    // Absent parameters write empty strings, so existing values are still replaced. IPTC receives
    // only the notice and EXIF-aux only the owner.
    const lvp::Value c(copyright().value_or(""));
    const lvp::Value o(owner().value_or(""));
    subDictionary(metadata, prop::kIPTCDictionary).set(prop::iptc::kCopyrightNotice, c);
    lvp::Dictionary& png = subDictionary(metadata, prop::kPNGDictionary);
    png.set(prop::png::kCopyright, c);
    png.set(prop::png::kAuthor, o);
    lvp::Dictionary& tiff = subDictionary(metadata, prop::kTIFFDictionary);
    tiff.set(prop::tiff::kCopyright, c);
    tiff.set(prop::tiff::kArtist, o);
    subDictionary(metadata, prop::kExifAuxDictionary).set(prop::exifAux::kOwnerName, o);
    return true;
}
