// Running a conversion: reading the photo, orienting it, the stages, the output layout, the
// metadata of the output and the save.
#include "convert/LVConversionRun.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/LVGainMapCarrier.hpp"
#include "convert/LVLosslessJpeg.hpp"
#include "convert/stages/LVConvertAssignProfile.hpp"
#include "convert/stages/LVConvertColorProfile.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "convert/stages/LVProfileStage.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/graphics/Orientation.hpp"
#include "platform/graphics/PixelCodec.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/XmpSidecar.hpp"
#include "util/Localization.hpp"

namespace prop = lvp::prop;

namespace {

// Sub-dictionary `key` of `d`, created (or replaced when not a dictionary) if needed.
lvp::Dictionary& subDictionary(lvp::Dictionary& d, std::string_view key) {
    lvp::Value& v = d[key];
    if (!v.isDictionary()) v = lvp::Value(lvp::Dictionary{});
    return *v.dictionary();
}

// A positive integer entry of the properties, 0 when missing or not one.
std::uint64_t dimension(const lvp::Dictionary& properties, std::string_view key) {
    const lvp::Value* v = properties.find(key);
    const std::int64_t n = v ? v->integerOr(0) : 0;
    return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

// Whether any pixel of `bitmap` is less than opaque (read through the row codec, any layout).
bool hasTransparency(LVBitmap& bitmap) {
    if (!bitmap.isAlphaUsed() || !bitmap.useImageBuffer()) return false;
    lvp::detail::Layout layout;
    if (!lvp::detail::parseLayout(bitmap.imageFormat(), layout) || !layout.alphaUsed) return false;
    const lvp::PixelBuffer& buffer = bitmap.imageBuffer();
    const std::uint64_t width = buffer.width();
    // Below half an 8-bit step is opaque: float rounding must not add an alpha channel.
    constexpr float kOpaque = 1.0f - 0.5f / 255.0f;
    if (layout.bpc == 8 && !layout.isFloat && layout.alphaSlot >= 0) {
        for (std::uint64_t y = 0; y < buffer.height(); ++y) {
            const std::uint8_t* row = buffer.row<const std::uint8_t>(y);
            for (std::uint64_t x = 0; x < width; ++x)
                if (row[x * layout.samples + layout.alphaSlot] != 255) return true;
        }
        return false;
    }
    std::vector<float> comps(width * static_cast<std::uint64_t>(std::max(layout.outComps, 1)));
    std::vector<float> alpha(width);
    for (std::uint64_t y = 0; y < buffer.height(); ++y) {
        lvp::detail::unpackRow(layout, buffer.row<const std::uint8_t>(y), width, comps.data(),
                               alpha.data());
        for (float a : alpha)
            if (!(a >= kOpaque)) return true;
    }
    return false;
}

// A decoded image taken as the bitmap without conversion: gray, RGB, CMYK or Lab (palettes are
// drawn into the editing layout), whose decode array, if any, only restates the stored encoding
// (Lab) or inverts 8-bit samples (Adobe CMYK JPEGs, then inverted in place).
bool takeAsStored(lvp::DecodedImage& image) {
    const lvp::ColorSpaceRef& space = image.format.colorSpace;
    if (!space || lvp::plainModelComponents(space->model()) == 0) return false;  // palettes
    const std::vector<double>& decode = image.format.decode;
    if (decode.empty() || space->model() == lvp::ColorModel::Lab) return true;
    bool inverted = decode.size() % 2 == 0;
    for (std::size_t i = 0; inverted && i < decode.size(); i += 2)
        inverted = decode[i] == 1 && decode[i + 1] == 0;
    if (!inverted || image.format.bitsPerComponent != 8 ||
        lvp::BitmapInfo::hasAlphaSlot(image.format.bitmapInfo) ||
        image.format.bitsPerPixel != 4 * decode.size())
        return false;
    const std::uint64_t bytes = image.buffer.width() * (image.format.bitsPerPixel / 8);
    for (std::uint64_t y = 0; y < image.buffer.height(); ++y) {
        std::uint8_t* row = image.buffer.row<std::uint8_t>(y);
        for (std::uint64_t i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(255 - row[i]);
    }
    image.format.decode.clear();
    return true;
}

// The photo as an active Convert to Profile or Assign Profile leaves it: in its profile's model.
LVPhotoLayout inProfileModel(const LVStageArray& stages, LVPhotoLayout photo) {
    for (const auto& stage : stages) {
        if (!stage->isActive()) continue;
        const auto* profile = dynamic_cast<const LVProfileStage*>(stage.get());
        const bool tags = stage->stageID() == LVConvertColorProfile::kStageID ||
                          stage->stageID() == LVConvertAssignProfile::kStageID;
        if (!profile || !tags) continue;  // proofing keeps the model
        if (lvp::ColorSpaceRef space = profile->colorProfile()) photo.model = space->model();
    }
    return photo;
}

}  // namespace

LVPhotoLayout LVConversionRun::photoLayout(const lvp::Dictionary& properties,
                                           const lvp::ColorSpaceRef& space) {
    LVPhotoLayout photo;
    lvp::ColorSpaceRef own = space;
    if (own && own->model() == lvp::ColorModel::Indexed) own = own->baseSpace();
    const lvp::Value* model = properties.find(prop::kColorModel);
    const std::string name = model && model->isString() ? *model->string() : std::string();
    photo.model = name == prop::kColorModelGray                        ? lvp::ColorModel::Monochrome
                  : name == prop::kColorModelCMYK                      ? lvp::ColorModel::CMYK
                  : name == prop::kColorModelLab                       ? lvp::ColorModel::Lab
                  : name == prop::kColorModelRGB                       ? lvp::ColorModel::RGB
                  : own && lvp::plainModelComponents(own->model()) > 0 ? own->model()
                                                                       : lvp::ColorModel::RGB;
    const std::uint64_t depth = dimension(properties, prop::kDepth);
    const lvp::Value* isFloat = properties.find(prop::kIsFloat);
    photo.bits = (isFloat && isFloat->boolOr(false)) || depth > 16 ? 32 : depth > 8 ? 16 : 8;
    return photo;
}

LVConvertOutputSettings LVConversionRun::outputFor(const LVConvertOutputSettings& output,
                                                   const LVStageArray& stages,
                                                   const LVPhotoLayout& photo) const {
    return output.resolvedFor(inProfileModel(stages, photo));
}

bool LVConversionRun::keepsStoredPixels(const lvp::Dictionary& properties) const {
    if (outputs_ && !outputs_->empty()) return false;
    if (autorotate_ && dimension(properties, prop::kOrientation) > 1) return false;
    return std::all_of(stages_.begin(), stages_.end(), [](const auto& stage) {
        return !stage->isActive() || stage->kind().has(LVStageTrait::kMetadataOnly);
    });
}

LVConversionRun::LVConversionRun(const LVConvertOutputSettings& output, LVStageArray stages,
                                 bool autorotate, lvp::Color alphaColor)
    : output_(output),
      stages_(std::move(stages)),
      autorotate_(autorotate),
      alphaColor_(std::move(alphaColor)) {}

bool LVConversionRun::editsAsDecoded(const lvp::Dictionary& properties, bool turnDeferred) const {
    const lvp::Value* alpha = properties.find(prop::kHasAlpha);
    if (!alpha || alpha->boolOr(true)) return false;
    const std::uint64_t orientation = autorotate_ ? dimension(properties, prop::kOrientation) : 1;
    // Extra outputs may edit in float; they take the general path.
    if (outputs_ && !outputs_->empty()) return false;
    return (orientation <= 1 || turnDeferred) &&
           LVConvertLayout(outputFor(output_, stages_, photoLayout(properties, nullptr)), false)
                   .editingBitsPerComponent() == 8;
}

std::shared_ptr<LVImage> LVConversionRun::newImageFromFile(const std::filesystem::path& path,
                                                           lvp::Dictionary* metadata,
                                                           LVError* error) {
    return readImage(path, metadata, error, nullptr, nullptr).image;
}

LVConversionRun::ReducedRead LVConversionRun::reducedReadFor(
    const lvp::Dictionary& properties) const {
    const std::uint64_t width = dimension(properties, prop::kPixelWidth);
    const std::uint64_t height = dimension(properties, prop::kPixelHeight);
    if (width == 0 || height == 0) return {};
    // The bitmap the stages get is upright when autorotating: quarter turns swap the sides.
    const std::uint64_t orientation = autorotate_ ? dimension(properties, prop::kOrientation) : 1;
    const bool turned =
        lvp::Orientation::fromExif(static_cast<std::int64_t>(orientation)).swapsSides();
    const lvp::Size upright{double(turned ? height : width), double(turned ? width : height)};
    for (auto it = stages_.begin(); it != stages_.end(); ++it) {
        const auto& stage = *it;
        if (!stage->isActive()) continue;
        // The registry's traits decide: a metadata-only kind before the Scale leaves the reduced
        // read possible (any other kind, one added later included, keeps the full-size read).
        if (stage->kind().has(LVStageTrait::kMetadataOnly)) continue;
        const auto* scale = dynamic_cast<const LVConvertScale*>(stage.get());
        if (!scale) return {};
        const lvp::Size size = scale->scaledImageSizeForBitmapSize(upright, 1, 1);
        if (!(size.width >= 1 && size.height >= 1 && size.width <= upright.width &&
              size.height <= upright.height) ||
            size == upright)
            return {};
        const bool detailFollows = std::any_of(std::next(it), stages_.end(), [](const auto& s) {
            // Sharpening after the Scale amplifies the differences a codec's reducing filter
            // leaves, and the rounding between the stages, beyond what stays close to the
            // full-size read at any reduction (bench/lv_reduced_psnr): such chains read full size.
            return s->isActive() && s->kind().has(LVStageTrait::kSharpening);
        });
        // Nothing before the Scale sees the photo's orientation either, so the photo is scaled
        // as stored to the turned size and the small result turned: the resampler is separable,
        // so only the order of its two passes changes, and no photo-sized turned copy is made.
        const bool turns =
            !lvp::Orientation::fromExif(static_cast<std::int64_t>(orientation)).isUpright();
        return {scale, size, turned ? lvp::Size{size.height, size.width} : size, !detailFollows,
                turns ? static_cast<int>(orientation) : 1};
    }
    return {};
}

LVConversionRun::Photo LVConversionRun::readImage(const std::filesystem::path& path,
                                                  lvp::Dictionary* metadata, LVError* error,
                                                  const LVConversionRun* run,
                                                  ReducedRead* reduced) {
    if (path.empty()) return {};
    std::string reason;
    Photo photo;
    LVError local;
    if (std::unique_ptr<lvp::ImageSource> source = lvp::ImageSource::createWithPath(path, &local)) {
        // The message below names the file and the reason; nothing is printed here, so that the
        // command line reports each unreadable file once.
        if (source->status() != lvp::ImageSource::Status::Complete) {
            reason = source->statusMessage();
        } else if (source->count() == 0) {
            reason = lv::localized("The file holds no image.");
        } else {
            photo.pages = source->pageCount();
            // Properties that cannot be read leave the photo without metadata, not unread.
            std::optional<lvp::Dictionary> properties;
            lvp::ImageSource::DecodeOptions options;
            if (run) {
                LVError ignored;
                properties = source->properties(0, &ignored);
                if (properties) *reduced = run->reducedReadFor(*properties);
                // A gain map to keep follows the photo from its full size, turned first.
                photo.gainMap = source->gainMap();
                if (photo.gainMap && LVGainMapCarrier::keeps(run->output_, run->stages_, nullptr) &&
                    !(run->outputs_ && !run->outputs_->empty()))
                    *reduced = {};
                if (reduced->decodeReduced) {
                    options.minimumWidth = static_cast<std::uint64_t>(reduced->stored.width);
                    options.minimumHeight = static_cast<std::uint64_t>(reduced->stored.height);
                }
                options.opaqueAlphaSlot =
                    properties && run->editsAsDecoded(*properties, reduced->orientation != 1);
            }
            const LVConvertLayout layout(
                run && properties
                    ? run->outputFor(run->output_, run->stages_, photoLayout(*properties, nullptr))
                    : LVConvertOutputSettings{},
                false);
            const bool storedPixels = run && properties && run->keepsStoredPixels(*properties);
            auto editable = [&](const lvp::ImageFormat& f) {
                return options.opaqueAlphaSlot && f.bitsPerComponent == 8 && f.bitsPerPixel == 32 &&
                       f.bitmapInfo == lvp::BitmapInfo::kAlphaLast && f.decode.empty() &&
                       f.bitsPerComponent == layout.editingBitsPerComponent() &&
                       f.bitmapInfo == layout.editingBitmapInfo() && f.colorSpace &&
                       layout.editingColorSpace(f.colorSpace) == f.colorSpace;
            };
            // A photo the Scale reduces first goes from the decoder's rows straight into the
            // resampler: it is never held at its full size.
            bool readRows = false;
            if (run && reduced->scale && options.opaqueAlphaSlot) {
                if (auto rows = source->createRows(0, options); rows && editable(rows->format())) {
                    readRows = true;
                    photo.bitmap = LVBitmap::fromScaledRows(
                        rows->format(), rows->width(), rows->height(),
                        [&](std::uint64_t y, std::uint8_t* row) {
                            return rows->readRow(y, row, &local);
                        },
                        reduced->stored);
                    reduced->scaledOnRead = photo.bitmap != nullptr;
                    if (!photo.bitmap && local.domain.empty())
                        reason = lv::localized("There is not enough memory to convert the image.");
                }
            }
            lvp::DecodedImage decoded;
            if (!readRows && source->createImage(0, options, decoded, &local)) {
                if (editable(decoded.format) || (storedPixels && takeAsStored(decoded)))
                    photo.bitmap = LVBitmap::fromDecodedImage(std::move(decoded));
                else
                    photo.image = LVImage::fromDecodedImage(std::move(decoded));
            }
            if (photo.image || photo.bitmap) {
                if (metadata) {
                    if (!properties) {
                        LVError ignored;
                        properties = source->properties(0, &ignored);
                    }
                    *metadata = properties.value_or(lvp::Dictionary{});
                    lvp::applyXmpSidecars(path, *metadata);
                }
            }
        }
    }
    if (reason.empty())
        reason = local.failureReason.empty() ? local.description : local.failureReason;
    if (!photo.image && !photo.bitmap && error && error->domain.empty()) {
        LVError::fill(
            error, LVErrorDomain, lvp::ImageSource::kReadError,
            lv::formatText(lv::localized("Could not load an image from “%@”."),
                           {path.filename().string()}),
            reason,
            lv::localized("It may be damaged or use a file format that Lumivorant doesn’t "
                          "recognize as an image. Try opening it in another image viewer."));
    }
    return photo;
}

bool LVConversionRun::convertFile(const LVConvertItem& file, const std::filesystem::path& path,
                                  LVError* error, const std::string& outputName, bool* lossless,
                                  const std::vector<Destination>* further,
                                  std::vector<std::string>* notes) const {
    const bool several = further && !further->empty();
    if (lossless) *lossless = false;
    if (several && (!outputs_ || outputs_->size() != further->size()))
        return LVError::fill(error, LVErrorDomain, LVErrorCode::kStageFailed,
                             lv::formatText(lv::localized("“%@” could not be converted."),
                                            {path.filename().string()}),
                             lv::localized("The outputs do not match the conversion settings."));
    // JPEGs that are only turned, flipped or re-tagged are written without decoding them.
    const std::optional<bool> written =
        several ? std::nullopt
                : LVLosslessJpeg::convertFile(*this, output_, stages_, autorotate_, file, path,
                                              error, outputName);
    if (lossless) *lossless = written.value_or(false);
    if (written) return *written;
    lvp::Dictionary properties;
    ReducedRead reduced;
    Photo photo = readImage(file.filePath(), &properties, error, this, &reduced);
    if (!photo.image && !photo.bitmap) return false;
    if (notes && photo.pages > 1)
        notes->push_back(lv::formatText(
            lv::localized("“%@” holds %@ pages or frames; only the first was converted."),
            {file.filePath().filename().string(), std::to_string(photo.pages)}));
    const LVPhotoLayout photoKind = photoLayout(
        properties, photo.image ? photo.image->colorSpace() : photo.bitmap->originalColorSpace());
    std::unique_ptr<LVGainMapCarrier> gainMap;
    lvp::Value* xmp = nullptr;
    if (lvp::Value* blocks = properties.find(prop::kSourceMetadataDictionary);
        blocks && blocks->dictionary())
        xmp = blocks->dictionary()->find(prop::sourceMetadata::kXMP);
    const bool claimsGainMap = xmp && xmp->string() && lvp::xmpClaimsGainMap(*xmp->string());
    if (photo.gainMap || claimsGainMap) {
        std::string why;
        if (!photo.gainMap) {
            why = lv::localized("HDR gain map not kept: the photo’s index does not lead to it.");
        } else if (several) {
            why = lv::localized("HDR gain map not kept: it is kept when one output is written.");
        } else if (LVGainMapCarrier::keeps(outputFor(output_, stages_, photoKind), stages_, &why)) {
            const lvp::Value* o = properties.find(prop::kOrientation);
            const int orientation = autorotate_ && o ? static_cast<int>(o->integerOr(1)) : 1;
            std::string reason;
            gainMap = LVGainMapCarrier::make(std::move(*photo.gainMap), orientation, &reason);
            if (!gainMap) why = lv::localized("HDR gain map not kept: ") + reason;
        }
        if (!gainMap && notes) notes->push_back(why);
        // The photo's XMP stops claiming the map it had: a kept map gets a new directory.
        if (claimsGainMap) {
            std::string packet = lvp::xmpWithoutGainMap(*xmp->string());
            if (packet.empty())
                properties.find(prop::kSourceMetadataDictionary)
                    ->dictionary()
                    ->erase(prop::sourceMetadata::kXMP);
            else
                *xmp = lvp::Value(std::move(packet));
        }
    }

    double angle = 0;
    bool flipH = false, flipV = false;
    if (autorotate_ && reduced.orientation == 1) {
        const lvp::Value* o = properties.find(prop::kOrientation);
        int orientation = o ? static_cast<int>(o->integerOr(1)) : 1;
        flipH = LVBitmap::flipsHorizontallyFromOrientation(orientation);
        flipV = LVBitmap::flipsVerticallyFromOrientation(orientation);
        angle = LVBitmap::rotationAngleInRadiansFromOrientation(orientation);
    }

    // Outputs made together share one editing layout: float when any of them needs it.
    LVConvertOutputSettings editing = outputFor(output_, stages_, photoKind);
    if (several)
        for (const LVConvertOutput& o : *outputs_) {
            const std::int32_t depth = outputFor(o.settings, o.stages, photoKind).colorDepth;
            if (depth != LVColorDepth8) editing.colorDepth = depth;
        }
    std::unique_ptr<LVBitmap> bitmap = std::move(photo.bitmap);
    if (photo.image) {
        const LVImage& image = *photo.image;
        const LVConvertLayout layout(editing, false);
        bitmap =
            LVBitmap::fromImage(image, layout.editingColorSpace(image.colorSpace()),
                                layout.editingBitmapInfo(), layout.editingBitsPerComponent(),
                                layout.editingBitsPerPixel(), lvp::Size{}, angle, flipH, flipV);
        // The output keeps the photo's own profile where it keeps its model (gray, CMYK).
        lvp::ColorSpaceRef own = image.colorSpace();
        if (own && own->model() == lvp::ColorModel::Indexed) own = own->baseSpace();
        if (bitmap && own) bitmap->setOriginalColorSpace(own);
        photo.image.reset();  // the decoded pixels are not needed any more
    }
    if (!bitmap) return false;

    properties.set(kLVMetadataDictionaryKey,
                   lvp::Value(lvp::Dictionary{
                       {std::string(kLVMetadataFilenameKey),
                        lvp::Value(outputName.empty() ? path.filename().string() : outputName)}}));
    // Upright pixels have orientation 1; pixels left as stored keep the photo's, which the stages
    // (a watermark placed as the photo is seen) and the written file still need.
    if (autorotate_) properties.set(prop::kOrientation, lvp::Value(1));

    if (several)
        return writeOutputs(*bitmap, properties, file, path, outputName, *further,
                            reduced.scale ? &reduced : nullptr, photoKind, error);
    // The planned Scale resamples to the size forecast from the full size, whatever size the
    // codec gave (formats without reduced decoding give the full size: the same result).
    if (!runChain(*bitmap, &properties, &file, error, false, reduced.scale ? &reduced : nullptr,
                  &photoKind, gainMap.get()))
        return false;
    properties.erase(kLVMetadataDictionaryKey);
    if (gainMap) {
        std::string why = gainMap->lostReason();
        std::optional<lvp::Value> entry;
        if (why.empty()) entry = gainMap->property(output_.quality, &why);
        if (entry)
            properties.set(lvp::kGainMapProperty, std::move(*entry));
        else if (notes)
            notes->push_back(lv::localized("HDR gain map not kept: ") + why);
    }
    if (!bitmap->saveToFile(path, output_.fileType(), properties, error)) return false;
    noteLargerThanSource(file.filePath(), path);
    return true;
}

void LVConversionRun::noteLargerThanSource(const std::filesystem::path& source,
                                           const std::filesystem::path& written) const {
    const lvp::OutputFormat* format = output_.formatInfo();
    if (!format || !format->quality || (output_.lossless && format->hasLosslessOption())) return;
    std::error_code ec, ec2;
    const std::uintmax_t in = std::filesystem::file_size(source, ec);
    const std::uintmax_t out = std::filesystem::file_size(written, ec2);
    // Noticeably larger only: a few kilobytes of metadata or headers on a tiny file say nothing
    // about the quality chosen.
    if (ec || ec2 || out <= in + std::max<std::uintmax_t>(in / 10, 8 * 1024)) return;
    auto kb = [](std::uintmax_t bytes) { return std::to_string((bytes + 512) / 1024) + " KB"; };
    // The written file still has its temporary name here; the note is given under the photo's.
    lvp::ImageWriteWarnings::report({lv::formatText(
        lv::localized("The converted photo is larger than its source (%@ against %@): the source "
                      "was compressed more than quality %@ asks for."),
        {kb(out), kb(in), std::to_string(static_cast<int>(output_.quality * 100 + 0.5))})});
}

bool LVConversionRun::convertBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata,
                                    const LVConvertItem* file, LVError* error) const {
    return runChain(bitmap, metadata, file, error, false);
}

bool LVConversionRun::previewBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata,
                                    const LVConvertItem* file, LVError* error) const {
    return runChain(bitmap, metadata, file, error, true);
}

