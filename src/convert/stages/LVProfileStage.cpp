// The shared part of the colour-profile stages: installed profiles, the offered list, the chosen
// profile and its name.
#include "convert/stages/LVProfileStage.hpp"

#include <algorithm>

#include "platform/color/StandardColorSpaces.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/foundation/UnicodeText.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/LVPathManager.hpp"
#include "util/Localization.hpp"

namespace {

// ICC profiles are small; anything far larger is not one.
constexpr std::uint64_t kMaxProfileSize = 64u << 20;

}  // namespace

// The values 0 to 4 are what the rendering intent row stores, and they are listed in that order.
std::vector<LVParameterMode> LVProfileStage::renderingIntentModes() {
    return {{0, "Default"},
            {1, "Absolute Colorimetric"},
            {2, "Relative Colorimetric"},
            {3, "Perceptual"},
            {4, "Saturation"}};
}

// The path row has no default, so a new stage reads as having no profile (colorProfileURL gives
// "") until chooseDefaultProfile or the user sets one.
LVStageParameter LVProfileStage::profileParameter(std::size_t index) {
    return LVStageParameter::filePath(index, "colorProfileURL", std::nullopt)
        .label("Profile")
        .hint(LVEditorHint::Profile);
}

LVStageParameter LVProfileStage::renderingIntentParameter(std::size_t index) {
    return LVStageParameter::int32(index, "renderingIntent", 0)
        .label("Rendering intent")
        .modes(renderingIntentModes());
}

LVStageParameter LVProfileStage::blackPointParameter(std::size_t index) {
    return LVStageParameter::boolean(index, "blackPointCompensation", false)
        .label("Black point compensation");
}

// The shared list is queried only while it is empty, so a system with no installed profiles is
// asked again on every call. The copy returned lets colorProfiles move entries out without
// touching the shared list.
std::vector<lvp::InstalledProfile> LVProfileStage::systemColorProfiles() {
    // Handed out as copies: a list still empty may be filled by another thread meanwhile.
    static std::mutex lock;
    static std::vector<lvp::InstalledProfile> profiles;
    std::lock_guard<std::mutex> guard(lock);
    if (profiles.empty()) profiles = lvp::installedProfiles();
    return profiles;
}

// The arguments are four-character ICC colour space signatures, so "RGB " and "Lab " keep their
// trailing space. Any model outside 0 to 3, such as a negative one, accepts every space.
bool LVProfileStage::fitsModel(const std::string& space, std::int32_t model) {
    switch (model) {
        case 0:
            return space == "GRAY";
        case 1:
            return space == "RGB ";
        case 2:
            return space == "CMYK";
        case 3:
            return space == "Lab ";
        default:
            return true;
    }
}

bool LVProfileStage::isProfileVisible(const lvp::InstalledProfile& p) const {
    // Without filtering by model, any of the four supported spaces passes.
    const bool space = filtersByTargetModel_
                           ? fitsModel(p.dataColorSpace, targetColorModel())
                           : (p.dataColorSpace == "GRAY" || p.dataColorSpace == "RGB " ||
                              p.dataColorSpace == "CMYK" || p.dataColorSpace == "Lab ");
    // These are the four ICC profile class signatures offered. A profile with an empty description
    // is hidden, since it would show a blank label.
    const bool kind = p.profileClass == "abst" || p.profileClass == "mntr" ||
                      p.profileClass == "scnr" || p.profileClass == "prtr";
    return space && kind && !p.description.empty();
}

std::vector<lvp::InstalledProfile> LVProfileStage::colorProfiles() const {
    std::vector<lvp::InstalledProfile> out;
    // This moves from the temporary copy returned by systemColorProfiles, not from the cached
    // list.
    for (lvp::InstalledProfile& p : systemColorProfiles())
        if (isProfileVisible(p)) out.push_back(std::move(p));
    // A stable sort keeps the installed order among descriptions that differ only in case.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return lvp::foldCase(a.description) < lvp::foldCase(b.description);
    });
    return out;
}

