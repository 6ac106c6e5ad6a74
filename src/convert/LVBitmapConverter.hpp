// LVBitmapConverter: one complete conversion setup (a chain of stages, the output format and its
// options, optional rename settings) and the conversion of one photo file with it.
//
// The converter composes four parts and keeps the one interface its callers (the convert view,
// presets, file operations, the command line) use:
// - LVConvertChain: the chain as an undoable, observable model (edits, notifications, forecasts);
// - LVConvertLayout: the editing and output pixel layouts decided from the output settings;
// - LVConversionRun: decoding, orienting, running the stages and saving one photo;
// - LVConvertSettingsStore: the settings in the user defaults.
// The output settings themselves are an LVConvertOutputSettings value.
//
// Editing: every change of the output settings and of the chain is recorded with the converter's
// undo manager; chain edits post kLVBitmapConverterWillAddStages / WillRemoveStages (userInfo
// kLVBitmapConverterStagesKey → the stages) and kLVBitmapConverterDidChangeStages on the default
// notification centre, with the converter as object. A stage entering the chain receives the
// converter's four target settings and undo manager; a stage leaving it loses the undo manager.
// Ownership: the converter owns its chain and undo manager; stages are shared objects (a copy of
// the converter holds the same stages).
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

#include "convert/LVConversionRun.hpp"
#include "convert/LVConvertChain.hpp"
#include "convert/LVConvertLayout.hpp"
#include "convert/LVConvertOutput.hpp"
#include "convert/LVConvertOutputSettings.hpp"
#include "convert/LVConvertSettingsStore.hpp"
#include "convert/LVConvertStage.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/value/Value.hpp"
#include "util/IndexSet.hpp"

class LVBitmap;
class LVConvertItem;
class LVConvertPresetStore;
class LVImage;

namespace lvp {
class UndoManager;
class UserDefaults;
struct Notification;
}  // namespace lvp

