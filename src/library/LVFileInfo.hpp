// LVFileInfo: the metadata snapshot of one photo — pixel size, resolution, colour model and depth,
// orientation, profile, capture dates, rating and keywords, camera and exposure facts, authorship
// and GPS position — read from the image properties that lvp::ImageSource produces (no pixels are
// decoded), plus the display strings and rows of the information panel.
//
// The values live in an immutable LVFileInfo::Values that a reload replaces as a whole, so a
// reader always sees one consistent version of the photo's metadata even while the update
// operation reloads it on another thread: take `values()` once and read what you need from it.
//
// Ownership: each LVFile owns exactly one LVFileInfo (same identifier). Values are shared,
// immutable snapshots.
// Threads: every member may be called from any thread. Reloads from several threads at once are
// serialised; the last one wins.
// Errors: a file that cannot be read, is no image we decode or holds no image leaves every field of
// the reloaded group absent (a line naming the file goes to stderr); display strings then read
// "Not defined" or their stated defaults.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/LVMutableCollection.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"

// Label → value rows of the information panel, in display order.
using LVInfoRows = LVMutableCollection<std::string, std::string>;

class LVFileInfo {
  public:
    // Every field is optional: absent when the file does not say.
    struct Values {
        // --- main group ---
        std::optional<std::int64_t> width, height;       // stored orientation, not rotated
        std::optional<double> resolutionX, resolutionY;  // dots per inch
        std::optional<std::string> colorModel;           // "RGB", "Gray", "CMYK", "Lab"
        std::optional<std::int64_t> depth;               // bits per channel
        std::optional<bool> hasAlpha, isFloat, isIndexed;
        std::optional<std::int64_t> orientation;  // EXIF 1..8
        std::optional<std::string> profileName;
        std::optional<std::int64_t> colorSpace;  // EXIF: 1 sRGB, 65535 uncalibrated
        // dateTimeOriginal: when the picture was taken, as lv::captureDate reads it
        // (util/CaptureDate.hpp): the wall-clock time the file states, with the zone offset
        // written beside it in captureDateOffset (seconds east of UTC); dateTimeDigitized: EXIF
        // DateTimeDigitized alone.
        std::optional<lvp::Date> dateTimeOriginal, dateTimeDigitized;
        std::optional<std::int64_t> captureDateOffset;
        // Rating (-1 rejected, 0 to 5), keywords and colour label (0…7, XMP xmp:Label) as
        // lv::photoFacts reads them; an XMP sidecar's win over the photo's (setSidecarMarks).
        std::optional<std::int64_t> rating;
        std::optional<std::vector<std::string>> keywords;
        std::optional<std::int64_t> label;
        // --- extra group ---
        std::optional<std::string> cameraLensModel, cameraMaker, cameraModel, cameraFirmware;
        std::optional<double> digitalZoomRatio;
        std::optional<std::string> editingSoftware;
        std::optional<double> exposureBias, exposureIndex;
        std::optional<std::int64_t> exposureMode, exposureProgram;
        std::optional<double> exposureTime;  // seconds
        std::optional<std::int64_t> flash;   // the EXIF flash bit field
        std::optional<double> FNumber, focalLength, ISOSpeedRating;
        std::optional<std::int64_t> focalLength35mm;  // EXIF FocalLengthIn35mmFilm (mm)
        std::optional<std::int64_t> whiteBalance;     // EXIF: 0 auto, 1 manual
        // The maker note's words where the EXIF IFD lacks the field ("{ExifAux}").
        std::optional<std::string> makerExposureProgram, makerMeteringMode, makerWhiteBalance;
        std::optional<std::int64_t> lightSource, meteringMode, sceneCaptureType, sensingMethod;
        std::optional<std::string> copyright, owner;
        std::optional<double> GPSAltitude;
        std::optional<std::int64_t> GPSAltitudeRef;                  // 0 above, 1 below sea level
        std::optional<double> GPSLatitude, GPSLongitude;             // unsigned decimal degrees
        std::optional<std::string> GPSLatitudeRef, GPSLongitudeRef;  // "N"/"S", "E"/"W"