std::string LVProfileStage::profileNameAtIndex(std::size_t index) const {
    // The sorted list is rebuilt on each call. An index from numberOfProfiles matches only while
    // the installed profiles and the target model stay the same. An index out of range gives "".
    std::vector<lvp::InstalledProfile> list = colorProfiles();
    return index < list.size() ? list[index].description : std::string();
}

std::string LVProfileStage::profileURLAtIndex(std::size_t index) const {
    std::vector<lvp::InstalledProfile> list = colorProfiles();
    return index < list.size() ? list[index].path.string() : std::string();
}

std::string LVProfileStage::colorProfileURL() const {
    // A parameter that is absent reads the same as an empty path.
    return string(urlParameter_).value_or(std::string());
}

std::vector<LVProfileStage::Choice> LVProfileStage::profileChoices() const {
    std::vector<Choice> out;
    const std::int32_t model = targetColorModel();
    // The standard spaces are offered when the stage does not filter, for model 1 (RGB in
    // fitsModel), or for a negative model. A standard space whose file cannot be written is left
    // out.
    if (!filtersByTargetModel_ || model == 1 || model < 0)
        for (std::string_view name : lvp::standardColorSpaceNames())
            if (auto file = standardProfileFile(name))
                out.push_back({lvp::standardColorSpace(name)->description(), file->string()});
    for (const lvp::InstalledProfile& p : colorProfiles())
        out.push_back({p.description, p.path.string()});
    // Repeated descriptions get the file's name, then its folder too, then its whole path.
    auto named = [](const std::string& path, int detail) {
        const std::filesystem::path p(path);
        if (detail == 1) return p.filename().string();
        if (detail == 2) return (p.parent_path().filename() / p.filename()).string();
        return path;
    };
    // The labels are kept apart from out, so each round adds its suffix to the plain description,
    // not to the last round's label.
    std::vector<std::string> labels(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) labels[i] = out[i].label;
    // Take two "sRGB" entries at /a/x/srgb.icc and /b/y/srgb.icc. Round 1 gives "sRGB (srgb.icc)"
    // twice, which is still repeated. Round 2 gives "sRGB (x/srgb.icc)" and "sRGB (y/srgb.icc)",
    // and round 3 finds no repeats and stops. Labels already unique keep the suffix of the round
    // that made them unique. Identical paths stay repeated after round 3.
    for (int detail = 1; detail <= 3; ++detail) {
        std::vector<std::string> next = labels;
        bool repeated = false;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (std::count(labels.begin(), labels.end(), labels[i]) > 1) {
                next[i] = out[i].label + " (" + named(out[i].path, detail) + ")";
                repeated = true;
            }
        if (!repeated) break;
        labels = std::move(next);
    }
    for (std::size_t i = 0; i < out.size(); ++i) out[i].label = labels[i];
    return out;
}

void LVProfileStage::chooseDefaultProfile() {
    // Only an unset or empty choice is filled. If the sRGB file cannot be written, the stage keeps
    // no profile.
    if (!colorProfileURL().empty()) return;
    if (auto file = standardProfileFile("srgb")) setColorProfileURL(file->string());
}

void LVProfileStage::setColorProfileURL(std::optional<std::string> path) {
    // nullopt stores an empty lvp::Value, which clears the choice.
    setParameter(urlParameter_, path ? lvp::Value(*path) : lvp::Value());
}

// The result is cached by path. A failed open is cached as well (opened_ set, profile_ null), so
// an unreadable file is not read again until the path changes or differs. The path is read before
// the lock is taken.
lvp::ColorSpaceRef LVProfileStage::colorProfile() const {
    const std::string path = colorProfileURL();
    std::lock_guard<std::mutex> guard(lock_);
    if (opened_ && openedPath_ == path) return profile_;
    opened_ = true;
    openedPath_ = path;
    profile_.reset();
    if (path.empty()) return nullptr;
    // When the bytes are too large, unreadable or give no colour space, profile_ stays null.
    if (std::optional<std::vector<std::uint8_t>> data =
            lvp::readFileContents(path, nullptr, kMaxProfileSize))
        profile_ = lvp::ColorSpace::fromICCData(*data);
    return profile_;
}

