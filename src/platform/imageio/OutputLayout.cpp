// Reading the caller's pixel layout and converting it, band by band, to the layout an encoder
// stores, through the layout converter and lvp::ColorTransform.
#include "platform/imageio/OutputLayout.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/graphics/PixelCodec.hpp"
#include "platform/graphics/PixelConversion.hpp"

namespace lvp::imageio {

namespace {

// Host byte order, as the bitmap info says it.
constexpr std::uint32_t kHostOrder16 =
    std::endian::native == std::endian::little ? BitmapInfo::kByteOrder16Little : 0;
constexpr std::uint32_t kHostOrder32 =
    std::endian::native == std::endian::little ? BitmapInfo::kByteOrder32Little : 0;

bool refuse(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

// Checks what the writer needs beyond what the row codec reads.
bool readLayout(const ImageFormat& format, PackedLayout* out, std::string* why) {
    const std::uint32_t bpc = format.bitsPerComponent;
    const bool isFloat = BitmapInfo::isFloat(format.bitmapInfo);
    if (!((bpc == 8 || bpc == 16) && !isFloat) && !(bpc == 32 && isFloat))
        return refuse(why,
                      "Only 8-bit and 16-bit integer and 32-bit floating-point samples can be "
                      "written.");
    const std::uint32_t alphaInfo = BitmapInfo::alphaInfo(format.bitmapInfo);
    if (alphaInfo == BitmapInfo::kAlphaOnly)
        return refuse(why, "Alpha-only images cannot be written.");
    if (alphaInfo > BitmapInfo::kAlphaNoneSkipFirst)
        return refuse(why, "The alpha layout is unknown.");
    if (format.colorSpace && plainModelComponents(format.colorSpace->model()) == 0)
        return refuse(why, "Only gray, RGB, CMYK and Lab images can be written.");
    if (!format.decode.empty()) return refuse(why, "Images with a decode array cannot be written.");
    detail::Layout l;
    if (!detail::parseLayout(format, l, true)) {
        if (!format.colorSpace)
            return refuse(why, "The number of components does not match a colour model.");
        return refuse(why, "Bits per pixel do not match the components and their depth.");
    }
    if (l.model == ColorModel::Lab && l.premultiplied)
        return refuse(why, "Premultiplied Lab images cannot be written.");
    out->model = l.model;
    out->sample = bpc == 8 ? Sample::U8 : bpc == 16 ? Sample::U16 : Sample::F32;
    out->alpha = l.alphaUsed;
    return true;
}

// The two formats store pixels the same way (colour space aside).
bool sameLayout(const ImageFormat& a, const ImageFormat& b) {
    detail::Layout x, y;
    if (!detail::parseLayout(a, x) || !detail::parseLayout(b, y)) return false;
    return x.model == y.model && x.bpc == y.bpc && x.isFloat == y.isFloat &&
           x.samples == y.samples && x.alphaSlot == y.alphaSlot && x.alphaUsed == y.alphaUsed &&
           x.premultiplied == y.premultiplied && x.firstColor == y.firstColor &&
           (x.bpc == 8 || x.bigEndian == y.bigEndian) && x.reversed8 == y.reversed8 &&
           x.decode.empty() && y.decode.empty();
}

// White in a model's components (the background when a format drops alpha).
std::vector<double> whiteIn(ColorModel model) {
    switch (model) {
        case ColorModel::Monochrome:
            return {1.0};
        case ColorModel::CMYK:
            return {0.0, 0.0, 0.0, 0.0};
        case ColorModel::Lab:
            return {100.0, 0.0, 0.0};
        default:
            return {1.0, 1.0, 1.0};
    }
}

// The space colour management reads pixels of `space` in: their own, or the generic space of
// their model when they have none (untagged CMYK, device spaces).
ColorSpaceRef managedSpace(const ColorSpaceRef& space, ColorModel model) {
    return space ? space : ColorSpace::genericForModel(model);
}

ColorModel modelOf(const ImageFormat& f) {
    detail::Layout l;
    return detail::parseLayout(f, l) ? l.model : ColorModel::Unknown;
}

}  // namespace

ImageFormat PackedLayout::format(ColorSpaceRef space, RenderingIntent intent) const {
    ImageFormat f;
    f.bitsPerComponent = static_cast<std::uint32_t>(bitsPerSample());
    f.bitsPerPixel = static_cast<std::uint32_t>(channels() * bitsPerSample());
    f.colorSpace = std::move(space);
    f.bitmapInfo = alpha ? BitmapInfo::kAlphaLast : BitmapInfo::kAlphaNone;
    if (sample == Sample::U16) f.bitmapInfo |= kHostOrder16;
    if (sample == Sample::F32) f.bitmapInfo |= BitmapInfo::kFloatComponents | kHostOrder32;
    f.renderingIntent = intent;
    return f;
}

bool readSourceLayout(const ImageFormat& format, const PixelView& pixels, PackedLayout* out,
                      std::string* why) {
    if (!pixels.data) return refuse(why, "The image has no pixels.");
    if (pixels.width == 0 || pixels.height == 0) return refuse(why, "The image is empty.");
    if (pixels.width > (1u << 30) || pixels.height > (1u << 30))
        return refuse(why, "The image is too large.");
    PackedLayout packed;
    if (!readLayout(format, &packed, why)) return false;
    if (pixels.rowBytes < pixels.width * (format.bitsPerPixel / 8))
        return refuse(why, "The row bytes are smaller than a row of pixels.");
    *out = packed;
    return true;
}

bool readRequestedLayout(const ImageFormat& format, PackedLayout* out, std::string* why) {
    if (!format.colorSpace) return refuse(why, "The requested output layout has no colour space.");
    return readLayout(format, out, why);
}

bool isSRGB(const ColorSpaceRef& space) {
    if (!space) return true;
    if (space->name() == ColorSpaceName::kSRGB) return true;
    return space->model() == ColorModel::RGB && !space->hasICCProfile();
}

// One step of the conversion: a layout change within the input's colour space (depth, alpha,
// order; alpha flattened over `background`), then optionally a change of colour space.
struct RowConverter::Pass {
    ImageFormat in, mid, out;
    bool layoutChange = false;
    ColorTransformRef transform;  // mid → out
    bool repeatGray = false;      // mid (gray without a profile) → out (RGB) by repetition
    std::vector<double> background;
    PixelBuffer midBuffer, outBuffer;

