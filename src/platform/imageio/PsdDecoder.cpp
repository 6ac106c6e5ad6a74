// Photoshop (PSD and PSB) decoding: the merged composite image only — gray, RGB, CMYK, Lab,
// indexed and bitmap documents in 1, 8, 16 or 32 bits, raw, PackBits or ZIP coded — with its
// transparency, resolution and ICC profile from the image resources. Layers are not read. EXIF,
// IPTC and XMP come from the same resources through exiv2, which reads Photoshop files itself.
//
// No maintained Debian library reads PSD composites (libvips and GraphicsMagick go through
// ImageMagick), so this is a small reader of our own: every length is checked against the file
// before it is used, and nothing is allocated before the pixel limit is checked.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imageio/Codec.hpp"

namespace lvp::imageio {

namespace {

// Colour modes as the header's mode field numbers them. open accepts bitmap, grayscale, duotone,
// indexed, RGB, CMYK and Lab; multichannel and any other value reach its default case and are
// refused.
enum Mode : std::uint16_t {
    kBitmap = 0,
    kGrayscale = 1,
    kIndexed = 2,
    kRGB = 3,
    kCMYK = 4,
    kMultichannel = 7,
    kDuotone = 8,
    kLab = 9,
};

// The two-byte code at the start of the image data section. readPlanes switches on it, and a value
// outside these four reaches its "unknown compression" failure.
enum Compression : std::uint16_t { kRaw = 0, kRle = 1, kZip = 2, kZipPredicted = 3 };

// Image resource IDs that readResources looks for: resolution (1005), ICC profile (1039) and
// version info (1057), whose byte 4 says whether a merged image was saved.
constexpr std::uint16_t kResolutionResource = 1005;
constexpr std::uint16_t kIccResource = 1039;
constexpr std::uint16_t kVersionResource = 1057;

// A bounds-checked big-endian reader over the file.
struct Cursor {
    // All offsets index this view, and `at` never passes its end because it only advances after
    // has() succeeds.
    Bytes data;
    std::size_t at = 0;
    // Sticky: after the first short read every be() returns 0 and every skip() does nothing, so a
    // caller can run several reads and test ok once.
    bool ok = true;

    // Written as n <= size − at rather than at + n <= size, so a huge length taken from the file
    // cannot wrap around and pass the test.
    bool has(std::uint64_t n) const { return ok && n <= data.size() - at; }
    // Reads `bytes` bytes most significant first, e.g. 00 01 00 00 gives 65536. On a short read it
    // clears ok and returns 0 without moving.
    std::uint64_t be(int bytes) {
        if (!has(static_cast<std::uint64_t>(bytes))) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | data[at++];
        return v;
    }
    void skip(std::uint64_t n) {
        if (!has(n)) {
            ok = false;
            return;
        }
        at += static_cast<std::size_t>(n);
    }
};

// Returns false so that callers can write `return fail(...)`. The message always has the form "The
// Photoshop file cannot be read (why)."
bool fail(const char* why, std::string& error) {
    error = std::string("The Photoshop file cannot be read (") + why + ").";
    return false;
}

// One PackBits run-length row into exactly `out.size()` bytes.
bool unpackBits(Bytes in, std::span<std::uint8_t> out) {
    // Each header byte n is signed: 0..127 copies the next n + 1 bytes, −1..−127 repeats the next
    // byte 1 − n times (0xFD, −3, gives 4 copies), and −128 is skipped. Decoding stops once `out`
    // is full, so trailing input is ignored. Running out of input, or a run that would overshoot
    // the row, returns false.
    std::size_t i = 0, o = 0;
    while (o < out.size()) {
        if (i >= in.size()) return false;
        const int n = static_cast<std::int8_t>(in[i++]);
        if (n >= 0) {
            const std::size_t count = static_cast<std::size_t>(n) + 1;
            if (count > in.size() - i || count > out.size() - o) return false;
            std::memcpy(out.data() + o, in.data() + i, count);
            i += count;
            o += count;
        } else if (n != -128) {
            const std::size_t count = static_cast<std::size_t>(1 - n);
            if (i >= in.size() || count > out.size() - o) return false;
            std::memset(out.data() + o, in[i++], count);
            o += count;
        }
    }
    return true;
}

// openPsd builds the reader and calls open, which checks the header, takes the palette, resources
// and transparency flag, and records where the image data starts. readHeader reports those facts.
// decode reads the channel planes from the recorded offset and interleaves them into one buffer.
class PsdReader final : public CodecReader {
  public:
    explicit PsdReader(Bytes data) : data_(data) {}

