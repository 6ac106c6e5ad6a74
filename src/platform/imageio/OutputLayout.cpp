// Decoding the caller's pixel layout and converting rows to the layout an encoder stores.
#include "platform/imageio/OutputLayout.hpp"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace lvp::imageio {

namespace {

// NaN and out-of-range values clamp (NaN to 0) so that integer casts stay defined.
inline float clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

cmsUInt32Number lcmsIntent(RenderingIntent intent) {
    switch (intent) {
        case RenderingIntent::AbsoluteColorimetric:
            return INTENT_ABSOLUTE_COLORIMETRIC;
        case RenderingIntent::RelativeColorimetric:
            return INTENT_RELATIVE_COLORIMETRIC;
        case RenderingIntent::Saturation:
            return INTENT_SATURATION;
        default:
            return INTENT_PERCEPTUAL;
    }
}

// The profile the pixels are in; lcms built-ins stand in for spaces without ICC data.
cmsHPROFILE openSourceProfile(const SourceLayout& source) {
    if (source.colorSpace && source.colorSpace->hasICCProfile()) {
        const Data& icc = source.colorSpace->iccData();
        if (cmsHPROFILE p =
                cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())))
            return p;
    }
    switch (source.packed.model) {
        case ColorModel::RGB:
            return cmsCreate_sRGBProfile();
        case ColorModel::Lab:
            return cmsCreateLab4Profile(nullptr);
        case ColorModel::Monochrome: {
            cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
            cmsCIExyY d65{0.3127, 0.3290, 1.0};
            cmsHPROFILE p = cmsCreateGrayProfile(&d65, gamma);
            cmsFreeToneCurve(gamma);
            return p;
        }
        default:
            return nullptr;  // CMYK without a profile has no standard meaning
    }
}

cmsUInt32Number lcmsFloatType(ColorModel model) {
    switch (model) {
        case ColorModel::Monochrome:
            return TYPE_GRAY_FLT;
        case ColorModel::CMYK:
            return TYPE_CMYK_FLT;
        case ColorModel::Lab:
            return TYPE_Lab_FLT;
        default:
            return TYPE_RGB_FLT;
    }
}

}  // namespace

int PackedLayout::colorChannels() const {
    return plainModelComponents(model);
}

bool describeSource(const ImageFormat& format, const PixelView& pixels, SourceLayout* out,
                    std::string* why) {
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (!pixels.data) return refuse("The image has no pixels.");
    if (pixels.width == 0 || pixels.height == 0) return refuse("The image is empty.");
    if (pixels.width > (1u << 30) || pixels.height > (1u << 30))
        return refuse("The image is too large.");

    SourceLayout s;
    const std::uint32_t bpc = format.bitsPerComponent;
    const bool isFloat = BitmapInfo::isFloat(format.bitmapInfo);
    if (bpc == 8 && !isFloat)
        s.packed.sample = Sample::U8;
    else if (bpc == 16 && !isFloat)
        s.packed.sample = Sample::U16;
    else if (bpc == 32 && isFloat)
        s.packed.sample = Sample::F32;
    else
        return refuse(
            "Only 8-bit and 16-bit integer and 32-bit floating-point samples can be written.");

    const std::uint32_t alphaInfo = BitmapInfo::alphaInfo(format.bitmapInfo);
    if (alphaInfo == BitmapInfo::kAlphaOnly) return refuse("Alpha-only images cannot be written.");
    if (alphaInfo > BitmapInfo::kAlphaNoneSkipFirst) return refuse("The alpha layout is unknown.");
    s.packed.alpha = BitmapInfo::hasAlpha(format.bitmapInfo);
    s.premultiplied = BitmapInfo::isPremultiplied(format.bitmapInfo);
    s.paddingSlot =
        alphaInfo == BitmapInfo::kAlphaNoneSkipLast || alphaInfo == BitmapInfo::kAlphaNoneSkipFirst;
    s.alphaFirst = alphaInfo == BitmapInfo::kAlphaPremultipliedFirst ||
                   alphaInfo == BitmapInfo::kAlphaFirst ||
                   alphaInfo == BitmapInfo::kAlphaNoneSkipFirst;
    const int extra = BitmapInfo::hasAlphaSlot(format.bitmapInfo) ? 1 : 0;

    s.colorSpace = format.colorSpace;
    s.intent = format.renderingIntent;
    if (format.colorSpace) {
        s.packed.model = format.colorSpace->model();
        if (plainModelComponents(s.packed.model) == 0)
            return refuse("Only gray, RGB, CMYK and Lab images can be written.");
    } else {
        // Without a colour space the component count decides.
        const std::uint32_t slots = bpc ? format.bitsPerPixel / bpc : 0;
        switch (static_cast<int>(slots) - extra) {
            case 1:
                s.packed.model = ColorModel::Monochrome;
                break;
            case 3:
                s.packed.model = ColorModel::RGB;
                break;
            case 4:
                s.packed.model = ColorModel::CMYK;
                break;
            default:
                return refuse("The number of components does not match a colour model.");
        }
    }
    if (s.packed.model == ColorModel::Lab && s.premultiplied)
        return refuse("Premultiplied Lab images cannot be written.");
    const std::uint64_t slots =
        static_cast<std::uint64_t>(plainModelComponents(s.packed.model) + extra);
    if (format.bitsPerPixel != slots * bpc)
        return refuse("Bits per pixel do not match the components and their depth.");
    if (pixels.rowBytes < pixels.width * (format.bitsPerPixel / 8))
        return refuse("The row bytes are smaller than a row of pixels.");
    *out = std::move(s);
    return true;
}

