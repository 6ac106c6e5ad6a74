// Conversion reads a photo's XMP sidecar: its rating, label and keywords reach the output over the
// photo's own, its title where the photo has none; a damaged sidecar changes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertItem.hpp"
#include "platform/graphics/PixelBuffer.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/XmpSidecar.hpp"

namespace fs = std::filesystem;
namespace prop = lvp::prop;

namespace {

const char* kSidecar = R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:dc="http://purl.org/dc/elements/1.1/" xmp:Rating="4">
   <dc:subject><rdf:Bag><rdf:li>Alps</rdf:li><rdf:li>Snow</rdf:li></rdf:Bag></dc:subject>
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Summit</rdf:li></rdf:Alt></dc:title>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)";

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A JPEG of our own, with a rating of its own when `rating` is not 0.
fs::path photo(const fs::path& file, int rating) {
    lvp::PixelBuffer pixels = lvp::PixelBuffer::allocate(8, 6, 24);
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 24;
    format.colorSpace = lvp::ColorSpace::sRGB();
    lvp::Dictionary props;
    if (rating)
        props.set(prop::kIPTCDictionary,
                  lvp::Dictionary{{std::string(prop::iptc::kStarRating), lvp::Value(rating)}});
    EXPECT_TRUE(
        lvp::ImageDestination::write(file, lvp::ImageType::kJPEG, pixels.view(), format, props));
    return file;
}

lvp::Dictionary convertedIPTC(const fs::path& in, const fs::path& out) {
    LVBitmapConverter converter;
    converter.setImageFormat(LVImageFormatPNG);
    LVError error;
    EXPECT_TRUE(converter.convertFile(LVConvertFileItem(in), out, &error)) << error.description;
    auto source = lvp::ImageSource::createWithPath(out);
    if (!source) return {};
    const lvp::Dictionary props = source->properties(0).value_or(lvp::Dictionary{});
    const lvp::Value* iptc = props.find(prop::kIPTCDictionary);
    return iptc && iptc->dictionary() ? *iptc->dictionary() : lvp::Dictionary{};
}

TEST(XmpSidecarConversion, FillsWhatThePhotoLacksAndNothingElse) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("lv-sidecar-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    // "name.ext.xmp": everything comes from the sidecar.
    const fs::path bare = photo(dir / "bare.jpg", 0);
    write(dir / "bare.jpg.xmp", kSidecar);
    lvp::Dictionary iptc = convertedIPTC(bare, dir / "bare.png");
    EXPECT_EQ(
        iptc.find(prop::iptc::kStarRating) ? iptc.find(prop::iptc::kStarRating)->integerOr(0) : 0,
        4);
    EXPECT_EQ(iptc.find(prop::iptc::kKeywords) ? *iptc.find(prop::iptc::kKeywords) : lvp::Value(),
              lvp::Value(lvp::Array{lvp::Value("Alps"), lvp::Value("Snow")}));
    EXPECT_EQ(
        iptc.find(prop::iptc::kObjectName) ? iptc.find(prop::iptc::kObjectName)->stringOr("") : "",
        "Summit");

    // "name.xmp" (any case): the sidecar's rating wins over the photo's own (the sidecar is
    // where sorting photos keeps it, the photo untouched); the title only fills in.
    const fs::path rated = photo(dir / "rated.jpg", 2);
    write(dir / "rated.XMP", kSidecar);
    iptc = convertedIPTC(rated, dir / "rated.png");
    EXPECT_EQ(iptc.find(prop::iptc::kStarRating)->integerOr(0), 4);
    EXPECT_TRUE(iptc.find(prop::iptc::kKeywords));

    // A damaged sidecar is ignored; the conversion goes on.
    const fs::path damaged = photo(dir / "damaged.jpg", 0);
    write(dir / "damaged.jpg.xmp", std::string(kSidecar).substr(0, 200));
    const auto entries = lvp::readXmpSidecar(dir / "damaged.jpg.xmp");
    EXPECT_TRUE(!entries || !entries->find(prop::kIPTCDictionary));
    iptc = convertedIPTC(damaged, dir / "damaged.png");
    EXPECT_FALSE(iptc.find(prop::iptc::kStarRating));
    fs::remove_all(dir);
}

}  // namespace