        // Width and height (absent = 0), swapped for orientations 5 to 8.
        std::pair<double, double> imageSizeRotated() const;
        std::pair<double, double> imageDPIRotated() const;

        // Display strings in the user's language; "Not defined" for an absent field unless the
        // line says otherwise.
        std::string imageSizeString() const;   // "3000x4000" (rotated)
        std::string imageDPIString() const;    // "300.0x300.0", 0 shown as 72
        std::string colorModelString() const;  // "RGB + Alpha"
        std::string colorSpaceString() const;  // "sRGB", "Uncalibrated", "Unknown"
        std::string depthString() const;       // "8 bits per channel", "16 bpc (Floating point)"
        std::string profileNameString() const;
        std::string orientationString() const;       // "6 (Rotated 90° CCW)"
        std::string ratingString() const;            // "★★★"
        std::string keywordsString() const;          // "a, b" ("" for none)
        std::string dateTimeOriginalString() const;  // with the photo's zone: "… (UTC+02:00)"
        std::string dateTimeDigitizedString() const;
        std::string digitalZoomRatioString() const;
        std::string exposureString() const;      // "1/250 sec at f/2.8"
        std::string exposureTimeString() const;  // "1 / 250 sec"
        std::string focalLengthString() const;   // "50.0 mm", "6.8 mm (35 mm equivalent: 24 mm)"
        std::string exposureBiasString() const;  // "-0.7 EV"
        std::string exposureIndexString() const;
        std::string ISOSpeedRatingString() const;  // "ISO 800"
        std::string flashFiredString() const;      // "Yes" / "No"
        std::string flashString() const;
        std::string flashReturnString() const;
        std::string flashModeString() const;
        std::string flashFunctionString() const;
        std::string flashRedEyeModeString() const;
        std::string exposureModeString() const;
        // EXIF's code in words; without one, the maker note's words.
        std::string exposureProgramString() const;
        std::string meteringModeString() const;
        std::string whiteBalanceString() const;  // "Auto", "Manual", or the maker's "Daylight"
        std::string lightSourceString() const;
        std::string sensingMethodString() const;
        std::string sceneCaptureTypeString() const;
        std::string cameraMakerString() const;
        std::string cameraModelString() const;
        std::string cameraLensModelString() const;
        std::string cameraFirmwareString() const;
        std::string editingSoftwareString() const;
        std::string copyrightString() const;
        std::string ownerString() const;
        std::string GPSAltitudeString() const;  // "12.00 m above sea level"
        std::string GPSLatitudeString() const;  // "48° 45' 0.00'' N"
        std::string GPSLongitudeString() const;
        // The position on OpenStreetMap ("https://www.openstreetmap.org/?mlat=…"); "Not defined"
        // without a latitude and a longitude with their references.
        std::string GPSMapString() const;

        // The information panel's rows ("Image size" … "GPS Longitude", then "White balance" and
        // "Map"), labels localised.
        LVInfoRows properties() const;
    };

    explicit LVFileInfo(std::uint64_t fileID);
    LVFileInfo(const LVFileInfo&) = delete;
    LVFileInfo& operator=(const LVFileInfo&) = delete;

    std::uint64_t fileID() const { return fileID_; }

    // The current snapshot (never null; all fields absent before the first reload).
    std::shared_ptr<const Values> values() const;

