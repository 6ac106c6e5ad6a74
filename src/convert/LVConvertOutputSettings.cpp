// The output settings read against the output-format table: type, extension, what a format
// change resets, and the notes about what a format cannot hold.
#include "convert/LVConvertOutputSettings.hpp"

#include <algorithm>

#include "util/Localization.hpp"

namespace {

// Monochrome is called grayscale; every other model, RGB included, falls through to "RGB".
std::string modelName(lvp::ColorModel model) {
    switch (model) {
        case lvp::ColorModel::Monochrome:
            return lv::localized("grayscale");
        case lvp::ColorModel::CMYK:
            return lv::localized("CMYK");
        case lvp::ColorModel::Lab:
            return lv::localized("Lab");
        default:
            return lv::localized("RGB");
    }
}

// Bits of an explicit depth (an original one counts as 8: it is the photo's to say).
int depthBits(std::int32_t depth) {
    // 16 gives 16 and 32 gives 32; 8, Original and any other value give 8.
    return depth == LVColorDepth16 ? 16 : depth == LVColorDepth32 ? 32 : 8;
}

// A float layout is always named "32-bit float", whatever `bits` holds.
std::string bitsText(int bits, bool isFloat) {
    return isFloat ? lv::localized("32-bit float")
                   : lv::formatText("%@-bit", {std::to_string(bits)});
}

}  // namespace

// An unknown format number gives an empty string.
std::string LVConvertOutputSettings::fileTypeForFormat(std::int32_t format) {
    const lvp::OutputFormat* f = lvp::outputFormatNumbered(format);
    return f ? std::string(f->typeIdentifier) : std::string();
}

std::string LVConvertOutputSettings::fileExtensionForFormat(std::int32_t format) {
    const lvp::OutputFormat* f = lvp::outputFormatNumbered(format);
    return f ? std::string(f->extension) : std::string();
}

// The result starts from default settings: only the format, the metadata policy and an alpha set
// from the format's default carry over, so an unknown format gets no alpha.
LVConvertOutputSettings LVConvertOutputSettings::withFormat(std::int32_t newFormat) const {
    LVConvertOutputSettings s;
    s.format = newFormat;
    s.metadataPolicy = metadataPolicy;
    const lvp::OutputFormat* f = lvp::outputFormatNumbered(newFormat);
    s.hasAlpha = f && f->alphaByDefault;
    return s;
}

namespace {

// Float gives 32, anything over 8 bits gives 16 and the rest 8; e.g. a 12-bit written layout
// resolves to 16.
std::int32_t depthFor(const lvp::WrittenLayout& w) {
    return w.isFloat ? LVColorDepth32 : w.bits > 8 ? LVColorDepth16 : LVColorDepth8;
}

std::string transparencyNote(const std::string& format) {
    return lv::formatText(
        lv::localized("%@ cannot store transparency: it is flattened over the background colour."),
        {format});
}

}  // namespace

LVConvertOutputSettings LVConvertOutputSettings::resolvedFor(const LVPhotoLayout& photo) const {
    LVConvertOutputSettings s = *this;
    const lvp::OutputFormat* f = formatInfo();
    const lvp::ColorModel model =
        colorModel == LVColorModelOriginal ? photo.model : static_cast<lvp::ColorModel>(colorModel);
    const int bits = colorDepth == LVColorDepthOriginal ? photo.bits : depthBits(colorDepth);
    // With no format entry, Original resolves to RGB at 8 bits and alpha is turned off.
    if (!f) {
        if (colorModel == LVColorModelOriginal) s.colorModel = LVColorModelRGB;
        if (colorDepth == LVColorDepthOriginal) s.colorDepth = LVColorDepth8;
        s.hasAlpha = false;
        return s;
    }
    const lvp::WrittenLayout written = lvp::writtenLayout(*f, model, bits, true);
    // Only Original fields are replaced by what the format writes; an explicit model or depth
    // stays as asked.
    if (colorModel == LVColorModelOriginal) s.colorModel = static_cast<std::int32_t>(written.model);
    if (colorDepth == LVColorDepthOriginal) s.colorDepth = depthFor(written);
    // Alpha stays on only when it was asked for, the format stores it and the photo is
    // transparent.
    s.hasAlpha = hasAlpha && f->alpha && photo.transparent;
    return s;
}