    // Fixed header, 26 bytes: signature, version, 6 reserved bytes, channels, height, width, depth
    // and mode. Version 2 widens the layer section's length fields and the RLE row counts from 4
    // and 2 bytes to 8 and 4.
    bool open(std::string& error) {
        Cursor c{data_};
        if (!c.has(26) || std::memcmp(data_.data(), "8BPS", 4) != 0)
            return fail("no Photoshop header", error);
        c.skip(4);
        version_ = static_cast<int>(c.be(2));
        if (version_ != 1 && version_ != 2) return fail("unknown version", error);
        c.skip(6);
        channels_ = static_cast<std::uint32_t>(c.be(2));
        height_ = c.be(4);
        width_ = c.be(4);
        depth_ = static_cast<std::uint32_t>(c.be(2));
        mode_ = static_cast<std::uint16_t>(c.be(2));
        if (channels_ < 1 || channels_ > 56) return fail("bad channel count", error);
        if (depth_ != 1 && depth_ != 8 && depth_ != 16 && depth_ != 32)
            return fail("bad depth", error);
        if (width_ == 0 || height_ == 0) return fail("no pixels", error);
        // colors_ is the number of colour channels that the mode needs. Any channels beyond it are
        // extras, and only the first extra can become alpha.
        switch (mode_) {
            case kBitmap:
                colors_ = 1;
                if (depth_ != 1) return fail("a bitmap document must have 1 bit", error);
                break;
            case kGrayscale:
            case kDuotone:
            case kIndexed:
                colors_ = 1;
                break;
            case kRGB:
            case kLab:
                colors_ = 3;
                break;
            case kCMYK:
                colors_ = 4;
                break;
            default:
                return fail("multichannel documents are not read", error);
        }
        if (depth_ == 1 && mode_ != kBitmap) return fail("1 bit outside a bitmap document", error);
        if ((mode_ == kIndexed) && depth_ != 8) return fail("indexed colour must be 8-bit", error);
        // A CMYK document with 3 channels fails here, for example.
        if (channels_ < colors_) return fail("too few channels for the colour mode", error);

        // Colour mode data: the palette of an indexed document.
        const std::uint64_t modeLength = c.be(4);
        // The palette is 768 bytes in three planes of 256 (all reds, then greens, then blues).
        // decode indexes it as palette_[plane·256 + index].
        if (!c.has(modeLength)) return fail("the file is cut short", error);
        if (mode_ == kIndexed) {
            if (modeLength < 768) return fail("no palette", error);
            palette_.assign(data_.begin() + static_cast<std::ptrdiff_t>(c.at),
                            data_.begin() + static_cast<std::ptrdiff_t>(c.at + 768));
        }
        c.skip(modeLength);

        // Image resources.
        const std::uint64_t resourcesLength = c.be(4);
        if (!c.has(resourcesLength)) return fail("the file is cut short", error);
        // Resource parsing never fails open. A damaged resource only leaves the ICC profile,
        // resolution or merged-image flag at what had been read so far.
        readResources(Bytes(data_.data() + c.at, static_cast<std::size_t>(resourcesLength)));
        c.skip(resourcesLength);

        // Layers: skipped, but a negative layer count says the first extra channel of the
        // composite is its transparency.
        const std::uint64_t layersLength = c.be(version_ == 2 ? 8 : 4);
        if (!c.has(layersLength)) return fail("the file is cut short", error);
        // Too short to hold both the layer-info length and the 2-byte layer count (4 + 2 bytes, or
        // 8 + 2 in version 2) means the transparency flag stays off.
        if (layersLength >= (version_ == 2 ? 10u : 6u)) {
            Cursor l{Bytes(data_.data() + c.at, static_cast<std::size_t>(layersLength))};
            const std::uint64_t infoLength = l.be(version_ == 2 ? 8 : 4);
            if (infoLength >= 2) {
                const auto count = static_cast<std::int16_t>(l.be(2));
                // A short read also yields count 0 with l.ok false, so only a count actually read
                // and below zero turns alpha on.
                mergedAlpha_ = l.ok && count < 0;
            }
        }
        c.skip(layersLength);
        // The two bytes required here are the compression code that readPlanes reads first.
        if (!c.ok || !c.has(2)) return fail("the file is cut short", error);
        // Offset of that compression code. decode relies on open having set it.
        imageData_ = c.at;
        if (!hasMergedImage_)
            return fail("it was saved without a merged image (“Maximize Compatibility” off)",
                        error);
        return true;
    }

