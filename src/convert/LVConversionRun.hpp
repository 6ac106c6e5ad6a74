// LVConversionRun: one conversion setup fixed for running — the stages in run order, the output
// settings, the orientation rule and the transparency background — and the conversion of photos
// with it: decode, orient, run the active stages, bring the pixels into the output layout, fix
// the metadata, encode.
//
// The converter makes a run for each call from its current settings, so a run never sees the
// chain change under it; stages are shared with the converter and only read.
// Threads: every member is const; several threads may convert with one run (or with runs of one
// converter) at once while no one edits the stages.
// Errors: as documented per function; a failing stage gives LVErrorDomain /
// LVErrorCode::kStageFailed (platform/foundation/ErrorCodes.hpp) naming the action and the photo,
// with the reason a pixel operation gave (memory, layout, profile, a value out of range), unless
// the stage filled the error itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/LVConvertChain.hpp"
#include "convert/LVConvertLayout.hpp"
#include "convert/LVConvertOutput.hpp"
#include "convert/LVConvertOutputSettings.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/imageio/GainMap.hpp"
#include "platform/value/Value.hpp"

class LVBitmap;
class LVConvertItem;
class LVGainMapCarrier;
class LVConvertScale;
class LVImage;

// The converter's own entry in the working metadata while stages run.
inline constexpr std::string_view kLVMetadataDictionaryKey = "LumivorantDictionary";
inline constexpr std::string_view kLVMetadataFilenameKey = "Filename";

// Where an additional output goes: the path written and the file name its actions see.
struct LVConversionRunDestination {
    std::filesystem::path path;
    std::string name;
};

class LVConversionRun {
  public:
    using Destination = LVConversionRunDestination;

    // `stages` in the order they run (LVConvertChain::sortedStages()); inactive ones are skipped.
    LVConversionRun(const LVConvertOutputSettings& output, LVStageArray stages, bool autorotate,
                    lvp::Color alphaColor);
    // The outputs made besides the main one when convertFile is given their destinations.
    void setAdditionalOutputs(std::shared_ptr<const std::vector<LVConvertOutput>> outputs) {
        outputs_ = std::move(outputs);
    }

    // Decodes the first image of the file; the metadata gets the rating, keywords and title of the
    // photo's XMP sidecars where it has none (XmpSidecar.hpp). On failure returns null and, when
    // `error` is given and still empty, fills it (lvp::ImageSource::kReadError, "Could not load
    // an image from “name”." with the reason and a recovery suggestion). An empty path gives null
    // and no error.
    static std::shared_ptr<LVImage> newImageFromFile(const std::filesystem::path& path,
                                                     lvp::Dictionary* metadata, LVError* error);