bool isSRGB(const ColorSpaceRef& space) {
    if (!space) return true;
    if (space->name() == ColorSpaceName::kSRGB) return true;
    return space->model() == ColorModel::RGB && !space->hasICCProfile();
}

const Data& sRGBProfileData() {
    static const Data data = [] {
        if (ColorSpaceRef srgb = ColorSpace::sRGB(); srgb && srgb->hasICCProfile())
            return srgb->iccData();
        Data bytes;
        cmsHPROFILE p = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        if (p && cmsSaveProfileToMem(p, nullptr, &size) && size > 0) {
            bytes.resize(size);
            if (!cmsSaveProfileToMem(p, bytes.data(), &size)) bytes.clear();
        }
        if (p) cmsCloseProfile(p);
        return bytes;
    }();
    return data;
}

std::unique_ptr<RowConverter> RowConverter::create(const PixelView& pixels,
                                                   const SourceLayout& source,
                                                   const PackedLayout& target, bool toSRGB,
                                                   std::string* why) {
    std::unique_ptr<RowConverter> c(new RowConverter());
    c->pixels_ = pixels;
    c->source_ = source;
    c->target_ = target;
    static const Data kNoProfile;
    c->profile_ = source.colorSpace ? &source.colorSpace->iccData() : &kNoProfile;

    const bool modelChanges = source.packed.model != target.model;
    const bool spaceChanges =
        target.model == ColorModel::RGB && toSRGB && !isSRGB(source.colorSpace);
    if (modelChanges && target.model != ColorModel::RGB) {
        if (why) *why = "Colour models can only be converted to RGB.";
        return nullptr;
    }
    if (modelChanges || spaceChanges) {
        c->profile_ = &sRGBProfileData();
        const bool untaggedGray = source.packed.model == ColorModel::Monochrome &&
                                  !(source.colorSpace && source.colorSpace->hasICCProfile());
        cmsHPROFILE from = untaggedGray ? nullptr : openSourceProfile(source);
        if (untaggedGray) {
            c->grayToRGB_ = true;  // untagged stays untagged
            c->profile_ = &kNoProfile;
        } else if (!from && source.packed.model == ColorModel::CMYK) {
            c->naiveCMYK_ = true;
        } else {
            // The very profile that gets embedded, so that readers undo exactly this step.
            const Data& srgb = sRGBProfileData();
            cmsHPROFILE to =
                srgb.empty()
                    ? cmsCreate_sRGBProfile()
                    : cmsOpenProfileFromMem(srgb.data(), static_cast<cmsUInt32Number>(srgb.size()));
            if (from && to)
                c->transform_ =
                    cmsCreateTransform(from, lcmsFloatType(source.packed.model), to, TYPE_RGB_FLT,
                                       lcmsIntent(source.intent), cmsFLAGS_NOCACHE);
            if (from) cmsCloseProfile(from);
            if (to) cmsCloseProfile(to);
            if (!c->transform_) {
                if (why) *why = "The colour profile of the image cannot be used for conversion.";
                return nullptr;
            }
        }
    }
    c->passThrough_ = !c->colorConverted() && source.isPlain() && source.packed == target;
    c->bytesOnly_ = !c->passThrough_ && !c->colorConverted() &&
                    source.packed.sample == Sample::U8 && target.sample == Sample::U8 &&
                    source.packed.model == target.model && target.model != ColorModel::Lab;
    if (!c->passThrough_) {
        const std::size_t w = static_cast<std::size_t>(pixels.width);
        c->work_.resize(w * 5);
        c->samples_.resize(w * 5);
        if (c->colorConverted()) {
            c->colours_.resize(w * 4);
            c->rgb_.resize(w * 3);
            c->converted_.resize(w * 4);
        }
        c->out_.resize(c->rowBytes());
    }
    return c;
}

