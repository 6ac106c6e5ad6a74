// GIF decoding over giflib: the first frame on the logical screen, as palette indices (or RGBA
// when the frame has a transparent colour); the frame count.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imageio/Codec.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvp::imageio {

namespace {

// Read cursor over the in-memory GIF bytes, handed to giflib as UserData; pos only ever grows by
// what gifRead copies, so it stays within size.
struct GifInput {
    const std::uint8_t* data;
    std::size_t size, pos;
};

// giflib's read callback: copies up to n bytes from the cursor and returns how many were copied,
// which is fewer than n, and 0 once pos reaches size.
int gifRead(GifFileType* gif, GifByteType* buf, int n) {
    auto* in = static_cast<GifInput*>(gif->UserData);
    if (n <= 0) return 0;
    const std::size_t count = std::min<std::size_t>(std::size_t(n), in->size - in->pos);
    std::memcpy(buf, in->data + in->pos, count);
    in->pos += count;
    return static_cast<int>(count);
}

// Deleter that lets GifPtr close the giflib handle on every return path of walk; the close error
// code is ignored.
struct GifCloser {
    void operator()(GifFileType* g) const {
        int err;
        DGifCloseFile(g, &err);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// Facts about the first frame, gathered while walking the records.
struct FirstFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    // Palette index flagged transparent by the graphic control extension before the first frame,
    // or -1 when none was set.
    int transparent = -1;
    // Delay of the first frame in seconds (hundredths from the file divided by 100).
    double delay = 0;
    std::vector<std::uint8_t> palette;  // RGB triples
    std::vector<std::uint8_t> indices;  // on the logical screen, when decoded
};

// Reader that checks the whole stream once when opened (scan) and walks it again on each decode,
// because giflib reads forward only and keeps no frames.
class GifReader final : public CodecReader {
  public:
    explicit GifReader(Bytes data) : data_(data) {}

    // A walk without pixels: fills the screen size, background, colour table flag, loop count,
    // frame count and the first frame's description.
    bool scan(std::string& error) { return walk(false, error); }

    // Only the first frame is an image to us; the frame count is reported in {GIF}.
    std::size_t imageCount() override { return 1; }
    // Pages are the frames counted by the last walk that did not decode pixels.
    std::size_t pageCount() override { return frames_; }

    bool readHeader(std::size_t index, ImageHeader& h, std::string& error) override {
        if (index != 0) {
            error = "Only the first frame of a GIF is decoded.";
            return false;
        }
        h.width = screenW_;
        h.height = screenH_;
        h.depth = 8;
        h.model = ColorModel::RGB;
        h.isIndexed = true;
        // Alpha exists only when the first frame names a transparent index; decode then gives RGBA
        // instead of indices.
        h.hasAlpha = first_.transparent >= 0;
        Dictionary d;
        d.set(prop::gif::kHasGlobalColorMap, hasGlobalMap_);
        d.set(prop::gif::kFrameCount, static_cast<std::int64_t>(frames_));
        // The loop count appears only when a NETSCAPE2.0 block was found, since loopCount_ starts
        // at -1.
        if (loopCount_ >= 0) d.set(prop::gif::kLoopCount, loopCount_);
        d.set(prop::gif::kDelayTime, first_.delay);
        h.properties.set(prop::kGIFDictionary, std::move(d));
        return true;
    }

