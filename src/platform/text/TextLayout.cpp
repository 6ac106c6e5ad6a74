// Text layout over Pango and fontconfig, and run-by-run glyph drawing with pangocairo.
#include "platform/text/TextLayout.hpp"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.hpp"

namespace lvp {

namespace {

// Kept as a double so that every conversion from Pango units divides in floating point instead of
// truncating as integer division would.
constexpr double kPangoScale = PANGO_SCALE;

// Returns a new description that the caller must free with pango_font_description_free. An empty
// family becomes "Helvetica", which fontconfig resolves like any other name.
PangoFontDescription* describe(const Font& font) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.family.empty() ? "Helvetica" : font.family.c_str());
    // Pango sizes are ints in 1/1024 units; keep them in range for absurd requests.
    const double size = std::clamp(font.size, 0.1, 100000.0);
    // Absolute size is in pixels, not points. For example, size 12 becomes 12 × 1024 = 12288 Pango
    // units.
    pango_font_description_set_absolute_size(d, size * kPangoScale);
    pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// Outline-exact, resolution-independent metrics: no hinting and no rounding of positions, so a
// layout scaled by k measures k times as large.
PangoContext* makeContext() {
    // The default font map is shared and not owned here. Only the context created from it goes
    // back to the caller, who must unref it.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (!map) return nullptr;
    PangoContext* ctx = pango_font_map_create_context(map);
    if (!ctx) return nullptr;
    // pango_cairo_context_set_font_options copies the options, so they are destroyed right after
    // being set.
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, opts);
    cairo_font_options_destroy(opts);
    // 72 dpi makes one point equal one pixel, so point-based and absolute sizes agree.
    pango_cairo_context_set_resolution(ctx, 72.0);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    return ctx;
}

// Turns a y-down Pango rectangle into y-up pixels, so its bottom edge (y + height, negated)
// becomes the new y. Example: y = -10240 and height = 12288 (10 px above the baseline to 2 px
// below) give y = -2 and height = 12.
Rect yUp(const PangoRectangle& r) {
    return {{r.x / kPangoScale, -(r.y + r.height) / kPangoScale},
            {r.width / kPangoScale, r.height / kPangoScale}};
}

// Chosen by component count. Four or more are R, G, B with the last as alpha. Two or three are
// read as grey plus the last as alpha. One is opaque grey, and none is opaque black.
void setSourceColor(cairo_t* cr, const Color& c) {
    const auto& v = c.components;
    if (v.size() >= 4) {
        cairo_set_source_rgba(cr, v[0], v[1], v[2], v.back());
    } else if (v.size() >= 2) {
        cairo_set_source_rgba(cr, v[0], v[0], v[0], v.back());
    } else if (v.size() == 1) {
        cairo_set_source_rgb(cr, v[0], v[0], v[0]);
    } else {
        cairo_set_source_rgb(cr, 0, 0, 0);
    }
}

}  // namespace

// Only attributes that `over` sets replace ours; unset ones keep this object's values, so
// a.overlaid(b) and b.overlaid(a) can differ.
TextAttributes TextAttributes::overlaid(const TextAttributes& over) const {
    TextAttributes r = *this;
    if (over.font) r.font = over.font;
    if (over.foregroundColor) r.foregroundColor = over.foregroundColor;
    if (over.strokeColor) r.strokeColor = over.strokeColor;
    if (over.strokeWidth) r.strokeWidth = over.strokeWidth;
    if (over.alignment) r.alignment = over.alignment;
    return r;
}

// Starts from all defaults and overlays every span holding the index in vector order, so later
// spans win. Writing the test as index - start < length avoids overflow in start + length. An
// index outside every span gives defaults.
TextAttributes AttributedString::attributesAt(std::size_t index) const {
    TextAttributes r;
    for (const Span& s : spans)
        if (index >= s.start && index - s.start < s.length) r = r.overlaid(s.attributes);
    return r;
}