bool RowConverter::isSRGBOutput() const {
    return target_.model == ColorModel::RGB && (colorConverted() || isSRGB(source_.colorSpace));
}

RowConverter::~RowConverter() {
    if (transform_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

namespace {

// Whole rows of samples to and from floats: tight loops the compiler vectorises.
void samplesToFloat(const std::uint8_t* src, Sample sample, std::size_t n, float* out) {
    switch (sample) {
        case Sample::U8:
            for (std::size_t i = 0; i < n; ++i) out[i] = src[i] * (1.0f / 255.0f);
            break;
        case Sample::U16:
            for (std::size_t i = 0; i < n; ++i) {
                std::uint16_t v;
                std::memcpy(&v, src + i * 2, 2);
                out[i] = v * (1.0f / 65535.0f);
            }
            break;
        case Sample::F32:
            std::memcpy(out, src, n * 4);
            break;
    }
}

void floatToSamples(const float* in, Sample sample, std::size_t n, std::uint8_t* dst) {
    switch (sample) {
        case Sample::U8:
            for (std::size_t i = 0; i < n; ++i)
                dst[i] = static_cast<std::uint8_t>(clamp01(in[i]) * 255.0f + 0.5f);
            break;
        case Sample::U16:
            for (std::size_t i = 0; i < n; ++i) {
                const auto v = static_cast<std::uint16_t>(clamp01(in[i]) * 65535.0f + 0.5f);
                std::memcpy(dst + i * 2, &v, 2);
            }
            break;
        case Sample::F32:
            std::memcpy(dst, in, n * 4);
            break;
    }
}

}  // namespace

// Source row → work: colours of the source model (Lab as real values, others 0..1) then alpha.
void RowConverter::unpack(const std::uint8_t* src, float* work) {
    const int colors = source_.packed.colorChannels();
    const std::size_t slots = static_cast<std::size_t>(source_.slots());
    const bool hasSlot = source_.packed.alpha || source_.paddingSlot;
    const std::size_t colorBase = source_.alphaFirst && hasSlot ? 1 : 0;
    const std::size_t alphaSlot = source_.alphaFirst ? 0 : static_cast<std::size_t>(colors);
    const std::size_t w = static_cast<std::size_t>(pixels_.width);
    const std::size_t stride = static_cast<std::size_t>(colors) + 1;
    float* samples = samples_.data();
    samplesToFloat(src, source_.packed.sample, w * slots, samples);
    const bool lab = source_.packed.model == ColorModel::Lab;
    const bool labEncoded = lab && source_.packed.sample != Sample::F32;
    const float abScale = source_.packed.sample == Sample::U8 ? 255.0f : 65535.0f / 257.0f;
    for (std::size_t x = 0; x < w; ++x) {
        const float* in = samples + x * slots;
        float* px = work + x * stride;
        const float alpha = source_.packed.alpha ? in[alphaSlot] : 1.0f;
        for (int i = 0; i < colors; ++i) px[i] = in[colorBase + static_cast<std::size_t>(i)];
        if (source_.premultiplied) {
            const float inv = alpha > 0.0f ? 1.0f / alpha : 0.0f;
            for (int i = 0; i < colors; ++i) px[i] *= inv;
        }
        if (labEncoded) {
            px[0] *= 100.0f;
            px[1] = px[1] * abScale - 128.0f;
            px[2] = px[2] * abScale - 128.0f;
        }
        px[colors] = alpha;
    }
}

// Work (in the target model) → target row; alpha is flattened over white when the target has none.
void RowConverter::pack(const float* work, std::uint8_t* dst) {
    const int colors = target_.colorChannels();
    const std::size_t stride = static_cast<std::size_t>(colors) + 1;
    const std::size_t channels = static_cast<std::size_t>(target_.channels());
    const std::size_t w = static_cast<std::size_t>(pixels_.width);
    const bool flatten = !target_.alpha && source_.packed.alpha;
    const bool lab = target_.model == ColorModel::Lab;
    const bool labEncoded = lab && target_.sample != Sample::F32;
    const float abScale = target_.sample == Sample::U8 ? 1.0f / 255.0f : 257.0f / 65535.0f;
    float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (target_.model == ColorModel::CMYK) white[0] = white[1] = white[2] = white[3] = 0.0f;
    if (lab) {
        white[0] = 100.0f;  // L* 100, a* = b* = 0
        white[1] = white[2] = 0.0f;
    }
    float* out = samples_.data();
    for (std::size_t x = 0; x < w; ++x) {
        const float* px = work + x * stride;
        float* v = out + x * channels;
        const float a = px[colors];
        if (flatten) {
            const float ac = clamp01(a);
            for (int i = 0; i < colors; ++i) v[i] = px[i] * ac + white[i] * (1.0f - ac);
        } else {
            for (int i = 0; i < colors; ++i) v[i] = px[i];
        }
        if (labEncoded) {
            v[0] = v[0] / 100.0f;
            v[1] = (v[1] + 128.0f) * abScale;
            v[2] = (v[2] + 128.0f) * abScale;
        }
        if (target_.alpha) v[colors] = a;
    }
    floatToSamples(out, target_.sample, w * channels, dst);
}

// The common 8-bit cases (alpha dropped or flattened, reordered, un-premultiplied) without
// going through floats; results agree with the float path to within one level.
void RowConverter::bytesToBytes(const std::uint8_t* src, std::uint8_t* dst) const {
    const int colors = source_.packed.colorChannels();
    const std::size_t slots = static_cast<std::size_t>(source_.slots());
    const bool hasSlot = source_.packed.alpha || source_.paddingSlot;
    const int colorBase = source_.alphaFirst && hasSlot ? 1 : 0;
    const int alphaSlot = source_.alphaFirst ? 0 : colors;
    const bool srcAlpha = source_.packed.alpha;
    const bool dstAlpha = target_.alpha;
    const bool flatten = srcAlpha && !dstAlpha;
    const unsigned white = target_.model == ColorModel::CMYK ? 0u : 255u;
    const std::size_t outChannels = static_cast<std::size_t>(target_.channels());
    const std::size_t w = static_cast<std::size_t>(pixels_.width);
    for (std::size_t x = 0; x < w; ++x) {
        const std::uint8_t* in = src + x * slots;
        std::uint8_t* out = dst + x * outChannels;
        const unsigned a = srcAlpha ? in[alphaSlot] : 255u;
        for (int i = 0; i < colors; ++i) {
            unsigned c = in[colorBase + i];
            if (source_.premultiplied) c = a ? std::min(255u, (c * 255u + a / 2) / a) : 0u;
            if (flatten) c = (c * a + white * (255u - a) + 127u) / 255u;
            out[i] = static_cast<std::uint8_t>(c);
        }
        if (dstAlpha) out[colors] = static_cast<std::uint8_t>(a);
    }
}

const std::uint8_t* RowConverter::row(std::uint64_t y) {
    const std::uint8_t* src = pixels_.row<const std::uint8_t>(y);
    if (passThrough_) return src;
    if (bytesOnly_) {
        bytesToBytes(src, out_.data());
        return out_.data();
    }
    unpack(src, work_.data());
    if (!colorConverted()) {
        pack(work_.data(), out_.data());
        return out_.data();
    }
    // Colours through the transform (or the textbook formula) into RGB; alpha carried over.
    const std::size_t w = static_cast<std::size_t>(pixels_.width);
    const std::size_t from = static_cast<std::size_t>(source_.packed.colorChannels());
    const float inkScale = source_.packed.model == ColorModel::CMYK && transform_ ? 100.0f : 1.0f;
    float* colours = colours_.data();
    float* rgba = converted_.data();
    for (std::size_t x = 0; x < w; ++x)
        for (std::size_t i = 0; i < from; ++i)
            colours[x * from + i] = work_[x * (from + 1) + i] * inkScale;
    if (grayToRGB_) {
        for (std::size_t x = 0; x < w; ++x)
            for (std::size_t i = 0; i < 3; ++i) rgb_[x * 3 + i] = colours[x];
    } else if (transform_) {
        // lcms writes packed RGB; spread it to RGBA afterwards.
        cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), colours, rgb_.data(),
                       static_cast<cmsUInt32Number>(w));
    } else {
        for (std::size_t x = 0; x < w; ++x) {
            const float* k = colours + x * 4;
            const float white = 1.0f - clamp01(k[3]);
            for (std::size_t i = 0; i < 3; ++i) rgb_[x * 3 + i] = (1.0f - clamp01(k[i])) * white;
        }
    }
    for (std::size_t x = 0; x < w; ++x) {
        for (std::size_t i = 0; i < 3; ++i) rgba[x * 4 + i] = rgb_[x * 3 + i];
        rgba[x * 4 + 3] = work_[x * (from + 1) + from];
    }
    pack(rgba, out_.data());
    return out_.data();
}

}  // namespace lvp::imageio