    // Refill the main fields (width … keywords), the extra fields (camera, exposure, authorship,
    // GPS) or both from an image properties dictionary; a missing entry clears its field.
    void reloadMainProperties(const lvp::Dictionary& imageProperties);
    void reloadExtraProperties(const lvp::Dictionary& imageProperties);
    void reloadAllProperties(const lvp::Dictionary& imageProperties);
    // The same from a file's first image; false (every field of the group cleared) when the file
    // yields no properties.
    bool reloadMainProperties(const std::filesystem::path& path);
    bool reloadExtraProperties(const std::filesystem::path& path);
    bool reloadAllProperties(const std::filesystem::path& path);
    // Empties every field.
    void clearProperties();
    // Takes a snapshot read earlier (the metadata cache's); null empties every field.
    void setValues(std::shared_ptr<const Values> values);

    // What the photo's XMP sidecars say of its rating, keywords and label (lvp::xmpSidecarMarks):
    // they win over the file's own values in values(), through every later reload, until marks
    // are set again (nullopt: the photo has no sidecar).
    struct SidecarMarks {
        std::optional<std::int64_t> rating, label;
        std::optional<std::vector<std::string>> keywords;
        bool operator==(const SidecarMarks&) const = default;
    };
    void setSidecarMarks(std::optional<SidecarMarks> marks);
    // The snapshot as the file alone gives it, without the sidecars' marks (what the metadata
    // cache keeps: sidecars change without the photo).
    std::shared_ptr<const Values> fileValues() const;

    // The properties of the file's first image; nullopt (with *error filled, and a line on stderr
    // unless `quiet`) when the file cannot be opened, is no image we decode or holds no image.
    static std::optional<lvp::Dictionary> readImageProperties(const std::filesystem::path& path,
                                                              LVError* error = nullptr,
                                                              bool quiet = false);

    // Shorthands for values()->…
    std::pair<double, double> imageSizeRotated() const { return values()->imageSizeRotated(); }
    std::pair<double, double> imageDPIRotated() const { return values()->imageDPIRotated(); }
    LVInfoRows properties() const { return values()->properties(); }

    // EXIF "yyyy:MM:dd HH:mm:ss" in the current time zone; nullopt when absent or unparsable.
    static std::optional<lvp::Date> dateFromString(const std::string* text);
    // Medium date and medium time in the user's locale; "" for an absent date.
    static std::string stringFromDate(const std::optional<lvp::Date>& date);

    // True for the text of a row whose field is absent ("Not defined", or empty).
    static bool isEmptyRowValue(const std::string& text);

    // An entry of an image properties dictionary as people read it: exposure "1/30 s", f-number
    // "f/4.5", focal length with its 35 mm equivalent, coded fields in words (the panel's tables,
    // else exiv2's), GPS positions in degrees, text without quotes, lists joined. `siblings` is
    // the sub-dictionary holding the entry (the 35 mm equivalent, a latitude's reference); for a
    // top-level entry, the dictionary itself. `dictionary` is "" for top-level entries.
    static std::string readablePropertyValue(std::string_view dictionary, std::string_view entry,
                                             const lvp::Value& value,
                                             const lvp::Dictionary& siblings);

    // Suppresses the stderr lines of unreadable files (the command line reports them itself).
    static void setLogsUnreadableFiles(bool log);

  private:
    enum Group : unsigned { kMain = 1, kExtra = 2 };
    void reload(unsigned groups, const lvp::Dictionary* imageProperties);
    // Stores a snapshot of the file's values, with the sidecars' marks over it. Under the lock.
    void store(std::shared_ptr<const Values> fileValues);

    // One reload at a time, so none is lost between read and swap: one of a fixed set of locks
    // shared by all snapshots (records are many; a mutex each would cost 40 bytes a photo).
    std::mutex& reloadMutex() const;

    const std::uint64_t fileID_;
    std::atomic<std::shared_ptr<const Values>> values_;
    // Rare (photos with sidecars), so kept out of line: the marks and the file's own snapshot.
    struct Marked {
        SidecarMarks marks;
        std::shared_ptr<const Values> fileValues;
    };
    std::unique_ptr<Marked> marked_;  // guarded by reloadMutex()
};
