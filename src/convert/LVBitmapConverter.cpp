// The bitmap converter: output settings, chain editing with undo and notifications, forecasts,
// layout decisions and the run of the chain on one photo.
#include "convert/LVBitmapConverter.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "convert/LVConvertItem.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/Localization.hpp"

namespace prop = lvp::prop;
namespace DK = LVConvertDefaultsKey;

namespace {

// Format table: type identifier and extension per imageFormat.
struct FormatRow {
    std::string_view type;
    std::string_view extension;
};
constexpr FormatRow kFormats[] = {
    {lvp::ImageType::kGIF, "gif"},      {lvp::ImageType::kJPEG, "jpg"},
    {lvp::ImageType::kJPEG2000, "jp2"}, {lvp::ImageType::kPDF, "pdf"},
    {lvp::ImageType::kPNG, "png"},      {lvp::ImageType::kTIFF, "tiff"},
    {lvp::ImageType::kBMP, "bmp"},
};

const FormatRow* formatRow(std::int32_t format) {
    if (format < 0 || format >= std::int32_t(std::size(kFormats))) return nullptr;
    return &kFormats[format];
}

// Sub-dictionary `key` of `d`, created (or replaced when not a dictionary) if needed.
lvp::Dictionary& subDictionary(lvp::Dictionary& d, std::string_view key) {
    lvp::Value& v = d[key];
    if (!v.isDictionary()) v = lvp::Value(lvp::Dictionary{});
    return *v.dictionary();
}

lvp::ColorSpaceRef genericSpaceForModel(std::int32_t model) {
    switch (model) {
        case LVColorModelGray:
            return lvp::ColorSpace::genericGray();
        case LVColorModelRGB:
            return lvp::ColorSpace::sRGB();
        case LVColorModelCMYK:
            return lvp::ColorSpace::genericCMYK();
        case LVColorModelLab:
            return lvp::ColorSpace::genericLab();
        default:
            return nullptr;
    }
}

std::int32_t modelNumber(const lvp::ColorSpaceRef& space) {
    return space ? static_cast<std::int32_t>(space->model()) : -1;
}

// The stages of the notification being delivered on this thread (delivery is synchronous).
thread_local const LVStageArray* tNotifiedStages = nullptr;

}  // namespace

LVBitmapConverter::LVBitmapConverter() : undoManager_(std::make_unique<lvp::UndoManager>()) {}

LVBitmapConverter& LVBitmapConverter::defaultConvertSettings() {
    // Function-local statics are created once, under the runtime's lock.
    static LVBitmapConverter* shared = [] {
        auto* converter = new LVBitmapConverter();
        converter->loadFromUserDefaults(lvp::UserDefaults::standard());
        return converter;
    }();
    return *shared;
}

lvp::Dictionary LVBitmapConverter::userDefaultsDictionary() {
    return lvp::Dictionary{
        {std::string(DK::kImageFormat), lvp::Value(LVImageFormatJPEG)},
        {std::string(DK::kImageColorModel), lvp::Value(LVColorModelRGB)},
        {std::string(DK::kImageColorDepth), lvp::Value(LVColorDepth8)},
        {std::string(DK::kImageHasAlpha), lvp::Value(false)},
        {std::string(DK::kImageQuality), lvp::Value(0.8)},
        {std::string(DK::kImageTIFFCompression), lvp::Value(LVTIFFCompressionNone)},
        {std::string(DK::kPresetsIsDefault), lvp::Value(true)},
    };
}

void LVBitmapConverter::loadFromUserDefaults(lvp::UserDefaults& defaults) {
    lvp::Value rename = defaults.value(DK::kRenameSettings);
    renameSettings_ = rename.isDictionary() ? rename : lvp::Value();
    auto int32 = [&](std::string_view key) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(defaults.integer(key), INT32_MIN, INT32_MAX));
    };
    imageFormat_ = int32(DK::kImageFormat);
    imageColorModel_ = int32(DK::kImageColorModel);
    imageColorDepth_ = int32(DK::kImageColorDepth);
    imageHasAlpha_ = defaults.boolValue(DK::kImageHasAlpha);
    double quality = defaults.real(DK::kImageQuality);
    imageQuality_ = std::isfinite(quality) ? quality : 0.8;
    imageTIFFCompression_ = int32(DK::kImageTIFFCompression);

    for (const auto& s : stages_) leaveChain(*s);
    stages_.clear();
    for (const lvp::Value& entry : defaults.array(DK::kStages)) {
        const lvp::Dictionary* d = entry.dictionary();
        if (!d) continue;
        if (std::shared_ptr<LVConvertStage> stage = LVConvertStage::stageWithDictionary(*d)) {
            enterChain(*stage);
            stages_.push_back(std::move(stage));
        }
    }
}

