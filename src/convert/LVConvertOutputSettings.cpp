// The output settings read against the output-format table: type, extension, what a format
// change resets, and the notes about what a format cannot hold.
#include "convert/LVConvertOutputSettings.hpp"

#include "util/Localization.hpp"

namespace {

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

int depthBits(std::int32_t depth) {
    return depth == LVColorDepth16 ? 16 : depth == LVColorDepth32 ? 32 : 8;
}

std::string bitsText(int bits, bool isFloat) {
    return isFloat ? lv::localized("32-bit float")
                   : lv::formatText("%@-bit", {std::to_string(bits)});
}

}  // namespace

std::string LVConvertOutputSettings::fileTypeForFormat(std::int32_t format) {
    const lvp::OutputFormat* f = lvp::outputFormatNumbered(format);
    return f ? std::string(f->typeIdentifier) : std::string();
}

std::string LVConvertOutputSettings::fileExtensionForFormat(std::int32_t format) {
    const lvp::OutputFormat* f = lvp::outputFormatNumbered(format);
    return f ? std::string(f->extension) : std::string();
}

LVConvertOutputSettings LVConvertOutputSettings::withFormat(std::int32_t newFormat) const {
    LVConvertOutputSettings s;
    s.format = newFormat;
    s.metadataPolicy = metadataPolicy;
    const lvp::OutputFormat* f = lvp::outputFormatNumbered(newFormat);
    s.hasAlpha = f && f->alphaByDefault;
    return s;
}

bool LVConvertOutputSettings::offersLossless() const {
    const lvp::OutputFormat* f = formatInfo();
    return f && f->hasLosslessOption();
}

std::vector<std::string> LVConvertOutputSettings::notes() const {
    std::vector<std::string> out;
    const lvp::OutputFormat* f = formatInfo();
    if (!f || colorModel < LVColorModelGray || colorModel > LVColorModelLab) return out;
    const std::string name(f->name);
    const auto model = static_cast<lvp::ColorModel>(colorModel);
    const int bits = depthBits(colorDepth);
    const lvp::WrittenLayout written = lvp::writtenLayout(*f, model, bits, hasAlpha);
    if (written.model != model)
        out.push_back(lv::formatText(lv::localized("%@ cannot store %@: %@ is written instead."),
                                     {name, modelName(model), modelName(written.model)}));
    const bool askedFloat = bits == 32;
    if (written.bits != bits || written.isFloat != askedFloat)
        out.push_back(lv::formatText(lv::localized("%@ cannot store %@ %@: %@ is written instead."),
                                     {name, bitsText(bits, askedFloat), modelName(written.model),
                                      bitsText(written.bits, written.isFloat)}));
    if (hasAlpha && !written.alpha)
        out.push_back(lv::formatText(
            lv::localized("%@ cannot store transparency: it is flattened over the background "
                          "colour."),
            {name}));
    if (lossless && f->lossless == lvp::LosslessMode::Never)
        out.push_back(lv::formatText(
            lv::localized("%@ cannot store pixels exactly: it is written at quality %@."),
            {name, std::to_string(static_cast<int>(quality * 100 + 0.5))}));
    return out;
}
