// Colour spaces over Little CMS: model, ICC profile, system name, indexed tables; the generic
// spaces; installed-profile discovery.
//
// Identity: spaces are shared as ColorSpaceRef (std::shared_ptr<const ColorSpace>). "The very same
// colour space" means the same pointer; the generic spaces are singletons, so sRGB() == sRGB().
// Threads: a ColorSpace is immutable after creation and safe to share between threads.
// Errors: factories return nullptr when the data cannot be used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/ImageFormat.hpp"
#include "platform/value/Value.hpp"

namespace lvp {

// Numbered as the drawing layer numbers colour models. Archives store these numbers, and so do
// the converter's output settings in the user defaults and presets (0 gray, 1 RGB, 2 CMYK, 3 Lab).
enum class ColorModel : std::int32_t {
    Unknown = -1,
    Monochrome = 0,
    RGB = 1,
    CMYK = 2,
    Lab = 3,
    DeviceN = 4,
    Indexed = 5,
    Pattern = 6,
};

// Colour components of a plain model: 1 gray, 3 RGB and Lab, 4 CMYK; 0 for indexed and the rest.
constexpr int plainModelComponents(ColorModel model) {
    switch (model) {
        case ColorModel::Monochrome:
            return 1;
        case ColorModel::RGB:
            return 3;
        case ColorModel::CMYK:
            return 4;
        case ColorModel::Lab:
            return 3;
        default:
            return 0;
    }
}

// System names of the generic spaces (what archives store under a colour space's name).
namespace ColorSpaceName {
inline constexpr std::string_view kSRGB = "sRGB";
inline constexpr std::string_view kGenericGray = "GenericGray";
inline constexpr std::string_view kGenericRGB = "GenericRGB";
inline constexpr std::string_view kGenericCMYK = "GenericCMYK";
inline constexpr std::string_view kGenericLab = "GenericLab";
inline constexpr std::string_view kLinearSRGB = "LinearSRGB";
}  // namespace ColorSpaceName

class ColorSpace {
  public:
    // Generic spaces: each call returns the same shared object.
    static ColorSpaceRef sRGB();
    static ColorSpaceRef genericGray();  // gray with the sRGB curve, D65
    static ColorSpaceRef genericRGB();   // the generic RGB working space (sRGB primaries)
    static ColorSpaceRef genericCMYK();  // a real CMYK characterisation from the system's profiles
    static ColorSpaceRef genericLab();   // CIE Lab, D50
    static ColorSpaceRef linearSRGB();   // sRGB primaries with a linear tone curve
    // The generic space of a model (gray, RGB, CMYK, Lab); nullptr for other models.
    static ColorSpaceRef genericForModel(ColorModel model);
    // A device space of the model (gray, RGB or CMYK) without an ICC profile; colour management
    // treats it as the generic space of its model. nullptr for other models.
    static ColorSpaceRef device(ColorModel model);

    // From an ICC profile; nullptr when lcms cannot open it or its colour space is not one we
    // model.
    static ColorSpaceRef fromICCData(const Data& icc);
    // By system name (ColorSpaceName); nullptr for unknown names.
    static ColorSpaceRef named(std::string_view name);
    // The description an ICC profile gives itself (English where it has several), without
    // making a colour space of it; empty when lcms cannot open it or it has none.
    static std::string profileDescription(const Data& icc);
    // An indexed space: lastIndex + 1 entries of base->numberOfComponents() bytes each.
    static ColorSpaceRef indexed(ColorSpaceRef base, int lastIndex, const std::uint8_t* table);

    ColorModel model() const { return model_; }
    // Colour components (1 gray, 3 RGB/Lab, 4 CMYK, 1 for indexed).
    std::size_t numberOfComponents() const;
    const std::string& name() const { return name_; }  // system name, or empty
    bool hasICCProfile() const { return !icc_.empty(); }
    const Data& iccData() const { return icc_; }
    std::string description() const;                   // the profile's description, or the name
    ColorSpaceRef baseSpace() const { return base_; }  // indexed only
    const Data& colorTable() const { return table_; }  // indexed only
    int lastIndex() const { return static_cast<int>(tableCount_) - 1; }  // indexed only
    // Gamma estimated from the profile's tone curves; 0 when it cannot be estimated.
    double estimateGamma() const;

    // The lcms profile handle (cmsHPROFILE), opened lazily; nullptr for indexed spaces.
    // Only for code in src/platform that talks to lcms.
    void* lcmsProfile() const;

    ~ColorSpace();
    ColorSpace(const ColorSpace&) = delete;
    ColorSpace& operator=(const ColorSpace&) = delete;

    struct Private;

  private:
    ColorSpace() = default;
    ColorModel model_ = ColorModel::Unknown;
    std::string name_;
    Data icc_;
    ColorSpaceRef base_;
    Data table_;
    std::size_t tableCount_ = 0;
    mutable void* profile_ = nullptr;
    friend struct Private;
};

// An ICC profile found in the freedesktop locations.
struct InstalledProfile {
    std::filesystem::path path;
    std::string description;
    std::string profileClass;    // "mntr", "prtr", "scnr", "spac", "abst", "link", "nmcl"
    std::string dataColorSpace;  // "RGB ", "GRAY", "CMYK", "Lab ", …
};

// Profiles in /usr/share/color/icc, ~/.local/share/icc and ~/.color/icc (recursively), sorted by
// description; unreadable files are skipped.
std::vector<InstalledProfile> installedProfiles();

}  // namespace lvp