bool LVConversionRun::runChain(LVBitmap& bitmap, lvp::Dictionary* metadata,
                               const LVConvertItem* file, LVError* error, bool preview,
                               const ReducedRead* reduced, const LVPhotoLayout* photo,
                               LVGainMapCarrier* gainMap) const {
    // Values are deep copies, so the working dictionary never shares state with the caller's.
    lvp::Dictionary working = metadata ? *metadata : lvp::Dictionary{};
    const LVPhotoLayout kind = photo ? *photo : photoLayout(working, bitmap.originalColorSpace());
    subDictionary(working, prop::kTIFFDictionary);
    if (!runStages(stages_, bitmap, working, file, error, preview, reduced, gainMap)) return false;
    if (!finishOutput(output_, bitmap, working, preview, error, kind, stages_)) {
        // The output layout or colour space could not be made: say so under the photo's name.
        if (error && error->domain == LVErrorDomain &&
            error->code >= LVBitmapErrorCode::kOutOfMemory &&
            error->code <= LVBitmapErrorCode::kInvalidValue) {
            const std::string reason = error->failureReason;
            LVError::fill(error, LVErrorDomain, LVErrorCode::kStageFailed,
                          lv::formatText(lv::localized("“%@” could not be converted."),
                                         {file ? file->browserItemTitle() : std::string()}),
                          reason);
        }
        return false;
    }
    if (metadata) *metadata = std::move(working);
    return true;
}