void LVBitmapConverter::saveToUserDefaults(lvp::UserDefaults& defaults) const {
    defaults.set(DK::kImageFormat, lvp::Value(imageFormat_));
    defaults.set(DK::kImageColorModel, lvp::Value(imageColorModel_));
    defaults.set(DK::kImageColorDepth, lvp::Value(imageColorDepth_));
    defaults.set(DK::kImageHasAlpha, lvp::Value(imageHasAlpha_));
    defaults.set(DK::kImageQuality, lvp::Value(imageQuality_));
    defaults.set(DK::kImageTIFFCompression, lvp::Value(imageTIFFCompression_));
    if (stages_.empty()) {
        defaults.remove(DK::kStages);
    } else {
        lvp::Array archived;
        for (const auto& s : stages_) archived.emplace_back(s->dictionaryRepresentation());
        defaults.set(DK::kStages, lvp::Value(std::move(archived)));
    }
    if (renameSettings_.isDictionary())
        defaults.set(DK::kRenameSettings, renameSettings_);
    else
        defaults.remove(DK::kRenameSettings);
}

std::unique_ptr<LVBitmapConverter> LVBitmapConverter::copy() const {
    auto c = std::make_unique<LVBitmapConverter>();
    c->imageFormat_ = imageFormat_;
    c->imageColorModel_ = imageColorModel_;
    c->imageColorDepth_ = imageColorDepth_;
    c->imageHasAlpha_ = imageHasAlpha_;
    c->imageQuality_ = imageQuality_;
    c->imageTIFFCompression_ = imageTIFFCompression_;
    c->renameSettings_ = renameSettings_;
    c->autorotate_ = autorotate_;
    c->alphaColor_ = alphaColor_;
    c->stages_ = stages_;  // the same stage objects
    return c;
}

void LVBitmapConverter::recordUndo(std::function<void()> inverse) {
    undoManager_->registerUndo(std::move(inverse), this);
}

void LVBitmapConverter::post(std::string_view name, const LVStageArray* stages) {
    lvp::Dictionary userInfo;
    if (stages) {
        // Property lists cannot hold the stage objects: the entry lists their identifiers, and
        // observers get the objects from stagesForNotification() while the post is delivered.
        lvp::Array ids;
        for (const auto& s : *stages) ids.emplace_back(s->stageID());
        userInfo.set(kLVBitmapConverterStagesKey, lvp::Value(std::move(ids)));
    }
    const LVStageArray* previous = tNotifiedStages;
    tNotifiedStages = stages;
    lvp::NotificationCenter::defaultCenter().post(std::string(name), this, std::move(userInfo));
    tNotifiedStages = previous;
}

LVStageArray LVBitmapConverter::stagesForNotification(const lvp::Notification& notification) {
    if (!tNotifiedStages || !notification.userInfo.contains(kLVBitmapConverterStagesKey)) return {};
    return *tNotifiedStages;
}

LVBitmapConverter::~LVBitmapConverter() {
    // Stages may outlive the converter (undo steps, the user interface); they must not keep a
    // pointer to its undo manager.
    for (const auto& s : stages_) leaveChain(*s);
}

// --- Output settings ---

template <class T, class Apply>
void LVBitmapConverter::setSetting(T& field, T value, void (LVBitmapConverter::*setter)(T),
                                   Apply toStages) {
    if (field == value) return;
    T old = field;
    recordUndo([this, setter, old] { (this->*setter)(old); });
    for (const auto& s : stages_) toStages(*s, value);
    field = value;
}

