// Colour spaces over Little CMS: generic spaces, spaces from ICC data, indexed spaces and the
// discovery of installed profiles.
#include "platform/color/ColorSpace.hpp"
#include "platform/color/StandardColorSpaces.hpp"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

namespace lvp {

namespace {

// Larger files are not ICC profiles anyone embeds; refusing them bounds what we read.
constexpr std::uintmax_t kMaxProfileBytes = 64u << 20;

// Guards the lazy opening of profile handles (spaces are shared between threads).
std::mutex& profileMutex() {
    static std::mutex m;
    return m;
}

// These are deleters for lcms handles. A null pointer is skipped, so an empty unique_ptr is
// harmless.
struct ProfileCloser {
    void operator()(void* p) const {
        if (p) cmsCloseProfile(p);
    }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

struct TransformCloser {
    void operator()(void* t) const {
        if (t) cmsDeleteTransform(t);
    }
};
using TransformHandle = std::unique_ptr<void, TransformCloser>;

// The save takes two passes: the first call, with a null buffer, asks lcms for the size, and the
// second fills the buffer. Any failure or a zero size gives empty Data, which fromICCData later
// rejects.
Data saveProfile(cmsHPROFILE h) {
    cmsUInt32Number size = 0;
    if (!h || !cmsSaveProfileToMem(h, nullptr, &size) || size == 0) return {};
    Data out(size);
    if (!cmsSaveProfileToMem(h, out.data(), &size)) return {};
    out.resize(size);
    return out;
}

// This writes an ASCII multi-localized string under en-US. The MLU is freed here right after
// cmsWriteTag, which stores its own copy.
void setText(cmsHPROFILE h, cmsTagSignature tag, const char* text) {
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    if (!mlu) return;
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(h, tag, mlu);
    cmsMLUfree(mlu);
}

void describe(cmsHPROFILE h, const char* description) {
    setText(h, cmsSigProfileDescriptionTag, description);
    setText(h, cmsSigCopyrightTag, "No copyright, use freely");
}

// The first call returns the needed buffer size, including the terminator. The string is then cut
// at the first NUL and its trailing spaces are removed, so a profile without the entry gives an
// empty string.
std::string profileText(cmsHPROFILE h, cmsInfoType info) {
    cmsUInt32Number n = cmsGetProfileInfoASCII(h, info, "en", "US", nullptr, 0);
    if (n == 0) return {};
    std::string s(n, '\0');
    cmsGetProfileInfoASCII(h, info, "en", "US", s.data(), n);
    s.resize(std::strlen(s.c_str()));
    while (!s.empty() && s.back() == ' ') s.pop_back();  // padded by some profile makers
    return s;
}

// The bytes are taken most significant first, and non-printable ones become spaces. The class and
// colour-space signatures can then be compared as four-character strings such as "prtr" and "CMYK"
// in findCMYKProfile.
std::string signatureText(cmsUInt32Number sig) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((sig >> (24 - 8 * i)) & 0xFF);
        s[static_cast<std::size_t>(i)] = (c >= 0x20 && c < 0x7F) ? c : ' ';
    }
    return s;
}

// Only these four signatures map to a model; anything else gives Unknown, which fromICCData
// rejects.
ColorModel modelOf(cmsColorSpaceSignature sig) {
    switch (sig) {
        case cmsSigGrayData:
            return ColorModel::Monochrome;
        case cmsSigRgbData:
            return ColorModel::RGB;
        case cmsSigCmykData:
            return ColorModel::CMYK;
        case cmsSigLabData:
            return ColorModel::Lab;
        default:
            return ColorModel::Unknown;
    }
}

// Files under 132 bytes (the 128-byte ICC header plus the 4-byte tag count) or over
// kMaxProfileBytes are rejected before opening. The result is true only when every byte was read;
// out is resized even on a short read, so callers must check the result.
bool readFile(const std::filesystem::path& path, Data& out) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size < 132 || size > kMaxProfileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    return static_cast<std::uintmax_t>(in.gcount()) == size;
}

