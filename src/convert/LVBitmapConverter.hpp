// LVBitmapConverter: one complete conversion setup (a chain of stages, the output format and its
// options, optional rename settings) and the conversion of one photo file with it.
//
// Editing: every change of the output settings and of the chain is recorded with the converter's
// undo manager; chain edits post kLVBitmapConverterWillAddStages / WillRemoveStages (userInfo
// kLVBitmapConverterStagesKey → the stages) and kLVBitmapConverterDidChangeStages on the default
// notification centre, with the converter as object. A stage entering the chain receives the
// converter's four target settings and undo manager; a stage leaving it loses the undo manager.
// Ownership: the converter owns its chain array and undo manager; stages are shared objects (a
// copy of the converter holds the same stages).
// Threads: edit on the main thread. convertFile(), convertBitmap() and the forecasts only read the
// converter and may run on any number of threads at once while no one edits it.
// Errors: conversion functions return false and fill the LVError as documented per function.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/LVConvertStage.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/value/Value.hpp"
#include "util/IndexSet.hpp"

class LVBitmap;
class LVConvertItem;
class LVImage;

namespace lvp {
class UndoManager;
class UserDefaults;
struct Notification;
}  // namespace lvp

// Notifications of chain edits.
inline constexpr std::string_view kLVBitmapConverterWillAddStages =
    "kLVBitmapConverterWillAddStages";
inline constexpr std::string_view kLVBitmapConverterWillRemoveStages =
    "kLVBitmapConverterWillRemoveStages";
inline constexpr std::string_view kLVBitmapConverterDidChangeStages =
    "kLVBitmapConverterDidChangeStages";
inline constexpr std::string_view kLVBitmapConverterStagesKey = "kLVBitmapConverterStagesKey";

// User-defaults keys.
namespace LVConvertDefaultsKey {
inline constexpr std::string_view kImageFormat = "ConvertImageFormat";
inline constexpr std::string_view kImageColorModel = "ConvertImageColorModel";
inline constexpr std::string_view kImageColorDepth = "ConvertImageColorDepth";
inline constexpr std::string_view kImageHasAlpha = "ConvertImageHasAlpha";
inline constexpr std::string_view kImageQuality = "ConvertImageQuality";
inline constexpr std::string_view kImageTIFFCompression = "ConvertImageTIFFCompression";
inline constexpr std::string_view kPresetsIsDefault = "ConvertPresetsIsDefault";
inline constexpr std::string_view kStages = "ConvertStages";
inline constexpr std::string_view kRenameSettings = "ConvertRenameSettings";
inline constexpr std::string_view kShouldAutorotate = "ShouldAutorotate";
inline constexpr std::string_view kAlphaColor = "AlphaColor";
}  // namespace LVConvertDefaultsKey

// The converter's own entry in the working metadata while stages run.
inline constexpr std::string_view kLVMetadataDictionaryKey = "LumivorantDictionary";
inline constexpr std::string_view kLVMetadataFilenameKey = "Filename";

// Output formats (imageFormat).
enum LVImageFormat : std::int32_t {
    LVImageFormatGIF = 0,
    LVImageFormatJPEG = 1,
    LVImageFormatJPEG2000 = 2,
    LVImageFormatPDF = 3,
    LVImageFormatPNG = 4,
    LVImageFormatTIFF = 5,
    LVImageFormatBMP = 6,
};

// Output colour models and depths.
enum LVColorModel : std::int32_t {
    LVColorModelGray = 0,
    LVColorModelRGB,
    LVColorModelCMYK,
    LVColorModelLab
};
enum LVColorDepth : std::int32_t { LVColorDepth8 = 0, LVColorDepth16, LVColorDepth32 };
enum LVTIFFCompression : std::int32_t {
    LVTIFFCompressionNone = 0,
    LVTIFFCompressionLZW,
    LVTIFFCompressionPackBits
};

using LVStageArray = std::vector<std::shared_ptr<LVConvertStage>>;

class LVBitmapConverter {
  public:
    // --- Shared instance and persistence ---