bool LVConversionRun::runStages(const LVStageArray& stages, LVBitmap& bitmap,
                                lvp::Dictionary& working, const LVConvertItem* file, LVError* error,
                                bool preview, const ReducedRead* reduced,
                                LVGainMapCarrier* gainMap) const {
    for (const auto& stage : stages) {
        if (!stage->isActive()) continue;
        LVGainMapCarrier::Step step;
        const lvp::Size before = bitmap.size();
        if (gainMap) step = gainMap->stepFor(*stage, bitmap, working);
        bool ok = preview ? stage->previewBitmap(bitmap, working, file, error)
                  : reduced && stage.get() == reduced->scale
                      ? scaleThenTurn(bitmap, working, *reduced, error)
                      : stage->convertBitmap(bitmap, working, file, error);
        if (ok && gainMap) gainMap->follow(step, before, bitmap, stage->stageName());
        if (ok) continue;
        if (!preview && error) reportStageFailure(*stage, file, *error);
        return false;
    }

    return true;
}

void LVConversionRun::reportStageFailure(const LVConvertStage& stage, const LVConvertItem* file,
                                         LVError& error) {
    const std::string name = stage.stageName();
    const std::string title = file ? file->browserItemTitle() : std::string();
    const std::string failed =
        lv::formatText(lv::localized("Action “%@” failed on image “%@”."), {name, title});
    const std::string correctSettings = lv::formatText(
        lv::localized("Action “%@” failed on image “%@”. Please correct settings in the action, "
                      "and then try again."),
        {name, title});
    // A pixel operation says why it failed; only a value out of range is the settings' fault.
    const bool fromBitmap = error.domain == LVErrorDomain &&
                            error.code >= LVBitmapErrorCode::kOutOfMemory &&
                            error.code <= LVBitmapErrorCode::kInvalidValue;
    if (fromBitmap) {
        const std::string reason = error.failureReason;
        std::string suggestion;
        if (error.code == LVBitmapErrorCode::kInvalidValue) suggestion = correctSettings;
        if (error.code == LVBitmapErrorCode::kOutOfMemory)
            suggestion = lv::localized(
                "Close other programs or convert fewer photos at once, and then try again.");
        LVError::fill(&error, LVErrorDomain, LVErrorCode::kStageFailed, failed, reason, suggestion);
        return;
    }
    // A stage that filled the error itself keeps its words.
    if (!error.domain.empty()) return;
    LVError::fill(&error, LVErrorDomain, LVErrorCode::kStageFailed, failed, {}, correctSettings);
}