// D65 white as chromaticity, the white point of sRGB and of the generic gray.
const cmsCIExyY& d65() {
    static const cmsCIExyY w{0.3127, 0.3290, 1.0};
    return w;
}

// These are the sRGB red, green and blue chromaticities, which buildRGB uses by default.
const cmsCIExyYTRIPLE& srgbPrimaries() {
    static const cmsCIExyYTRIPLE p{
        {0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
    return p;
}

// The function takes ownership of curve and frees it right after creation, whether or not the
// profile was made. The same curve serves all three channels.
Data buildRGB(cmsToneCurve* curve, const char* description,
              const cmsCIExyYTRIPLE& primaries = srgbPrimaries()) {
    cmsToneCurve* curves[3] = {curve, curve, curve};
    ProfileHandle h(cmsCreateRGBProfile(&d65(), &primaries, curves));
    cmsFreeToneCurve(curve);
    if (!h) return {};
    describe(h.get(), description);
    return saveProfile(h.get());
}

// The IEC 61966-2.1 curve: linear below 0.04045, a 2.4 power above.
cmsToneCurve* srgbCurve() {
    // lcms type 4 with params {g, a, b, c, d} is Y = (aX + b)^g for X ≥ d and Y = cX below.
    // Example: X = 0.5 gives (0.5/1.055 + 0.055/1.055)^2.4 ≈ 0.5213^2.4 ≈ 0.21, and X = 0.04 gives
    // 0.04/12.92 ≈ 0.0031.
    const double params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, params);
}

// lcms stamps the header with the current time; the profiles we build are embedded in the
// photos we write, so a fixed date (2000-01-01) keeps outputs identical from run to run.
// The profile ID (bytes 84-99) stays zero: lcms computes none unless asked.
Data withFixedDate(Data icc) {
    // In the ICC header, bytes 24–35 hold the creation date as six big-endian 16-bit fields. Data
    // shorter than a header is returned untouched.
    constexpr std::uint8_t kDate[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    if (icc.size() >= 128) std::copy(std::begin(kDate), std::end(kDate), icc.begin() + 24);
    return icc;
}

Data buildSRGB() {
    // This is built on each call; sRGB() keeps the result for the life of the process.
    return withFixedDate(buildRGB(srgbCurve(), "sRGB IEC61966-2.1"));
}

// Display P3: the DCI-P3 primaries with D65 white and the sRGB curve.
Data buildDisplayP3() {
    static const cmsCIExyYTRIPLE p3{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    return withFixedDate(buildRGB(srgbCurve(), "Display P3", p3));
}

// The Adobe RGB (1998) encoding: its primaries, D65 white, a pure 563/256 power curve.
Data buildAdobeRGB() {
    static const cmsCIExyYTRIPLE adobe{
        {0.6400, 0.3300, 1.0}, {0.2100, 0.7100, 1.0}, {0.1500, 0.0600, 1.0}};
    // 563/256 ≈ 2.199, used as the single gamma of all three channels.
    return withFixedDate(
        buildRGB(cmsBuildGamma(nullptr, 563.0 / 256.0), "Compatible with Adobe RGB (1998)", adobe));
}

// Gray with the sRGB curve and white: what untagged gray files mean to every common reader
// (libvips, ImageMagick, browsers), so that gray and sRGB neutrals hold the same numbers.
Data buildGray() {
    // The curve is freed once the profile is created. The description and the fixed date are
    // applied as for the RGB profiles, so gray output is also reproducible.
    cmsToneCurve* curve = srgbCurve();
    ProfileHandle h(cmsCreateGrayProfile(&d65(), curve));
    cmsFreeToneCurve(curve);
    if (!h) return {};
    describe(h.get(), "Gray IEC61966-2.1");
    return withFixedDate(saveProfile(h.get()));
}

// Lab of images is relative to D65 (TIFF's default white point, and what libvips and
// ImageMagick take), the connection space to D50: the profile moves colours between the two
// whites with the Bradford transform, as every ICC profile adapts its white.
struct LabWhites {
    cmsCIEXYZ d65;
    double toD50[3][3];  // Bradford, D65 → D50
    double toD65[3][3];
};

const LabWhites& labWhites() {
    // This is computed once, at thread-safe static initialisation. s and d are the cone responses
    // of D65 and D50. The adaptation matrix is M = B⁻¹·diag(d/s)·B for D65→D50, and the same with
    // s/d for the reverse.
    static const LabWhites w = [] {
        LabWhites out{};
        cmsxyY2XYZ(&out.d65, &d65());
        // Bradford cone responses.
        const double b[3][3] = {
            {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
        // bi is the inverse of b, written out rather than computed.
        const double bi[3][3] = {{0.9869929, -0.1470543, 0.1599627},
                                 {0.4323053, 0.5183603, 0.0492912},
                                 {-0.0085287, 0.0400428, 0.9684867}};
        const cmsCIEXYZ* d50 = cmsD50_XYZ();
        const double src[3] = {out.d65.X, out.d65.Y, out.d65.Z};
        const double dst[3] = {d50->X, d50->Y, d50->Z};
        double s[3], d[3];
        for (int i = 0; i < 3; ++i) {
            s[i] = b[i][0] * src[0] + b[i][1] * src[1] + b[i][2] * src[2];
            d[i] = b[i][0] * dst[0] + b[i][1] * dst[1] + b[i][2] * dst[2];
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double to50 = 0, to65 = 0;
                for (int k = 0; k < 3; ++k) {
                    to50 += bi[i][k] * (d[k] / s[k]) * b[k][j];
                    to65 += bi[i][k] * (s[k] / d[k]) * b[k][j];
                }
                out.toD50[i][j] = to50;
                out.toD65[i][j] = to65;
            }
        return out;
    }();
    return w;
}

// One Lab colour from the white `from` to the white `to` through `m` (encoded 16-bit Lab).
void adaptLab(const cmsUInt16Number in[], cmsUInt16Number out[], const cmsCIEXYZ& from,
              const cmsCIEXYZ& to, const double (&m)[3][3]) {
    // The encoded Lab is decoded against the source white, moved through m in XYZ, and re-encoded
    // against the destination white. A neutral (a* = b* = 0) becomes the source white's XYZ
    // scaled, which M maps onto the other white, so it stays neutral.
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, in);
    cmsCIEXYZ xyz;
    cmsLab2XYZ(&from, &xyz, &lab);
    const double v[3] = {xyz.X, xyz.Y, xyz.Z};
    cmsCIEXYZ adapted{m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
                      m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                      m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
    cmsXYZ2Lab(&to, &lab, &adapted);
    cmsFloat2LabEncoded(out, &lab);
}

// These are samplers for cmsStageSampleCLut16bit; returning 1 tells lcms to go on sampling.
int sampleLabToPCS(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    adaptLab(in, out, labWhites().d65, *cmsD50_XYZ(), labWhites().toD50);
    return 1;
}

int samplePCSToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    adaptLab(in, out, *cmsD50_XYZ(), labWhites().d65, labWhites().toD65);
    return 1;
}

// A pipeline Lab → Lab sampled on a grid (neutrals stay neutral: a* = b* = 0 is on the grid),
// between identity curves, as the ICC's lutAtoB and lutBtoA types want a table framed.
cmsPipeline* labPipeline(cmsSAMPLER16 sampler) {
    // 33 points: within 1.5 levels of the exact conversion to sRGB (17 points: 6 levels).
    constexpr int kGrid = 33;
    // With kGrid = 33, the 3-D table has 33³ = 35,937 nodes, each filled by the sampler. The
    // pipeline is identity curves, then the table, then identity curves.
    cmsPipeline* p = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* lut = cmsStageAllocCLut16bit(nullptr, kGrid, 3, 3, nullptr);
    bool ok = p && lut && cmsStageSampleCLut16bit(lut, sampler, nullptr, 0) &&
              cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr)) &&
              cmsPipelineInsertStage(p, cmsAT_END, lut);
    // Once inserted, a stage belongs to the pipeline; lut is freed here only when the first chain
    // failed before handing it over.
    if (!ok && lut) cmsStageFree(lut);
    // The closing curves are added only if every earlier step succeeded. On any failure the
    // pipeline is freed, with the stages it holds, and null is returned.
    ok = ok && cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    if (!ok) {
        if (p) cmsPipelineFree(p);
        return nullptr;
    }
    return p;
}

Data buildLab() {
    // This is lcms's v4 Lab profile with its default D50 white (nullptr).
    ProfileHandle h(cmsCreateLab4Profile(nullptr));
    if (!h) return {};
    // lcms makes it an abstract profile; as the space of pixels it is a colour-space profile,
    // which needs both directions to serve as a destination too.
    cmsSetDeviceClass(h.get(), cmsSigColorSpaceClass);
    cmsPipeline* toPCS = labPipeline(sampleLabToPCS);
    cmsPipeline* fromPCS = labPipeline(samplePCSToLab);
    // Each pipeline is freed right after the tag writes, whether or not they succeeded.
    const bool ok = toPCS && fromPCS && cmsWriteTag(h.get(), cmsSigAToB0Tag, toPCS) &&
                    cmsWriteTag(h.get(), cmsSigBToA0Tag, fromPCS);
    if (toPCS) cmsPipelineFree(toPCS);
    if (fromPCS) cmsPipelineFree(fromPCS);
    if (!ok) return {};
    // Lab values are colorimetric (ColorTransform takes them so whatever the other profile says).
    cmsSetHeaderRenderingIntent(h.get(), INTENT_RELATIVE_COLORIMETRIC);
    describe(h.get(), "Generic Lab Profile (D65)");
    return withFixedDate(saveProfile(h.get()));
}

// The last resort when no CMYK characterisation is installed: a naive press model (CMYK as
// subtractive sRGB with full gray-component replacement), good enough to keep output possible.
struct NaiveCMYK {
    TransformHandle toLab;
    TransformHandle toRGB;
};

// The value is clamped to 0–65535 and rounded to the nearest integer; for example, 32767.6 becomes
// 32768.
cmsUInt16Number toWord(double v) {
    return static_cast<cmsUInt16Number>(std::clamp(v, 0.0, 65535.0) + 0.5);
}

int sampleCMYKToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    auto* m = static_cast<NaiveCMYK*>(cargo);
    // Each ink is scaled to 0–1 and multiplied with 1 − K into an RGB triple. C = 1 with K = 0
    // gives (0, 1, 1), and K = 1 gives black whatever C, M and Y are.
    double c = in[0] / 65535.0, mg = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    double rgb[3] = {(1 - c) * (1 - k), (1 - mg) * (1 - k), (1 - y) * (1 - k)};
    cmsCIELab lab;
    cmsDoTransform(m->toLab.get(), rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

int sampleLabToCMYK(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    auto* m = static_cast<NaiveCMYK*>(cargo);
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, in);
    double rgb[3];
    // Lab is taken to sRGB, then clamped to the unit cube before separation.
    cmsDoTransform(m->toRGB.get(), &lab, rgb, 1);
    for (double& v : rgb) v = std::clamp(v, 0.0, 1.0);
    // Full gray-component replacement: K = 1 − max(r, g, b), and C, M, Y carry the rest, scaled by
    // 1 − K. Example: rgb (0.2, 0.6, 0.8) gives K = 0.2, C = (1 − 0.2 − 0.2)/0.8 = 0.75, M = 0.25
    // and Y = 0. Pure black (K = 1) leaves C, M and Y at 0 and avoids a division by zero.
    double k = 1.0 - std::max({rgb[0], rgb[1], rgb[2]});
    double cmy[3] = {0, 0, 0};
    if (k < 1.0) {
        for (int i = 0; i < 3; ++i) cmy[i] = (1.0 - rgb[i] - k) / (1.0 - k);
    }
    for (int i = 0; i < 3; ++i) out[i] = toWord(cmy[i] * 65535.0);
    out[3] = toWord(k * 65535.0);
    return 1;
}

Data buildNaiveCMYK() {
    ProfileHandle srgb(cmsCreate_sRGBProfile());
    ProfileHandle lab(cmsCreateLab4Profile(nullptr));
    if (!srgb || !lab) return {};
    NaiveCMYK model;
    // lcms's built-in sRGB and Lab profiles give the two double-precision transforms the samplers
    // call through cargo. cmsFLAGS_NOCACHE turns off lcms's one-pixel cache.
    model.toLab.reset(cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    model.toRGB.reset(cmsCreateTransform(lab.get(), TYPE_Lab_DBL, srgb.get(), TYPE_RGB_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    // Both transforms must live through the sampling below; model frees them when it goes out of
    // scope at return.
    if (!model.toLab || !model.toRGB) return {};

    ProfileHandle h(cmsCreateProfilePlaceholder(nullptr));
    if (!h) return {};
    // This is a blank v4.3 output profile with CMYK data, a Lab connection space and a D50 media
    // white; the two tables below complete it.
    cmsSetProfileVersion(h.get(), 4.3);
    cmsSetDeviceClass(h.get(), cmsSigOutputClass);
    cmsSetColorSpace(h.get(), cmsSigCmykData);
    cmsSetPCS(h.get(), cmsSigLabData);
    cmsWriteTag(h.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());

    bool ok = true;
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 4, 3);
    // A2B samples 9⁴ = 6,561 CMYK nodes and B2A samples 17³ = 4,913 Lab nodes, each through the
    // sRGB transforms in model.
    cmsStage* a2bLut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    ok = a2b && a2bLut && cmsStageSampleCLut16bit(a2bLut, sampleCMYKToLab, &model, 0) &&
         cmsPipelineInsertStage(a2b, cmsAT_END, a2bLut);
    if (!ok && a2bLut) cmsStageFree(a2bLut);
    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 4);
    cmsStage* b2aLut = cmsStageAllocCLut16bit(nullptr, 17, 3, 4, nullptr);
    bool okB = b2a && b2aLut && cmsStageSampleCLut16bit(b2aLut, sampleLabToCMYK, &model, 0) &&
               cmsPipelineInsertStage(b2a, cmsAT_END, b2aLut);
    if (!okB && b2aLut) cmsStageFree(b2aLut);
    // Tags are written only when both tables were built. Each pipeline is freed afterwards in
    // every case.
    ok = ok && okB && cmsWriteTag(h.get(), cmsSigAToB0Tag, a2b) &&
         cmsWriteTag(h.get(), cmsSigBToA0Tag, b2a);
    if (a2b) cmsPipelineFree(a2b);
    if (b2a) cmsPipelineFree(b2a);
    if (!ok) return {};
    describe(h.get(), "Generic CMYK (naive press model)");
    return saveProfile(h.get());
}

// Directories of the installed profiles, in the freedesktop order.
std::vector<std::filesystem::path> profileFolders() {
    // The order is the system folder, then XDG_DATA_HOME/icc (or ~/.local/share/icc when
    // XDG_DATA_HOME is unset or empty), then ~/.color/icc. Without HOME, only the system folder
    // and any XDG folder remain.
    std::vector<std::filesystem::path> dirs{"/usr/share/color/icc"};
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome) {
        dirs.emplace_back(std::filesystem::path(dataHome) / "icc");
    } else if (home && *home) {
        dirs.emplace_back(std::filesystem::path(home) / ".local/share/icc");
    }
    if (home && *home) dirs.emplace_back(std::filesystem::path(home) / ".color/icc");
    return dirs;
}

// Calls f(path) for every regular file below the profile folders that looks like an ICC profile.
template <class F>
void forEachProfileFile(F&& f) {
    for (const auto& dir : profileFolders()) {
        std::error_code ec;
        // A missing folder is skipped. An iteration error ends that folder's walk without
        // throwing, and subfolders without permission are skipped.
        if (!std::filesystem::is_directory(dir, ec)) continue;
        std::filesystem::recursive_directory_iterator it(
            dir, std::filesystem::directory_options::skip_permission_denied, ec);
        for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code fec;
            if (!it->is_regular_file(fec)) continue;
            std::string ext = it->path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // The extension is compared in lower case, so "Profile.ICM" qualifies; the content is
            // only checked by the caller.
            if (ext != ".icc" && ext != ".icm") continue;
            f(it->path());
        }
    }
}

Data findCMYKProfile() {
    // Debian's ghostscript data ships a SWOP-coated characterisation; prefer it, then any
    // installed CMYK output profile.
    static const char* const kPreferred[] = {
        "/usr/share/color/icc/ghostscript/default_cmyk.icc",
        "/usr/share/ghostscript/iccprofiles/default_cmyk.icc",
        "/usr/share/color/icc/ghostscript/ps_cmyk.icc",
    };
    // data is reused across attempts. A preferred file wins only when it both reads and parses as
    // a usable colour space.
    Data data;
    for (const char* p : kPreferred) {
        if (readFile(p, data) && ColorSpace::fromICCData(data)) return data;
    }
    // Next comes the first output-class CMYK profile in installedProfiles() order (by description,
    // then path).
    std::vector<InstalledProfile> all = installedProfiles();
    for (const auto& p : all) {
        if (p.profileClass == "prtr" && p.dataColorSpace == "CMYK" && readFile(p.path, data) &&
            ColorSpace::fromICCData(data)) {
            return data;
        }
    }
    // The built model is the last resort; if it fails too, the empty data makes generic() return
    // null.
    return buildNaiveCMYK();
}

}  // namespace

