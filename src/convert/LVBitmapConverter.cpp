// The bitmap converter: the shared instance, the undoable output settings, and the composition of
// chain, layout, settings store and conversion run behind one interface.
#include "convert/LVBitmapConverter.hpp"

#include <cmath>

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "util/Localization.hpp"

// undoManager_ and output_ are declared before chain_, so both exist when chain_ is built with
// references to them and to this converter.
LVBitmapConverter::LVBitmapConverter()
    : undoManager_(std::make_unique<lvp::UndoManager>()), chain_(*undoManager_, this, output_) {}

LVBitmapConverter::~LVBitmapConverter() = default;

// The shared converter is allocated with new and never deleted, so the returned reference stays
// valid for the rest of the process.
LVBitmapConverter& LVBitmapConverter::defaultConvertSettings() {
    // Function-local statics are created once, under the runtime's lock.
    static LVBitmapConverter* shared = [] {
        auto* converter = new LVBitmapConverter();
        // Loading happens inside the initializer, so no caller can see the shared converter before
        // its settings are read.
        converter->loadFromUserDefaults(lvp::UserDefaults::standard());
        return converter;
    }();
    return *shared;
}

// --- Persistence (LVConvertSettingsStore) ---

lvp::Dictionary LVBitmapConverter::userDefaultsDictionary() {
    return LVConvertSettingsStore::registeredDefaults();
}

void LVBitmapConverter::loadFromUserDefaults(lvp::UserDefaults& defaults) {
    LVConvertSettingsStore::Settings stored = LVConvertSettingsStore::read(defaults);
    renameSettings_ = std::move(stored.renameSettings);
    output_ = stored.output;  // before the stages enter: they take these targets
    // The stages read from the defaults go in without undo entries, so loading is not an edit the
    // user can undo.
    chain_.replaceStagesSilently(std::move(stored.stages));
    // The list read applied each output's targets already.
    outputs_ = std::make_shared<const std::vector<LVConvertOutput>>(std::move(stored.outputs));
}

void LVBitmapConverter::saveToUserDefaults(lvp::UserDefaults& defaults) const {
    // Bundles the output settings, rename settings, current stages and additional outputs into one
    // Settings value for the store to write.
    LVConvertSettingsStore::write(defaults, {output_, renameSettings_, chain_.stages(), *outputs_});
}

// The copy gets a fresh undo manager from its constructor, while the autorotate and background
// overrides are copied as they stand.
std::unique_ptr<LVBitmapConverter> LVBitmapConverter::copy() const {
    auto c = std::make_unique<LVBitmapConverter>();
    c->output_ = output_;
    c->renameSettings_ = renameSettings_;
    c->autorotate_ = autorotate_;
    c->alphaColor_ = alphaColor_;
    c->chain_.shareStagesOf(chain_);
    // Sharing is possible because the vector is const and setAdditionalOutputs replaces the
    // pointer instead of editing it, so a later change on one converter never reaches the other.
    c->outputs_ = outputs_;
    return c;
}

// --- Output settings ---

template <class T>
void LVBitmapConverter::setSetting(T LVConvertOutputSettings::*field, T value,
                                   void (LVBitmapConverter::*setter)(T), bool isStageTarget) {
    // An unchanged value returns early, leaving no undo entry and posting no notification.
    T& current = output_.*field;
    if (current == value) return;
    T old = current;
    // Undo calls the same public setter with the old value, so undoing also refreshes the stage
    // targets and posts the change notification.
    undoManager_->registerUndo([this, setter, old] { (this->*setter)(old); }, this);
    current = value;
    // Only format, colour model, depth and alpha are stage targets; applyTargets runs after the
    // assignment so the stages receive the new value.
    if (isStageTarget) chain_.applyTargets();
    lvp::NotificationCenter::defaultCenter().post(std::string(kLVBitmapConverterDidChangeSettings),
                                                  this);
}

void LVBitmapConverter::setImageFormat(std::int32_t v) {
    setSetting(&LVConvertOutputSettings::format, v, &LVBitmapConverter::setImageFormat, true);
}
void LVBitmapConverter::setImageColorModel(std::int32_t v) {
    setSetting(&LVConvertOutputSettings::colorModel, v, &LVBitmapConverter::setImageColorModel,
               true);
}
void LVBitmapConverter::setImageColorDepth(std::int32_t v) {
    setSetting(&LVConvertOutputSettings::colorDepth, v, &LVBitmapConverter::setImageColorDepth,
               true);
}
void LVBitmapConverter::setImageHasAlpha(bool v) {
    setSetting(&LVConvertOutputSettings::hasAlpha, v, &LVBitmapConverter::setImageHasAlpha, true);
}
void LVBitmapConverter::setImageQuality(double v) {
    if (!std::isfinite(v)) return;  // a NaN would never compare equal and poison the encoder
    setSetting(&LVConvertOutputSettings::quality, v, &LVBitmapConverter::setImageQuality, false);
}
void LVBitmapConverter::setImageLossless(bool v) {
    setSetting(&LVConvertOutputSettings::lossless, v, &LVBitmapConverter::setImageLossless, false);
}
void LVBitmapConverter::setImageQualityAsked(bool v) {
    setSetting(&LVConvertOutputSettings::qualityAsked, v, &LVBitmapConverter::setImageQualityAsked,
               false);
}
void LVBitmapConverter::setImageTIFFCompression(std::int32_t v) {
    setSetting(&LVConvertOutputSettings::TIFFCompression, v,
               &LVBitmapConverter::setImageTIFFCompression, false);
}

