// LVImportScreen: the acceptance rules applied to each loaded batch before it joins the photo
// list — minimum photo size, minimum file size, and the file's type as read from its content — and
// the settings they come from.
//
// Minimum photo size: m = "MinImageSize"; T = 16 × ceil(625 m²) pixels; a photo passes when T ≤ 0
// or both its stored width and height are at least T. Minimum file size: s = "MinFileSize" in the
// unit "MinFileSizeUnit" (0 B, 1 KB, 2 MB, 3 GB, 4 TB, decimal); threshold round(s) bytes for unit
// 0, round(s × 1000) × 1000^(u−1) otherwise; s ≤ 0, a unit outside 0..4 or a threshold of 0 let
// every file pass; an absent size counts as 0. Type: the record's fileType (read from the content
// by the update) must be one of the import types.
//
// judge() sorts a loaded record into one of four kinds: a photo; a file that looks like a picture
// but cannot be read (empty, damaged, a format we do not decode, a name that promises an image
// the content does not hold) — the list keeps it, marked, with its reason; a photo of a type the
// settings switch off, or below the minimum sizes — left out; a file that is no picture at all.
//
// A plain value; thread-safe to share once made.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "library/LVFile.hpp"
#include "platform/value/Value.hpp"

namespace lvp {
class UserDefaults;
}

inline constexpr std::string_view kLVMinImageSizeKey = "MinImageSize";
inline constexpr std::string_view kLVMinFileSizeKey = "MinFileSize";
inline constexpr std::string_view kLVMinFileSizeUnitKey = "MinFileSizeUnit";
inline constexpr std::string_view kLVLastFolderImportedKey = "LastFolderImported";

class LVImportScreen {
  public:
    // The registered defaults of the import settings (MinImageSize 0, MinFileSize 0,
    // MinFileSizeUnit 1).
    static lvp::Dictionary registeredDefaults();
    // The rules as the settings say now, importing `importTypes`.
    static LVImportScreen fromDefaults(const lvp::UserDefaults& defaults,
                                       std::set<std::string> importTypes);

    LVImportScreen(double minImageSize, double minFileSize, std::int64_t minFileSizeUnit,
                   std::set<std::string> importTypes);

    const std::set<std::string>& importTypes() const { return importTypes_; }
    // The pixel threshold T (0 or less: any size) and the byte threshold (0: any size).
    double minimumPixels() const { return minimumPixels_; }
    std::uint64_t minimumBytes() const { return minimumBytes_; }

    bool isImageSizeFit(const LVFile& file) const;
    bool isFileSizeFit(const LVFile& file) const;
    bool isTypeFit(const LVFile& file) const;
    bool accepts(const LVFile& file) const {
        return isTypeFit(file) && isImageSizeFit(file) && isFileSizeFit(file);
    }
    enum class Verdict { Photo, Unreadable, SwitchedOff, TooSmall, NotAnImage };
    struct Judgement {
        Verdict verdict;
        std::string reason;  // Unreadable: the file's read problem; SwitchedOff: the type's name
    };
    Judgement judge(const LVFile& file) const;

    // The records of `files` that pass, in order.
    LVFileArray screen(const LVFileArray& files) const;

    // "1600+ pixels", or "Any Size" when there is no threshold.
    std::string minimumImageSizeText() const;

  private:
    double minimumPixels_ = 0;
    std::uint64_t minimumBytes_ = 0;
    std::set<std::string> importTypes_;
};