struct ColorSpace::Private {
    static std::shared_ptr<ColorSpace> make() {
        return std::shared_ptr<ColorSpace>(new ColorSpace);
    }

    // The built data is parsed and given the generic name. The const cast happens while cs is the
    // only reference. Empty data fails fromICCData's size check and gives null.
    static ColorSpaceRef generic(Data icc, std::string_view name) {
        auto cs = fromICCData(icc);
        if (!cs) return nullptr;
        auto mut = std::const_pointer_cast<ColorSpace>(cs);
        mut->name_ = std::string(name);
        return cs;
    }

    // A device space has no ICC data, so lcmsProfile() returns null and description() falls back
    // to the Device names.
    static ColorSpaceRef device(ColorModel model) {
        auto cs = make();
        cs->model_ = model;
        return cs;
    }
};

ColorSpaceRef ColorSpace::sRGB() {
    // Each generic space is built once, on the first call, and shared; a failed build stays cached
    // as null.
    static const ColorSpaceRef cs = Private::generic(buildSRGB(), ColorSpaceName::kSRGB);
    return cs;
}

ColorSpaceRef ColorSpace::genericGray() {
    static const ColorSpaceRef cs = Private::generic(buildGray(), ColorSpaceName::kGenericGray);
    return cs;
}

ColorSpaceRef ColorSpace::genericRGB() {
    static const ColorSpaceRef cs = Private::generic(
        buildRGB(cmsBuildGamma(nullptr, 2.2), "Generic RGB Profile"), ColorSpaceName::kGenericRGB);
    return cs;
}