bool LVConversionRun::finishOutput(const LVConvertOutputSettings& asked, LVBitmap& bitmap,
                                   lvp::Dictionary& working, bool preview, LVError* error,
                                   const LVPhotoLayout& photo, const LVStageArray& stages) const {
    LVPhotoLayout kind = inProfileModel(stages, photo);
    kind.transparent = hasTransparency(bitmap);
    const LVConvertOutputSettings output = asked.resolvedFor(kind);
    if (!preview) lvp::ImageWriteWarnings::report(asked.notesFor(kind));
    const LVConvertLayout layout(output, preview);
    lvp::Color background = layout.finalBackgroundColor(alphaColor_, bitmap.colorSpace());
    if (!bitmap.convertToFinalColorSpace(layout.finalColorSpace(bitmap.originalColorSpace()),
                                         layout.finalBitmapInfo(), layout.finalBitsPerComponent(),
                                         &background, error))
        return false;
    if (lvp::ColorSpaceRef assigned = bitmap.assignedColorSpace()) {
        if (!bitmap.assignColorSpace(assigned, error)) return false;
        // The tag goes with the stripped profile: the pixels are brought from the assigned space
        // into the one they will be read in.
        if (layout.stripsProfile() &&
            !bitmap.convertToFinalColorSpace(layout.untaggedColorSpace(), layout.finalBitmapInfo(),
                                             layout.finalBitsPerComponent(), &background, error))
            return false;
    }

    prepareMetadata(output, working, preview);
    return true;
}

