// Tests of LVImage: the keyed archive (keys, order, types, round trips) and the refusal of
// inconsistent or hostile archives.
#include <gtest/gtest.h>

#include <cstring>

#include "BitmapFixtures.hpp"
#include "bitmap/LVImage.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/value/PropertyList.hpp"

namespace {

namespace K = LVImageArchiveKey;
namespace BI = lvp::BitmapInfo;

std::shared_ptr<LVImage> roundTrip(const LVImage& image) {
    std::optional<lvp::Data> bytes = image.archiveData();
    if (!bytes) return nullptr;
    return LVImage::fromArchiveData(*bytes);
}

std::uint64_t byteCount(const LVImage& image) {
    return image.rowBytes() * image.height();
}

bool samePixels(const LVImage& a, const LVImage& b) {
    return byteCount(a) == byteCount(b) &&
           std::memcmp(a.imageBuffer().data, b.imageBuffer().data, byteCount(a)) == 0;
}

TEST(LVImageArchive, GrayWithProfileRoundTrips) {
    lvp::DecodedImage gray;
    gray.buffer = lvp::PixelBuffer::allocate(13, 5, 8);
    for (std::uint64_t y = 0; y < 5; ++y)
        for (std::uint64_t x = 0; x < 13; ++x)
            gray.buffer.row(y)[x] = static_cast<std::uint8_t>(x * y);
    gray.format = {8, 8,  lvp::ColorSpace::genericGray(),  BI::kAlphaNone,
                   0, {}, lvp::RenderingIntent::Perceptual};
    auto image = LVImage::fromDecodedImage(std::move(gray));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->copy().get(), image.get());  // immutable: the copy is the object

    // Exactly the keys, in order, with their types.
    lvp::Dictionary archive = image->archive();
    const std::vector<std::string> keys = {
        std::string(K::kBufferData),     std::string(K::kICCProfile),
        std::string(K::kColorSpaceName), std::string(K::kModel),
        std::string(K::kHeight),         std::string(K::kWidth),
        std::string(K::kRowBytes),       std::string(K::kBitsPerComponent),
        std::string(K::kBitsPerPixel),   std::string(K::kBitmapInfo),
        std::string(K::kVersion),        std::string(K::kRenderingIntent)};
    EXPECT_EQ(archive.keys(), keys);
    EXPECT_TRUE(archive.find(K::kBufferData)->isData());
    EXPECT_EQ(archive.find(K::kBufferData)->data()->size(), byteCount(*image));
    EXPECT_EQ(archive.find(K::kModel)->integerOr(-1), 0);
    EXPECT_EQ(archive.find(K::kRenderingIntent)->integerOr(-1), 3);

    auto back = roundTrip(*image);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->colorSpace()->model(), lvp::ColorModel::Monochrome);
    EXPECT_EQ(back->colorSpace()->iccData(), lvp::ColorSpace::genericGray()->iccData());
    EXPECT_EQ(back->bitsPerPixel(), 8u);
    EXPECT_EQ(back->width(), 13u);
    EXPECT_EQ(back->renderingIntent(), lvp::RenderingIntent::Perceptual);
    EXPECT_TRUE(samePixels(*image, *back));
}

TEST(LVImageArchive, IndexedImageKeepsItsTable) {
    std::vector<std::uint8_t> table(600);
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 7);
    lvp::DecodedImage img;
    img.buffer = lvp::PixelBuffer::allocate(10, 20, 8);
    for (std::uint64_t y = 0; y < 20; ++y)
        for (std::uint64_t x = 0; x < 10; ++x)
            img.buffer.row(y)[x] = static_cast<std::uint8_t>(y * 10 + x);
    img.format = {8,
                  8,
                  lvp::ColorSpace::indexed(lvp::ColorSpace::sRGB(), 199, table.data()),
                  BI::kAlphaNone,
                  0,
                  {},
                  {}};
    auto image = LVImage::fromDecodedImage(std::move(img));
    ASSERT_TRUE(image);
    lvp::Dictionary archive = image->archive();
    EXPECT_FALSE(archive.contains(K::kICCProfile));
    EXPECT_TRUE(archive.contains(K::kBaseICCProfile));
    EXPECT_EQ(archive.find(K::kBaseName)->stringOr(""), "sRGB");
    EXPECT_EQ(archive.find(K::kTableCount)->integerOr(0), 200);
    EXPECT_EQ(archive.find(K::kTable)->data()->size(), 600u);
    EXPECT_EQ(archive.find(K::kModel)->integerOr(0), 5);

    auto back = roundTrip(*image);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->colorSpace()->model(), lvp::ColorModel::Indexed);
    EXPECT_EQ(back->colorSpace()->lastIndex(), 199);
    EXPECT_EQ(back->colorSpace()->colorTable(), table);
    EXPECT_EQ(back->colorSpace()->baseSpace(), lvp::ColorSpace::sRGB());  // generic identity kept
    EXPECT_TRUE(samePixels(*image, *back));
}

