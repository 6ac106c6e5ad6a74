// Multi-step colour transforms over Little CMS: step lists, buffer layouts, per-layout transform
// cache and the parallel conversion of pixel rows.
#include "platform/color/ColorTransform.hpp"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/dispatch/ConcurrentApply.hpp"

namespace lvp {

namespace {

constexpr cmsUInt32Number kDoubleFormat = 0xFFFFFFFF;  // cache key marker for convertColor

std::optional<cmsUInt32Number> lcmsIntent(RenderingIntent intent, cmsHPROFILE profile) {
    switch (managementIntent(intent)) {
        case ManagementIntent::UseProfileHeader:
            return cmsGetHeaderRenderingIntent(profile);
        case ManagementIntent::Absolute:
            return INTENT_ABSOLUTE_COLORIMETRIC;
        case ManagementIntent::Relative:
            return INTENT_RELATIVE_COLORIMETRIC;
        case ManagementIntent::Perceptual:
            return INTENT_PERCEPTUAL;
        case ManagementIntent::Saturation:
            return INTENT_SATURATION;
        case ManagementIntent::None:
            break;
    }
    return std::nullopt;
}

std::size_t sampleBytes(const PixelLayout& l) {
    return l.bitsPerComponent == 8 ? 1 : l.bitsPerComponent == 16 ? 2 : 4;
}

bool isFloatLayout(const PixelLayout& l) {
    return l.bitsPerComponent != 8 && l.bitsPerComponent != 16;
}

std::size_t extraSamples(const PixelLayout& l) {
    return BitmapInfo::hasAlphaSlot(l.bitmapInfo) ? 1 : 0;
}

// lcms's format word for a layout of the given colour space; nullopt when it cannot be said.
std::optional<cmsUInt32Number> lcmsFormat(cmsColorSpaceSignature space, const PixelLayout& l) {
    const std::uint32_t alpha = BitmapInfo::alphaInfo(l.bitmapInfo);
    if (alpha > BitmapInfo::kAlphaNoneSkipFirst) return std::nullopt;
    const std::uint32_t order = l.bitmapInfo & 0x7000;
    const bool isFloat = isFloatLayout(l);
    cmsUInt32Number f =
        COLORSPACE_SH(static_cast<cmsUInt32Number>(_cmsLCMScolorSpace(space))) |
        CHANNELS_SH(cmsChannelsOf(space)) | BYTES_SH(static_cast<cmsUInt32Number>(sampleBytes(l))) |
        FLOAT_SH(isFloat ? 1 : 0) | EXTRA_SH(static_cast<cmsUInt32Number>(extraSamples(l)));
    if (alpha == BitmapInfo::kAlphaPremultipliedFirst || alpha == BitmapInfo::kAlphaFirst ||
        alpha == BitmapInfo::kAlphaNoneSkipFirst) {
        f |= SWAPFIRST_SH(1);
    }
    if (BitmapInfo::isPremultiplied(l.bitmapInfo)) f |= PREMUL_SH(1);
    if (order == 0x3000 && l.bitsPerComponent == 16) f |= ENDIAN16_SH(1);
    if (order == 0x4000 && isFloat) return std::nullopt;  // lcms reads floats in host order only
    return f;
}

// lcms keeps CMYK floats as ink percentages; we keep them 0..1.
constexpr double kInkScale = 100.0;

struct TransformDeleter {
    void operator()(void* t) const {
        if (t) cmsDeleteTransform(t);
    }
};

}  // namespace

ManagementIntent managementIntent(RenderingIntent intent) {
    switch (intent) {
        case RenderingIntent::Default:
            return ManagementIntent::UseProfileHeader;
        case RenderingIntent::AbsoluteColorimetric:
            return ManagementIntent::Absolute;
        case RenderingIntent::RelativeColorimetric:
            return ManagementIntent::Relative;
        case RenderingIntent::Perceptual:
            return ManagementIntent::Perceptual;
        case RenderingIntent::Saturation:
            return ManagementIntent::Saturation;
    }
    return ManagementIntent::None;
}

struct ColorTransform::Private {
    std::vector<ColorSpaceRef> spaces;  // keep the profiles alive
    std::vector<cmsHPROFILE> profiles;
    std::vector<cmsUInt32Number> intents;
    std::vector<cmsBool> bpc;
    std::vector<cmsFloat64Number> adaptation;
    cmsColorSpaceSignature inSpace{};
    cmsColorSpaceSignature outSpace{};

