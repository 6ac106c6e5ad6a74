// Carrying a gain map through the geometry actions: which conversions keep it, and each action's
// change of geometry done to the map in proportion.
#include "convert/LVGainMapCarrier.hpp"

#include <algorithm>
#include <cmath>

#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertAddBorder.hpp"
#include "convert/stages/LVConvertCrop.hpp"
#include "convert/stages/LVConvertResolution.hpp"
#include "convert/stages/LVConvertRotate.hpp"
#include "convert/stages/LVConvertScale.hpp"
#include "convert/stages/LVConvertTrim.hpp"
#include "convert/stages/LVStageSupport.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "util/Localization.hpp"

namespace {

// True for the geometry stages the carrier can mirror. Change Resolution passes here, but stepFor
// gives it no kind, so its step stays None and the map is left unchanged.
bool followsGeometry(const LVConvertStage& stage) {
    return dynamic_cast<const LVConvertScale*>(&stage) ||
           dynamic_cast<const LVConvertCrop*>(&stage) ||
           dynamic_cast<const LVConvertRotate*>(&stage) ||
           dynamic_cast<const LVConvertTrim*>(&stage) ||
           dynamic_cast<const LVConvertAddBorder*>(&stage) ||
           dynamic_cast<const LVConvertResolution*>(&stage);
}

}  // namespace

// The checks run in order (format, then colour model, then stages), and only the first failure
// writes `why`. Every note here begins with the `notKept` prefix.
bool LVGainMapCarrier::keeps(const LVConvertOutputSettings& output, const LVStageArray& stages,
                             std::string* why) {
    const std::string notKept = lv::localized("HDR gain map not kept: ");
    if (output.format != LVImageFormatJPEG) {
        // formatInfo() may be null, and then the note names "the format" instead.
        const lvp::OutputFormat* f = output.formatInfo();
        if (why)
            *why = notKept + lv::formatText(lv::localized("%@ cannot carry it here."),
                                            {std::string(f ? f->name : "the format")});
        return false;
    }
    // (The photo's own model is RGB for every photo a phone writes with a gain map.)
    if (output.colorModel != LVColorModelRGB && output.colorModel != LVColorModelOriginal) {
        if (why) *why = notKept + lv::localized("it is kept in colour JPEGs only.");
        return false;
    }
    // The first active stage that is not metadata-only, a watermark or a followed geometry stage
    // rejects the map. A stage in the Geometry group gets the "cannot follow" wording, and any
    // other stage gets the tones wording.
    for (const auto& stage : stages) {
        if (!stage->isActive()) continue;
        const LVStageKind& kind = stage->kind();
        if (kind.has(LVStageTrait::kMetadataOnly) || kind.group == LVStageGroup::Watermarks ||
            followsGeometry(*stage))
            continue;
        if (why)
            *why = notKept + lv::formatText(kind.group == LVStageGroup::Geometry
                                                ? lv::localized("it cannot follow “%@”.")
                                                : lv::localized("“%@” changes the photo’s tones."),
                                            {stage->stageName()});
        return false;
    }
    return true;
}

std::unique_ptr<LVGainMapCarrier> LVGainMapCarrier::make(lvp::GainMap map, int orientation,
                                                         std::string* why) {
    lvp::DecodedImage decoded;
    if (!lvp::decodeGainMap(map, decoded, why)) return nullptr;
    std::unique_ptr<LVGainMapCarrier> carrier(new LVGainMapCarrier);
    carrier->pixels_ = LVBitmap::fromDecodedImage(std::move(decoded));
    // The map is refused when it did not decode into a bitmap, is not 8 bits per component, or has
    // a kernel layout without samples. Those are the bitmaps the later turns, trims and borders
    // work on.
    if (!carrier->pixels_ || carrier->pixels_->bitsPerComponent() != 8 ||
        !carrier->pixels_->kernelLayout().samples) {
        if (why) *why = lv::localized("its pixels are in a layout it cannot be turned in.");
        return nullptr;
    }
    // The neutral level is read before `map` is moved into map_ on the next line.
    carrier->neutral_ = lvp::neutralGainMapLevel(map);
    carrier->map_ = std::move(map);
    // Stored as the photo is: turned upright with it.
    if (orientation > 1 && orientation <= 8) {
        LVBitmap& b = *carrier->pixels_;
        if (!b.flipHorizontally(LVBitmap::flipsHorizontallyFromOrientation(orientation),
                                LVBitmap::flipsVerticallyFromOrientation(orientation)) ||
            !b.rotate(LVBitmap::bitmapRotationFromOrientation(orientation)))
            return nullptr;
    }
    return carrier;
}

// This must be called before the stage runs, because the insets are measured on the photo's size
// and orientation at that point. A Scale step carries no data, since its ratio comes from the
// photo's size afterwards. Inactive and unrecognised stages give a None step.
LVGainMapCarrier::Step LVGainMapCarrier::stepFor(const LVConvertStage& stage, const LVBitmap& photo,
                                                 const lvp::Dictionary& metadata) const {
    Step step;
    if (!stage.isActive()) return step;
    const std::int64_t orientation = LVStageSupport::orientationOfMetadata(metadata);
    if (dynamic_cast<const LVConvertScale*>(&stage)) {
        step.kind = Step::Kind::Scale;
    } else if (const auto* crop = dynamic_cast<const LVConvertCrop*>(&stage)) {
        step.kind = Step::Kind::Trim;
        step.margins = crop->cropInsetsForOriginalSize(photo.size(), orientation);
    } else if (const auto* trim = dynamic_cast<const LVConvertTrim*>(&stage)) {
        step.kind = Step::Kind::Trim;
        step.margins = trim->trimInsetsForOrientation(orientation, photo.size());
    } else if (const auto* border = dynamic_cast<const LVConvertAddBorder*>(&stage)) {
        // Border position 0 is painted inside the photo, and any other value grows the canvas.
        step.kind =
            border->borderPosition() == 0 ? Step::Kind::InnerBorder : Step::Kind::OuterBorder;
        step.margins = border->borderInsetsForOrientation(orientation, photo.size());
    } else if (const auto* rotate = dynamic_cast<const LVConvertRotate*>(&stage)) {
        step.kind = Step::Kind::Turn;
        step.flip = rotate->flip();
        step.turns = rotate->rotate();
    }
    return step;
}

