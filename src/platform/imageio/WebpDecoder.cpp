// WebP decoding over libwebp: lossy and lossless, alpha, the first frame of animations, the ICC
// chunk, and scaled decoding for thumbnails.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>

#include "platform/imageio/Codec.hpp"

namespace lvp::imageio {

namespace {

// DemuxDeleter lets the unique_ptr below release the demuxer through WebPDemuxDelete, both when
// the reader is destroyed and when open() resets it.
struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// open() must succeed before any other call: it fills the demuxer, frame_, features_ and icc_ that
// pageCount, readHeader and decode all read. libwebp's demuxer reads the given bytes in place, so
// the bytes behind data_ must outlive the reader.
class WebpReader final : public CodecReader {
  public:
    explicit WebpReader(Bytes data) : data_(data) {}

    // Each failing step reports the same "damaged" message, so a caller cannot tell a bad
    // container from a bad bitstream.
    bool open(std::string& error) {
        WebPData whole{data_.data(), data_.size()};
        demux_.reset(WebPDemux(&whole));
        if (!demux_) return fail(error);
        WebPIterator it;
        // libwebp numbers frames from 1. A still image is its own single frame; of an animation
        // only this first frame is ever decoded.
        if (!WebPDemuxGetFrame(demux_.get(), 1, &it)) return fail(error);
        // The fragment points into the demuxed data rather than into the iterator, so frame_ stays
        // valid after the iterator is released.
        frame_ = Bytes(it.fragment.bytes, it.fragment.size);
        WebPDemuxReleaseIterator(&it);
        // Features come from the frame's bitstream, not the container, so width, height and alpha
        // describe exactly what WebPDecode will produce.
        if (WebPGetFeatures(frame_.data(), frame_.size(), &features_) != VP8_STATUS_OK)
            return fail(error);
        WebPChunkIterator chunk;
        // Only the first ICCP chunk is used. It is copied so the profile does not depend on the
        // demuxer's lifetime.
        if (WebPDemuxGetChunk(demux_.get(), "ICCP", 1, &chunk)) {
            icc_.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        return true;
    }

    std::size_t pageCount() override { return WebPDemuxGetI(demux_.get(), WEBP_FF_FRAME_COUNT); }

    bool readHeader(std::size_t, ImageHeader& h, std::string&) override {
        h.width = WebPDemuxGetI(demux_.get(), WEBP_FF_CANVAS_WIDTH);
        h.height = WebPDemuxGetI(demux_.get(), WEBP_FF_CANVAS_HEIGHT);
        // The canvas size from the container is preferred. When the demuxer reports a zero side,
        // the first frame's own size stands in for it.
        if (h.width == 0 || h.height == 0) h.width = features_.width, h.height = features_.height;
        h.depth = 8;
        h.model = ColorModel::RGB;
        h.hasAlpha = features_.has_alpha != 0;
        h.icc = icc_;
        return true;
    }

    bool decode(std::size_t, const DecodeRequest& request, DecodedImage& out,
                std::string& error) override {
        const int w = features_.width, h = features_.height;
        if (!checkPixelLimit(std::uint64_t(w), std::uint64_t(h), error)) return false;
        int ow = w, oh = h;
        // minimumSize bounds the longer side. Example: 4000×3000 with 1000 gives s = 0.25, so ow =
        // int(1000.999) = 1000 and oh = int(750.999) = 750. The +0.999 rounds up unless the
        // product lies just above an integer.
        if (request.minimumSize > 0 && std::max(w, h) > int(request.minimumSize)) {
            const double s = double(request.minimumSize) / std::max(w, h);
            ow = std::max(1, int(w * s + 0.999));
            oh = std::max(1, int(h * s + 0.999));
        } else if (request.minimumWidth > 0 || request.minimumHeight > 0) {
            // One factor for both sides, the smallest that keeps each at least its minimum.
            const double s =
                std::max(double(request.minimumWidth) / w, double(request.minimumHeight) / h);
            // Only downscaling is done. Example: 4000×3000 with minimumWidth 1000 and no height
            // gives s = max(0.25, 0) = 0.25, so the output is 1000×750.
            if (s < 1) {
                ow = std::clamp(int(std::ceil(w * s)), 1, w);
                oh = std::clamp(int(std::ceil(h * s)), 1, h);
                // ceil of a rounded float product can land one below the requested minimum; this
                // bump restores it.
                if (std::uint64_t(ow) < request.minimumWidth) ++ow;
                if (std::uint64_t(oh) < request.minimumHeight) ++oh;
            }
        }
        const bool alpha = features_.has_alpha != 0;
        // 32 bits per pixel with alpha and 24 without, matching the MODE_RGBA / MODE_RGB output
        // chosen below.
        PixelBuffer buffer = PixelBuffer::allocate(ow, oh, alpha ? 32 : 24);
        if (buffer.empty()) {
            error = "There is not enough memory to decode the image.";
            return false;
        }
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)) return fail(error);
        config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
        // External memory makes libwebp write straight into the buffer, using its row stride so
        // any row padding is respected.
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = static_cast<std::uint8_t*>(buffer.data());
        config.output.u.RGBA.stride = static_cast<int>(buffer.rowBytes());
        config.output.u.RGBA.size = static_cast<std::size_t>(buffer.byteCount());
        // libwebp scales while decoding, only when the chosen size differs from the frame's own.
        if (ow != w || oh != h) {
            config.options.use_scaling = 1;
            config.options.scaled_width = ow;
            config.options.scaled_height = oh;
        }
        const VP8StatusCode status = WebPDecode(frame_.data(), frame_.size(), &config);
        // With external memory this releases only libwebp's own bookkeeping, not the buffer. It
        // runs before the status check so both paths clean up.
        WebPFreeDecBuffer(&config.output);
        if (status != VP8_STATUS_OK) return fail(error);
        out.format = ImageFormat{};
        out.format.bitsPerComponent = 8;
        out.format.bitsPerPixel = alpha ? 32 : 24;
        // Alpha comes last, matching the R, G, B, A byte order of MODE_RGBA.
        out.format.bitmapInfo = alpha ? BitmapInfo::kAlphaLast : BitmapInfo::kAlphaNone;
        out.format.colorSpace = spaceForModel(ColorModel::RGB, icc_);
        out.buffer = std::move(buffer);
        return true;
    }

  private:
    static bool fail(std::string& error) {
        error = "The WebP data is damaged.";
        return false;
    }

    Bytes data_, frame_;
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux_;
    WebPBitstreamFeatures features_{};
    Data icc_;
};

}  // namespace

// The second argument is ignored. On failure the reader is discarded, null is returned and error
// holds the message.
std::unique_ptr<CodecReader> openWebp(Bytes data, std::string_view, std::string& error) {
    auto reader = std::make_unique<WebpReader>(data);
    if (!reader->open(error)) return nullptr;
    return reader;
}

}  // namespace lvp::imageio