    mutable std::mutex mutex;
    struct Entry {
        cmsUInt32Number in, out, flags;
        std::unique_ptr<void, TransformDeleter> transform;
    };
    mutable std::vector<Entry> cache;

    // The lcms transform for a pair of formats, built once; nullptr when lcms refuses.
    cmsHTRANSFORM get(cmsUInt32Number in, cmsUInt32Number out, cmsUInt32Number flags) const {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& e : cache) {
            if (e.in == in && e.out == out && e.flags == flags) return e.transform.get();
        }
        cmsHTRANSFORM t = cmsCreateExtendedTransform(
            nullptr, static_cast<cmsUInt32Number>(profiles.size()),
            const_cast<cmsHPROFILE*>(profiles.data()), const_cast<cmsBool*>(bpc.data()),
            const_cast<cmsUInt32Number*>(intents.data()),
            const_cast<cmsFloat64Number*>(adaptation.data()), nullptr, 0,
            in == kDoubleFormat ? cmsFormatterForColorspaceOfProfile(profiles.front(), 0, TRUE)
                                : in,
            out == kDoubleFormat ? cmsFormatterForColorspaceOfProfile(profiles.back(), 0, TRUE)
                                 : out,
            flags);
        // Failures are remembered too, so a bad pair is not rebuilt for every call.
        cache.push_back({in, out, flags, std::unique_ptr<void, TransformDeleter>(t)});
        return t;
    }
};

ColorTransform::ColorTransform() : d_(std::make_unique<Private>()) {}
ColorTransform::~ColorTransform() = default;

std::shared_ptr<const ColorTransform> ColorTransform::create(
    const std::vector<TransformStep>& steps) {
    std::shared_ptr<ColorTransform> t(new ColorTransform);
    Private& p = *t->d_;
    bool atPCS = false;
    const cmsFloat64Number adaptation = cmsSetAdaptationState(-1);
    // Lab values are colorimetric, so the default intent is colorimetric wherever Lab takes part:
    // a v4 profile's perceptual intent would map the perceptual black (L* 3) to black and crush
    // the shadows of every Lab image.
    const bool lab = std::any_of(steps.begin(), steps.end(), [](const TransformStep& s) {
        return s.space && s.space->model() == ColorModel::Lab;
    });
    for (const auto& step : steps) {
        if (!step.space) return nullptr;
        auto* h = static_cast<cmsHPROFILE>(step.space->lcmsProfile());
        if (!h) return nullptr;
        auto intent = lcmsIntent(lab && step.intent == RenderingIntent::Default
                                     ? RenderingIntent::RelativeColorimetric
                                     : step.intent,
                                 h);
        if (!intent) return nullptr;
        // lcms infers each profile's direction from its position; check that ours chain.
        const bool fromPCS = step.tag != TransformTag::DeviceToPCS;
        if (fromPCS != atPCS) return nullptr;
        atPCS = step.tag != TransformTag::PCSToDevice;
        // Connection space to connection space through a device profile: into the device and
        // back, which is what simulating that device means.
        const int uses = step.tag == TransformTag::PCSToPCS ? 2 : 1;
        for (int i = 0; i < uses; ++i) {
            p.profiles.push_back(h);
            p.intents.push_back(*intent);
            p.bpc.push_back(step.blackPointCompensation ? TRUE : FALSE);
            p.adaptation.push_back(adaptation);
        }
        p.spaces.push_back(step.space);
    }
    if (atPCS || p.profiles.size() < 2) return nullptr;
    p.inSpace = cmsGetColorSpace(p.profiles.front());
    p.outSpace = cmsGetColorSpace(p.profiles.back());
    t->inputComponents_ = cmsChannelsOf(p.inSpace);
    t->outputComponents_ = cmsChannelsOf(p.outSpace);
    // Build one transform now so that profiles lcms cannot link fail here, not on first use.
    if (!p.get(kDoubleFormat, kDoubleFormat, cmsFLAGS_NOCACHE)) return nullptr;
    return t;
}