void AttributedString::setAttributes(const TextAttributes& attributes) {
    // Replaces all existing spans with one that covers the whole byte range.
    spans.assign(1, Span{0, string.size(), attributes});
}

std::unique_ptr<TextLayout> TextLayout::create(const AttributedString& text) {
    if (!g_utf8_validate(text.string.data(), static_cast<gssize>(text.string.size()), nullptr))
        return nullptr;
    // The text length must fit the int that pango_layout_set_text takes and the guint attribute
    // indices.
    if (text.string.size() > 0x7fffffff) return nullptr;
    // context_ and layout_ are stored as soon as they exist, so an early nullptr return lets the
    // destructor release whatever was already made.
    std::unique_ptr<TextLayout> t(new TextLayout);
    t->text_ = text;
    auto* ctx = makeContext();
    if (!ctx) return nullptr;
    t->context_ = ctx;
    PangoLayout* layout = pango_layout_new(ctx);
    if (!layout) return nullptr;
    t->layout_ = layout;

    // The layout-wide base font and the alignment come from byte 0 only. Alignments set by later
    // spans are never read.
    const TextAttributes first = text.attributesAt(0);
    PangoFontDescription* base = describe(first.font.value_or(Font{}));
    pango_layout_set_font_description(layout, base);
    pango_font_description_free(base);
    PangoAttrList* attrs = pango_attr_list_new();
    for (const auto& s : text.spans) {
        // Spans without a font or with zero length add nothing. Other spans' ranges are clipped at
        // the end of the string.
        if (!s.attributes.font || s.length == 0) continue;
        PangoFontDescription* d = describe(*s.attributes.font);
        PangoAttribute* a = pango_attr_font_desc_new(d);
        // pango_attr_font_desc_new copies the description, so ours is freed at once.
        pango_font_description_free(d);
        a->start_index = static_cast<guint>(s.start);
        a->end_index = static_cast<guint>(std::min(s.start + s.length, text.string.size()));
        pango_attr_list_insert(attrs, a);
    }
    // The layout keeps its own reference to the list, so this one is dropped.
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    switch (first.alignment.value_or(TextAlignment::Left)) {
        case TextAlignment::Right:
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
            break;
        case TextAlignment::Center:
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            break;
        default:
            pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
            break;
    }
    pango_layout_set_text(layout, text.string.data(), static_cast<int>(text.string.size()));

    PangoRectangle frame;
    // The logical extents of the whole layout give the suggested size. Lines below are shifted by
    // frame.x and frame.y so that the frame's corner becomes the origin.
    pango_layout_get_extents(layout, nullptr, &frame);
    t->suggested_ = {frame.width / kPangoScale, frame.height / kPangoScale};
    const double frameHeight = frame.height / kPangoScale;

    PangoLayoutIter* it = pango_layout_get_iter(layout);
    std::size_t index = 0;
    // A do-while is used because a Pango layout always has at least one line, even for empty text.
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        PangoRectangle ink, logical, placed;
        pango_layout_line_get_extents(line, &ink, &logical);
        pango_layout_iter_get_line_extents(it, nullptr, &placed);
        const int baseline = pango_layout_iter_get_baseline(it);
        Line l;
        // Example: frame.y = 0, a 30 px frame and a baseline 24 px below the top give origin.y =
        // 30 − 24 = 6, which is 6 px above the frame's bottom.
        l.origin = {(placed.x - logical.x - frame.x) / kPangoScale,
                    frameHeight - (baseline - frame.y) / kPangoScale};
        l.glyphBounds = yUp(ink);
        l.typographicBounds = yUp(logical);
        double penX = l.origin.x;
        // Walks the line's glyph items in list order. The pen advances by each glyph string's
        // width, so each run starts where the previous one ended.
        for (GSList* r = line->runs; r; r = r->next) {
            auto* item = static_cast<PangoGlyphItem*>(r->data);
            l.glyphCount += static_cast<std::size_t>(std::max(0, item->glyphs->num_glyphs));
            Run run;
            run.line = index;
            run.origin = {penX, l.origin.y};
            run.textIndex = static_cast<std::size_t>(item->item->offset);
            // Font and glyphs are borrowed from the layout's glyph items, so a Run is only usable
            // while layout_ lives.
            run.font = item->item->analysis.font;
            run.glyphs = item->glyphs;
            t->runs_.push_back(run);
            penX += pango_glyph_string_get_width(item->glyphs) / kPangoScale;
        }
        t->lines_.push_back(l);
        ++index;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return t;
}