    // Decode, orient, run the stages, bring into the output layout and write `path` (the caller
    // chooses the name and handles existing files). When the chain reduces the photo with a Scale
    // before anything reads its pixels or size and does not sharpen after it, the photo is read at
    // the smallest reduced size the codec offers that is still at least the Scale's result
    // (docs/stages.md, "Reading reduced"); the output's size is the same as from a full-size read.
    // Sharpened after or not, a photo to be turned is then scaled as stored and turned after the
    // Scale ("Turning after the Scale"): no photo-sized turned copy.
    // `outputName` is the file name the stages see as the output's ("Filename"); empty means the
    // last component of `path`. True when the file was written; a bitmap that cannot be made from
    // the decoded image fails without an error. A chain that only turns and flips a JPEG and edits
    // its metadata, written as JPEG, is written losslessly when the photo's size allows (*lossless
    // then true).
    // With `further` (one destination per additional output, in order), the shared chain runs
    // once and each additional output then runs its own actions on a copy and is written to its
    // destination; when any output needs more than 8 bits, the shared chain runs in float and
    // 8-bit outputs take its result rounded to 8 bits for their own actions (so such an output
    // may differ by a rounding step from converting it alone). Never lossless then.
    // `notes` (when given) gets a sentence for what was converted other than as it stands: the
    // first page or frame only of a file that holds several; an HDR gain map left out
    // (LVGainMapCarrier says which conversions keep one: then it follows the geometry actions and
    // is written after the photo, and the photo is read at full size and turned before them).
    bool convertFile(const LVConvertItem& file, const std::filesystem::path& path, LVError* error,
                     const std::string& outputName, bool* lossless = nullptr,
                     const std::vector<Destination>* further = nullptr,
                     std::vector<std::string>* notes = nullptr) const;
    // Runs the active stages on `bitmap` and prepares bitmap and metadata for saving. `metadata`
    // is read (may be null) and, on success, replaced by the result; on failure it is untouched.
    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata, const LVConvertItem* file,
                       LVError* error) const;
    // The same for the live preview: preview stages, 8-bit layouts, no error of its own,
    // orientation entries untouched.
    bool previewBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata, const LVConvertItem* file,
                       LVError* error) const;

    // What the photo with image properties `properties` brings to its output (model, depth;
    // transparency is found in the pixels when the output is made), and the output settings
    // for it: the photo's own model and depth where the settings keep them — or the model of
    // the profile an active Convert to Profile or Assign Profile action gives it.
    static LVPhotoLayout photoLayout(const lvp::Dictionary& properties,
                                     const lvp::ColorSpaceRef& space);
    LVConvertOutputSettings outputFor(const LVConvertOutputSettings& output,
                                      const LVStageArray& stages, const LVPhotoLayout& photo) const;
    // The size in bytes of the file convertFile would write for the photo `image` (decoded at
    // full size, with its properties as read) — an estimate made without writing it whole
    // (LVSizeEstimate.cpp, docs/convert-view.md): a JPEG written losslessly is written for real
    // into `scratch`; otherwise the chain runs at full size, and a result of more than
    // `kEstimatePixels` (lossy JPEG 2000: four times as many) is sampled by tiles at its own
    // resolution, coded as one picture (JPEG 2000: one by one) and carried to the whole. `scratch`
    // is a file the estimate may write and removes. nullopt when the conversion fails. Costs a
    // conversion's chain and a coder's work on at most kEstimatePixels.
    static constexpr double kEstimatePixels = 1 << 20;
    std::optional<std::int64_t> estimateFileSize(const LVImage& image,
                                                 const lvp::Dictionary& properties,
                                                 const LVConvertItem* item,
                                                 const std::filesystem::path& scratch) const;

  private:
    // Whether a photo with `properties` is written from its pixels as stored, without the editing
    // layout: no action changes pixels (metadata actions only) and none needs turning. Its own
    // model, depth and alpha then reach the output without a round trip through RGB.
    bool keepsStoredPixels(const lvp::Dictionary& properties) const;
    // A reducing Scale that comes before anything reads pixels or sizes, and the size it gives,
    // forecast from the full size. The photo is then read reduced when nothing sharpens after the
    // Scale, and a photo to be turned or flipped is scaled as stored and turned afterwards.
    struct ReducedRead {
        const LVConvertScale* scale = nullptr;
        lvp::Size size;              // upright, as the Scale makes it
        lvp::Size stored;            // the same in the photo's stored orientation
        bool decodeReduced = false;  // the codec may decode at a reduced size
        int orientation = 1;         // EXIF orientation applied after the Scale (1: none)
        bool scaledOnRead = false;   // the photo was resampled to `stored` as it was decoded
    };
    // The ReducedRead of a photo with image properties `properties` (scale null: read full size
    // and turn before the stages).
    ReducedRead reducedReadFor(const lvp::Dictionary& properties) const;
    // Whether a photo with `properties` is opaque, needs no turning before the stages (none, or
    // `turnDeferred`) and is edited in 8 bits: then its pixels may be decoded straight into the
    // editing layout.
    bool editsAsDecoded(const lvp::Dictionary& properties, bool turnDeferred) const;
    // Runs the planned Scale of `reduced`: resamples to its stored size, turns and flips the
    // result upright, and updates the size metadata.
    static bool scaleThenTurn(LVBitmap& bitmap, lvp::Dictionary& metadata,
                              const ReducedRead& reduced, LVError* error);
    // A decoded photo: the image, or the bitmap itself when the decoder wrote the editing layout.
    struct Photo {
        std::shared_ptr<LVImage> image;
        std::unique_ptr<LVBitmap> bitmap;
        std::size_t pages = 1;                // pages or frames of the file; the first is read
        std::optional<lvp::GainMap> gainMap;  // an HDR gain map behind the photo (run only)
    };
    // newImageFromFile; with `run`, reads the properties first and the pixels as reduced as the
    // run's chain allows, and tells in `reduced` whether they were. With `run`, an opaque photo
    // that needs no turning before the stages is decoded straight into the editing layout where
    // the codec can (JPEG) and comes back as the bitmap: no second photo-sized buffer, no
    // conversion pass. When the planned Scale comes first as well, the decoder's rows go straight
    // into the resampler and the bitmap comes back scaled (`reduced->scaledOnRead`).
    static Photo readImage(const std::filesystem::path& path, lvp::Dictionary* metadata,
                           LVError* error, const LVConversionRun* run, ReducedRead* reduced);
    bool runChain(LVBitmap& bitmap, lvp::Dictionary* metadata, const LVConvertItem* file,
                  LVError* error, bool preview, const ReducedRead* reduced = nullptr,
                  const LVPhotoLayout* photo = nullptr, LVGainMapCarrier* gainMap = nullptr) const;
    // The active ones of `stages` on `bitmap` with the working metadata; a gain map carried
    // beside the photo follows each action's change of geometry.
    bool runStages(const LVStageArray& stages, LVBitmap& bitmap, lvp::Dictionary& working,
                   const LVConvertItem* file, LVError* error, bool preview,
                   const ReducedRead* reduced, LVGainMapCarrier* gainMap = nullptr) const;
    // The error of a stage that failed: the reason its pixel operation gave, under the action's
    // and the photo's names.
    static void reportStageFailure(const LVConvertStage& stage, const LVConvertItem* file,
                                   LVError& error);
    // Brings `bitmap` into the layout of `output` (resolved for `photo`, whose transparency is
    // read from the bitmap) and prepares the working metadata for it. What the output drops of
    // the photo by the defaults is reported as the writer's warnings (notes of the conversion).
    bool finishOutput(const LVConvertOutputSettings& output, LVBitmap& bitmap,
                      lvp::Dictionary& working, bool preview, LVError* error,
                      const LVPhotoLayout& photo, const LVStageArray& stages) const;
    // The additional outputs of convertFile: the shared chain once, then each output.
    bool writeOutputs(LVBitmap& bitmap, lvp::Dictionary& properties, const LVConvertItem& file,
                      const std::filesystem::path& path, const std::string& outputName,
                      const std::vector<Destination>& further, const ReducedRead* reduced,
                      const LVPhotoLayout& photo, LVError* error) const;
    // A lossy output larger than its source gets a note (the warnings of the save).
    void noteLargerThanSource(const std::filesystem::path& source,
                              const std::filesystem::path& written) const;
    // Output options and orientation entries of the working metadata.
    static void prepareMetadata(const LVConvertOutputSettings& output, lvp::Dictionary& working,
                                bool preview);

    LVConvertOutputSettings output_;
    LVStageArray stages_;
    std::shared_ptr<const std::vector<LVConvertOutput>> outputs_;
    bool autorotate_;
    lvp::Color alphaColor_;
};