    // The application's converter: created on first call (under a lock) and loaded from the
    // standard user defaults.
    static LVBitmapConverter& defaultConvertSettings();
    // The registered defaults of the seven output and preset keys.
    static lvp::Dictionary userDefaultsDictionary();
    // Rename settings, output settings and chain from `defaults`; stages that cannot be made are
    // dropped. The chain is replaced without notifications and without undo.
    void loadFromUserDefaults(lvp::UserDefaults& defaults);
    // Writes the output settings, "ConvertStages" (removed when the chain is empty) and
    // "ConvertRenameSettings" (removed when there are none).
    void saveToUserDefaults(lvp::UserDefaults& defaults) const;

    LVBitmapConverter();
    ~LVBitmapConverter();
    LVBitmapConverter(const LVBitmapConverter&) = delete;
    LVBitmapConverter& operator=(const LVBitmapConverter&) = delete;

    // A new converter with its own undo manager, the same output settings, a copy of the rename
    // settings and a new array holding the same stage objects.
    std::unique_ptr<LVBitmapConverter> copy() const;

    lvp::UndoManager& undoManager() const { return *undoManager_; }

    // --- Output settings (setters record undo; the first four also reach every stage) ---

    std::int32_t imageFormat() const { return imageFormat_; }
    void setImageFormat(std::int32_t format);
    std::int32_t imageColorModel() const { return imageColorModel_; }
    void setImageColorModel(std::int32_t model);
    std::int32_t imageColorDepth() const { return imageColorDepth_; }
    void setImageColorDepth(std::int32_t depth);
    bool imageHasAlpha() const { return imageHasAlpha_; }
    void setImageHasAlpha(bool alpha);
    double imageQuality() const { return imageQuality_; }
    void setImageQuality(double quality);
    std::int32_t imageTIFFCompression() const { return imageTIFFCompression_; }
    void setImageTIFFCompression(std::int32_t compression);
    // The archived rename settings (the dictionary form of a rename pattern), or null for none.
    const lvp::Value& renameSettings() const { return renameSettings_; }
    void setRenameSettings(lvp::Value settings);

    // Type identifier and extension of imageFormat; empty for values outside the format table.
    std::string imageFileType() const;
    std::string imageFileExtension() const;
    static std::string fileTypeForFormat(std::int32_t format);
    static std::string fileExtensionForFormat(std::int32_t format);

    // Photo orientation and transparency background used by conversions. Unless set here, they
    // come from the user defaults "ShouldAutorotate" (default on) and "AlphaColor" (white).
    bool shouldAutorotate() const;
    void setShouldAutorotate(std::optional<bool> autorotate) { autorotate_ = autorotate; }
    lvp::Color alphaColor() const;
    void setAlphaColor(std::optional<lvp::Color> color) { alphaColor_ = std::move(color); }

    // --- The chain ---

    LVStageArray allStages() const { return stages_; }
    std::size_t numberOfStages() const { return stages_.size(); }
    std::shared_ptr<LVConvertStage> stageAtIndex(std::size_t index) const;  // null when outside
    LVStageArray stagesAtIndexes(const lv::IndexSet& indexes) const;
    // By equality / by identity; LVNotFound when absent.
    std::int64_t indexOfStage(const LVConvertStage& stage) const;
    std::int64_t indexOfStagePointer(const LVConvertStage* stage) const;
    // Sorted by stageOrder ascending, equal orders in list order. Conversions run in this order.
    LVStageArray sortedStages() const;
    // False for null and for a unique kind already in the chain.
    bool canInsertStage(const LVConvertStage* stage) const;

    // Chain edits; each records its inverse, posts its "Will" notification, edits, posts
    // kLVBitmapConverterDidChangeStages. Out-of-range indexes and null stages are refused (false,
    // nothing changes).
    bool addStage(std::shared_ptr<LVConvertStage> stage);
    bool insertStage(std::shared_ptr<LVConvertStage> stage, std::size_t index);
    bool addStagesFromArray(const LVStageArray& stages);
    // Stage i of `stages` goes to the i-th smallest index of `indexes` (final positions).
    bool insertStages(const LVStageArray& stages, const lv::IndexSet& indexes);
    bool removeStageAtIndex(std::size_t index);
    bool removeStagesAtIndexes(const lv::IndexSet& indexes);
    bool moveStagesAtIndexes(const lv::IndexSet& from, const lv::IndexSet& to);
    bool setStagesFromArray(const LVStageArray& stages);