void LVBitmapConverter::setImageFormat(std::int32_t v) {
    setSetting(imageFormat_, v, &LVBitmapConverter::setImageFormat,
               [](LVConvertStage& s, std::int32_t x) { s.setTargetFormat(x); });
}
void LVBitmapConverter::setImageColorModel(std::int32_t v) {
    setSetting(imageColorModel_, v, &LVBitmapConverter::setImageColorModel,
               [](LVConvertStage& s, std::int32_t x) { s.setTargetColorModel(x); });
}
void LVBitmapConverter::setImageColorDepth(std::int32_t v) {
    setSetting(imageColorDepth_, v, &LVBitmapConverter::setImageColorDepth,
               [](LVConvertStage& s, std::int32_t x) { s.setTargetColorDepth(x); });
}
void LVBitmapConverter::setImageHasAlpha(bool v) {
    setSetting(imageHasAlpha_, v, &LVBitmapConverter::setImageHasAlpha,
               [](LVConvertStage& s, bool x) { s.setTargetHasAlpha(x); });
}
void LVBitmapConverter::setImageQuality(double v) {
    if (!std::isfinite(v)) return;  // a NaN would never compare equal and poison the encoder
    setSetting(imageQuality_, v, &LVBitmapConverter::setImageQuality,
               [](LVConvertStage&, double) {});
}
void LVBitmapConverter::setImageTIFFCompression(std::int32_t v) {
    setSetting(imageTIFFCompression_, v, &LVBitmapConverter::setImageTIFFCompression,
               [](LVConvertStage&, std::int32_t) {});
}

void LVBitmapConverter::setRenameSettings(lvp::Value settings) {
    if (!settings.isDictionary()) settings = lvp::Value();
    if (settings == renameSettings_) return;
    recordUndo([this, old = renameSettings_] { setRenameSettings(old); });
    renameSettings_ = std::move(settings);
}

std::string LVBitmapConverter::fileTypeForFormat(std::int32_t format) {
    const FormatRow* row = formatRow(format);
    return row ? std::string(row->type) : std::string();
}

std::string LVBitmapConverter::fileExtensionForFormat(std::int32_t format) {
    const FormatRow* row = formatRow(format);
    return row ? std::string(row->extension) : std::string();
}

std::string LVBitmapConverter::imageFileType() const {
    return fileTypeForFormat(imageFormat_);
}

std::string LVBitmapConverter::imageFileExtension() const {
    return fileExtensionForFormat(imageFormat_);
}

// --- The chain ---

void LVBitmapConverter::enterChain(LVConvertStage& s) const {
    s.setTargetFormat(imageFormat_);
    s.setTargetColorModel(imageColorModel_);
    s.setTargetColorDepth(imageColorDepth_);
    s.setTargetHasAlpha(imageHasAlpha_);
    s.setUndoManager(undoManager_.get());
}

void LVBitmapConverter::leaveChain(LVConvertStage& s) const {
    if (s.undoManager() == undoManager_.get()) s.setUndoManager(nullptr);
}

std::shared_ptr<LVConvertStage> LVBitmapConverter::stageAtIndex(std::size_t index) const {
    return index < stages_.size() ? stages_[index] : nullptr;
}

LVStageArray LVBitmapConverter::stagesAtIndexes(const lv::IndexSet& indexes) const {
    LVStageArray out;
    for (std::size_t i : indexes)
        if (i < stages_.size()) out.push_back(stages_[i]);
    return out;
}

std::int64_t LVBitmapConverter::indexOfStage(const LVConvertStage& stage) const {
    for (std::size_t i = 0; i < stages_.size(); ++i)
        if (stages_[i]->isEqual(stage)) return std::int64_t(i);
    return LVNotFound;
}

std::int64_t LVBitmapConverter::indexOfStagePointer(const LVConvertStage* stage) const {
    for (std::size_t i = 0; i < stages_.size(); ++i)
        if (stages_[i].get() == stage) return std::int64_t(i);
    return LVNotFound;
}

LVStageArray LVBitmapConverter::sortedStages() const {
    LVStageArray sorted = stages_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a->stageOrder() < b->stageOrder();
    });
    return sorted;
}

bool LVBitmapConverter::canInsertStage(const LVConvertStage* stage) const {
    if (!stage) return false;
    if (!stage->isUnique()) return true;
    return std::none_of(stages_.begin(), stages_.end(),
                        [&](const auto& s) { return s->stageID() == stage->stageID(); });
}

bool LVBitmapConverter::addStage(std::shared_ptr<LVConvertStage> stage) {
    return insertStage(std::move(stage), stages_.size());
}