ColorSpaceRef ColorSpace::linearSRGB() {
    static const ColorSpaceRef cs = Private::generic(
        buildRGB(cmsBuildGamma(nullptr, 1.0), "Linear sRGB"), ColorSpaceName::kLinearSRGB);
    return cs;
}

ColorSpaceRef ColorSpace::genericCMYK() {
    // The disk is searched on the first call only; the chosen profile then stays fixed for the
    // process.
    static const ColorSpaceRef cs =
        Private::generic(findCMYKProfile(), ColorSpaceName::kGenericCMYK);
    return cs;
}

ColorSpaceRef ColorSpace::genericLab() {
    static const ColorSpaceRef cs = Private::generic(buildLab(), ColorSpaceName::kGenericLab);
    return cs;
}

ColorSpaceRef ColorSpace::device(ColorModel model) {
    // Only gray, RGB and CMYK have device spaces; any other model gives null.
    static const ColorSpaceRef gray = Private::device(ColorModel::Monochrome);
    static const ColorSpaceRef rgb = Private::device(ColorModel::RGB);
    static const ColorSpaceRef cmyk = Private::device(ColorModel::CMYK);
    switch (model) {
        case ColorModel::Monochrome:
            return gray;
        case ColorModel::RGB:
            return rgb;
        case ColorModel::CMYK:
            return cmyk;
        default:
            return nullptr;
    }
}