    // The image index is ignored. Dimensions are the stored ones, and 32-bit samples are reported
    // as floating point.
    bool readHeader(std::size_t, ImageHeader& h, std::string&) override {
        h.width = width_;
        h.height = height_;
        h.depth = depth_ == 1 ? 1 : depth_;
        h.isFloat = depth_ == 32;
        h.model = model();
        h.hasAlpha = hasAlpha();
        h.isIndexed = mode_ == kIndexed;
        h.icc = icc_;
        h.dpiX = dpiX_;
        h.dpiY = dpiY_;
        return true;
    }

    bool decode(std::size_t, const DecodeRequest&, DecodedImage& out, std::string& error) override {
        // Checked before any plane or buffer is allocated.
        if (!checkPixelLimit(width_, height_, error)) return false;
        // Colour planes plus at most one alpha plane; further extra channels are never read. RGB
        // with 5 channels and merged alpha keeps 4.
        const std::uint32_t stored = colors_ + (hasAlpha() ? 1 : 0);  // channels we keep
        std::vector<std::vector<std::uint8_t>> planes;
        if (!readPlanes(stored, planes, error)) return false;

        // Interleave, converting what the file stores into the decoded layouts.
        const bool indexed = mode_ == kIndexed;
        // Indexed pixels expand to three palette colours, and 1-bit samples expand to 8-bit gray.
        const std::uint32_t colors = indexed ? 3 : colors_;
        const std::uint32_t channels = colors + (hasAlpha() ? 1 : 0);
        const std::uint32_t bits = depth_ == 1 ? 8 : depth_;
        PixelBuffer buffer = PixelBuffer::allocate(width_, height_, channels * bits);
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        const std::size_t planeRow = rowBytes();
        for (std::uint64_t y = 0; y < height_; ++y) {
            std::uint8_t* dst = static_cast<std::uint8_t*>(buffer.row(y));
            for (std::uint64_t x = 0; x < width_; ++x) {
                for (std::uint32_t k = 0; k < stored; ++k) {
                    const std::uint8_t* src = planes[k].data() + y * planeRow;
                    const bool colour = k < colors_;
                    // Photoshop stores ink as 255 − amount; the decoded CMYK is the amount.
                    const bool invert = colour && mode_ == kCMYK;
                    // A colour plane k goes to slot k, and the alpha plane goes to the last slot
                    // (`colors`). For indexed with alpha, stored is 2 and channels is 4: plane 0
                    // fills slots 0–2 from the palette and plane 1 fills slot 3.
                    const std::uint32_t slot = indexed && colour ? 0 : (colour ? k : colors);
                    if (depth_ == 1) {
                        // Bits are packed most significant first, so pixel 9 is bit 6 of byte 1.
                        const bool set = (src[x / 8] >> (7 - x % 8)) & 1;
                        dst[x * channels + slot] = set ? 0 : 255;  // 1 is black
                    } else if (depth_ == 8) {
                        const std::uint8_t v = src[x];
                        if (indexed && colour) {
                            for (int i = 0; i < 3; ++i)
                                dst[x * channels + static_cast<std::uint32_t>(i)] =
                                    palette_[static_cast<std::size_t>(i) * 256 + v];
                        } else {
                            dst[x * channels + slot] = invert ? std::uint8_t(255 - v) : v;
                        }
                    } else if (depth_ == 16) {
                        // The stored big-endian sample is assembled into a native value before it
                        // is copied into the two-byte slot.
                        auto v = static_cast<std::uint16_t>(src[2 * x] << 8 | src[2 * x + 1]);
                        if (invert) v = static_cast<std::uint16_t>(65535 - v);
                        std::memcpy(dst + (x * channels + slot) * 2, &v, 2);
                    } else {
                        // The big-endian bit pattern is rebuilt and reinterpreted as a float via
                        // memcpy. The CMYK inversion then uses 1 − v.
                        const std::uint32_t bitsValue = std::uint32_t(src[4 * x]) << 24 |
                                                        src[4 * x + 1] << 16 | src[4 * x + 2] << 8 |
                                                        src[4 * x + 3];
                        float v;
                        std::memcpy(&v, &bitsValue, 4);
                        if (invert) v = 1.0f - v;
                        std::memcpy(dst + (x * channels + slot) * 4, &v, 4);
                    }
                }
            }
        }
        // Only gray, duotone, bitmap, indexed and RGB composites are unmatted; CMYK and Lab keep
        // the stored values.
        if (hasAlpha() && mode_ != kCMYK && mode_ != kLab) unmatte(buffer, colors, channels);
        out.format = ImageFormat{};
        out.format.bitsPerComponent = bits;
        out.format.bitsPerPixel = channels * bits;
        // 16-bit and 32-bit samples are tagged little byte order. 32-bit samples are also tagged
        // as floats.
        out.format.bitmapInfo =
            (hasAlpha() ? BitmapInfo::kAlphaLast : BitmapInfo::kAlphaNone) |
            (bits == 32   ? BitmapInfo::kFloatComponents | BitmapInfo::kByteOrder32Little
             : bits == 16 ? BitmapInfo::kByteOrder16Little
                          : 0u);
        // Indexed output is RGB after expansion. The document's ICC profile, if any, goes with it.
        out.format.colorSpace = spaceForModel(indexed ? ColorModel::RGB : model(), icc_);
        // Lab as Photoshop stores it: L over the whole range, a and b offset by half of it.
        if (mode_ == kLab) out.format.decode = {0, 100, -128, 127, -128, 127};
        out.buffer = std::move(buffer);
        return true;
    }