TextLayout::~TextLayout() {
    if (layout_) g_object_unref(static_cast<PangoLayout*>(layout_));
    if (context_) g_object_unref(static_cast<PangoContext*>(context_));
}

void TextLayout::drawCairo(void* cairo, Point position, const TextAttributes* overrides,
                           std::ptrdiff_t onlyLine) const {
    auto* cr = static_cast<cairo_t*>(cairo);
    for (const Run& run : runs_) {
        // A negative onlyLine draws every line.
        if (onlyLine >= 0 && run.line != static_cast<std::size_t>(onlyLine)) continue;
        // Attributes are read at the run's first byte and used for the whole run. Because only
        // fonts are given to Pango, a colour or stroke change inside a run shows only if Pango
        // also splits the run there.
        TextAttributes a = text_.attributesAt(run.textIndex);
        if (overrides) a = a.overlaid(*overrides);
        const Color fill = a.foregroundColor.value_or(Color::gray(0.0));
        const double stroke = a.strokeWidth.value_or(0.0);
        cairo_save(cr);
        cairo_translate(cr, position.x + run.origin.x, position.y + run.origin.y);
        // cairo_save/cairo_restore undo this translation and flip before the next run.
        cairo_scale(cr, 1, -1);  // glyphs are drawn y-down from the baseline
        cairo_move_to(cr, 0, 0);
        auto* font = static_cast<PangoFont*>(run.font);
        auto* glyphs = static_cast<PangoGlyphString*>(run.glyphs);
        // Stroking replaces filling, and the stroke colour falls back to the fill colour.
        if (stroke > 0) {
            pango_cairo_glyph_string_path(cr, font, glyphs);
            setSourceColor(cr, a.strokeColor.value_or(fill));
            cairo_set_line_width(cr, stroke);
            cairo_stroke(cr);
        } else {
            setSourceColor(cr, fill);
            pango_cairo_show_glyph_string(cr, font, glyphs);
        }
        cairo_restore(cr);
    }
}

void TextLayout::draw(DrawingContext& context, Point position,
                      const TextAttributes* overrides) const {
    drawCairo(context.cairo(), position, overrides);
}

void TextLayout::drawLine(DrawingContext& context, std::size_t line, Point position,
                          const TextAttributes* overrides) const {
    drawCairo(context.cairo(), position, overrides, static_cast<std::ptrdiff_t>(line));
}

// Uses a fresh context for each call and frees it before returning. Returns an empty string when
// the context cannot be made or no font loads.
std::string resolvedFontFamily(const Font& font) {
    PangoContext* ctx = makeContext();
    if (!ctx) return {};
    PangoFontDescription* d = describe(font);
    std::string family;
    if (PangoFont* f = pango_context_load_font(ctx, d)) {
        PangoFontDescription* got = pango_font_describe(f);
        if (const char* name = pango_font_description_get_family(got)) family = name;
        pango_font_description_free(got);
        g_object_unref(f);
    }
    pango_font_description_free(d);
    g_object_unref(ctx);
    return family;
}

}  // namespace lvp

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its configuration and pattern caches for the life of the process, and
// LeakSanitizer reports them as lost when the process ends; they are allocated once, not per
// layout.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