TEST(LVImageArchive, ProfileLessSpaceAndMissingPixels) {
    lvp::DecodedImage img = fixtures::positionsRGB(6, 3);
    img.format.colorSpace = lvp::ColorSpace::device(lvp::ColorModel::RGB);
    img.format.decode = {0, 1, 0, 1, 0, 1};
    auto image = LVImage::fromDecodedImage(std::move(img));
    ASSERT_TRUE(image);
    lvp::Dictionary archive = image->archive();
    EXPECT_FALSE(archive.contains(K::kICCProfile));
    EXPECT_FALSE(archive.contains(K::kColorSpaceName));
    EXPECT_EQ(archive.find(K::kDecode)->data()->size(), 48u);
    auto back = LVImage::fromArchive(archive);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->colorSpace());
    EXPECT_EQ(back->imageFormat().decode, (std::vector<double>{0, 1, 0, 1, 0, 1}));
    // Without a space it archives no model; that archive must read back too (found by fuzzing).
    const lvp::Dictionary spaceless = back->archive();
    EXPECT_FALSE(spaceless.contains(K::kModel));
    auto again = LVImage::fromArchive(spaceless);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bitsPerPixel(), back->bitsPerPixel());
    EXPECT_EQ(again->size(), back->size());

    // An empty decode array is no decode array (found by fuzzing under UBSan: a copy from null).
    lvp::Dictionary emptyDecode = archive;
    emptyDecode.set(K::kDecode, lvp::Data{});
    auto plain = LVImage::fromArchive(emptyDecode);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->imageFormat().decode.empty());

    archive.erase(K::kBufferData);
    auto dims = LVImage::fromArchive(archive);
    ASSERT_TRUE(dims);
    EXPECT_EQ(dims->size(), (lvp::Size{6, 3}));
    EXPECT_EQ(dims->imageBuffer().data, nullptr);
}

