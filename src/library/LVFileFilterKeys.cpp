// LVFile's filter keys: one table of key name → value, never null, for the predicate filter.
#include <cmath>

#include "library/LVFile.hpp"
#include "library/LVResourceManager.hpp"
#include "platform/imageio/OutputFormats.hpp"

namespace {

using V = lvp::Value;
using Values = LVFileInfo::Values;

// A missing date becomes kLVDistantPast, so date keys always yield a value.
V date(const std::optional<lvp::Date>& d) {
    return V(d.value_or(kLVDistantPast));
}

// A missing text becomes the empty string.
V text(const std::optional<std::string>& s) {
    return V(s.value_or(std::string()));
}

// Each table row instantiates its own function from the test function pointer, so that it fits the
// FilterKey value signature.
template <bool (*test)(std::string_view)>
V typeTest(const LVFile& f) {
    const auto type = f.fileType();
    // A file whose type is unknown counts as false for every type test.
    return V(type ? test(*type) : false);
}

V roundedToTenth(const std::optional<double>& v) {
    // For example, 2.8499 becomes 28.499, rounds to 28 and gives 2.8; a missing value gives 0.0.
    return V(v ? std::round(*v * 10) / 10 : 0.0);
}

std::uint64_t truncated(double v) {
    // Casting an out-of-range double is undefined, so zero, negative numbers, NaN and values at or
    // above 1.8e19 (near the uint64 maximum) all become 0.
    return v > 0 && v < 1.8e19 ? static_cast<std::uint64_t>(v) : 0;
}

// ---- Presence: whether the photo has the value a key stands in for ----

template <auto member>
bool hasInfo(const LVFile& f) {
    // One snapshot is loaded, and the chosen optional member is tested through the
    // pointer-to-member template argument.
    const auto snapshot = f.fileInfo().values();
    return ((*snapshot).*member).has_value();
}

// Texts: an empty one is no value either.
template <auto member>
bool hasText(const LVFile& f) {
    const auto snapshot = f.fileInfo().values();
    const std::optional<std::string>& s = (*snapshot).*member;
    return s && !s->empty();
}

bool hasCaptureDate(const LVFile& f) {
    // This counts as present under the same fallback the value function uses, so a photo without a
    // capture date but with a browser item date still has the key.
    return f.captureDate() || f.browserItemDate();
}

// The image's header was read: its size, and with it resolution and layout, are known.
bool hasImageSize(const LVFile& f) {
    const auto v = f.fileInfo().values();
    // A missing dimension, or one that is not positive, counts as no size.
    return v->width.value_or(0) > 0 && v->height.value_or(0) > 0;
}

bool hasFileSize(const LVFile& f) {
    return f.fileSize().has_value();
}
bool hasCreationDate(const LVFile& f) {
    return f.fileCreationDate().has_value();
}
bool hasModificationDate(const LVFile& f) {
    return f.fileModificationDate().has_value();
}

// A key whose value comes from the metadata snapshot alone, present when `present` says so.
#define LV_INFO_KEY(name, present, ...)                       \
    {                                                         \
        name,                                                 \
            [](const LVFile& f) {                             \
                const auto snapshot = f.fileInfo().values();  \
                [[maybe_unused]] const Values& v = *snapshot; \
                return V(__VA_ARGS__);                        \
            },                                                \
            present                                           \
    }

// filterValue scans this array in order and matches by name. Each row gives a name, a value
// function and, for some rows, a presence test.
constexpr LVFile::FilterKey kKeys[] = {
    {"filteredFileName", [](const LVFile& f) { return V(f.fileName()); }},
    // The photo's date (its file's date when it has no capture date), also when the cached one
    // was never computed: a filter on capture dates must not depend on whether the photos were
    // ever grouped by date.
    {"filteredCaptureDate",
     [](const LVFile& f) {
         // The cached capture date is used when it exists. Otherwise browserItemDate() supplies
         // the date, and if both are missing date() turns the result into kLVDistantPast.
         const auto cached = f.captureDate();
         return date(cached ? cached : f.browserItemDate());
     },
     &hasCaptureDate},
    {"filteredIsFlagged", [](const LVFile& f) { return V(f.fileIsFlagged()); }},
    {"filteredIsRejected", [](const LVFile& f) { return V(f.fileIsRejected()); }},
    {"filteredIsMarked", [](const LVFile& f) { return V(f.fileIsMarked()); }},
    {"filteredIsLocked", [](const LVFile& f) { return V(f.fileIsLocked()); }},
    LV_INFO_KEY("filteredRating", nullptr, v.rating.value_or(0)),
    {"filteredLabel", [](const LVFile& f) { return V(f.fileLabel().value_or(0)); }},
    {"filteredKeywords",
     [](const LVFile& f) {
         lvp::Array out;
         // Missing keywords give an empty array. Each keyword is copied into its own Value.
         if (const auto& k = f.fileInfo().values()->keywords)
             for (const std::string& s : *k) out.emplace_back(s);
         return V(std::move(out));
     }},
    {"filteredIsJPEGFile", &typeTest<LVResourceManager::isJPEGImageType>},
    {"filteredIsRAWFile", &typeTest<LVResourceManager::isRAWImageType>},
    {"filteredIsBMPFile", &typeTest<LVResourceManager::isBMPImageType>},
    {"filteredIsGIFFile", &typeTest<LVResourceManager::isGIFImageType>},
    {"filteredIsJPEG2000File", &typeTest<LVResourceManager::isJPEG2000ImageType>},
    {"filteredIsPDFFile", &typeTest<LVResourceManager::isPDFImageType>},
    {"filteredIsPNGFile", &typeTest<LVResourceManager::isPNGImageType>},
    {"filteredIsTIFFFile", &typeTest<LVResourceManager::isTIFFImageType>},
    // The type identifier, for the file-type rows of the other output formats.
    {"filteredFileType", [](const LVFile& f) { return V(f.fileType().value_or(std::string())); }},
    {"filteredFileSize", [](const LVFile& f) { return V(f.fileSize().value_or(0)); }, &hasFileSize},
    {"filteredFileCreationDate", [](const LVFile& f) { return date(f.fileCreationDate()); },
     &hasCreationDate},
    {"filteredFileModificationDate", [](const LVFile& f) { return date(f.fileModificationDate()); },
     &hasModificationDate},
    {"filteredParentFolderName",
     [](const LVFile& f) {
         const std::string folder = f.folderPath();
         const std::size_t slash = folder.rfind('/');
         // The root case is needed because rfind finds the slash at index 0, and substr(1) would
         // return an empty name. For example, "/Users/a/Photos" gives "Photos", and a path with no
         // slash is returned whole.
         if (folder == "/") return V("/");
         return V(slash == std::string::npos ? folder : folder.substr(slash + 1));
     }},
    LV_INFO_KEY("filteredImageWidth", &hasImageSize, truncated(v.imageSizeRotated().first)),
    LV_INFO_KEY("filteredImageHeight", &hasImageSize, truncated(v.imageSizeRotated().second)),
    LV_INFO_KEY("filteredCanvasFormat", &hasImageSize,
                [&] {
                    auto [w, h] = v.imageSizeRotated();
                    // The format is 2 for square, 1 when the image is taller than wide, and 0
                    // otherwise. For example, a rotated size of 3000×4000 gives 1.
                    return std::int64_t{w == h ? 2 : (h > w ? 1 : 0)};
                }()),
    LV_INFO_KEY("filteredImageDPI", &hasImageSize,
                [&] {
                    const double dpi = v.imageDPIRotated().first;
                    // A resolution of zero, which is also what a missing one reads as here, falls
                    // back to kDefaultResolution.
                    return dpi == 0 ? lvp::kDefaultResolution : dpi;
                }()),
    LV_INFO_KEY("filteredImageColorMode", &hasInfo<&Values::colorModel>,
                v.colorModel.value_or("RGB")),
    LV_INFO_KEY("filteredImageColorDepth", &hasInfo<&Values::depth>, v.depth.value_or(8)),
    LV_INFO_KEY("filteredImageHasAlpha", &hasInfo<&Values::hasAlpha>, v.hasAlpha.value_or(false)),
    LV_INFO_KEY("filteredImageExposureTime", &hasInfo<&Values::exposureTime>,
                v.exposureTime.value_or(0.0)),
    {"filteredImageFNumber",
     [](const LVFile& f) { return roundedToTenth(f.fileInfo().values()->FNumber); },
     &hasInfo<&Values::FNumber>},
    {"filteredImageFocalLength",
     [](const LVFile& f) { return roundedToTenth(f.fileInfo().values()->focalLength); },
     &hasInfo<&Values::focalLength>},
    LV_INFO_KEY("filteredImageISOSpeedRating", &hasInfo<&Values::ISOSpeedRating>,
                v.ISOSpeedRating.value_or(0.0)),
    LV_INFO_KEY("filteredImageIsFlashFired", &hasInfo<&Values::flash>,
                (v.flash.value_or(0) & 1) != 0),
    {"filteredEditingSoftware",
     [](const LVFile& f) { return text(f.fileInfo().values()->editingSoftware); },
     &hasText<&Values::editingSoftware>},
    {"filteredCameraMaker",
     [](const LVFile& f) { return text(f.fileInfo().values()->cameraMaker); },
     &hasText<&Values::cameraMaker>},
    {"filteredCameraModel",
     [](const LVFile& f) { return text(f.fileInfo().values()->cameraModel); },
     &hasText<&Values::cameraModel>},
    {"filteredCameraLensModel",
     [](const LVFile& f) { return text(f.fileInfo().values()->cameraLensModel); },
     &hasText<&Values::cameraLensModel>},
    {"filteredProfileName",
     [](const LVFile& f) { return text(f.fileInfo().values()->profileName); },
     &hasText<&Values::profileName>},
    {"filteredCopyright", [](const LVFile& f) { return text(f.fileInfo().values()->copyright); },
     &hasText<&Values::copyright>},
    {"filteredOwner", [](const LVFile& f) { return text(f.fileInfo().values()->owner); },
     &hasText<&Values::owner>},
};

#undef LV_INFO_KEY

}  // namespace

std::span<const LVFile::FilterKey> LVFile::filterKeys() {
    // The span views the namespace-level static array, so it stays valid for the life of the
    // program.
    return kKeys;
}

lvp::Value LVFile::filterValue(std::string_view key) const {
    for (const FilterKey& k : kKeys)
        if (k.name == key) return k.value(*this);
    // An unknown key returns a default-constructed Value.
    return {};
}