    // The stage objects of a WillAddStages / WillRemoveStages notification, for its observers
    // while it is being delivered (its userInfo lists their identifiers only); empty otherwise.
    static LVStageArray stagesForNotification(const lvp::Notification& notification);

    // --- Forecasts (no decoding) ---

    lvp::Size sizeForOriginalSize(lvp::Size size, std::uint32_t orientation) const;
    std::uint64_t resolutionForOriginalResolution(std::uint64_t dpi) const;
    // `colorModel` is "RGB", "Gray", "CMYK" or "Lab".
    std::string colorProfileNameForOriginalName(const std::string& name,
                                                std::string_view colorModel) const;

    // --- Layout decisions ---

    std::uint32_t editingAlphaInfo(bool preview) const;
    std::uint32_t editingBitmapInfo(bool preview) const;
    std::uint32_t editingBitsPerComponent(bool preview) const;
    std::uint32_t editingBitsPerPixel(bool preview) const;
    std::int32_t editingColorSpaceModel(bool preview) const;
    lvp::ColorSpaceRef editingColorSpace(bool preview,
                                         const lvp::ColorSpaceRef& originalColorSpace) const;

    std::uint32_t finalAlphaInfo(bool preview) const;
    std::uint32_t finalBitmapInfo(bool preview) const;
    std::uint32_t finalBitsPerComponent(bool preview) const;
    std::uint32_t finalBitsPerPixel(bool preview) const;
    std::int32_t finalColorSpaceModel(bool preview) const;
    lvp::ColorSpaceRef finalColorSpace(bool preview,
                                       const lvp::ColorSpaceRef& originalColorSpace) const;
    lvp::Color finalBackgroundColor(bool preview, const lvp::ColorSpaceRef& colorSpace) const;

    // --- Conversion ---

    // Decodes the first image of the file. On failure returns null and, when `error` is given and
    // still empty, fills it (code 259, "Could not load an image from
    // “name”." with a recovery suggestion).
    static std::shared_ptr<LVImage> newImageFromFile(const std::filesystem::path& path,
                                                     lvp::Dictionary* metadata, LVError* error);
    // Decode, orient, run the chain, bring into the output layout and write `path` (the caller
    // chooses the name and handles existing files). `outputName` is the file name the stages see
    // as the output's ("Filename"); empty means the last component of `path` (callers that write
    // through a temporary file pass the final name). True when the file was written.
    bool convertFile(const LVConvertItem& file, const std::filesystem::path& path,
                     LVError* error = nullptr, const std::string& outputName = {}) const;
    // Runs the active stages in stage order on `bitmap` and prepares bitmap and metadata for
    // saving. `metadata` is read (may be null) and, on success, replaced by the result.
    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata, const LVConvertItem* file,
                       LVError* error = nullptr) const;
    // The same for the live preview: preview stages, no error of its own, orientation untouched.
    bool previewBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata, const LVConvertItem* file,
                       LVError* error = nullptr) const;

  private:
    bool runChain(LVBitmap& bitmap, lvp::Dictionary* metadata, const LVConvertItem* file,
                  LVError* error, bool preview) const;
    void enterChain(LVConvertStage& stage) const;
    void leaveChain(LVConvertStage& stage) const;
    void recordUndo(std::function<void()> inverse);
    void post(std::string_view name, const LVStageArray* stages);
    template <class T, class Apply>
    void setSetting(T& field, T value, void (LVBitmapConverter::*setter)(T), Apply toStages);

    LVStageArray stages_;
    std::int32_t imageFormat_ = LVImageFormatJPEG;
    std::int32_t imageColorModel_ = LVColorModelRGB;
    std::int32_t imageColorDepth_ = LVColorDepth8;
    bool imageHasAlpha_ = false;
    double imageQuality_ = 0.8;
    std::int32_t imageTIFFCompression_ = LVTIFFCompressionNone;
    lvp::Value renameSettings_;
    std::optional<bool> autorotate_;
    std::optional<lvp::Color> alphaColor_;
    std::unique_ptr<lvp::UndoManager> undoManager_;
};