std::vector<std::string> LVConvertOutputSettings::notesFor(const LVPhotoLayout& photo) const {
    std::vector<std::string> out;
    const lvp::OutputFormat* f = formatInfo();
    if (!f) return out;
    const std::string name(f->name);
    const bool ownModel = colorModel == LVColorModelOriginal;
    const lvp::ColorModel model = ownModel ? photo.model : static_cast<lvp::ColorModel>(colorModel);
    const lvp::WrittenLayout written = lvp::writtenLayout(*f, model, photo.bits, true);
    // Gray written as RGB loses nothing; CMYK and Lab colours are converted.
    if (ownModel && written.model != model && model != lvp::ColorModel::Monochrome)
        out.push_back(lv::formatText(lv::localized("%@ cannot store %@: %@ is written instead."),
                                     {name, modelName(model), modelName(written.model)}));
    // A photo over 16 bits counts as float.
    const bool isFloat = photo.bits > 16;
    // Example: a 16-bit photo written at 8 bits gives a note; a 32-bit float photo written as
    // 16-bit integers passes the bit test (16 ≥ min(32, 16)) but differs in float, so it also
    // gives a note.
    if (colorDepth == LVColorDepthOriginal && photo.bits > 8 &&
        (written.bits < std::min(photo.bits, 16) || written.isFloat != isFloat))
        out.push_back(lv::formatText(lv::localized("%@ cannot store %@ %@: %@ is written instead."),
                                     {name, bitsText(photo.bits, isFloat), modelName(written.model),
                                      bitsText(written.bits, written.isFloat)}));
    // Switching transparency off asks for the flattening; a format without it cannot keep it.
    if (photo.transparent && !f->alpha) out.push_back(transparencyNote(name));
    return out;
}

bool LVConvertOutputSettings::offersLossless() const {
    const lvp::OutputFormat* f = formatInfo();
    return f && f->hasLosslessOption();
}

std::vector<std::string> LVConvertOutputSettings::notes() const {
    std::vector<std::string> out;
    const lvp::OutputFormat* f = formatInfo();
    // A model outside Original…Lab gives no notes at all.
    if (!f || colorModel < LVColorModelOriginal || colorModel > LVColorModelLab) return out;
    const std::string name(f->name);
    // The photo's own model and depth are said per photo (notesFor); an explicit one here.
    const bool ownModel = colorModel == LVColorModelOriginal;
    // The photo's own model is taken as RGB here; its model note is skipped by the `!ownModel`
    // test below.
    const auto model = ownModel ? lvp::ColorModel::RGB : static_cast<lvp::ColorModel>(colorModel);
    const int bits = depthBits(colorDepth);
    const lvp::WrittenLayout written = lvp::writtenLayout(*f, model, bits, hasAlpha);
    if (!ownModel && written.model != model)
        out.push_back(lv::formatText(lv::localized("%@ cannot store %@: %@ is written instead."),
                                     {name, modelName(model), modelName(written.model)}));
    // Example: 16 bits asked of a format that writes 8 gives "… cannot store 16-bit RGB: 8-bit is
    // written instead."
    const bool askedFloat = bits == 32;
    if (colorDepth != LVColorDepthOriginal &&
        (written.bits != bits || written.isFloat != askedFloat))
        out.push_back(lv::formatText(lv::localized("%@ cannot store %@ %@: %@ is written instead."),
                                     {name, bitsText(bits, askedFloat), modelName(written.model),
                                      bitsText(written.bits, written.isFloat)}));
    // Quality is shown as a rounded percentage: 0.85 gives 85, 0.856 gives 86.
    if (lossless && f->lossless == lvp::LosslessMode::Never)
        out.push_back(lv::formatText(
            lv::localized("%@ cannot store pixels exactly: it is written at quality %@."),
            {name, std::to_string(static_cast<int>(quality * 100 + 0.5))}));
    return out;
}