ColorSpaceRef ColorSpace::genericForModel(ColorModel model) {
    switch (model) {
        case ColorModel::Monochrome:
            return genericGray();
        case ColorModel::RGB:
            return genericRGB();
        case ColorModel::CMYK:
            return genericCMYK();
        case ColorModel::Lab:
            return genericLab();
        default:
            return nullptr;
    }
}

ColorSpaceRef ColorSpace::fromICCData(const Data& icc) {
    // The size bounds are the same as readFile's. Device links, abstract and named-colour profiles
    // are refused because they define no space of pixel values.
    if (icc.size() < 132 || icc.size() > kMaxProfileBytes) return nullptr;
    ProfileHandle h(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    if (!h) return nullptr;
    cmsProfileClassSignature cls = cmsGetDeviceClass(h.get());
    if (cls == cmsSigLinkClass || cls == cmsSigAbstractClass || cls == cmsSigNamedColorClass) {
        return nullptr;
    }
    ColorModel model = modelOf(cmsGetColorSpace(h.get()));
    if (model == ColorModel::Unknown) return nullptr;
    // A profile lcms cannot use in either direction is no colour space we can work with.
    bool usable = false;
    // A profile is usable when either intent works in either direction, so an input-only profile
    // passes.
    for (cmsUInt32Number intent : {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC}) {
        usable = usable || cmsIsIntentSupported(h.get(), intent, LCMS_USED_AS_INPUT) ||
                 cmsIsIntentSupported(h.get(), intent, LCMS_USED_AS_OUTPUT);
    }
    if (!usable) return nullptr;
    auto cs = Private::make();
    cs->model_ = model;
    cs->icc_ = icc;
    // The handle opened for checking is kept, so lcmsProfile() need not reopen it; the ICC bytes
    // are stored too.
    cs->profile_ = h.release();
    return cs;
}

std::span<const std::string_view> standardColorSpaceNames() {
    // These names are separate from ColorSpaceName's; only "srgb" maps to the shared sRGB().
    static constexpr std::string_view kNames[] = {"srgb", "display-p3", "adobe-rgb"};
    return kNames;
}

ColorSpaceRef standardColorSpace(std::string_view name) {
    if (name == "srgb") return ColorSpace::sRGB();
    if (name == "display-p3") {
        // Built and parsed once, on the first request; a failure stays cached as null.
        static const ColorSpaceRef cs = ColorSpace::fromICCData(buildDisplayP3());
        return cs;
    }
    if (name == "adobe-rgb") {
        static const ColorSpaceRef cs = ColorSpace::fromICCData(buildAdobeRGB());
        return cs;
    }
    return nullptr;
}

ColorSpaceRef ColorSpace::named(std::string_view name) {
    if (name == ColorSpaceName::kSRGB) return sRGB();
    if (name == ColorSpaceName::kGenericGray) return genericGray();
    if (name == ColorSpaceName::kGenericRGB) return genericRGB();
    if (name == ColorSpaceName::kGenericCMYK) return genericCMYK();
    if (name == ColorSpaceName::kGenericLab) return genericLab();
    if (name == ColorSpaceName::kLinearSRGB) return linearSRGB();
    return nullptr;
}

ColorSpaceRef ColorSpace::indexed(ColorSpaceRef base, int lastIndex, const std::uint8_t* table) {
    // The table holds up to 256 entries (lastIndex 0–255), and the base must be a direct space,
    // not indexed or unknown.
    if (!base || !table || lastIndex < 0 || lastIndex > 255) return nullptr;
    if (base->model() == ColorModel::Indexed || base->model() == ColorModel::Unknown) {
        return nullptr;
    }
    std::size_t count = static_cast<std::size_t>(lastIndex) + 1;
    auto cs = Private::make();
    cs->model_ = ColorModel::Indexed;
    cs->base_ = std::move(base);
    cs->tableCount_ = count;
    // The table is copied: count entries of numberOfComponents() bytes each. For example,
    // lastIndex 15 over RGB copies 16 × 3 = 48 bytes, so the caller's table must hold at least
    // that many.
    cs->table_.assign(table, table + count * cs->base_->numberOfComponents());
    return cs;
}

std::size_t ColorSpace::numberOfComponents() const {
    // An indexed pixel is one index. DeviceN takes its channel count from the profile, or 0 when
    // there is none.
    if (model_ == ColorModel::Indexed) return 1;
    if (model_ == ColorModel::DeviceN) {
        void* h = lcmsProfile();
        return h ? cmsChannelsOf(cmsGetColorSpace(h)) : 0;
    }
    return static_cast<std::size_t>(plainModelComponents(model_));
}

std::string ColorSpace::profileDescription(const Data& icc) {
    if (icc.empty()) return {};
    // A temporary handle is opened here; data lcms cannot open gives an empty string.
    ProfileHandle h(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    return h ? profileText(h.get(), cmsInfoDescription) : std::string();
}

std::string ColorSpace::description() const {
    // The order is the profile's own description, then the generic name, then "Indexed " plus the
    // base's description, then a Device name; otherwise the result is empty.
    if (void* h = lcmsProfile()) {
        std::string d = profileText(h, cmsInfoDescription);
        if (!d.empty()) return d;
    }
    if (!name_.empty()) return name_;
    if (model_ == ColorModel::Indexed && base_) return "Indexed " + base_->description();
    switch (model_) {
        case ColorModel::Monochrome:
            return "Device Gray";
        case ColorModel::RGB:
            return "Device RGB";
        case ColorModel::CMYK:
            return "Device CMYK";
        default:
            return {};
    }
}

double ColorSpace::estimateGamma() const {
    void* h = lcmsProfile();
    if (!h) return 0.0;
    double gamma = -1.0;
    if (model_ == ColorModel::RGB) {
        // 0.1 is the threshold passed to lcms. A non-positive result is reported as 0, and other
        // models always give 0.
        gamma = cmsDetectRGBProfileGamma(h, 0.1);
    } else if (model_ == ColorModel::Monochrome) {
        auto* curve = static_cast<cmsToneCurve*>(cmsReadTag(h, cmsSigGrayTRCTag));
        if (curve) gamma = cmsEstimateGamma(curve, 0.1);
    }
    return gamma > 0.0 ? gamma : 0.0;
}

void* ColorSpace::lcmsProfile() const {
    if (icc_.empty()) return nullptr;
    // One global mutex serialises the lazy opening, so two threads never open a handle for the
    // same space at once. The handle stays open until the destructor closes it.
    std::lock_guard<std::mutex> lock(profileMutex());
    if (!profile_) {
        profile_ = cmsOpenProfileFromMem(icc_.data(), static_cast<cmsUInt32Number>(icc_.size()));
    }
    return profile_;
}

ColorSpace::~ColorSpace() {
    if (profile_) cmsCloseProfile(profile_);
}

std::vector<InstalledProfile> installedProfiles() {
    std::vector<InstalledProfile> out;
    Data data;
    // Files that fail readFile's checks or that lcms cannot open are skipped; data is reused
    // between files.
    forEachProfileFile([&](const std::filesystem::path& path) {
        if (!readFile(path, data)) return;
        ProfileHandle h(
            cmsOpenProfileFromMem(data.data(), static_cast<cmsUInt32Number>(data.size())));
        if (!h) return;
        InstalledProfile p;
        p.path = path;
        p.description = profileText(h.get(), cmsInfoDescription);
        // The file name without its extension stands in when the profile has no description.
        if (p.description.empty()) p.description = path.stem().string();
        p.profileClass = signatureText(cmsGetDeviceClass(h.get()));
        p.dataColorSpace = signatureText(cmsGetColorSpace(h.get()));
        out.push_back(std::move(p));
    });
    // Sorting by description and then by path gives a fixed order, so findCMYKProfile makes the
    // same pick for the same set of installed files.
    std::sort(out.begin(), out.end(), [](const InstalledProfile& a, const InstalledProfile& b) {
        if (a.description != b.description) return a.description < b.description;
        return a.path < b.path;
    });
    return out;
}

}  // namespace lvp