    bool decode(std::size_t index, const DecodeRequest&, DecodedImage& out,
                std::string& error) override {
        if (index != 0) {
            error = "Only the first frame of a GIF is decoded.";
            return false;
        }
        // The limit is checked on the logical screen, not on the frame, because every buffer below
        // has the screen's size.
        if (!checkPixelLimit(std::uint64_t(screenW_), std::uint64_t(screenH_), error)) return false;
        // A pixel walk stops after the first frame and leaves frames_ at 1, so the full count from
        // scan is saved and put back.
        const std::size_t frames = frames_;
        const bool walked = walk(true, error);
        frames_ = frames;
        if (!walked) return false;
        const FirstFrame& f = first_;
        const bool alpha = f.transparent >= 0;
        // Palette entries, e.g. 768 bytes give 256 entries; a frame with neither local nor global
        // map has 0 and is refused.
        const int entries = static_cast<int>(f.palette.size() / 3);
        if (entries == 0) {
            error = "The GIF has no colour table.";
            return false;
        }
        PixelBuffer buffer = PixelBuffer::allocate(screenW_, screenH_, alpha ? 32 : 8, true);
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        // The background index is used only when it lies inside the palette, otherwise entry 0.
        const int background = background_ < entries ? background_ : 0;
        for (int y = 0; y < screenH_; ++y) {
            std::uint8_t* row = buffer.row(y);
            for (int x = 0; x < screenW_; ++x) {
                int index = background;
                bool covered = false;
                // Only pixels inside the frame rectangle take the frame's index; the rest of the
                // screen shows the background index (indexed output) or stays fully transparent
                // (RGBA output).
                if (x >= f.left && x < f.left + f.width && y >= f.top && y < f.top + f.height) {
                    // indices is screen-sized, so it is addressed with the screen width, not the
                    // frame width.
                    index = f.indices[std::size_t(y) * screenW_ + x];
                    covered = true;
                }
                if (!alpha) {
                    // Indexed output keeps one byte per pixel; an index beyond the palette becomes
                    // 0.
                    row[x] = std::uint8_t(index < entries ? index : 0);
                    continue;
                }
                std::uint8_t* px = row + x * 4;
                // Off-frame pixels, the transparent index and indices beyond the palette all
                // become zero RGBA.
                if (!covered || index == f.transparent || index >= entries) {
                    px[0] = px[1] = px[2] = px[3] = 0;
                } else {
                    std::memcpy(px, &f.palette[index * 3], 3);
                    px[3] = 255;
                }
            }
        }
        out.format = ImageFormat{};
        out.format.bitsPerComponent = 8;
        out.format.bitsPerPixel = alpha ? 32 : 8;
        out.format.bitmapInfo = alpha ? BitmapInfo::kAlphaLast : BitmapInfo::kAlphaNone;
        // RGBA output carries plain RGB, while indexed output carries the first frame's palette as
        // its colour space.
        out.format.colorSpace =
            alpha ? spaceForModel(ColorModel::RGB, {}) : indexedSpace(f.palette.data(), entries);
        out.buffer = std::move(buffer);
        // The index buffer is freed after the pixels are copied out; the next decode walks the
        // file again to rebuild it.
        first_.indices.clear();
        return true;
    }