  private:
    // Bitmap, grayscale and duotone all decode as one-channel monochrome.
    ColorModel model() const {
        switch (mode_) {
            case kRGB:
            case kIndexed:
                return ColorModel::RGB;
            case kCMYK:
                return ColorModel::CMYK;
            case kLab:
                return ColorModel::Lab;
            default:
                return ColorModel::Monochrome;
        }
    }

    // Needs both the negative layer count read in open and a channel beyond the colour ones.
    bool hasAlpha() const { return mergedAlpha_ && channels_ > colors_; }

    // Photoshop stores the composite of a transparent document matted against white: colour
    // c·a + white·(1 − a). The straight colour comes back as (stored − white·(1 − a)) / a.
    void unmatte(PixelBuffer& buffer, std::uint32_t colors, std::uint32_t channels) const {
        // Worked 8-bit case: a = 128 and stored 191 give ((191 − 127)·255 + 64) / 128 = 128.
        // Adding a/2 rounds to nearest. Fully transparent pixels are skipped to avoid dividing by
        // zero, and opaque ones because they are unchanged.
        for (std::uint64_t y = 0; y < height_; ++y) {
            auto* row = static_cast<std::uint8_t*>(buffer.row(y));
            for (std::uint64_t x = 0; x < width_; ++x) {
                if (depth_ == 8) {
                    std::uint8_t* p = row + x * channels;
                    const int a = p[colors];
                    if (a == 0 || a == 255) continue;
                    for (std::uint32_t k = 0; k < colors; ++k)
                        p[k] = static_cast<std::uint8_t>(
                            std::clamp(((int(p[k]) - (255 - a)) * 255 + a / 2) / a, 0, 255));
                } else if (depth_ == 16) {
                    auto* p = reinterpret_cast<std::uint16_t*>(row) + x * channels;
                    // 64-bit, because (p − (65535 − a))·65535 can exceed a 32-bit int.
                    const std::int64_t a = p[colors];
                    if (a == 0 || a == 65535) continue;
                    for (std::uint32_t k = 0; k < colors; ++k)
                        p[k] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(
                            ((p[k] - (65535 - a)) * 65535 + a / 2) / a, 0, 65535));
                } else if (depth_ == 32) {
                    auto* p = reinterpret_cast<float*>(row) + x * channels;
                    const float a = p[colors];
                    // Written as !(a > 0) so that a NaN alpha is also skipped.
                    if (!(a > 0.0f) || a >= 1.0f) continue;
                    for (std::uint32_t k = 0; k < colors; ++k)
                        p[k] = std::clamp((p[k] - (1.0f - a)) / a, 0.0f, 1.0f);
                }
            }
        }
    }

