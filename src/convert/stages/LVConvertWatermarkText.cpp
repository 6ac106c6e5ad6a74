// The Watermark Text stage: its parameter table, the token texts and the drawing call.
#include "convert/stages/LVConvertWatermarkText.hpp"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

#include "bitmap/LVBitmap.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "convert/stages/LVStageSupport.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/OutputFormats.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/CaptureDate.hpp"
#include "util/Dates.hpp"
#include "util/Localization.hpp"
#include "util/PhotoFacts.hpp"
#include "util/Strings.hpp"

namespace {

using P = LVStageParameter;
using W = LVConvertWatermarkText;
namespace prop = lvp::prop;

// The default text is one capture-date token, so a new stage shows the photo's date with
// DateFormatID 1 and TimeFormatID 0.
lvp::Value defaultTokens() {
    LVWatermarkTextToken date(
        LVWatermarkTextToken::kCaptureDate,
        lvp::Dictionary{{"DateFormatID", lvp::Value(1)}, {"TimeFormatID", lvp::Value(0)}});
    // The token is stored as its dictionary representation inside an array. setTokens writes the
    // same form, and tokens() reads it back through fromValue.
    return lvp::Value(lvp::Array{date.dictionaryRepresentation()});
}

// Prints with no decimals, so printf rounds it: 12.4 becomes "12" and 99.6 becomes "100".
std::string formatWhole(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// "The text before the last run of digits" when the token asks for it.
std::string trimmedName(const LVWatermarkTextToken& token, std::string name) {
    // A setting of 0 keeps the name whole; any other value trims it.
    if (token.setting("FilenameTrimsIndex") == 0) return name;
    std::string before;
    // Only the text written into `before` is kept; the call's return value is ignored.
    lv::indexStringFromName(name, &before);
    return before;
}

}  // namespace

// Returns `size` unchanged when the turned text box already fits the room. Otherwise it returns a
// smaller whole size, never below 1.
double LVConvertWatermarkText::fittedFontSize(const std::string& text,
                                              const lvp::TextAttributes& attributes, double size,
                                              double width, double height, lvp::Point offset,
                                              bool boundsToGlyph, double outlineWidth) const {
    // The room: the photo less the offset on both sides (the text keeps the margin it was given
    // from its edge at the far edge too); the whole photo when the offsets leave none.
    double roomW = width - 2 * std::fabs(offset.x), roomH = height - 2 * std::fabs(offset.y);
    // The negated test also catches NaN. With width 1000 and offset.x 600, the room is -200, so
    // the full 1000 is used instead.
    if (!(roomW >= 1)) roomW = width;
    if (!(roomH >= 1)) roomH = height;
    const double turn = number(kTextRotation) * std::numbers::pi / 180;
    // Absolute values give the turned box's extent in every quadrant. A 100×20 box at 90° measures
    // 20×100, and at 45° about 84.9×84.9.
    const double c = std::fabs(std::cos(turn)), s = std::fabs(std::sin(turn));
    // The text's box turned by its rotation, at `trial` pixels.
    auto box = [&](double trial) {
        lvp::TextAttributes a = attributes;
        a.font = attributes.font->withSize(trial);
        // The outline is a percentage of the trial size: 3 percent at 200 pixels is a 6-pixel
        // stroke. That stroke is then added to both sides of the measured box.
        const double stroke = outlineWidth > 0 ? outlineWidth * trial / 100 : 0;
        if (stroke > 0) a.strokeWidth = stroke;
        const lvp::Rect b = LVBitmap::boundsOfText(lvp::AttributedString(text, a), boundsToGlyph);
        const double w = b.width() + stroke, h = b.height() + stroke;
        return lvp::Size{w * c + h * s, w * s + h * c};
    };
    lvp::Size b = box(size);
    // This is the common case, where the requested size fits and no search runs.
    if (b.width <= roomW && b.height <= roomH) return size;
    // Sizes scale the box in proportion: start from the predicted size, then step down while
    // hinting keeps it too large.
    double fitted = std::floor(size * std::min(roomW / b.width, roomH / b.height));
    // At most 64 trials are made. Each step goes at least one pixel down, through min with fitted
    // − 1, so the loop always ends.
    for (int steps = 0; fitted > 1 && steps < 64; ++steps) {
        b = box(fitted);
        if (b.width <= roomW && b.height <= roomH) break;
        fitted = std::max(
            1.0,
            std::min(fitted - 1, std::floor(fitted * std::min(roomW / b.width, roomH / b.height))));
    }
    // If 64 steps or size 1 still do not fit, the last trial size is returned anyway, so the text
    // may still overflow.
    return std::max(1.0, fitted);
}

// The defaults size the font by method 4 at 5 percent: 100 pixels on a displayed 3000×2000 photo.
// Offsets are 2 percent from the edge, with a white outline and a shadow.
const LVParameterTable& LVConvertWatermarkText::parameterTable() {
    static const LVParameterTable table{
        P::array(kTokens, "tokens", defaultTokens())
            .label("Text")
            .hint(LVEditorHint::WatermarkText),
        LVStageSupport::position(kTextPositionMask, "textPositionMask", 10).label("Position"),
        LVStageSupport::pixelsOrPercent(kTextOffsetXCalculatesInPercent,
                                        "textOffsetXCalculatesInPercent", true,
                                        {{kTextOffsetXInPixels}}, {{kTextOffsetXInPercent}})
            .label("Horizontal offset in"),
        LVStageSupport::pixelsOrPercent(kTextOffsetYCalculatesInPercent,
                                        "textOffsetYCalculatesInPercent", true,
                                        {{kTextOffsetYInPixels}}, {{kTextOffsetYInPercent}})
            .label("Vertical offset in"),
        P::real(kTextOffsetXInPercent, "textOffsetXInPercent", 2.0)
            .limits(-100, 100)
            .label("Horizontal offset")
            .unit("percent"),
        P::real(kTextOffsetYInPercent, "textOffsetYInPercent", 2.0)
            .limits(-100, 100)
            .label("Vertical offset")
            .unit("percent"),
        P::real(kTextOffsetXInPixels, "textOffsetXInPixels", 20.0)
            .limits(-10000, 10000)
            .label("Horizontal offset")
            .unit("pixels"),
        P::real(kTextOffsetYInPixels, "textOffsetYInPixels", 20.0)
            .limits(-10000, 10000)
            .label("Vertical offset")
            .unit("pixels"),
        P::real(kTextRotation, "textRotation", 0.0)
            .limits(0, 359)
            .label("Rotation")
            .unit("degrees"),
        P::boolean(kTiles, "tiles", false)
            .label("Repeat over the photo")
            .whenOn({{kTileOffsetXCalculatesInPercent}, {kTileOffsetYCalculatesInPercent}}),
        LVStageSupport::pixelsOrPercent(kTileOffsetXCalculatesInPercent,
                                        "tileOffsetXCalculatesInPercent", true,
                                        {{kTileOffsetXInPixels}}, {{kTileOffsetXInPercent}})
            .label("Horizontal spacing in"),
        LVStageSupport::pixelsOrPercent(kTileOffsetYCalculatesInPercent,
                                        "tileOffsetYCalculatesInPercent", true,
                                        {{kTileOffsetYInPixels}}, {{kTileOffsetYInPercent}})
            .label("Vertical spacing in"),
        P::real(kTileOffsetXInPercent, "tileOffsetXInPercent", 2.0)
            .limits(0, 100)
            .label("Horizontal spacing")
            .unit("percent"),
        P::real(kTileOffsetYInPercent, "tileOffsetYInPercent", 2.0)
            .limits(0, 100)
            .label("Vertical spacing")
            .unit("percent"),
        P::real(kTileOffsetXInPixels, "tileOffsetXInPixels", 20.0)
            .limits(0, 10000)
            .label("Horizontal spacing")
            .unit("pixels"),
        P::real(kTileOffsetYInPixels, "tileOffsetYInPixels", 20.0)
            .limits(0, 10000)
            .label("Vertical spacing")
            .unit("pixels"),
        P::string(kFontFamilyName, "fontFamilyName", "Helvetica")
            .keepsDefaultWhenMissing()
            .label("Font")
            .hint(LVEditorHint::FontFamily),
        P::int32(kFontSizeMethod, "fontSizeMethod", 4)
            .label("Font size by")
            .modes(LVStageSupport::sizeMethods({{kFontSizeFixed}}, {{kFontSizeInPercent}})),
        P::real(kFontSizeFixed, "fontSizeFixed", 96.0)
            .limits(8, 10000)
            .label("Font size")
            .unit("pixels"),
        P::real(kFontSizeInPercent, "fontSizeInPercent", 5.0)
            .limits(0.5, 200)
            .label("Font size")
            .unit("percent"),
        P::boolean(kIsBold, "isBold", true).label("Bold"),
        P::boolean(kIsItalic, "isItalic", true).label("Italic"),
        P::color(kColor, "color", LVStageArchive::makeColor("calibratedWhite", {0.0, 1.0}))
            .label("Color"),
        P::uint64(kTextAlignment, "textAlignment", 0)
            .label("Alignment")
            .modes({{0, "Left"}, {1, "Right"}, {2, "Center"}}),
        // An outline draws the letters hollow (stroked, not filled), so the text colour then
        // shows nowhere: the outline's colour is the letters' colour.
        P::boolean(kHasOutline, "hasOutline", true)
            .label("Outline")
            .whenOn({{kOutlineWidth}, {kOutlineColor}})
            .whenOff({{kColor}}),
        P::real(kOutlineWidth, "outlineWidth", 3.0)
            .limits(0, 100)
            .label("Outline width")
            .unit("percent of the font size"),
        P::color(kOutlineColor, "outlineColor",
                 LVStageArchive::makeColor("calibratedWhite", {1.0, 1.0}))
            .label("Outline color"),
        P::boolean(kHasShadow, "hasShadow", true)
            .label("Shadow")
            .whenOn({{kShadowColor}, {kShadowBlur}, {kShadowDistance}, {kShadowAngle}}),
        P::color(kShadowColor, "shadowColor", LVStageArchive::makeColor("deviceWhite", {0.0, 0.75}))
            .label("Shadow color"),
        P::real(kShadowBlur, "shadowBlur", 3.0)
            .limits(0, 100)
            .label("Shadow blur")
            .unit("percent of the font size"),
        P::real(kShadowDistance, "shadowDistance", 4.0)
            .limits(0, 100)
            .label("Shadow distance")
            .unit("percent of the font size"),
        P::real(kShadowAngle, "shadowAngle", 300.0)
            .limits(0, 359)
            .label("Shadow angle")
            .unit("degrees"),
        P::real(kOpacity, "opacity", 1.0).limits(0, 1).label("Opacity"),
        P::boolean(kCollapsedPositionGroup, "collapsedPositionGroup", false)
            .resizesEditor()
            .label("Position group folded")
            .hint(LVEditorHint::Hidden),
        P::boolean(kCollapsedOpacityGroup, "collapsedOpacityGroup", false)
            .resizesEditor()
            .label("Opacity group folded")
            .hint(LVEditorHint::Hidden),
        P::boolean(kCollapsedOutlineGroup, "collapsedOutlineGroup", true)
            .resizesEditor()
            .label("Outline group folded")
            .hint(LVEditorHint::Hidden),
        P::boolean(kCollapsedShadowGroup, "collapsedShadowGroup", true)
            .resizesEditor()
            .label("Shadow group folded")
            .hint(LVEditorHint::Hidden),
        P::boolean(kCollapsedTileGroup, "collapsedTileGroup", true)
            .resizesEditor()
            .label("Tile group folded")
            .hint(LVEditorHint::Hidden),
    };
    // The same static table is returned on every call.
    return table;
}

// String values become literal pieces, and other values that parse as tokens become tokens. Values
// that are neither are dropped without notice, and a non-array parameter yields an empty list.
std::vector<W::Piece> LVConvertWatermarkText::tokens() const {
    std::vector<Piece> out;
    if (const lvp::Array* a = parameter(kTokens).array()) {
        for (const lvp::Value& v : *a) {
            if (const std::string* s = v.string())
                out.emplace_back(*s);
            else if (std::optional<LVWatermarkTextToken> t = LVWatermarkTextToken::fromValue(v))
                out.emplace_back(std::move(*t));
        }
    }
    return out;
}

// This is the inverse of tokens(), so a round trip keeps both the text pieces and the token
// settings.
void LVConvertWatermarkText::setTokens(const std::vector<Piece>& pieces) {
    lvp::Array a;
    for (const Piece& p : pieces) {
        if (const std::string* s = std::get_if<std::string>(&p))
            a.emplace_back(*s);
        else
            a.push_back(std::get<LVWatermarkTextToken>(p).dictionaryRepresentation());
    }
    setParameter(kTokens, lvp::Value(std::move(a)));
}

// Each kind yields an empty string when its data is missing, so a token with no data adds nothing
// to the compound text.
std::string LVConvertWatermarkText::textForToken(const LVWatermarkTextToken& token,
                                                 const LVBitmap& bitmap,
                                                 const lvp::Dictionary& metadata,
                                                 const LVConvertItem* file) {
    using T = LVWatermarkTextToken;
    using LVStageSupport::stringEntry;
    auto formatted = [&](lvp::Date date) {
        return lv::stringFromDate(date, token.setting("DateFormatID"),
                                  token.setting("TimeFormatID"));
    };
    std::string text;
    switch (token.kind()) {
        case T::kCaptureDate: {
            // The one rule for a photo's date: its capture date, else its file's dates.
            const std::optional<lv::PhotoDate> d = lv::photoDate(
                lv::captureDate(metadata), file ? file->browserItemFileCreatedDate() : std::nullopt,
                file ? file->browserItemFileModifiedDate() : std::nullopt);
            // Without a capture date or any file date, the token stays empty.
            if (d) text = formatted(d->date);
            break;
        }
        case T::kCurrentDate: {
            // This is read at conversion time, so the same photo can get a different text on each
            // run. duration<double> keeps the fractional seconds.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            text =
                formatted(lvp::Date::fromUnixSeconds(std::chrono::duration<double>(now).count()));
            break;
        }
        case T::kImageWidth:
            // The stored width is divided by the horizontal scale and rounded: 1500 at scaleX 0.5
            // prints "3000". No orientation is applied, so a rotated photo still reports its
            // stored width.
            text = formatWhole(std::round(double(bitmap.width()) / bitmap.scaleX()));
            break;
        case T::kImageHeight:
            text = formatWhole(std::round(double(bitmap.height()) / bitmap.scaleY()));
            break;
        case T::kImageDPI: {
            const lvp::Dictionary* tiff =
                LVStageSupport::findSubDictionary(metadata, prop::kTIFFDictionary);
            const lvp::Value* x = tiff ? tiff->find(prop::tiff::kXResolution) : nullptr;
            // The default resolution is used when the TIFF dictionary, XResolution or a numeric
            // value is missing.
            const double fallback = lvp::kDefaultResolution;
            const double dpi = x && x->isNumber() ? x->realOr(fallback) : fallback;
            // Values of 0 or less, or 1e9 or more, fall back to the default. The cast truncates,
            // so 299.9 prints "299".
            text = std::to_string(std::uint64_t(dpi > 0 && dpi < 1e9 ? dpi : fallback));
            break;
        }
        case T::kColorProfile: {
            const lvp::Value* name = metadata.find(prop::kProfileName);
            // A non-empty profile name in the metadata wins over the file's profile name. Without
            // a file, the text stays empty.
            if (name && name->isString() && !name->string()->empty())
                text = *name->string();
            else if (file)
                text = file->browserItemImageColorProfileName();
            break;
        }
        case T::kCameraMaker:
            text = lv::photoFacts(metadata).cameraMaker.value_or("");
            break;
        case T::kCameraModel:
            text = lv::photoFacts(metadata).cameraModel.value_or("");
            break;
        case T::kLensModel:
            text = lv::photoFacts(metadata).lens.value_or("");
            break;
        case T::kKeywords:
            // Keywords are joined with ", " and no separator is added before the first one.
            for (const std::string& k :
                 lv::photoFacts(metadata).keywords.value_or(std::vector<std::string>{})) {
                if (!text.empty()) text += ", ";
                text += k;
            }
            break;
        case T::kCopyright:
            text = lv::photoFacts(metadata).copyright.value_or("");
            break;
        case T::kOwner:
            text = lv::photoFacts(metadata).owner.value_or("");
            break;
        case T::kFileName: {
            std::optional<std::string> name =
                stringEntry(metadata, kLVMetadataDictionaryKey, kLVMetadataFilenameKey);
            // stem drops the folders and only the last extension, so "a/b/photo.final.jpg" becomes
            // "photo.final" before any trimming.
            if (name) text = trimmedName(token, std::filesystem::path(*name).stem().string());
            break;
        }
        case T::kOriginalName:
            if (file) text = trimmedName(token, file->filePath().stem().string());
            break;
        case T::kOriginalFolder:
            // This is only the name of the file's direct parent folder: "/x/Trip/IMG.jpg" gives
            // "Trip".
            if (file) text = file->filePath().parent_path().filename().string();
            break;
        case T::kIPTCTitle:
            text = lv::photoFacts(metadata).title.value_or("");
            break;
        // Kinds not handled here produce empty text.
        default:
            break;
    }
    // The case change runs on the finished text of every kind.
    return token.changesCase() ? token.changeCaseIfNeed(text) : text;
}

// Literal pieces and token texts are joined in stored order with no separators. The tokens are
// parsed again on every call.
std::string LVConvertWatermarkText::compoundTextForBitmap(const LVBitmap& bitmap,
                                                          const lvp::Dictionary& metadata,
                                                          const LVConvertItem* file) const {
    std::string text;
    for (const Piece& p : tokens()) {
        if (const std::string* s = std::get_if<std::string>(&p))
            text += *s;
        else
            text += textForToken(std::get<LVWatermarkTextToken>(p), bitmap, metadata, file);
    }
    return text;
}

bool LVConvertWatermarkText::convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                                           const LVConvertItem* file, LVError*) {
    if (!isActive()) return true;
    const std::string text = compoundTextForBitmap(bitmap, metadata, file);
    // An empty text leaves the bitmap untouched, for instance a date-only text for a photo with no
    // date.
    if (text.empty()) return true;

    const std::int32_t method = fontSizeMethod();
    // Only method 0 uses its own size. Percent methods start from 96 as a measuring size, replaced
    // below, and methods outside 0…4 keep 96.
    double size = method == 0 ? number(kFontSizeFixed) : 96.0;
    lvp::TextAttributes attributes;
    attributes.font = lvp::Font{fontFamilyName(), size, flag(kIsBold), flag(kIsItalic)};
    attributes.foregroundColor = LVStageSupport::colorFromValue(parameter(kColor));
    const std::uint64_t alignment = uint64(kTextAlignment);
    // Values above 4 fall back to 0; the table itself offers only 0 to 2.
    attributes.alignment = static_cast<lvp::TextAlignment>(alignment <= 4 ? alignment : 0);
    const bool outline = flag(kHasOutline);
    if (outline) {
        // The stroke follows the size: 3 percent of 96 is 2.88. It is therefore recomputed each
        // time the size changes.
        attributes.strokeWidth = number(kOutlineWidth) * size / 100;
        attributes.strokeColor = LVStageSupport::colorFromValue(parameter(kOutlineColor));
    }
    // This user setting is read on every conversion and passed to both measuring and drawing.
    const bool boundsToGlyph = lvp::UserDefaults::standard().boolValue("BoundsToGlyphs");

    // Full-size dimensions as displayed: offsets and sizes are given as the user sees the photo.
    const std::int64_t orientation = LVStageSupport::orientationOfMetadata(metadata);
    const lvp::Size full = LVStageSupport::displayedFullSize(bitmap, orientation, false);
    const double wf = full.width, hf = full.height;
    // The target is a percentage of the chosen side: 5 percent of the shorter side of 3000×2000 is
    // 100. The size is then searched with unlimited width and `target` as the height.
    if (method >= 1 && method <= 4) {
        const double base = method == 1   ? wf
                            : method == 2 ? hf
                            : method == 3 ? std::max(wf, hf)
                                          : std::min(wf, hf);
        const double target = number(kFontSizeInPercent) * base / 100;
        size = LVBitmap::fontSizeWithString(text, attributes,
                                            {std::numeric_limits<double>::max(), target},
                                            boundsToGlyph, outline ? number(kOutlineWidth) : 0);
        attributes.font = attributes.font->withSize(size);
        // The outline must follow the new font size, or it would stay at the 96-pixel width.
        if (outline) attributes.strokeWidth = number(kOutlineWidth) * size / 100;
    }

    // This applies the same pixels-or-percent rule to the offsets and the tile spacing, with x
    // measured against the displayed width and y against the displayed height.
    auto length = [&](Parameter inPercent, Parameter percent, Parameter pixels, double full) {
        return flag(inPercent) ? number(percent) * full / 100 : number(pixels);
    };
    const lvp::Point offset{
        length(kTextOffsetXCalculatesInPercent, kTextOffsetXInPercent, kTextOffsetXInPixels, wf),
        length(kTextOffsetYCalculatesInPercent, kTextOffsetYInPercent, kTextOffsetYInPixels, hf)};
    const lvp::Size tileOffset{
        length(kTileOffsetXCalculatesInPercent, kTileOffsetXInPercent, kTileOffsetXInPixels, wf),
        length(kTileOffsetYCalculatesInPercent, kTileOffsetYInPercent, kTileOffsetYInPixels, hf)};

    // A single text is fitted inside the photo, keeping its offset from the other edge too: a
    // long text at a size asked as a share of the photo ran off the far edge. (Tiles cover the
    // photo on purpose.)
    if (!flag(kTiles)) {
        const double asked = size;
        size = fittedFontSize(text, attributes, size, wf, hf, offset, boundsToGlyph,
                              outline ? number(kOutlineWidth) : 0);
        // Only a smaller size changes the font and raises a warning, which gives both sizes as
        // whole numbers.
        if (size < asked) {
            attributes.font = attributes.font->withSize(size);
            if (outline) attributes.strokeWidth = number(kOutlineWidth) * size / 100;
            lvp::ImageWriteWarnings::report({lv::formatText(
                lv::localized("The watermark text was drawn at font size %@ instead of %@ to fit "
                              "inside the photo."),
                {formatWhole(size), formatWhole(asked)})});
        }
    }

    std::optional<lvp::Shadow> shadow;
    if (flag(kHasShadow)) {
        const double a = number(kShadowAngle) * std::numbers::pi / 180;
        const double d = number(kShadowDistance) * size / 100;
        // The shadow offset is polar, scaled by the font size. At 300°, 4 percent of 100 pixels
        // gives (2.0, −3.46) and the blur is 3.
        shadow = lvp::Shadow{{std::cos(a) * d, std::sin(a) * d},
                             number(kShadowBlur) * size / 100,
                             LVStageSupport::colorFromValue(parameter(kShadowColor))};
    }

    // A null shadow pointer means no shadow. With tiles on, tileOffset spaces the copies, and the
    // orientation places the text on the photo as displayed.
    return bitmap.drawText(lvp::AttributedString(text, attributes), number(kOpacity),
                           shadow ? &*shadow : nullptr, mask(), offset, number(kTextRotation),
                           flag(kTiles), tileOffset, boundsToGlyph, int(orientation));
}