// Damaged or hostile peers: every inconsistency yields no image.
TEST(LVImageArchive, RefusesInconsistentArchives) {
    auto rgb = LVImage::fromDecodedImage(fixtures::positionsRGB(6, 3));
    ASSERT_TRUE(rgb);
    const lvp::Dictionary good = rgb->archive();
    const auto rowBytes = good.find(K::kRowBytes)->integerOr(0);
    std::vector<std::uint8_t> table(30, 1);
    lvp::DecodedImage pal;
    pal.buffer = lvp::PixelBuffer::allocate(4, 4, 8, true);
    pal.format = {8,
                  8,
                  lvp::ColorSpace::indexed(lvp::ColorSpace::sRGB(), 9, table.data()),
                  BI::kAlphaNone,
                  0,
                  {},
                  {}};
    const lvp::Dictionary indexed = LVImage::fromDecodedImage(std::move(pal))->archive();

    struct Case {
        const char* name;
        lvp::Dictionary base;
        std::string_view key;
        lvp::Value value;
        bool erase = false;
    };
    const std::vector<Case> cases = {
        {"pixels shorter than rows × height", good, K::kBufferData, lvp::Data(rowBytes * 3 - 1)},
        {"pixels longer than rows × height", good, K::kBufferData, lvp::Data(rowBytes * 3 + 64)},
        {"taller than its pixels", good, K::kHeight, 4},
        {"rows shorter than a pixel row", good, K::kRowBytes, 17},
        {"negative width", good, K::kWidth, -6},
        {"huge dimensions", good, K::kHeight, 0x7fffffff},
        {"width beyond 32 bits", good, K::kWidth, 1ll << 33},
        {"bits per component 7", good, K::kBitsPerComponent, 7},
        {"bits per pixel not a multiple", good, K::kBitsPerPixel, 25},
        {"components and space disagree", good, K::kBitsPerPixel, 40},
        {"decode of the wrong length", good, K::kDecode, lvp::Data(16)},
        {"height as text", good, K::kHeight, "3"},
        {"pixels as text", good, K::kBufferData, "pixels"},
        {"unknown rendering intent", good, K::kRenderingIntent, 9},
        {"no bits per component", good, K::kBitsPerComponent, 0, true},
        {"table shorter than its count", indexed, K::kTableCount, 11},
        {"table count above 256", indexed, K::kTableCount, 300},
        {"table of the wrong length", indexed, K::kTable, lvp::Data(31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lvp::Dictionary d = c.base;
        if (c.erase)
            d.erase(c.key);
        else
            d.set(c.key, c.value);
        EXPECT_FALSE(LVImage::fromArchive(d));
        std::optional<lvp::Data> bytes;
        if (d.find(c.key) == nullptr || !c.value.isNull()) {
            bytes = lvp::PropertyList::serialize(lvp::Value(d), lvp::PropertyListFormat::Binary);
            ASSERT_TRUE(bytes);
            LVError error;
            EXPECT_FALSE(LVImage::fromArchiveData(*bytes, &error));
            EXPECT_FALSE(error.description.empty());
        }
    }
    EXPECT_TRUE(LVImage::fromArchive(good));
    EXPECT_TRUE(LVImage::fromArchive(indexed));
    const std::uint8_t garbage[] = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
    EXPECT_FALSE(LVImage::fromArchiveData(garbage));
}

// Pixels beside the archive, in sealed memory as the decoding service sends them: read in place,
// and refused where the archive and the memory disagree.
TEST(LVImageArchive, PixelsInSharedMemoryAreReadInPlace) {
    auto rgb = LVImage::fromDecodedImage(fixtures::positionsRGB(6, 3));
    ASSERT_TRUE(rgb);
    const std::uint64_t bytes = rgb->rowBytes() * rgb->height();
    auto sealed = [&](std::uint64_t size) {
        std::optional<lvp::SharedMemoryWriter> writer =
            lvp::SharedMemoryWriter::create(size, "test");
        EXPECT_TRUE(writer);
        EXPECT_TRUE(writer->write(0, rgb->imageBuffer().data, std::min(size, bytes)));
        lvp::FileDescriptor fd = writer->seal();
        return lvp::SharedMemory::map(fd.get(), size);
    };
    const lvp::Dictionary layout = LVImage::archiveWithoutPixels(rgb->imageFormat(), rgb->width(),
                                                                 rgb->height(), rgb->rowBytes());
    lvp::Dictionary withoutPixels = rgb->archive();
    withoutPixels.erase(K::kBufferData);
    EXPECT_EQ(layout, withoutPixels);

    const std::shared_ptr<const lvp::SharedMemory> memory = sealed(bytes);
    auto shared = LVImage::fromArchive(layout, memory);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->isShared());
    EXPECT_EQ(shared->imageBuffer().data, memory->data());  // no copy
    EXPECT_TRUE(samePixels(*shared, *rgb));
    EXPECT_EQ(shared->archive(), rgb->archive());  // the full archive, as any image's

    lvp::Dictionary taller = layout;
    taller.set(K::kHeight, 4);
    const struct {
        const char* name;
        lvp::Dictionary archive;
        std::shared_ptr<const lvp::SharedMemory> memory;
    } refused[] = {
        {"no memory", layout, nullptr},
        {"memory shorter than rows × height", layout, sealed(bytes - 1)},
        {"taller than its memory", taller, memory},
        {"pixels in the archive too", rgb->archive(), memory},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(LVImage::fromArchive(c.archive, c.memory));
    }
    EXPECT_TRUE(LVImage::fromArchive(layout, sealed(bytes + 4096)));  // longer is fine
}

TEST(LVImageDrawing, ReadsIntoTheEditingLayout) {
    auto image = LVImage::fromDecodedImage(fixtures::positionsRGB(5, 4));
    lvp::PixelBuffer dst = lvp::PixelBuffer::allocate(5, 4, 128, true);
    lvp::PixelView v = dst.view();
    lvp::ImageFormat f{32,
                       128,
                       lvp::ColorSpace::sRGB(),
                       BI::kAlphaLast | BI::kFloatComponents | BI::kByteOrder32Little,
                       0,
                       {},
                       {}};
    ASSERT_EQ(image->drawInBuffer(&v, &f, nullptr), lvp::ImageError::kNoError);
    EXPECT_FLOAT_EQ(dst.row<float>(3)[4 * 2], 2 / 255.0f);
    EXPECT_FLOAT_EQ(dst.row<float>(3)[4 * 2 + 1], 3 / 255.0f);
    EXPECT_FLOAT_EQ(dst.row<float>(3)[4 * 2 + 3], 1.0f);
}

}  // namespace