// The file is read again only after a failure. This tells a missing or unreadable file, which gets
// the read error's reason, from bytes that open as no profile.
bool LVProfileStage::checkColorProfile(LVError* error) const {
    if (colorProfile()) return true;
    const std::string path = colorProfileURL();
    std::string reason;
    if (path.empty()) {
        return LVError::fill(
            error, LVErrorDomain, LVErrorCode::kStageFailed,
            lv::formatText(lv::localized("The action “%@” needs a colour profile."), {stageName()}),
            lv::localized("No colour profile is chosen."),
            lv::localized("Choose an installed profile or the path of an ICC profile file."));
    } else {
        LVError readError;
        if (!lvp::readFileContents(path, &readError, kMaxProfileSize))
            reason =
                readError.failureReason.empty() ? readError.description : readError.failureReason;
        else
            reason = lv::localized("It is no ICC profile of a grey, RGB, CMYK or Lab space.");
    }
    return LVError::fill(
        error, LVErrorDomain, LVErrorCode::kStageFailed,
        lv::formatText(lv::localized("The colour profile “%@” cannot be used."), {path}), reason,
        lv::localized("Choose an installed profile or the path of an ICC profile file."));
}

std::string LVProfileStage::colorProfileName() const {
    lvp::ColorSpaceRef profile = colorProfile();
    if (!profile) return lv::localized("No profile");
    std::string description = profile->description();
    if (!description.empty()) return description;
    // When the profile has no description, the file stem is used: "/x/MyPrinter.icc" gives
    // "MyPrinter".
    return std::filesystem::path(colorProfileURL()).stem().string();
}

void LVProfileStage::setTargetColorModel(std::int32_t model) {
    // This compares with the old model before the base class stores the new one.
    const bool changed = model != targetColorModel();
    LVConvertStage::setTargetColorModel(model);
    if (!changed || !filtersByTargetModel_) return;
    // A chosen profile of another model is dropped (a profile of the new model is to be chosen);
    // one that fits (restored from a preset of this model) is kept.
    if (!string(urlParameter_)) return;
    lvp::ColorSpaceRef profile = colorProfile();
    // A negative model keeps any profile. For other models, a profile that fails to open also
    // counts as not fitting and is cleared.
    if (model < 0 || (profile && static_cast<std::int32_t>(profile->model()) == model)) return;
    setColorProfileURL(std::nullopt);
}

std::optional<std::filesystem::path> LVProfileStage::standardProfileFile(std::string_view name,
                                                                         LVError* error) {
    // An unknown name fills the error and gives nullopt, without touching the disk.
    const lvp::ColorSpaceRef space = lvp::standardColorSpace(name);
    if (!space) {
        LVError::fill(error, LVErrorDomain, LVErrorCode::kStageFailed,
                      lv::formatText(lv::localized("“%@” names no standard colour space."),
                                     {std::string(name)}));
        return std::nullopt;
    }
    const std::filesystem::path file =
        LVPathManager::defaultManager().cachesFolder() / "profiles" / (std::string(name) + ".icc");
    // Written again only when its bytes differ (a file damaged or from another version).
    if (std::optional<std::vector<std::uint8_t>> existing =
            lvp::readFileContents(file, nullptr, kMaxProfileSize);
        existing && *existing == space->iccData())
        return file;
    std::error_code ec;
    // A directory error is ignored here. If the folder is still missing, the atomic write fails
    // and reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    LVError writeError;
    if (!lvp::writeFileAtomically(file, space->iccData(), &writeError)) {
        // The write error is copied only when the caller asked for one.
        if (error) *error = writeError;
        return std::nullopt;
    }
    return file;
}

void LVProfileStage::writeProfileName(lvp::Dictionary& metadata) const {
    // This writes the localized "No profile" when the profile cannot be opened.
    metadata.set(lvp::prop::kProfileName, lvp::Value(colorProfileName()));
}