// Posted (object: the converter) after an output setting or the rename settings changed, also
// by undo and redo, so that views showing them follow.
inline constexpr std::string_view kLVBitmapConverterDidChangeSettings =
    "kLVBitmapConverterDidChangeSettings";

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
    // The shared converter's preset list (LVConvertPresetStore::standard()).
    static LVConvertPresetStore& presetStore();

    LVBitmapConverter();
    ~LVBitmapConverter();
    LVBitmapConverter(const LVBitmapConverter&) = delete;
    LVBitmapConverter& operator=(const LVBitmapConverter&) = delete;

    // A new converter with its own undo manager, the same output settings, a copy of the rename
    // settings and a new array holding the same stage objects.
    std::unique_ptr<LVBitmapConverter> copy() const;

    lvp::UndoManager& undoManager() const { return *undoManager_; }

    // --- Output settings (setters record undo; the first four also reach every stage) ---

    const LVConvertOutputSettings& outputSettings() const { return output_; }
    std::int32_t imageFormat() const { return output_.format; }
    void setImageFormat(std::int32_t format);
    std::int32_t imageColorModel() const { return output_.colorModel; }
    void setImageColorModel(std::int32_t model);
    std::int32_t imageColorDepth() const { return output_.colorDepth; }
    void setImageColorDepth(std::int32_t depth);
    bool imageHasAlpha() const { return output_.hasAlpha; }
    void setImageHasAlpha(bool alpha);
    double imageQuality() const { return output_.quality; }
    void setImageQuality(double quality);
    bool imageLossless() const { return output_.lossless; }
    void setImageLossless(bool lossless);
    // LVConvertOutputSettings::qualityAsked; undoable.
    void setImageQualityAsked(bool asked);
    bool imageQualityAsked() const { return output_.qualityAsked; }
    std::int32_t imageTIFFCompression() const { return output_.TIFFCompression; }
    void setImageTIFFCompression(std::int32_t compression);
    // Choosing a format (the format menu, `convert --format`) as one undoable edit: the format,
    // and the other options reset as LVConvertOutputSettings::withFormat says.
    void chooseImageFormat(std::int32_t format);
    const lvp::MetadataPolicy& metadataPolicy() const { return output_.metadataPolicy; }
    void setMetadataPolicy(lvp::MetadataPolicy policy);
    // The archived rename settings (the dictionary form of a rename pattern), or null for none.
    const lvp::Value& renameSettings() const { return renameSettings_; }
    void setRenameSettings(lvp::Value settings);

    // Type identifier and extension of imageFormat; empty for values outside the format table.
    std::string imageFileType() const { return output_.fileType(); }
    std::string imageFileExtension() const { return output_.fileExtension(); }
    static std::string fileExtensionForFormat(std::int32_t format) {
        return LVConvertOutputSettings::fileExtensionForFormat(format);
    }

    // Photo orientation and transparency background used by conversions. Unless set here, they
    // come from the user defaults "ShouldAutorotate" (default on) and "AlphaColor" (white).
    bool shouldAutorotate() const;
    void setShouldAutorotate(std::optional<bool> autorotate) { autorotate_ = autorotate; }
    lvp::Color alphaColor() const;
    void setAlphaColor(std::optional<lvp::Color> color) { alphaColor_ = std::move(color); }

    // --- The chain (LVConvertChain) ---

    const LVConvertChain& chain() const { return chain_; }
    LVStageArray allStages() const { return chain_.stages(); }
    std::size_t numberOfStages() const { return chain_.count(); }
    // Null when outside.
    std::shared_ptr<LVConvertStage> stageAtIndex(std::size_t index) const {
        return chain_.stageAtIndex(index);
    }
    // By equality / by identity; LVNotFound when absent.
    std::int64_t indexOfStage(const LVConvertStage& stage) const {
        return chain_.indexOfStage(stage);
    }
    std::int64_t indexOfStagePointer(const LVConvertStage* stage) const {
        return chain_.indexOfStagePointer(stage);
    }
    // Sorted by stageOrder ascending, equal orders in list order. Conversions run in this order.
    LVStageArray sortedStages() const { return chain_.sortedStages(); }
    // False for null and for a unique kind already in the chain.
    bool canInsertStage(const LVConvertStage* stage) const { return chain_.canInsertStage(stage); }

    // Chain edits; each records its inverse, posts its "Will" notification, edits, posts
    // kLVBitmapConverterDidChangeStages. Out-of-range indexes and null stages are refused (false,
    // nothing changes).
    bool addStage(std::shared_ptr<LVConvertStage> stage) {
        return chain_.addStage(std::move(stage));
    }
    bool insertStage(std::shared_ptr<LVConvertStage> stage, std::size_t index) {
        return chain_.insertStage(std::move(stage), index);
    }
    bool addStagesFromArray(const LVStageArray& stages) {
        return chain_.addStagesFromArray(stages);
    }
    bool removeStageAtIndex(std::size_t index) { return chain_.removeStageAtIndex(index); }
    bool removeStagesAtIndexes(const lv::IndexSet& indexes) {
        return chain_.removeStagesAtIndexes(indexes);
    }
    bool moveStagesAtIndexes(const lv::IndexSet& from, const lv::IndexSet& to) {
        return chain_.moveStagesAtIndexes(from, to);
    }
    bool setStagesFromArray(const LVStageArray& stages) {
        return chain_.setStagesFromArray(stages);
    }

    // The stage objects of a WillAddStages / WillRemoveStages notification, for its observers
    // while it is being delivered (its userInfo lists their identifiers only); empty otherwise.
    static LVStageArray stagesForNotification(const lvp::Notification& notification) {
        return LVConvertChain::stagesForNotification(notification);
    }

    // --- Forecasts (no decoding) ---

    lvp::Size sizeForOriginalSize(lvp::Size size, std::uint32_t orientation) const {
        return chain_.sizeForOriginalSize(size, orientation);
    }
    std::uint64_t resolutionForOriginalResolution(std::uint64_t dpi) const {
        return chain_.resolutionForOriginalResolution(dpi);
    }
    // `colorModel` is "RGB", "Gray", "CMYK" or "Lab".
    std::string colorProfileNameForOriginalName(const std::string& name,
                                                std::string_view colorModel) const;

    // --- Layout decisions (LVConvertLayout) ---

    LVConvertLayout layout(bool preview) const { return LVConvertLayout(output_, preview); }

    std::uint32_t editingBitmapInfo(bool preview) const {
        return layout(preview).editingBitmapInfo();
    }
    std::uint32_t editingBitsPerComponent(bool preview) const {
        return layout(preview).editingBitsPerComponent();
    }
    std::uint32_t editingBitsPerPixel(bool preview) const {
        return layout(preview).editingBitsPerPixel();
    }
    lvp::ColorSpaceRef editingColorSpace(bool preview,
                                         const lvp::ColorSpaceRef& originalColorSpace) const {
        return layout(preview).editingColorSpace(originalColorSpace);
    }

    std::uint32_t finalBitmapInfo(bool preview) const { return layout(preview).finalBitmapInfo(); }
    std::uint32_t finalBitsPerComponent(bool preview) const {
        return layout(preview).finalBitsPerComponent();
    }
    std::uint32_t finalBitsPerPixel(bool preview) const {
        return layout(preview).finalBitsPerPixel();
    }
    lvp::ColorSpaceRef finalColorSpace(bool preview,
                                       const lvp::ColorSpaceRef& originalColorSpace) const {
        return layout(preview).finalColorSpace(originalColorSpace);
    }
    lvp::Color finalBackgroundColor(bool preview, const lvp::ColorSpaceRef& colorSpace) const {
        return layout(preview).finalBackgroundColor(alphaColor(), colorSpace);
    }

    // --- Conversion (LVConversionRun) ---

    // The current setup, fixed for converting: the sorted chain, the output settings, the
    // orientation rule and the background.
    LVConversionRun conversionRun() const;

    // Decodes the first image of the file. On failure returns null and, when `error` is given and
    // still empty, fills it (lvp::ImageSource::kReadError, "Could not load an image from
    // “name”." with a recovery suggestion).
    static std::shared_ptr<LVImage> newImageFromFile(const std::filesystem::path& path,
                                                     lvp::Dictionary* metadata, LVError* error) {
        return LVConversionRun::newImageFromFile(path, metadata, error);
    }
    // Decode, orient, run the chain, bring into the output layout and write `path` (the caller
    // chooses the name and handles existing files). `outputName` is the file name the stages see
    // as the output's ("Filename"); empty means the last component of `path` (callers that write
    // through a temporary file pass the final name). True when the file was written; *lossless
    // (when given) says whether it was a lossless JPEG transform (LVLosslessJpeg.hpp).
    bool convertFile(const LVConvertItem& file, const std::filesystem::path& path,
                     LVError* error = nullptr, const std::string& outputName = {},
                     bool* lossless = nullptr) const;
    // The same, also writing additional output k into further[k] from the same decode and the
    // same run of the chain, and telling in `notes` what was not converted as it stands
    // (LVConversionRun::convertFile).
    bool convertFile(const LVConvertItem& file, const std::filesystem::path& path, LVError* error,
                     const std::string& outputName, bool* lossless,
                     const std::vector<LVConversionRun::Destination>& further,
                     std::vector<std::string>* notes = nullptr) const;

    // --- Further outputs (LVConvertOutput) ---

    // Files each conversion writes besides the main one; set by presets and the command line,
    // not recorded for undo; posts kLVBitmapConverterDidChangeSettings. A copy of the converter
    // shares them.
    const std::vector<LVConvertOutput>& additionalOutputs() const { return *outputs_; }
    void setAdditionalOutputs(std::vector<LVConvertOutput> outputs);

    // Runs the active stages in stage order on `bitmap` and prepares bitmap and metadata for
    // saving. `metadata` is read (may be null) and, on success, replaced by the result.
    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata, const LVConvertItem* file,
                       LVError* error = nullptr) const;
    // The same for the live preview: preview stages, no error of its own, orientation untouched.
    bool previewBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata, const LVConvertItem* file,
                       LVError* error = nullptr) const;

  private:
    template <class T>
    void setSetting(T LVConvertOutputSettings::*field, T value,
                    void (LVBitmapConverter::*setter)(T), bool isStageTarget);

    // Declared before the chain, which borrows them.
    std::unique_ptr<lvp::UndoManager> undoManager_;
    LVConvertOutputSettings output_;
    LVConvertChain chain_;
    lvp::Value renameSettings_;
    std::optional<bool> autorotate_;
    std::optional<lvp::Color> alphaColor_;
    std::shared_ptr<const std::vector<LVConvertOutput>> outputs_ =
        std::make_shared<const std::vector<LVConvertOutput>>();
};