    bool colorChange() const { return transform || repeatGray; }
};

namespace {

using Pass = RowConverter::Pass;

// A pass from `in` to the layout `to` (its alpha and depth) in `outSpace`; `mid` keeps the input's
// colour space and components. No pass is needed when nothing changes.
bool makePass(const ImageFormat& in, const ImageFormat& to, ColorTransformRef transform,
              bool repeatGray, std::vector<double> background, Pass* pass) {
    pass->in = in;
    pass->out = to;
    pass->mid = to;
    pass->mid.colorSpace = in.colorSpace;
    const int comps = plainModelComponents(modelOf(in));
    const int slot = BitmapInfo::hasAlphaSlot(to.bitmapInfo) ? 1 : 0;
    pass->mid.bitsPerPixel = static_cast<std::uint32_t>(comps + slot) * to.bitsPerComponent;
    pass->transform = std::move(transform);
    pass->repeatGray = repeatGray;
    if (!pass->colorChange()) pass->out = pass->mid;
    pass->layoutChange = !sameLayout(in, pass->mid);
    pass->background = std::move(background);
    return pass->layoutChange || pass->colorChange();
}

// Gray samples (and alpha) repeated into R, G and B.
void repeatGrayRows(const PixelView& src, const PixelView& dst, std::size_t sampleBytes,
                    bool alpha) {
    const std::size_t in = (alpha ? 2 : 1) * sampleBytes, out = (alpha ? 4 : 3) * sampleBytes;
    for (std::uint64_t y = 0; y < src.height; ++y) {
        const std::uint8_t* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        for (std::uint64_t x = 0; x < src.width; ++x, s += in, d += out) {
            for (int c = 0; c < 3; ++c) std::memcpy(d + c * sampleBytes, s, sampleBytes);
            if (alpha) std::memcpy(d + 3 * sampleBytes, s + sampleBytes, sampleBytes);
        }
    }
}

}  // namespace

const Data& RowConverter::noProfile() {
    static const Data kNone;
    return kNone;
}

std::unique_ptr<RowConverter> RowConverter::create(const PixelView& pixels,
                                                   const ImageFormat& format,
                                                   const OutputRequest* request,
                                                   const PackedLayout& target, bool toSRGB,
                                                   std::string* why, std::uint64_t bandBytes) {
    PackedLayout source;
    if (!readSourceLayout(format, pixels, &source, why)) return nullptr;
    std::unique_ptr<RowConverter> c(new RowConverter());
    c->pixels_ = pixels;
    c->format_ = format;
    c->target_ = target;
    const RenderingIntent intent = format.renderingIntent;
    auto cannotConvert = [&]() -> std::unique_ptr<RowConverter> {
        if (why) *why = "The colour profile of the image cannot be used for conversion.";
        return nullptr;
    };
    auto outOfMemory = [&]() -> std::unique_ptr<RowConverter> {
        if (why) *why = "There is not enough memory to convert the image.";
        return nullptr;
    };

    ImageFormat current = format;
    PackedLayout currentLayout = source;
    // First the caller's output layout, exactly as the bitmap converts itself into it.
    if (request) {
        PackedLayout requested;
        if (!readRequestedLayout(request->format, &requested, why)) return nullptr;
        ImageFormat to = request->format;
        to.renderingIntent = intent;
        ColorTransformRef transform;
        if (to.colorSpace != format.colorSpace) {
            transform = ColorTransform::between(managedSpace(format.colorSpace, source.model),
                                                to.colorSpace, intent, false);
            if (!transform) return cannotConvert();
        }
        std::vector<double> background = request->background;
        if (background.size() != static_cast<std::size_t>(source.colorChannels()))
            background = whiteIn(source.model);
        Pass pass;
        if (makePass(current, to, std::move(transform), false, std::move(background), &pass))
            c->passes_.push_back(std::move(pass));
        current = to;
        currentLayout = requested;
    }

    // Then what the format stores.
    if (currentLayout.model != target.model && target.model != ColorModel::RGB) {
        if (why) *why = "Colour models can only be converted to RGB.";
        return nullptr;
    }
    const ColorSpaceRef& space = current.colorSpace;
    const bool modelChanges = currentLayout.model != target.model;
    const bool toSRGBSpace = modelChanges || (toSRGB && !isSRGB(space));
    const bool untaggedGray =
        currentLayout.model == ColorModel::Monochrome && !(space && space->hasICCProfile());
    ColorTransformRef transform;
    bool repeatGray = false;
    ColorSpaceRef outSpace = space;
    if (toSRGBSpace && modelChanges && untaggedGray) {
        repeatGray = true;  // untagged stays untagged
        outSpace = nullptr;
    } else if (toSRGBSpace) {
        transform = ColorTransform::between(managedSpace(space, currentLayout.model),
                                            ColorSpace::sRGB(), intent, false);
        if (!transform) return cannotConvert();
        outSpace = ColorSpace::sRGB();
    }
    Pass pass;
    if (makePass(current, target.format(outSpace, intent), std::move(transform), repeatGray,
                 whiteIn(currentLayout.model), &pass))
        c->passes_.push_back(std::move(pass));
    c->space_ = outSpace;

    // Band buffers, and the first band converted now so that a transform lcms refuses for these
    // layouts fails here rather than half way through the file.
    std::uint64_t widest = 1;
    for (const Pass& p : c->passes_)
        widest = std::max<std::uint64_t>({widest, p.mid.bitsPerPixel, p.out.bitsPerPixel});
    widest = (widest + 7) / 8 * pixels.width;
    // Bands large enough for the layout converter's 8-bit tables to pay off, small enough not to
    // hold a second copy of the photo.
    // Bands of equal height, so that the last one is not a sliver below the tables' threshold.
    const std::uint64_t most = std::clamp<std::uint64_t>(bandBytes / widest, 1, pixels.height);
    const std::uint64_t bands = (pixels.height + most - 1) / most;
    c->bandRows_ = (pixels.height + bands - 1) / bands;
    for (Pass& p : c->passes_) {
        if (p.layoutChange) {
            p.midBuffer = PixelBuffer::allocate(pixels.width, c->bandRows_, p.mid.bitsPerPixel);
            if (p.midBuffer.empty()) return outOfMemory();
        }
        if (p.colorChange()) {
            p.outBuffer = PixelBuffer::allocate(pixels.width, c->bandRows_, p.out.bitsPerPixel);
            if (p.outBuffer.empty()) return outOfMemory();
        }
    }
    if (!c->passes_.empty() && !c->convertBand(0)) return cannotConvert();
    return c;
}

RowConverter::~RowConverter() = default;

bool RowConverter::convertBand(std::uint64_t y0) {
    // On the encoding thread, band after band between the encoder's rows, as the writer always
    // streamed; a batch already keeps the cores busy with one photo per job.
    ConcurrentApplyThreadLimit serial(1);
    bandValid_ = false;
    const std::uint64_t rows = std::min(bandRows_, pixels_.height - y0);
    PixelView input{pixels_.row(y0), rows, pixels_.width, pixels_.rowBytes};
    for (Pass& p : passes_) {
        PixelView mid = input;
        if (p.layoutChange) {
            mid = p.midBuffer.view();
            mid.height = rows;
            if (LayoutConverter::convert(input, p.in, mid, p.mid, p.background.data()) !=
                ImageError::kNoError)
                return false;
        }
        PixelView out = mid;
        if (p.colorChange()) {
            out = p.outBuffer.view();
            out.height = rows;
            if (p.repeatGray) {
                repeatGrayRows(mid, out, p.mid.bitsPerComponent / 8,
                               BitmapInfo::hasAlpha(p.mid.bitmapInfo));
            } else if (p.transform->convert(mid, {p.mid.bitsPerComponent, p.mid.bitmapInfo}, out,
                                            {p.out.bitsPerComponent, p.out.bitmapInfo}) !=
                       ImageError::kNoError) {
                return false;
            }
        }
        input = out;
    }
    bandStart_ = y0;
    bandValid_ = true;
    return true;
}

const std::uint8_t* RowConverter::row(std::uint64_t y) {
    if (passes_.empty()) return pixels_.row<const std::uint8_t>(y);
    if (!bandValid_ || y < bandStart_ || y >= bandStart_ + bandRows_) {
        if (!convertBand(y - y % bandRows_)) {
            failed_ = true;
            zeros_.assign(rowBytes(), 0);
            return zeros_.data();
        }
    }
    const Pass& last = passes_.back();
    const PixelBuffer& buffer = last.colorChange() ? last.outBuffer : last.midBuffer;
    return buffer.row<const std::uint8_t>(y - bandStart_);
}

}  // namespace lvp::imageio
