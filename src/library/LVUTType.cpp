// The type-identifier registry: one shared object per identifier, over the platform's type table.
#include "library/LVUTType.hpp"

#include <unordered_map>

#include "platform/imageio/TypeIdentifiers.hpp"

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, LVUTType::Ref> types;
    Registry() { types.reserve(256); }
};

// Built on the first call and shared by every later one; C++ makes the initialization of a
// function-local static thread-safe, so two first callers still get one registry.
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

LVUTType::LVUTType(std::string identifier)
    : identifier_(std::move(identifier)),
      description_(lvp::typeDescription(identifier_)),
      extensions_(lvp::typeExtensions(identifier_)) {
    // The description falls back to the identifier; each extension but the last is followed by ",
    // " and the last closes the parenthesis, so "JPEG image" with jpg and jpeg gives "JPEG image
    // (jpg, jpeg)".
    displayDescription_ = description_.empty() ? identifier_ : description_;
    if (!extensions_.empty()) {
        displayDescription_ += " (";
        for (std::size_t i = 0; i < extensions_.size(); ++i)
            displayDescription_ += extensions_[i] + (i + 1 < extensions_.size() ? ", " : ")");
    }
}

// Lookup and creation happen under one lock, so two threads asking for a new identifier at once
// get the same object. When the platform lookup yields an empty identifier, typeForPath and
// typeForExtension get nullptr from the check below.
LVUTType::Ref LVUTType::typeWithIdentifier(std::string_view identifier) {
    if (identifier.empty()) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.types.find(std::string(identifier));
    if (it != r.types.end()) return it->second;
    // Built with new because the constructor is private, which std::make_shared could not reach.
    Ref type(new LVUTType(std::string(identifier)));
    r.types.emplace(type->identifier_, type);
    return type;
}

LVUTType::Ref LVUTType::typeForPath(const std::filesystem::path& path) {
    return typeWithIdentifier(lvp::typeForFile(path));
}

LVUTType::Ref LVUTType::typeForExtension(std::string_view extension) {
    return typeWithIdentifier(lvp::typeForExtension(extension));
}

// Only identifiers already requested through typeWithIdentifier are in the registry, so a type the
// platform table knows but nobody has asked for is never in this set.
std::set<std::string> LVUTType::allowedTypeIdentifiers() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::set<std::string> out;
    for (const auto& [identifier, type] : r.types)
        if (type->isAvailable()) out.insert(identifier);
    return out;
}

std::vector<LVUTType::Ref> LVUTType::typesContainer() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<Ref> out;
    out.reserve(r.types.size());
    for (const auto& entry : r.types) out.push_back(entry.second);
    return out;
}

bool LVUTType::comformsToType(const LVUTType& other) const {
    return comformsToIdentifier(other.identifier_);
}

bool LVUTType::comformsToIdentifier(std::string_view identifier) const {
    return lvp::typeConformsTo(identifier_, identifier);
}
