// LVConvertWatermarkText ("Watermark Text", identifier 14): draws a line of text assembled from
// literal strings and metadata tokens, with font, outline, shadow, rotation, opacity and optional
// tiling, placed by a position mask and offset relative to the photo as displayed.
//
// Parameters: see the table in LVConvertWatermarkText.cpp (the archive keys are the property
// names). Lengths in pixels refer to the full-size photo; percentages to its displayed width (x)
// and height (y); font sizes of methods 1…4 are percentages of the photo's width, height, longer
// or shorter side. The "collapsed…Group" flags only remember the editor's folded groups. Not
// resettable; never changes the metadata or the size. An empty text draws nothing and succeeds.
// A single (untiled) text is fitted inside the photo: when its box, turned by its rotation,
// would run past the far edge (less the offset), it is drawn smaller, and the conversion's notes
// (lvp::ImageWriteWarnings) say at which size instead of the one asked.
// Threads and ownership as LVConvertStage.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVWatermarkTextToken.hpp"
#include "platform/text/TextLayout.hpp"

class LVConvertWatermarkText final : public LVConvertStage {
  public:
    static constexpr std::int32_t kStageID = 14;
    enum Parameter {
        kTokens,
        kTextPositionMask,
        kTextOffsetXCalculatesInPercent,
        kTextOffsetYCalculatesInPercent,
        kTextOffsetXInPercent,
        kTextOffsetYInPercent,
        kTextOffsetXInPixels,
        kTextOffsetYInPixels,
        kTextRotation,
        kTiles,
        kTileOffsetXCalculatesInPercent,
        kTileOffsetYCalculatesInPercent,
        kTileOffsetXInPercent,
        kTileOffsetYInPercent,
        kTileOffsetXInPixels,
        kTileOffsetYInPixels,
        kFontFamilyName,
        kFontSizeMethod,
        kFontSizeFixed,
        kFontSizeInPercent,
        kIsBold,
        kIsItalic,
        kColor,
        kTextAlignment,
        kHasOutline,
        kOutlineWidth,
        kOutlineColor,
        kHasShadow,
        kShadowColor,
        kShadowBlur,
        kShadowDistance,
        kShadowAngle,
        kOpacity,
        kCollapsedPositionGroup,
        kCollapsedOpacityGroup,
        kCollapsedOutlineGroup,
        kCollapsedShadowGroup,
        kCollapsedTileGroup,
    };
    static const LVParameterTable& parameterTable();

    LVConvertWatermarkText() : LVConvertStage(kStageID, parameterTable()) {}

    // The text pieces in order: literal strings and tokens (entries of other types are skipped).
    using Piece = std::variant<std::string, LVWatermarkTextToken>;
    std::vector<Piece> tokens() const;
    void setTokens(const std::vector<Piece>& pieces);

    // Generic typed access for the many plain parameters.
    bool flag(Parameter p) const { return boolean(p); }
    double number(Parameter p) const { return real(p); }
    std::uint64_t mask() const { return uint64(kTextPositionMask); }
    std::int32_t fontSizeMethod() const { return int32(kFontSizeMethod); }
    std::string fontFamilyName() const { return string(kFontFamilyName).value_or("Helvetica"); }

    // The text to draw for this photo at this point of the chain.
    std::string compoundTextForBitmap(const LVBitmap& bitmap, const lvp::Dictionary& metadata,
                                      const LVConvertItem* file) const;
    // The text one token produces ("" when it has none).
    static std::string textForToken(const LVWatermarkTextToken& token, const LVBitmap& bitmap,
                                    const lvp::Dictionary& metadata, const LVConvertItem* file);

    bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) override;

    // The largest font size up to `size` at which `text` (turned by the rotation) fits a photo
    // of `width` × `height` full-size pixels less `offset` on both sides; at least 1.
    double fittedFontSize(const std::string& text, const lvp::TextAttributes& attributes,
                          double size, double width, double height, lvp::Point offset,
                          bool boundsToGlyph, double outlineWidth) const;
};