  private:
    // Walks every record: counts frames, reads the first frame's description and, when asked,
    // its pixels; later frames are skipped without decompressing them.
    bool walk(bool decodePixels, std::string& error) {
        // Each walk opens a fresh giflib handle over the same bytes from position 0.
        GifInput input{data_.data(), data_.size(), 0};
        int err = 0;
        GifPtr gif(DGifOpen(&input, gifRead, &err));
        if (!gif) return fail(err, error);
        screenW_ = gif->SWidth;
        screenH_ = gif->SHeight;
        background_ = gif->SBackGroundColor;
        hasGlobalMap_ = gif->SColorMap != nullptr;
        if (screenW_ <= 0 || screenH_ <= 0) {
            error = "The GIF has no pixels.";
            return false;
        }
        // Graphic control values wait in pending variables until the next image descriptor, which
        // they describe.
        frames_ = 0;
        int pendingTransparent = -1;
        double pendingDelay = 0;
        GifRecordType type;
        do {
            if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
                // While counting, a damaged record after at least one frame ends the count instead
                // of failing; when decoding, it fails.
                if (frames_ > 0 && !decodePixels) break;  // a damaged tail after the first frame
                return fail(gif->Error, error);
            }
            if (type == IMAGE_DESC_RECORD_TYPE) {
                if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return fail(gif->Error, error);
                const GifImageDesc& desc = gif->Image;
                if (frames_ == 0) {
                    // Only the first image descriptor fills first_; its extension values are taken
                    // from the pending variables.
                    first_ = FirstFrame{};
                    first_.left = desc.Left;
                    first_.top = desc.Top;
                    first_.width = desc.Width;
                    first_.height = desc.Height;
                    first_.interlaced = desc.Interlace;
                    first_.transparent = pendingTransparent;
                    first_.delay = pendingDelay;
                    // A local colour table wins over the global one; at most 256 entries are
                    // copied.
                    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
                    if (map)
                        for (int i = 0; i < map->ColorCount && i < 256; ++i) {
                            first_.palette.push_back(map->Colors[i].Red);
                            first_.palette.push_back(map->Colors[i].Green);
                            first_.palette.push_back(map->Colors[i].Blue);
                        }
                    if (decodePixels) {
                        if (!readFrame(gif.get(), error)) return false;
                    } else if (!skipFrame(gif.get())) {
                        return fail(gif->Error, error);
                    }
                } else if (!skipFrame(gif.get())) {
                    // A later frame that cannot be skipped ends the count without failing, keeping
                    // the frames counted so far.
                    break;
                }
                ++frames_;
                // Decoding needs only the first frame, so the walk stops here.
                if (decodePixels) break;
                // Counting stops at 100000 frames.
                if (frames_ >= 100000) break;
            } else if (type == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* ext = nullptr;
                if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR)
                    return fail(gif->Error, error);
                bool firstBlock = true;
                while (ext) {
                    // Graphic control block: ext[0] is its length, bit 0 of ext[1] is the
                    // transparent flag, ext[2..3] the little-endian delay in hundredths, ext[4]
                    // the index; e.g. ext[2]=10, ext[3]=0 gives 0.1 s.
                    if (firstBlock && code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4) {
                        pendingTransparent = (ext[1] & 1) ? ext[4] : -1;
                        pendingDelay = (ext[2] | ext[3] << 8) / 100.0;
                    }
                    if (firstBlock && code == APPLICATION_EXT_FUNC_CODE && ext[0] == 11 &&
                        std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0) {
                        GifByteType* sub = nullptr;
                        if (DGifGetExtensionNext(gif.get(), &sub) == GIF_ERROR)
                            return fail(gif->Error, error);
                        // Loop sub-block: size at least 3, id 1, then a little-endian count; e.g.
                        // sub[2]=0, sub[3]=0 gives 0.
                        if (sub && sub[0] >= 3 && sub[1] == 1) loopCount_ = sub[2] | sub[3] << 8;
                        // The sub-block just read becomes the current one, so the loop goes on
                        // reading any further sub-blocks until giflib returns null.
                        ext = sub;
                        firstBlock = false;
                        continue;
                    }
                    firstBlock = false;
                    // Every sub-block must be read until ext is null, or giflib is left
                    // mid-record.
                    if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR)
                        return fail(gif->Error, error);
                }
            }
        } while (type != TERMINATE_RECORD_TYPE);
        // A stream that ends without any image descriptor is refused.
        if (frames_ == 0) {
            error = "The GIF holds no image.";
            return false;
        }
        return true;
    }

    // Decodes the first frame line by line into a screen-sized index buffer. A frame may claim to
    // be far larger than the screen; only the part on the screen is kept, so memory follows the
    // screen size (already checked against the pixel limit) and never the frame's claim.
    bool readFrame(GifFileType* gif, std::string& error) {
        FirstFrame& f = first_;
        if (f.width <= 0 || f.height <= 0) {
            error = "The GIF frame has no pixels.";
            return false;
        }
        // The buffer starts zeroed, so screen pixels the frame does not reach hold index 0.
        f.indices.assign(std::size_t(screenW_) * screenH_, 0);
        std::vector<GifPixelType> line(std::size_t(f.width));
        auto readLine = [&](int y) {
            if (DGifGetLine(gif, line.data(), f.width) == GIF_ERROR) return false;
            const int row = f.top + y;
            if (row < 0 || row >= screenH_) return true;
            // Columns kept from each line: e.g. screen width 100, left 90, width 20 keeps 10.
            const int count = std::max(0, std::min(f.width, screenW_ - f.left));
            if (count > 0 && f.left >= 0)
                std::memcpy(&f.indices[std::size_t(row) * screenW_ + f.left], line.data(),
                            std::size_t(count));
            return true;
        };
        if (f.interlaced) {
            // The four GIF interlace passes; for height 5 the rows arrive as 0, 4, 2, 1, 3.
            static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < f.height; y += step[pass])
                    if (!readLine(y)) return fail(gif->Error, error);
        } else {
            for (int y = 0; y < f.height; ++y)
                if (!readLine(y)) return fail(gif->Error, error);
        }
        return true;
    }

    // Reads and drops the frame's compressed code blocks without decompressing them, which giflib
    // needs before it can read the next record.
    static bool skipFrame(GifFileType* gif) {
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
        while (block)
            if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
        return true;
    }

    // Turns a giflib error code into the reader's message; a code giflib has no text for gives
    // "unknown error".
    static bool fail(int code, std::string& error) {
        const char* text = GifErrorString(code);
        error = std::string("The GIF data is damaged (") + (text ? text : "unknown error") + ").";
        return false;
    }

    Bytes data_;
    int screenW_ = 0, screenH_ = 0, background_ = 0;
    bool hasGlobalMap_ = false;
    std::size_t frames_ = 0;
    int loopCount_ = -1;
    FirstFrame first_;
};

}  // namespace

// The stream is scanned before the reader is returned, so a file without any frame is refused
// here.
std::unique_ptr<CodecReader> openGif(Bytes data, std::string_view, std::string& error) {
    auto reader = std::make_unique<GifReader>(data);
    if (!reader->scan(error)) return nullptr;
    return reader;
}

}  // namespace lvp::imageio