    // 1-bit rows are packed and rounded up to whole bytes: width 10 gives 2. Otherwise width times
    // bytes per sample: 16-bit at width 10 gives 20.
    std::size_t rowBytes() const {
        return depth_ == 1 ? static_cast<std::size_t>((width_ + 7) / 8)
                           : static_cast<std::size_t>(width_) * (depth_ / 8);
    }

    // Each resource is "8BIM", a 2-byte ID, a Pascal name padded to even length, a 4-byte size and
    // the data padded to even length. The loop stops at the first block without the signature or
    // whose data runs past the section.
    void readResources(Bytes block) {
        Cursor r{block};
        while (r.has(12)) {
            if (std::memcmp(block.data() + r.at, "8BIM", 4) != 0) break;
            r.skip(4);
            const auto id = static_cast<std::uint16_t>(r.be(2));
            const std::uint64_t nameLength = r.be(1);
            // The length byte plus the name is nameLength + 1 bytes. An empty name skips one pad
            // byte; a 3-letter name skips 3 and no pad.
            r.skip(nameLength + ((nameLength + 1) % 2));  // padded to an even size
            const std::uint64_t size = r.be(4);
            if (!r.has(size)) break;
            Bytes content(block.data() + r.at, static_cast<std::size_t>(size));
            // Profiles of 64 MiB or more are ignored.
            if (id == kIccResource && size > 0 && size < (64u << 20)) {
                icc_.assign(content.begin(), content.end());
            } else if (id == kResolutionResource && size >= 16) {
                Cursor res{content};
                // 16.16 fixed point: 0x00480000 gives 72.0. The two bytes skipped after the unit
                // are the width unit.
                const double h = static_cast<double>(res.be(4)) / 65536.0;
                const std::uint64_t hUnit = res.be(2);
                res.skip(2);
                const double v = static_cast<double>(res.be(4)) / 65536.0;
                const std::uint64_t vUnit = res.be(2);
                // 1: pixels per inch, 2: pixels per centimetre.
                dpiX_ = hUnit == 2 ? h * 2.54 : h;
                dpiY_ = vUnit == 2 ? v * 2.54 : v;
            } else if (id == kVersionResource && size >= 5) {
                // A zero here makes open refuse the file. Without this resource the flag keeps its
                // default of true.
                hasMergedImage_ = content[4] != 0;
            }
            r.skip(size + (size % 2));
        }
    }

    // The first `count` channels of the composite, each `rowBytes() × height` bytes as stored
    // (big-endian samples).
    bool readPlanes(std::uint32_t count, std::vector<std::vector<std::uint8_t>>& planes,
                    std::string& error) {
        // Starts at the compression code found by open.
        Cursor c{data_, imageData_};
        const auto compression = static_cast<Compression>(c.be(2));
        const std::size_t row = rowBytes();
        const std::uint64_t planeBytes = static_cast<std::uint64_t>(row) * height_;
        try {
            // The pixel limit was already checked, but allocation can still throw, which is
            // reported as lack of memory.
            planes.assign(count, std::vector<std::uint8_t>(static_cast<std::size_t>(planeBytes)));
        } catch (const std::bad_alloc&) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        switch (compression) {
            // Raw planes lie one after another, each exactly rowBytes × height. Planes after the
            // first `count` are not read.
            case kRaw:
                for (std::uint32_t k = 0; k < count; ++k) {
                    if (!c.has(planeBytes)) return fail("the file is cut short", error);
                    std::memcpy(planes[k].data(), data_.data() + c.at,
                                static_cast<std::size_t>(planeBytes));
                    c.skip(planeBytes);
                }
                return true;
            case kRle: {
                // A table of every row's coded length, all channels, then the rows.
                const int countBytes = version_ == 2 ? 4 : 2;
                // The table counts rows of every channel, not just those kept, so the data cursor
                // must skip all of it to reach the first row.
                const std::uint64_t rows = static_cast<std::uint64_t>(channels_) * height_;
                if (!c.has(rows * static_cast<std::uint64_t>(countBytes)))
                    return fail("the file is cut short", error);
                Cursor table{data_, c.at};
                c.skip(rows * static_cast<std::uint64_t>(countBytes));
                for (std::uint32_t k = 0; k < count; ++k)
                    for (std::uint64_t y = 0; y < height_; ++y) {
                        // Counts are read in file order, channel by channel then row by row,
                        // matching the data read from c.
                        const std::uint64_t length = table.be(countBytes);
                        if (!c.has(length)) return fail("the file is cut short", error);
                        if (!unpackBits(
                                Bytes(data_.data() + c.at, static_cast<std::size_t>(length)),
                                std::span(planes[k].data() + y * row, row)))
                            return fail("the run-length data is damaged", error);
                        c.skip(length);
                    }
                return true;
            }
            case kZip:
            case kZipPredicted:
                return readZip(c, compression == kZipPredicted, count, planes, error);
        }
        // Reached for a code outside the four enumerators.
        return fail("unknown compression", error);
    }