bool LVConversionRun::scaleThenTurn(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                    const ReducedRead& reduced, LVError* error) {
    auto scale = [&](lvp::Size size) {
        if (!reduced.scaledOnRead)
            return reduced.scale->scaleBitmapToSize(bitmap, metadata, size, error);
        LVConvertStage::updateSizeMetadata(metadata, bitmap);
        return true;
    };
    if (reduced.orientation == 1) return scale(reduced.size);
    const int o = reduced.orientation;
    if (!scale(reduced.stored) ||
        !bitmap.flipHorizontally(LVBitmap::flipsHorizontallyFromOrientation(o),
                                 LVBitmap::flipsVerticallyFromOrientation(o), error) ||
        !bitmap.rotate(LVBitmap::bitmapRotationFromOrientation(o), error))
        return false;
    // A layout the geometry does not handle is left as it was: never save it unturned.
    const lvp::Size size = bitmap.size();
    if (size.width != std::round(reduced.size.width) ||
        size.height != std::round(reduced.size.height))
        return false;
    LVConvertStage::updateSizeMetadata(metadata, bitmap);
    return true;
}

bool LVConversionRun::writeOutputs(LVBitmap& bitmap, lvp::Dictionary& properties,
                                   const LVConvertItem& file, const std::filesystem::path& path,
                                   const std::string& outputName,
                                   const std::vector<Destination>& further,
                                   const ReducedRead* reduced, const LVPhotoLayout& photo,
                                   LVError* error) const {
    subDictionary(properties, prop::kTIFFDictionary);
    if (!runStages(stages_, bitmap, properties, &file, error, false, reduced)) return false;
    auto seenAs = [](lvp::Dictionary& working, const std::string& name) {
        working.set(
            kLVMetadataDictionaryKey,
            lvp::Value(lvp::Dictionary{{std::string(kLVMetadataFilenameKey), lvp::Value(name)}}));
    };
    for (std::size_t k = 0; k < further.size(); ++k) {
        const LVConvertOutput& output = (*outputs_)[k];
        const Destination& to = further[k];
        // An 8-bit output made beside a deeper one runs its own actions in 8 bits, as it would
        // alone: cheaper, and the same result but for the shared actions' rounding. Its copy is
        // made in 8 bits straight away.
        const LVConvertLayout own(output.settings, false);
        std::unique_ptr<LVBitmap> copy =
            own.editingBitsPerComponent() != bitmap.bitsPerComponent()
                ? bitmap.copyConverted(own.editingBitmapInfo(), own.editingBitsPerComponent())
                : bitmap.copy();
        if (!copy)
            return LVError::fill(
                error, LVErrorDomain, LVErrorCode::kStageFailed,
                lv::formatText(lv::localized("“%@” could not be converted."), {to.name}),
                lv::localized("There is not enough memory for another output."));
        lvp::Dictionary working = properties;
        seenAs(working, to.name.empty() ? to.path.filename().string() : to.name);
        if (!runStages(output.sortedStages(), *copy, working, &file, error, false, nullptr) ||
            !finishOutput(output.settings, *copy, working, false, error, photo,
                          output.sortedStages()))
            return false;
        working.erase(kLVMetadataDictionaryKey);
        if (!copy->saveToFile(to.path, output.settings.fileType(), working, error)) return false;
    }
    // The main output last, from the shared bitmap itself.
    seenAs(properties, outputName.empty() ? path.filename().string() : outputName);
    if (!finishOutput(output_, bitmap, properties, false, error, photo, stages_)) return false;
    properties.erase(kLVMetadataDictionaryKey);
    return bitmap.saveToFile(path, output_.fileType(), properties, error);
}