std::shared_ptr<const ColorTransform> ColorTransform::between(const ColorSpaceRef& source,
                                                              const ColorSpaceRef& destination,
                                                              RenderingIntent intent, bool bpc) {
    auto usable = [](const ColorSpaceRef& cs) -> ColorSpaceRef {
        if (!cs) return nullptr;
        if (cs->lcmsProfile()) return cs;
        return ColorSpace::genericForModel(cs->model());
    };
    ColorSpaceRef src = usable(source), dst = usable(destination);
    if (!src || !dst) return nullptr;
    return create({{src, intent, TransformTag::DeviceToPCS, bpc},
                   {dst, intent, TransformTag::PCSToDevice, bpc}});
}

std::shared_ptr<const ColorTransform> ColorTransform::proof(const ColorSpaceRef& own,
                                                            const ColorSpaceRef& proofSpace,
                                                            RenderingIntent intent, bool bpc) {
    if (!own || !proofSpace || !own->lcmsProfile() || !proofSpace->lcmsProfile()) return nullptr;
    return create({{own, intent, TransformTag::DeviceToPCS, bpc},
                   {proofSpace, intent, TransformTag::PCSToPCS, bpc},
                   {own, intent, TransformTag::PCSToDevice, bpc}});
}

ImageError ColorTransform::convert(const PixelView& src, const PixelLayout& srcLayout,
                                   const PixelView& dst, const PixelLayout& dstLayout) const {
    if (!src.data || !dst.data) return ImageError::kNullPointerArgument;
    auto inFormat = lcmsFormat(d_->inSpace, srcLayout);
    auto outFormat = lcmsFormat(d_->outSpace, dstLayout);
    if (!inFormat || !outFormat) return ImageError::kInvalidImageFormat;
    const std::uint64_t width = std::min(src.width, dst.width);
    const std::uint64_t height = std::min(src.height, dst.height);
    if (width == 0 || height == 0) return ImageError::kNoError;
    const std::size_t inChannels = inputComponents_ + extraSamples(srcLayout);
    const std::size_t outChannels = outputComponents_ + extraSamples(dstLayout);
    const std::size_t inPixel = inChannels * sampleBytes(srcLayout);
    const std::size_t outPixel = outChannels * sampleBytes(dstLayout);
    if (src.rowBytes < width * inPixel || dst.rowBytes < width * outPixel) {
        return ImageError::kInvalidRowBytes;
    }
    if (src.data == dst.data && (inPixel != outPixel || src.rowBytes != dst.rowBytes)) {
        return ImageError::kOutOfPlaceOperationRequired;
    }
    // Floats to or from CMYK go through a 16-bit transform that lcms precalculates on a fine grid:
    // evaluating a CMYK profile's tables per float pixel costs ten times as much, and those tables
    // clip to 0..1 anyway. Alpha is copied from the source floats, not through 16 bits.
    const bool floats = isFloatLayout(srcLayout) && isFloatLayout(dstLayout);
    const bool via16 = floats && (d_->inSpace == cmsSigCmykData || d_->outSpace == cmsSigCmykData);
    // lcms resamples 16-bit transforms onto a grid that errs by up to 14/255 near the gamut
    // edges (sRGB → Adobe RGB → sRGB); 16-bit data is kept for precision, so evaluate exactly.
    const bool ints16 = srcLayout.bitsPerComponent == 16 || dstLayout.bitsPerComponent == 16;
    cmsUInt32Number inFmt = *inFormat, outFmt = *outFormat;
    cmsUInt32Number flags = cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE;
    if (via16) {
        const auto as16 = [](cmsUInt32Number f) {
            return (f & ~(FLOAT_SH(1) | BYTES_SH(7))) | BYTES_SH(2);
        };
        inFmt = as16(inFmt);
        outFmt = as16(outFmt);
        flags |= cmsFLAGS_HIGHRESPRECALC;
    } else if (ints16) {
        flags |= cmsFLAGS_NOOPTIMIZE;
    } else if (d_->inSpace == cmsSigCmykData || d_->outSpace == cmsSigCmykData) {
        // lcms's 8-bit tables for four channels err by up to 20 levels (interpolated across a
        // printer's black generation; its finest grid still by 11): CMYK is evaluated exactly.
        flags |= cmsFLAGS_NOOPTIMIZE;
    }
    cmsHTRANSFORM t = d_->get(inFmt, outFmt, flags);
    if (!t) return ImageError::kInternalError;

    const bool inkIn = !via16 && isFloatLayout(srcLayout) && d_->inSpace == cmsSigCmykData;
    const bool inkOut = !via16 && isFloatLayout(dstLayout) && d_->outSpace == cmsSigCmykData;
    // Offsets of the colour samples within a float pixel (alpha may come first).
    const std::size_t inFirst = (*inFormat & SWAPFIRST_SH(1)) && extraSamples(srcLayout) ? 1 : 0;
    const std::size_t outFirst = (*outFormat & SWAPFIRST_SH(1)) && extraSamples(dstLayout) ? 1 : 0;
    const std::size_t inAlpha = inFirst ? 0 : inputComponents_;
    const std::size_t outAlpha = outFirst ? 0 : outputComponents_;
    const bool hasExtra = extraSamples(srcLayout) && extraSamples(dstLayout);

    // Rows cost what lcms makes them cost (caches, gamut edges): several ranges per thread.
    const RangeSplit rows{.rangesPerThread = 4, .workPerItem = width};
    concurrentRanges(height, rows, [&](std::uint64_t y0, std::uint64_t y1) {
        std::vector<float> inks;
        if (inkIn) inks.resize(width * inChannels);
        std::vector<std::uint16_t> in16, out16;
        if (via16) {
            in16.resize(width * inChannels);
            out16.resize(width * outChannels);
        }
        for (std::uint64_t y = y0; y < y1; ++y) {
            if (via16) {
                const float* in = src.row<float>(y);
                for (std::size_t i = 0; i < width * inChannels; ++i) {
                    in16[i] =
                        static_cast<std::uint16_t>(std::clamp(in[i], 0.0f, 1.0f) * 65535.0f + 0.5f);
                }
                // Read the alpha before the row may be overwritten (in place).
                if (hasExtra) {
                    inks.resize(width);
                    for (std::uint64_t x = 0; x < width; ++x)
                        inks[x] = in[x * inChannels + inAlpha];
                }
                cmsDoTransform(t, in16.data(), out16.data(), static_cast<cmsUInt32Number>(width));
                float* out = dst.row<float>(y);
                for (std::size_t i = 0; i < width * outChannels; ++i) out[i] = out16[i] / 65535.0f;
                if (hasExtra) {
                    for (std::uint64_t x = 0; x < width; ++x)
                        out[x * outChannels + outAlpha] = inks[x];
                }
                continue;
            }
            const void* in = src.row(y);
            if (inkIn) {
                std::memcpy(inks.data(), in, width * inPixel);
                for (std::uint64_t x = 0; x < width; ++x) {
                    for (std::size_t c = 0; c < 4; ++c) {
                        inks[x * inChannels + inFirst + c] *= static_cast<float>(kInkScale);
                    }
                }
                in = inks.data();
            }
            cmsDoTransform(t, in, dst.row(y), static_cast<cmsUInt32Number>(width));
            if (inkOut) {
                float* out = dst.row<float>(y);
                for (std::uint64_t x = 0; x < width; ++x) {
                    for (std::size_t c = 0; c < 4; ++c) {
                        out[x * outChannels + outFirst + c] /= static_cast<float>(kInkScale);
                    }
                }
            }
        }
    });
    return ImageError::kNoError;
}

bool ColorTransform::convertColor(const double* in, double* out) const {
    if (!in || !out) return false;
    cmsHTRANSFORM t = d_->get(kDoubleFormat, kDoubleFormat, cmsFLAGS_NOCACHE);
    if (!t) return false;
    double src[cmsMAXCHANNELS] = {}, dst[cmsMAXCHANNELS] = {};
    std::copy(in, in + inputComponents_, src);
    if (d_->inSpace == cmsSigCmykData) {
        for (std::size_t c = 0; c < 4; ++c) src[c] *= kInkScale;
    }
    cmsDoTransform(t, src, dst, 1);
    if (d_->outSpace == cmsSigCmykData) {
        for (std::size_t c = 0; c < 4; ++c) dst[c] /= kInkScale;
    }
    std::copy(dst, dst + outputComponents_, out);
    return true;
}

}  // namespace lvp