    // ZIP: the channels one after another in one zlib stream each ... Photoshop writes the whole
    // composite as one stream; predicted data holds each row's differences.
    bool readZip(Cursor& c, bool predicted, std::uint32_t count,
                 std::vector<std::vector<std::uint8_t>>& planes, std::string& error) {
        // Only 8-bit and 16-bit prediction is undone, so 32-bit predicted data is refused.
        if (predicted && depth_ == 32) return fail("predicted 32-bit data is not read", error);
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return fail("out of memory", error);
        z.next_in = const_cast<Bytef*>(data_.data() + c.at);
        // Capped because zlib's avail_in is 32-bit.
        z.avail_in = static_cast<uInt>(std::min<std::size_t>(data_.size() - c.at, 0x7FFFFFFF));
        bool ok = true;
        for (std::uint32_t k = 0; k < count && ok; ++k) {
            z.next_out = planes[k].data();
            z.avail_out = static_cast<uInt>(planes[k].size());
            // One stream is continued across planes. Each call must fill its plane exactly, or the
            // data counts as damaged.
            const int status = inflate(&z, Z_SYNC_FLUSH);
            ok = z.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END);
        }
        // Called on both paths, so zlib's state is always freed.
        inflateEnd(&z);
        if (!ok) return fail("the compressed data is damaged", error);
        // Prediction stores each sample as the difference from its left neighbour, so a running
        // sum restores it modulo the sample size: an 8-bit row 10, 3, 255 becomes 10, 13, 12.
        if (predicted) {
            const std::size_t row = rowBytes();
            for (std::uint32_t k = 0; k < count; ++k)
                for (std::uint64_t y = 0; y < height_; ++y) {
                    std::uint8_t* r = planes[k].data() + y * row;
                    if (depth_ == 16) {
                        // 16-bit samples are summed as big-endian pairs so that the carry crosses
                        // the byte boundary.
                        for (std::size_t i = 2; i + 1 < row; i += 2) {
                            const auto prev = static_cast<std::uint16_t>(r[i - 2] << 8 | r[i - 1]);
                            const auto cur = static_cast<std::uint16_t>(r[i] << 8 | r[i + 1]);
                            const auto sum = static_cast<std::uint16_t>(prev + cur);
                            r[i] = static_cast<std::uint8_t>(sum >> 8);
                            r[i + 1] = static_cast<std::uint8_t>(sum);
                        }
                    } else {
                        for (std::size_t i = 1; i < row; ++i)
                            r[i] = static_cast<std::uint8_t>(r[i] + r[i - 1]);
                    }
                }
        }
        return true;
    }

    Bytes data_;
    // 1 for PSD, 2 for PSB.
    int version_ = 1;
    std::uint32_t channels_ = 0, colors_ = 0, depth_ = 8;
    std::uint64_t width_ = 0, height_ = 0;
    std::uint16_t mode_ = kRGB;
    std::vector<std::uint8_t> palette_;
    // Raw ICC profile bytes from resource 1039, empty when absent.
    Data icc_;
    // Pixels per inch, 0 when the resolution resource is missing or short.
    double dpiX_ = 0, dpiY_ = 0;
    bool mergedAlpha_ = false;
    // True unless the version resource says otherwise.
    bool hasMergedImage_ = true;
    std::size_t imageData_ = 0;
};

}  // namespace

// The format hint is unused. Returns nullptr with `error` filled when the header or sections
// cannot be read.
std::unique_ptr<CodecReader> openPsd(Bytes data, std::string_view, std::string& error) {
    auto reader = std::make_unique<PsdReader>(data);
    if (!reader->open(error)) return nullptr;
    return reader;
}

}  // namespace lvp::imageio