void LVConversionRun::prepareMetadata(const LVConvertOutputSettings& output,
                                      lvp::Dictionary& working, bool preview) {
    lvp::Dictionary& tiff = subDictionary(working, prop::kTIFFDictionary);
    if (!preview) {
        // Upright pixels say so (the conversion set 1); pixels left as stored (no autorotation)
        // keep the photo's tag, which shows them the right way.
        const lvp::Value* o = working.find(prop::kOrientation);
        const std::int64_t given = o ? o->integerOr(1) : 1;
        const std::int64_t orientation = lvp::Orientation::isValid(given) ? given : 1;
        working.set(prop::kOrientation, lvp::Value(orientation));
        if (orientation == 1)
            if (lvp::Value* iptc = working.find(prop::kIPTCDictionary);
                iptc && iptc->isDictionary())
                iptc->dictionary()->set(prop::iptc::kImageOrientation, lvp::Value(1));
        tiff.set(prop::tiff::kOrientation, lvp::Value(orientation));
    }

    // The options the output's row of the format table has; options of other formats, possibly
    // inherited from the source, would describe nothing.
    const lvp::OutputFormat* format = output.formatInfo();
    const bool lossless = format && format->hasLosslessOption() && output.lossless;
    if (format && format->quality && !lossless)
        working.set(lvp::DestinationOption::kLossyCompressionQuality, lvp::Value(output.quality));
    else
        working.erase(lvp::DestinationOption::kLossyCompressionQuality);
    if (lossless)
        working.set(lvp::DestinationOption::kLossless, lvp::Value(true));
    else
        working.erase(lvp::DestinationOption::kLossless);
    if (format && format->compression)
        tiff.set(
            prop::tiff::kCompression,
            lvp::Value(output.TIFFCompression == LVTIFFCompressionLZW ? lvp::TIFFCompression::kLZW
                       : output.TIFFCompression == LVTIFFCompressionPackBits
                           ? lvp::TIFFCompression::kPackBits
                           : lvp::TIFFCompression::kNone));
    else
        tiff.erase(prop::tiff::kCompression);
    if (!preview && !output.metadataPolicy.keepsAll())
        working.set(lvp::DestinationOption::kStripMetadata, output.metadataPolicy.archive());
    else
        working.erase(lvp::DestinationOption::kStripMetadata);

    tiff.set(prop::tiff::kSoftware, lvp::Value(std::string("Lumivorant ") + LV_VERSION_STRING));

    for (std::string_view key : {prop::kColorModel, prop::kDepth, prop::kHasAlpha, prop::kIsFloat,
                                 prop::kIsIndexed, prop::kProfileName})
        working.erase(key);
    // The thumbnail-cache keys of a PNG describe the file they were read from, not the output.
    if (lvp::Value* png = working.find(prop::kPNGDictionary); png && png->dictionary())
        for (std::string_view key : {prop::png::kThumbURI, prop::png::kThumbMTime,
                                     prop::png::kThumbSize, prop::png::kThumbMimetype})
            png->dictionary()->erase(key);
}
