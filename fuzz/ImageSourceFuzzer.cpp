// libFuzzer entry point for ImageSource: sniffing, headers, properties, decoding (whole and row
// by row), thumbnails and the gain map behind a JPEG, of arbitrary bytes. Built by fuzz/build.sh
// with clang; not part of the test suite.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imageio/GainMap.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The name only breaks ties between TIFF-based formats; alternate it to reach the RAW path.
    const char* name = size % 2 ? "input.dng" : "input.tif";
    auto source = lvp::ImageSource::createWithData(lvp::Data(data, data + size), name);
    if (source->status() != lvp::ImageSource::Status::Complete) return 0;
    const std::size_t count = source->count();
    (void)source->pageCount();
    // The MPF index and the blocks it leads to, then the map's own pixels.
    if (auto map = source->gainMap()) {
        lvp::DecodedImage pixels;
        if (map->jpeg.size() < (1u << 20)) lvp::decodeGainMap(*map, pixels);
    }
    for (std::size_t i = 0; i < count && i < 4; ++i) {
        auto props = source->properties(i);
        if (!props) continue;
        // Large but legal sizes would only measure memory bandwidth; the limit itself is tested.
        const auto w = props->find(lvp::prop::kPixelWidth)->integerOr(0);
        const auto h = props->find(lvp::prop::kPixelHeight)->integerOr(0);
        if (w * h > (std::int64_t(1) << 22)) continue;
        lvp::DecodedImage image;
        source->createImage(i, image);
        lvp::DecodedImage thumb;
        source->createThumbnail(i, 48, thumb);
        // Row by row as a conversion reads it, full size and reduced.
        for (const std::uint64_t minimum : {std::uint64_t{0}, std::uint64_t{8}}) {
            lvp::ImageSource::DecodeOptions options;
            options.opaqueAlphaSlot = true;
            options.minimumWidth = options.minimumHeight = minimum;
            auto rows = source->createRows(i, options);
            if (!rows) continue;
            std::vector<std::uint8_t> row(rows->width() * rows->format().bitsPerPixel / 8);
            for (std::uint64_t y = 0; y < rows->height(); y += 1 + y % 2)
                if (!rows->readRow(y, row.data())) break;
        }
    }
    return 0;
}
