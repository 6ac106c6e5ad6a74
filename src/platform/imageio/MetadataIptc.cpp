// IPTC-IIM datasets read as stored, and the IIM block of a JPEG's APP13 segments.
#include "platform/imageio/MetadataIptc.hpp"

#include <cstring>
#include <string_view>

namespace lvp::imageio {

namespace {

std::uint32_t bigEndian(const std::uint8_t* p, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// The image resources of a Photoshop block: signature, id, Pascal name padded to even, size,
// data padded to even. Appends the data of the first IPTC resource (0x0404) to `out`: a second
// one (two Photoshop blocks in one file) is what exiftool calls IPTC2 and no reader shows.
void appendIptcResources(std::span<const std::uint8_t> ps, Data& out) {
    std::size_t i = 0;
    while (ps.size() - i >= 12) {
        const std::string_view signature(reinterpret_cast<const char*>(ps.data() + i), 4);
        if (signature != "8BIM" && signature != "AgHg" && signature != "DCSR" &&
            signature != "PHUT")
            return;
        const std::uint32_t id = bigEndian(ps.data() + i + 4, 2);
        std::size_t p = i + 6;
        const std::size_t nameLength = ps[p];
        p += (nameLength + 2) & ~std::size_t{1};  // the length byte and the name, padded to even
        if (p + 4 > ps.size()) return;
        const std::uint32_t size = bigEndian(ps.data() + p, 4);
        p += 4;
        if (size > ps.size() - p) return;
        if (id == 0x0404) {
            out.insert(out.end(), ps.begin() + p, ps.begin() + p + size);
            return;
        }
        i = p + size + (size & 1);
        if (i > ps.size()) return;  // the last resource's pad byte is missing
    }
}

}  // namespace

std::vector<IimDataset> iimDatasets(std::span<const std::uint8_t> block) {
    std::vector<IimDataset> out;
    std::size_t i = 0;
    while (block.size() - i >= 5 && block[i] == 0x1C) {
        IimDataset d;
        d.record = block[i + 1];
        d.number = block[i + 2];
        std::size_t length = bigEndian(block.data() + i + 3, 2);
        std::size_t p = i + 5;
        if (length & 0x8000) {
            // Extended dataset: the low bits count the length bytes that follow.
            const std::size_t n = length & 0x7FFF;
            if (n == 0 || n > 4 || block.size() - p < n) break;
            length = bigEndian(block.data() + p, n);
            p += n;
        }
        if (length > block.size() - p) break;
        d.bytes = block.subspan(p, length);
        out.push_back(d);
        i = p + length;
    }
    return out;
}

Data jpegIptcBlock(std::span<const std::uint8_t> file) {
    static constexpr char kPhotoshop[] = "Photoshop 3.0";  // followed by a NUL
    Data photoshop;
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return {};
    std::size_t i = 2;
    while (file.size() - i >= 4) {
        if (file[i] != 0xFF) break;
        const std::uint8_t marker = file[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) break;  // the scan: no more metadata segments
        const std::size_t length = bigEndian(file.data() + i + 2, 2);
        if (length < 2 || length > file.size() - i - 2) break;
        const std::uint8_t* payload = file.data() + i + 4;
        const std::size_t size = length - 2;
        if (marker == 0xED && size >= sizeof kPhotoshop &&
            std::memcmp(payload, kPhotoshop, sizeof kPhotoshop) == 0)
            photoshop.insert(photoshop.end(), payload + sizeof kPhotoshop, payload + size);
        i += 2 + length;
    }
    Data iim;
    appendIptcResources(photoshop, iim);
    return iim;
}

}  // namespace lvp::imageio
