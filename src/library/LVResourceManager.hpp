// LVResourceManager: which file types are photos. The set of types we decode, the camera RAW types
// among them, the per-format tests the photo filters use, and the list of types the user can
// switch on and off (with its store under the "UndesirableFileTypes" setting).
//
// Threads: every function may be called from any thread; the sets are built once.
// Errors: none; unknown identifiers fail every test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "library/LVUTType.hpp"

namespace lvp {
class UserDefaults;
}

// The setting that lists the type identifiers the user switched off (array of strings).
inline constexpr std::string_view kLVUndesirableFileTypesKey = "UndesirableFileTypes";

class LVResourceManager {
  public:
    static bool isImageType(std::string_view identifier);
    static bool isRAWImageType(std::string_view identifier);

    // Exact identifier tests: a type that merely conforms does not pass.
    static bool isJPEGImageType(std::string_view identifier);
    static bool isBMPImageType(std::string_view identifier);
    static bool isGIFImageType(std::string_view identifier);
    static bool isJPEG2000ImageType(std::string_view identifier);
    static bool isPDFImageType(std::string_view identifier);
    static bool isPNGImageType(std::string_view identifier);
    static bool isTIFFImageType(std::string_view identifier);

    // One type object per decodable type, sorted by description; built once.
    static const std::vector<LVUTType::Ref>& availableFileTypes();

    // Start-up: switches every available file type on unless the setting lists it.
    static void applyUndesirableFileTypes(const lvp::UserDefaults& defaults);
    // After the user changed switches: stores the identifiers of the available file types that are
    // off, in the sorted order (an empty array when none is off).
    static void storeUndesirableFileTypes(lvp::UserDefaults& defaults);

    LVResourceManager() = delete;
};