void LVBitmapConverter::chooseImageFormat(std::int32_t format) {
    if (format == output_.format) return;
    // withFormat derives the complete settings for the new format from the current ones before any
    // field changes, so each setter below gets a value computed from the old state.
    const LVConvertOutputSettings s = output_.withFormat(format);
    // The group lives to the end of the function, so all eight setter calls fall inside it;
    // setters whose value is unchanged add nothing to it.
    lvp::UndoGroup group(*undoManager_, lv::localized("Change Format"));
    setImageFormat(s.format);
    setImageColorModel(s.colorModel);
    setImageColorDepth(s.colorDepth);
    setImageHasAlpha(s.hasAlpha);
    setImageQuality(s.quality);
    setImageQualityAsked(s.qualityAsked);
    setImageLossless(s.lossless);
    setImageTIFFCompression(s.TIFFCompression);
}

void LVBitmapConverter::setMetadataPolicy(lvp::MetadataPolicy v) {
    setSetting(&LVConvertOutputSettings::metadataPolicy, v, &LVBitmapConverter::setMetadataPolicy,
               false);
}

void LVBitmapConverter::setRenameSettings(lvp::Value settings) {
    // Anything but a dictionary is treated as clearing, so passing a string while none is stored
    // changes nothing and records no undo.
    if (!settings.isDictionary()) settings = lvp::Value();
    if (settings == renameSettings_) return;
    undoManager_->registerUndo([this, old = renameSettings_] { setRenameSettings(old); }, this);
    renameSettings_ = std::move(settings);
    lvp::NotificationCenter::defaultCenter().post(std::string(kLVBitmapConverterDidChangeSettings),
                                                  this);
}

bool LVBitmapConverter::shouldAutorotate() const {
    // An explicit override wins; otherwise the user defaults are read on every call, so their
    // changes reach converters without an override.
    if (autorotate_) return *autorotate_;
    return LVConvertSettingsStore::shouldAutorotate(lvp::UserDefaults::standard());
}

lvp::Color LVBitmapConverter::alphaColor() const {
    if (alphaColor_) return *alphaColor_;
    return LVConvertSettingsStore::alphaColor(lvp::UserDefaults::standard());
}

// --- Forecasts ---

std::string LVBitmapConverter::colorProfileNameForOriginalName(const std::string& name,
                                                               std::string_view colorModel) const {
    // The output layout first decides the profile name the photo ends with for `colorModel`, and
    // the chain then maps that name as its stages would.
    return chain_.colorProfileNameForName(layout(false).finalColorProfileName(name, colorModel));
}

// --- Conversion ---

void LVBitmapConverter::setAdditionalOutputs(std::vector<LVConvertOutput> outputs) {
    // Each output's targets are applied before it is stored; the change is not recorded for undo.
    for (const LVConvertOutput& o : outputs) o.applyTargets();
    outputs_ = std::make_shared<const std::vector<LVConvertOutput>>(std::move(outputs));
    // Views that show what a conversion writes follow them like the other settings.
    lvp::NotificationCenter::defaultCenter().post(std::string(kLVBitmapConverterDidChangeSettings),
                                                  this);
}

LVConversionRun LVBitmapConverter::conversionRun() const {
    // The run captures the sorted stages, output settings, orientation rule and background at this
    // moment, so each conversion call below works on the settings current when it starts.
    LVConversionRun run(output_, chain_.sortedStages(), shouldAutorotate(), alphaColor());
    run.setAdditionalOutputs(outputs_);
    return run;
}

bool LVBitmapConverter::convertFile(const LVConvertItem& file, const std::filesystem::path& path,
                                    LVError* error, const std::string& outputName,
                                    bool* lossless) const {
    return conversionRun().convertFile(file, path, error, outputName, lossless);
}

bool LVBitmapConverter::convertFile(const LVConvertItem& file, const std::filesystem::path& path,
                                    LVError* error, const std::string& outputName, bool* lossless,
                                    const std::vector<LVConversionRun::Destination>& further,
                                    std::vector<std::string>* notes) const {
    // Passes the further destinations along; the other overload passes none, so it writes only the
    // main output.
    return conversionRun().convertFile(file, path, error, outputName, lossless, &further, notes);
}

bool LVBitmapConverter::convertBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata,
                                      const LVConvertItem* file, LVError* error) const {
    return conversionRun().convertBitmap(bitmap, metadata, file, error);
}

bool LVBitmapConverter::previewBitmap(LVBitmap& bitmap, lvp::Dictionary* metadata,
                                      const LVConvertItem* file, LVError* error) const {
    // The same run as convertBitmap, but with the preview flag set, so the stages' preview path is
    // used.
    return conversionRun().previewBitmap(bitmap, metadata, file, error);
}
