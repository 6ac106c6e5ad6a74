// Attributed text laid out into lines (Pango over fontconfig) and drawn run by run with cairo.
//
// Space and units: like the drawing contexts, layouts live in a y-up space measured in pixels;
// a font size of n means n pixels from the em box's bottom to its top (1 point = 1 pixel).
// A layout is made for unlimited width and height: each paragraph is one line, and lines are
// aligned against the widest one. Line origins are pen positions on the baseline, relative to the
// bottom-left corner of the layout's frame (0, 0, suggestedSize()).
// Fonts: families are matched by fontconfig, so "Helvetica" resolves to its metric-compatible
// substitute (Nimbus Sans) and a family that is not installed falls back to the default sans font;
// laying out never fails because of a font.
// Colours are taken as device RGB (grey colours as grey levels); their colour spaces are ignored.
// Ownership: a TextLayout owns its Pango objects. Threads: a layout is used by one thread at a
// time; separate layouts may be built and drawn on separate threads.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/AffineTransform.hpp"
#include "platform/graphics/Color.hpp"

namespace lvp {

class DrawingContext;

// Paragraph alignment: the values the watermark settings archive (0 left, 1 right, 2 centre,
// 3 justified, 4 natural). Single-line paragraphs make justified and natural act as left.
enum class TextAlignment : int { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

struct Font {
    std::string family = "Helvetica";
    double size = 12.0;  // pixels
    bool bold = false;
    bool italic = false;

    Font withSize(double s) const {
        Font f = *this;
        f.size = s;
        return f;
    }
};

// Attributes of a range of text; a missing attribute takes its default (Helvetica 12, black
// fill, no stroke, left alignment). A stroke width above 0 draws the glyphs as outlines only
// (stroke, no fill), with that width in pixels as the line width.
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> strokeColor;
    std::optional<double> strokeWidth;
    std::optional<TextAlignment> alignment;

    // These attributes with every attribute that `over` has replaced by its value.
    TextAttributes overlaid(const TextAttributes& over) const;
};

// UTF-8 text with attributes on byte ranges. Bytes not covered by a span have default
// attributes; later spans win where spans overlap.
struct AttributedString {
    struct Span {
        std::size_t start = 0, length = 0;  // bytes
        TextAttributes attributes;
    };
    std::string string;
    std::vector<Span> spans;

    AttributedString() = default;
    AttributedString(std::string s, TextAttributes attributes)
        : string(std::move(s)), spans{{0, string.size(), std::move(attributes)}} {}

    // The attributes in effect at a byte index.
    TextAttributes attributesAt(std::size_t index) const;
    // Sets one attribute set over the whole string (the font fitting does this).
    void setAttributes(const TextAttributes& attributes);
};

class TextLayout {
  public:
    struct Line {
        Point origin;            // baseline pen position in the frame (y up)
        Rect glyphBounds;        // ink of the glyph outlines, relative to the origin (y up)
        Rect typographicBounds;  // advance × (ascent + descent), relative to the origin (y up)
        std::size_t glyphCount = 0;
    };

    // nullptr when the text is not valid UTF-8 or Pango cannot be set up.
    static std::unique_ptr<TextLayout> create(const AttributedString& text);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The frame that holds every line (logical extents).
    Size suggestedSize() const { return suggested_; }
    const std::vector<Line>& lines() const { return lines_; }
    const AttributedString& text() const { return text_; }

    // Draws every line with its origin added to `position` (y-up user space of the context).
    // Each run draws with its own attributes overlaid by `overrides` (fonts cannot be overridden
    // at drawing time: the layout is fixed). Fill or stroke as the attributes say.
    void draw(DrawingContext& context, Point position,
              const TextAttributes* overrides = nullptr) const;
    void drawLine(DrawingContext& context, std::size_t line, Point position,
                  const TextAttributes* overrides = nullptr) const;
    // The same on a raw cairo_t* whose user space is y-up (platform code only). The operator and
    // clip of the cairo context are left as the caller set them.
    void drawCairo(void* cairo, Point position, const TextAttributes* overrides,
                   std::ptrdiff_t onlyLine = -1) const;

  private:
    TextLayout() = default;

    struct Run {
        std::size_t line = 0;
        Point origin;            // baseline pen position in the frame (y up)
        std::size_t textIndex;   // byte index of the run's first character
        void* font = nullptr;    // PangoFont* (owned by the layout's glyph items)
        void* glyphs = nullptr;  // PangoGlyphString*
    };

    AttributedString text_;
    Size suggested_;
    std::vector<Line> lines_;
    std::vector<Run> runs_;
    void* context_ = nullptr;  // PangoContext*
    void* layout_ = nullptr;   // PangoLayout*
};

// The resolved family for a requested family name (what fontconfig picks), for diagnostics and
// tests: "Helvetica" gives "Nimbus Sans" on a system with the URW base fonts.
std::string resolvedFontFamily(const Font& font);

}  // namespace lvp