void LVGainMapCarrier::follow(const Step& step, lvp::Size photoBefore, const LVBitmap& photo,
                              const std::string& stageName) {
    // Once the map is lost, later steps are skipped, so lostReason() keeps naming the first stage
    // it could not follow.
    if (!lost_.empty()) return;
    if (!apply(step, photoBefore, photo))
        lost_ = lv::formatText(lv::localized("it could not follow “%@”."), {stageName});
}

bool LVGainMapCarrier::apply(const Step& step, lvp::Size photoBefore, const LVBitmap& photo) {
    LVBitmap& map = *pixels_;
    const lvp::Size size = map.size();
    // Map pixels per photo pixel. For example, a 1000-pixel-wide map on a 4000-pixel photo gives
    // rx = 0.25.
    const double rx = size.width / photoBefore.width, ry = size.height / photoBefore.height;
    // Margins in map pixels: the kept rectangle's edges, each rounded once.
    auto scaled = [&](const LVBitmap::EdgeInsets& m) {
        LVBitmap::EdgeInsets out;
        // Each edge of the kept rectangle is rounded, not its width, so the widths stay
        // consistent. With rx = 0.25 and left and right insets of 10, the left edge is round(2.5)
        // = 3 and the right edge is round(3990 × 0.25) = 998. That gives right inset 2 and kept
        // width 995, which equals 3980 × 0.25.
        out.left = std::round(std::trunc(m.left) * rx);
        out.top = std::round(std::trunc(m.top) * ry);
        out.right = size.width - std::round((photoBefore.width - std::trunc(m.right)) * rx);
        out.bottom = size.height - std::round((photoBefore.height - std::trunc(m.bottom)) * ry);
        return out;
    };
    // The level is given as 0..255 and made a fraction, in gray or RGB to match the map's layout.
    const lvp::Color neutral =
        map.kernelLayout().isGray()
            ? lvp::Color::gray(neutral_ / 255.0)
            : lvp::Color::rgb(neutral_ / 255.0, neutral_ / 255.0, neutral_ / 255.0);
    switch (step.kind) {
        case Step::Kind::None:
            return true;
        case Step::Kind::Scale: {
            if (photo.size() == photoBefore) return true;
            // The new photo size times the map's ratio, never below 1. A photo halved from 4000 to
            // 2000 takes a 1000-wide map to 500.
            const lvp::Size to{
                std::max(1.0, std::round(photo.size().width * size.width / photoBefore.width)),
                std::max(1.0, std::round(photo.size().height * size.height / photoBefore.height))};
            return to == size || map.scaleToSize(to);
        }
        case Step::Kind::Trim: {
            if (photo.size() == photoBefore) return true;
            LVBitmap::EdgeInsets m = scaled(step.margins);
            // Never nothing: a sliver of the photo keeps at least one map pixel.
            if (m.left + m.right >= size.width) m.right = std::max(0.0, size.width - m.left - 1);
            if (m.top + m.bottom >= size.height) m.bottom = std::max(0.0, size.height - m.top - 1);
            return map.trim(m);
        }
        case Step::Kind::Turn:
            // Flip 1 is horizontal and flip 2 vertical. The flip comes before the quarter turns,
            // as in make.
            if (step.flip == 1 || step.flip == 2)
                if (!map.flipHorizontally(step.flip == 1, step.flip == 2)) return false;
            return step.turns == 0 || map.rotate(step.turns);
        case Step::Kind::InnerBorder: {
            // The border is painted over the photo: nothing there to brighten.
            LVBitmap::EdgeInsets m = scaled(step.margins);
            return map.addInnerBorder(m, neutral);
        }
        case Step::Kind::OuterBorder: {
            // The margins are scaled by the ratios but not rounded here, unlike the edges in
            // `scaled`.
            const LVBitmap::EdgeInsets m{step.margins.top * ry, step.margins.left * rx,
                                         step.margins.bottom * ry, step.margins.right * rx};
            return map.addOuterBorder(m, neutral);
        }
    }
    return true;
}

std::optional<lvp::Value> LVGainMapCarrier::property(double quality, std::string* why) {
    LVBitmap& map = *pixels_;
    // The map must be backed by an image buffer before its pixels can be handed to the encoder. A
    // failure is reported as a lack of memory.
    if (!map.useImageBuffer()) {
        if (why) *why = lv::localized("There is not enough memory for the gain map.");
        return std::nullopt;
    }
    const lvp::PixelBuffer& buffer = map.imageBuffer();
    // A borrowed view over the buffer's rows. It is only valid while `map` keeps that buffer.
    const lvp::PixelView view{buffer.data(), buffer.height(), buffer.width(), buffer.rowBytes()};
    // A gain map is smooth and small: coded at least at 0.85 (libultrahdr's default), so that the
    // boosts do not band.
    return lvp::gainMapProperty(map_, view, map.imageFormat(), std::max(quality, 0.85), why);
}
