// The image type sets, the per-format tests and the user's type switches.
#include "library/LVResourceManager.hpp"

#include <algorithm>
#include <set>

#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
#include "util/Strings.hpp"

namespace {

namespace T = lvp::UTType;

// Built from the decodable identifiers, so every RAW identifier is also an image identifier.
// std::less<> lets lookups take a string_view without making a string.
struct TypeSets {
    std::set<std::string, std::less<>> image;
    std::set<std::string, std::less<>> raw;
    TypeSets() {
        for (const std::string& id : lvp::decodableTypeIdentifiers()) {
            image.insert(id);
            if (lvp::isRawImageType(id)) raw.insert(id);
        }
    }
};

const TypeSets& typeSets() {
    // A function-local static is built on the first call, and C++ runs that initialization once
    // even when threads reach it together; later calls only read it.
    static const TypeSets sets;
    return sets;
}

}  // namespace

bool LVResourceManager::isImageType(std::string_view identifier) {
    return typeSets().image.contains(identifier);
}

bool LVResourceManager::isRAWImageType(std::string_view identifier) {
    return typeSets().raw.contains(identifier);
}

bool LVResourceManager::isJPEGImageType(std::string_view identifier) {
    return identifier == T::kJPEG;
}
bool LVResourceManager::isBMPImageType(std::string_view identifier) {
    return identifier == T::kBMP;
}
bool LVResourceManager::isGIFImageType(std::string_view identifier) {
    return identifier == T::kGIF;
}
bool LVResourceManager::isJPEG2000ImageType(std::string_view identifier) {
    return identifier == T::kJPEG2000;
}
bool LVResourceManager::isPDFImageType(std::string_view identifier) {
    return identifier == T::kPDF;
}
bool LVResourceManager::isPNGImageType(std::string_view identifier) {
    return identifier == T::kPNG;
}
bool LVResourceManager::isTIFFImageType(std::string_view identifier) {
    return identifier == T::kTIFF;
}

const std::vector<LVUTType::Ref>& LVResourceManager::availableFileTypes() {
    // Filled from the identifier set in identifier order; stable_sort keeps that order among types
    // with equal descriptions.
    static const std::vector<LVUTType::Ref> types = [] {
        std::vector<LVUTType::Ref> out;
        for (const std::string& id : typeSets().image)
            out.push_back(LVUTType::typeWithIdentifier(id));
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return lv::compareString(a->typeDescription(), b->typeDescription()) < 0;
        });
        return out;
    }();
    return types;
}

void LVResourceManager::applyUndesirableFileTypes(const lvp::UserDefaults& defaults) {
    std::set<std::string, std::less<>> off;
    // Entries that are not strings are skipped; listed identifiers with no available type change
    // nothing.
    for (const lvp::Value& v : defaults.array(kLVUndesirableFileTypesKey))
        if (const std::string* s = v.string()) off.insert(*s);
    for (const auto& type : availableFileTypes())
        type->setAvailable(!off.contains(type->typeIdentifier()));
}

void LVResourceManager::storeUndesirableFileTypes(lvp::UserDefaults& defaults) {
    lvp::Array off;
    for (const auto& type : availableFileTypes())
        if (!type->isAvailable()) off.emplace_back(type->typeIdentifier());
    // Replaces the whole setting, so identifiers of types not available here drop out of it.
    defaults.set(kLVUndesirableFileTypesKey, lvp::Value(std::move(off)));
}