bool LVBitmapConverter::insertStage(std::shared_ptr<LVConvertStage> stage, std::size_t index) {
    if (!stage || index > stages_.size()) return false;
    recordUndo([this, index] { removeStageAtIndex(index); });
    LVStageArray added{stage};
    post(kLVBitmapConverterWillAddStages, &added);
    enterChain(*stage);
    stages_.insert(stages_.begin() + std::ptrdiff_t(index), std::move(stage));
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

bool LVBitmapConverter::addStagesFromArray(const LVStageArray& stages) {
    return insertStages(stages, lv::IndexSet::withRange(stages_.size(), stages.size()));
}

bool LVBitmapConverter::insertStages(const LVStageArray& stages, const lv::IndexSet& indexes) {
    if (stages.size() != indexes.count()) return false;
    if (std::any_of(stages.begin(), stages.end(), [](const auto& s) { return !s; })) return false;
    // Each index is a position in the final array.
    if (!indexes.empty() && indexes.lastIndex() >= stages_.size() + stages.size()) return false;
    recordUndo([this, indexes] { removeStagesAtIndexes(indexes); });
    post(kLVBitmapConverterWillAddStages, &stages);
    std::size_t k = 0;
    for (std::size_t i : indexes) {
        enterChain(*stages[k]);
        stages_.insert(stages_.begin() + std::ptrdiff_t(i), stages[k]);
        ++k;
    }
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

bool LVBitmapConverter::removeStageAtIndex(std::size_t index) {
    if (index >= stages_.size()) return false;
    std::shared_ptr<LVConvertStage> stage = stages_[index];
    recordUndo([this, stage, index] { insertStage(stage, index); });
    LVStageArray removed{stage};
    post(kLVBitmapConverterWillRemoveStages, &removed);
    leaveChain(*stage);
    stages_.erase(stages_.begin() + std::ptrdiff_t(index));
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

bool LVBitmapConverter::removeStagesAtIndexes(const lv::IndexSet& indexes) {
    if (!indexes.empty() && indexes.lastIndex() >= stages_.size()) return false;
    LVStageArray removed = stagesAtIndexes(indexes);
    recordUndo([this, removed, indexes] { insertStages(removed, indexes); });
    post(kLVBitmapConverterWillRemoveStages, &removed);
    for (const auto& s : removed) leaveChain(*s);
    std::vector<std::size_t> order(indexes.begin(), indexes.end());
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        stages_.erase(stages_.begin() + std::ptrdiff_t(*it));
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

bool LVBitmapConverter::moveStagesAtIndexes(const lv::IndexSet& from, const lv::IndexSet& to) {
    if (from.count() != to.count()) return false;
    if (!from.empty() && (from.lastIndex() >= stages_.size() || to.lastIndex() >= stages_.size()))
        return false;
    recordUndo([this, from, to] { moveStagesAtIndexes(to, from); });
    LVStageArray moving = stagesAtIndexes(from);
    std::vector<std::size_t> order(from.begin(), from.end());
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        stages_.erase(stages_.begin() + std::ptrdiff_t(*it));
    std::size_t k = 0;
    for (std::size_t i : to) stages_.insert(stages_.begin() + std::ptrdiff_t(i), moving[k++]);
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

bool LVBitmapConverter::setStagesFromArray(const LVStageArray& stages) {
    if (std::any_of(stages.begin(), stages.end(), [](const auto& s) { return !s; })) return false;
    LVStageArray old = stages_;
    recordUndo([this, old] { setStagesFromArray(old); });
    post(kLVBitmapConverterWillRemoveStages, &old);
    post(kLVBitmapConverterWillAddStages, &stages);
    for (const auto& s : old) leaveChain(*s);
    stages_ = stages;
    for (const auto& s : stages_) enterChain(*s);
    post(kLVBitmapConverterDidChangeStages, nullptr);
    return true;
}

// --- Forecasts ---

lvp::Size LVBitmapConverter::sizeForOriginalSize(lvp::Size size, std::uint32_t orientation) const {
    if (orientation >= 5 && orientation <= 8) std::swap(size.width, size.height);
    std::uint32_t running = 1;
    for (const auto& s : stages_) size = s->imageSizeForSize(size, &running);
    return size;
}

std::uint64_t LVBitmapConverter::resolutionForOriginalResolution(std::uint64_t dpi) const {
    for (const auto& s : stages_) dpi = s->resolutionForResolution(dpi);
    return dpi;
}

std::string LVBitmapConverter::colorProfileNameForOriginalName(const std::string& name,
                                                               std::string_view colorModel) const {
    std::int32_t model = colorModel == prop::kColorModelRGB    ? LVColorModelRGB
                         : colorModel == prop::kColorModelGray ? LVColorModelGray
                         : colorModel == prop::kColorModelCMYK ? LVColorModelCMYK
                         : colorModel == prop::kColorModelLab  ? LVColorModelLab
                                                               : -1;
    std::string result = name;
    if (model != imageColorModel_ || name.empty()) {
        if (lvp::ColorSpaceRef generic = genericSpaceForModel(imageColorModel_))
            result = generic->description();
    }
    for (const auto& s : stages_) result = s->colorProfileNameForName(result);
    return result;
}

// --- Layout decisions ---

std::uint32_t LVBitmapConverter::editingAlphaInfo(bool) const {
    return lvp::BitmapInfo::kAlphaLast;
}

std::uint32_t LVBitmapConverter::editingBitsPerComponent(bool preview) const {
    return preview || imageColorDepth_ == LVColorDepth8 ? 8 : 32;
}

std::uint32_t LVBitmapConverter::editingBitmapInfo(bool preview) const {
    std::uint32_t info = editingAlphaInfo(preview);
    if (editingBitsPerComponent(preview) == 32)
        info |= lvp::BitmapInfo::kFloatComponents | lvp::BitmapInfo::kByteOrder32Little;
    return info;
}

std::uint32_t LVBitmapConverter::editingBitsPerPixel(bool preview) const {
    return 4 * editingBitsPerComponent(preview);
}

std::int32_t LVBitmapConverter::editingColorSpaceModel(bool) const {
    return LVColorModelRGB;
}

lvp::ColorSpaceRef LVBitmapConverter::editingColorSpace(bool,
                                                        const lvp::ColorSpaceRef& original) const {
    if (original && original->model() == lvp::ColorModel::RGB) return original;
    return lvp::ColorSpace::sRGB();
}

std::uint32_t LVBitmapConverter::finalAlphaInfo(bool) const {
    if (imageColorModel_ < LVColorModelGray || imageColorModel_ > LVColorModelLab) return 0;
    return imageHasAlpha_ ? lvp::BitmapInfo::kAlphaLast : lvp::BitmapInfo::kAlphaNone;
}

std::uint32_t LVBitmapConverter::finalBitsPerComponent(bool preview) const {
    if (preview) return 8;
    switch (imageColorDepth_) {
        case LVColorDepth8:
            return 8;
        case LVColorDepth16:
            return 16;
        case LVColorDepth32:
            return 32;
        default:
            return 0;
    }
}

std::uint32_t LVBitmapConverter::finalBitmapInfo(bool preview) const {
    std::uint32_t alpha = finalAlphaInfo(preview);
    if (preview) return alpha;
    switch (imageColorDepth_) {
        case LVColorDepth8:
            return alpha;
        case LVColorDepth16:
            return alpha | lvp::BitmapInfo::kByteOrder16Little;
        case LVColorDepth32:
            return alpha | lvp::BitmapInfo::kFloatComponents | lvp::BitmapInfo::kByteOrder32Little;
        default:
            return 0;
    }
}

std::uint32_t LVBitmapConverter::finalBitsPerPixel(bool preview) const {
    std::uint32_t components;
    switch (imageColorModel_) {
        case LVColorModelGray:
            components = 1;
            break;
        case LVColorModelRGB:
            components = 3;
            break;
        case LVColorModelCMYK:
            components = 4;
            break;
        case LVColorModelLab:
            components = 3;
            break;
        default:
            return 0;
    }
    if (imageHasAlpha_) components += 1;
    return finalBitsPerComponent(preview) * components;
}

std::int32_t LVBitmapConverter::finalColorSpaceModel(bool) const {
    if (imageColorModel_ < LVColorModelGray || imageColorModel_ > LVColorModelLab) return -1;
    return imageColorModel_;
}

lvp::ColorSpaceRef LVBitmapConverter::finalColorSpace(bool preview,
                                                      const lvp::ColorSpaceRef& original) const {
    std::int32_t model = finalColorSpaceModel(preview);
    if (original && modelNumber(original) == model) return original;
    return genericSpaceForModel(model);
}

lvp::Color LVBitmapConverter::finalBackgroundColor(bool, const lvp::ColorSpaceRef& space) const {
    lvp::Color c = alphaColor();
    // The background is given in RGB (or gray) terms; it is handed over in the bitmap's space,
    // whose model the converter always makes RGB while stages run.
    if (c.components.size() == 2)
        c = lvp::Color::rgb(c.components[0], c.components[0], c.components[0], c.components[1]);
    c.colorSpace = space;
    return c;
}

// --- Running the chain ---

bool LVBitmapConverter::convertBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata,
                                      const LVConvertItem* file, LVError* error) const {
    return runChain(bitmap, metadata, file, error, false);
}

bool LVBitmapConverter::previewBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata,
                                      const LVConvertItem* file, LVError* error) const {
    return runChain(bitmap, metadata, file, error, true);
}

bool LVBitmapConverter::runChain(LVBitmap& bitmap, lvp::Dictionary* metadata,
                                 const LVConvertItem* file, LVError* error, bool preview) const {
    // Values are deep copies, so the working dictionary never shares state with the caller's.
    lvp::Dictionary working = metadata ? *metadata : lvp::Dictionary{};
    subDictionary(working, prop::kTIFFDictionary);

    for (const auto& stage : sortedStages()) {
        if (!stage->isActive()) continue;
        bool ok = preview ? stage->previewBitmap(bitmap, working, file, error)
                          : stage->convertBitmap(bitmap, working, file, error);
        if (ok) continue;
        if (!preview && error && error->domain.empty()) {
            std::string name = stage->stageName();
            std::string title = file ? file->browserItemTitle() : std::string();
            LVError::fill(
                error, LVErrorDomain, 2,
                lv::formatText(lv::localized("Action “%@” failed on image “%@”."), {name, title}),
                {},
                lv::formatText(lv::localized("Action “%@” failed on image “%@”. Please "
                                             "correct settings in the action, and then "
                                             "try again."),
                               {name, title}));
        }
        return false;
    }

    lvp::Color background = finalBackgroundColor(preview, bitmap.colorSpace());
    if (!bitmap.convertToFinalColorSpace(finalColorSpace(preview, bitmap.originalColorSpace()),
                                         finalBitmapInfo(preview), finalBitsPerComponent(preview),
                                         &background, error))
        return false;
    if (lvp::ColorSpaceRef assigned = bitmap.assignedColorSpace()) {
        if (!bitmap.assignColorSpace(assigned, error)) return false;
    }

    lvp::Dictionary& tiff = subDictionary(working, prop::kTIFFDictionary);
    if (!preview) {
        working.set(prop::kOrientation, lvp::Value(1));
        if (lvp::Value* iptc = working.find(prop::kIPTCDictionary); iptc && iptc->isDictionary())
            iptc->dictionary()->set(prop::iptc::kImageOrientation, lvp::Value(1));
        tiff.set(prop::tiff::kOrientation, lvp::Value(1));
    }

    switch (imageFormat_) {
        case LVImageFormatJPEG:
        case LVImageFormatJPEG2000:
            working.set(lvp::DestinationOption::kLossyCompressionQuality,
                        lvp::Value(imageQuality_));
            break;
        case LVImageFormatTIFF:
            tiff.set(prop::tiff::kCompression,
                     lvp::Value(imageTIFFCompression_ == LVTIFFCompressionLZW
                                    ? lvp::TIFFCompression::kLZW
                                : imageTIFFCompression_ == LVTIFFCompressionPackBits
                                    ? lvp::TIFFCompression::kPackBits
                                    : lvp::TIFFCompression::kNone));
            break;
        default:
            break;
    }
    // Options of other formats, possibly inherited from the source, would describe nothing.
    if (imageFormat_ != LVImageFormatJPEG && imageFormat_ != LVImageFormatJPEG2000)
        working.erase(lvp::DestinationOption::kLossyCompressionQuality);
    if (imageFormat_ != LVImageFormatTIFF) tiff.erase(prop::tiff::kCompression);

    tiff.set(prop::tiff::kSoftware, lvp::Value(std::string("Lumivorant ") + LV_VERSION_STRING));

    for (std::string_view key : {prop::kColorModel, prop::kDepth, prop::kHasAlpha, prop::kIsFloat,
                                 prop::kIsIndexed, prop::kProfileName})
        working.erase(key);

    if (metadata) *metadata = std::move(working);
    return true;
}

// --- Reading and converting files ---

bool LVBitmapConverter::shouldAutorotate() const {
    if (autorotate_) return *autorotate_;
    return lvp::UserDefaults::standard().value(DK::kShouldAutorotate).boolOr(true);
}

lvp::Color LVBitmapConverter::alphaColor() const {
    if (alphaColor_) return *alphaColor_;
    lvp::Value stored = lvp::UserDefaults::standard().value(DK::kAlphaColor);
    if (const lvp::Data* data = stored.data()) {
        if (std::optional<lvp::Value> c = LVStageArchive::colorFromData(*data)) {
            std::vector<double> components;
            for (const lvp::Value& v : *c->find("components")->array())
                components.push_back(v.realOr(0));
            if (components.size() == 2 || components.size() == 4) return {nullptr, components};
        }
    }
    return lvp::Color::rgb(1, 1, 1, 1);
}

std::shared_ptr<LVImage> LVBitmapConverter::newImageFromFile(const std::filesystem::path& path,
                                                             lvp::Dictionary* metadata,
                                                             LVError* error) {
    if (path.empty()) return nullptr;
    std::string reason;
    std::shared_ptr<LVImage> image;
    LVError local;
    if (std::unique_ptr<lvp::ImageSource> source = lvp::ImageSource::createWithPath(path, &local)) {
        // The message below names the file and the reason; nothing is printed here, so that the
        // command line reports each unreadable file once.
        if (source->status() != lvp::ImageSource::Status::Complete) {
            reason = source->statusMessage();
        } else if (source->count() == 0) {
            reason = lv::localized("The file holds no image.");
        } else {
            lvp::DecodedImage decoded;
            if (source->createImage(0, decoded, &local)) {
                image = LVImage::fromDecodedImage(std::move(decoded));
                if (image && metadata)
                    *metadata = source->properties(0, &local).value_or(lvp::Dictionary{});
            }
        }
    }
    if (reason.empty())
        reason = local.failureReason.empty() ? local.description : local.failureReason;
    if (!image && error && error->domain.empty()) {
        LVError::fill(
            error, LVErrorDomain, lvp::ImageSource::kReadError,
            lv::formatText(lv::localized("Could not load an image from “%@”."),
                           {path.filename().string()}),
            reason,
            lv::localized("It may be damaged or use a file format that Lumivorant doesn’t "
                          "recognize as an image. Try opening it in another image viewer."));
    }
    return image;
}

bool LVBitmapConverter::convertFile(const LVConvertItem& file, const std::filesystem::path& path,
                                    LVError* error, const std::string& outputName) const {
    lvp::Dictionary properties;
    std::shared_ptr<LVImage> image = newImageFromFile(file.filePath(), &properties, error);
    if (!image) return false;

    double angle = 0;
    bool flipH = false, flipV = false;
    if (shouldAutorotate()) {
        const lvp::Value* o = properties.find(prop::kOrientation);
        int orientation = o ? static_cast<int>(o->integerOr(1)) : 1;
        flipH = LVBitmap::flipsHorizontallyFromOrientation(orientation);
        flipV = LVBitmap::flipsVerticallyFromOrientation(orientation);
        angle = LVBitmap::rotationAngleInRadiansFromOrientation(orientation);
    }

    std::unique_ptr<LVBitmap> bitmap =
        LVBitmap::fromImage(*image, editingColorSpace(false, image->colorSpace()),
                            editingBitmapInfo(false), editingBitsPerComponent(false),
                            editingBitsPerPixel(false), lvp::Size{}, angle, flipH, flipV);
    image.reset();  // the decoded pixels are not needed any more
    if (!bitmap) return false;

    properties.set(kLVMetadataDictionaryKey,
                   lvp::Value(lvp::Dictionary{
                       {std::string(kLVMetadataFilenameKey),
                        lvp::Value(outputName.empty() ? path.filename().string() : outputName)}}));
    properties.set(prop::kOrientation, lvp::Value(1));

    if (!convertBitmap(*bitmap, &properties, &file, error)) return false;
    properties.erase(kLVMetadataDictionaryKey);
    return bitmap->saveToFile(path, imageFileType(), properties, error);
}
