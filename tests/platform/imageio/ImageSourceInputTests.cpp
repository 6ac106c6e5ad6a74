// Bad input fails cleanly (empty, garbage, truncated, absurd sizes), and metadata reads as exiftool
// reads it: EXIF, GPS, IPTC, XMP, PNG text, ICC profiles.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <zlib.h>

#include <cmath>
#include <sstream>

#include "ImageTestSupport.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"

namespace {

using namespace lvtest;
using lvp::DecodedImage;
using lvp::ImageSource;
namespace prop = lvp::prop;

lvp::Data readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return lvp::Data(std::istreambuf_iterator<char>(in), {});
}
void writeBytes(const fs::path& p, const lvp::Data& d) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
}

// The source either refuses the file up front or fails to decode it; either way with a message.
void expectCleanFailure(const fs::path& file) {
    LVError error;
    auto source = ImageSource::createWithPath(file, &error);
    ASSERT_TRUE(source) << file << ": " << error.failureReason;
    // A source that stopped before Complete must report no images and no properties. One that
    // parsed its headers may still reach Complete, and then only the decode below is expected to
    // fail.
    if (source->status() != ImageSource::Status::Complete) {
        EXPECT_FALSE(source->statusMessage().empty()) << file;
        EXPECT_EQ(source->count(), 0u);
        EXPECT_FALSE(source->properties(0, &error));
    }
    DecodedImage image;
    EXPECT_FALSE(source->createImage(0, image, &error)) << file;
    // The description names just the file's last path component, inside curly quotes, while the
    // failure reason carries the detail and only has to be non-empty.
    EXPECT_EQ(error.description,
              "Could not load an image from “" + file.filename().string() + "”.");
    EXPECT_FALSE(error.failureReason.empty()) << file;
    EXPECT_FALSE(source->createThumbnail(0, 64, image, &error)) << file;
}

TEST(BadInput, EmptyAndGarbageFilesFail) {
    const fs::path dir = scratchDir();
    // Zero-byte files stop at the first read, so the status is UnexpectedEOF rather than
    // UnknownType.
    for (const char* name : {"empty.jpg", "empty.png"}) {
        writeBytes(dir / name, {});
        auto source = ImageSource::createWithPath(dir / name);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->status(), ImageSource::Status::UnexpectedEOF);
        expectCleanFailure(dir / name);
    }
    lvp::Data garbage(5000);
    // A fixed, repeatable byte pattern, so a failure reproduces on every run.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = std::uint8_t(i * 131 + 7);
    // The extensions differ but the content is the same, so the check shows the type comes from
    // the bytes and not the name.
    for (const char* name :
         {"garbage.jpg", "garbage.tif", "garbage.heic", "garbage.cr2", "garbage.png"}) {
        writeBytes(dir / name, garbage);
        auto source = ImageSource::createWithPath(dir / name);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->status(), ImageSource::Status::UnknownType) << name;
        expectCleanFailure(dir / name);
    }
    LVError error;
    // A path that does not exist fails at creation with kReadError, and no source is returned.
    EXPECT_FALSE(ImageSource::createWithPath(dir / "missing.jpg", &error));
    EXPECT_EQ(error.code, ImageSource::kReadError);
    // A directory is refused at creation as well; only the null result is checked, not the code.
    EXPECT_FALSE(ImageSource::createWithPath(dir, &error));
    // Devices and pipes are refused, not read without end or waited on.
    ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    // /dev/zero never ends and an unopened FIFO would block on open, so both must be refused on
    // their file type before any read.
    for (const fs::path& special : {fs::path("/dev/zero"), dir / "pipe.jpg"}) {
        EXPECT_FALSE(ImageSource::createWithPath(special, &error)) << special;
        EXPECT_EQ(error.failureReason, "It is not a regular file.") << special;
    }
}

TEST(BadInput, TruncatedFilesFailInEveryFormat) {
    const fs::path dir = scratchDir();
    // Each channel is a different function of x and y, so the encoders get detailed content and
    // the files are not trivially small.
    writePnm(dir / "src.ppm", 300, 200, [](int x, int y) {
        return Pixel{(x * y) & 255, x & 255, y & 255, 255};
    });
    // Each fixture pairs an output name with the shell command that makes it from src.ppm. The
    // HEIC entry first writes a PNG next to the source, which heif-enc then encodes.
    const std::pair<const char*, std::string> fixtures[] = {
        {"t.jpg", "convert {in} -quality 90 {out}"},
        {"t.png", "convert {in} PNG24:{out}"},
        {"t.tif", "convert {in} -compress LZW {out}"},
        {"t.gif", "convert {in} {out}"},
        {"t.webp", "convert {in} {out}"},
        {"t.jp2", "opj_compress -i {in} -o {out}"},
        {"t.bmp", "convert {in} BMP3:{out}"},
        {"t.heic", "convert {in} {in}.png && heif-enc -q 80 {in}.png -o {out}"},
    };
    for (const auto& [name, command] : fixtures) {
        std::string cmd = command;
        // Every {in} and {out} in the command is replaced by the matching path run through q. The
        // loop searches again after each replacement until no copy of the key is left.
        for (auto [key, value] :
             {std::pair{"{in}", dir / "src.ppm"}, std::pair{"{out}", dir / name}})
            for (std::size_t at; (at = cmd.find(key)) != std::string::npos;)
                cmd.replace(at, std::string_view(key).size(), q(value));
        ASSERT_TRUE(run(cmd));
        const lvp::Data whole = readBytes(dir / name);
        // The file is cut to 60% and then 20% of its length, e.g. a 10000-byte file gives cut60 at
        // 6000 bytes and cut20 at 2000 bytes, so decoding stops midway and then near the headers.
        for (double fraction : {0.6, 0.2}) {
            const fs::path cut = dir / ("cut" + std::to_string(int(fraction * 100)) + "_" + name);
            writeBytes(cut, lvp::Data(whole.begin(),
                                      whole.begin() + std::ptrdiff_t(whole.size() * fraction)));
            expectCleanFailure(cut);
        }
        // The first 40 bytes hold little more than a signature and the start of the headers. This
        // needs the encoded file to be at least 40 bytes long.
        const fs::path tiny = dir / (std::string("tiny_") + name);
        writeBytes(tiny, lvp::Data(whole.begin(), whole.begin() + 40));
        expectCleanFailure(tiny);
    }
}

// A source maps its file; a file cut short while it is open (a copy being rewritten, a card pulled)
// fails the reads that follow instead of ending the process with SIGBUS.
TEST(BadInput, FileTruncatedWhileOpenFailsTheRead) {
    const fs::path dir = scratchDir();
    writePnm(dir / "src.ppm", 800, 600, [](int x, int y) {
        return Pixel{(x * 7 + y * 13) & 255, (x * y) & 255, (x ^ y) & 255, 255};
    });
    for (const char* name : {"photo.jpg", "photo.tif"}) {
        ASSERT_TRUE(run("convert " + q(dir / "src.ppm") + " -quality 95 " + q(dir / name)));
        // The file must be far larger than the 4096 bytes it is cut to below, so the cut removes
        // pixel data the decoder still has to reach.
        ASSERT_GT(fs::file_size(dir / name), 100000u);
        auto source = ImageSource::createWithPath(dir / name);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->status(), ImageSource::Status::Complete);
        // Properties are read before the cut, so the headers are already parsed and only the later
        // pixel reads touch the missing part of the mapping.
        ASSERT_TRUE(source->properties(0));
        // Shrinks the file under the open source; the bytes after 4096 are gone from the mapping
        // the source still holds.
        fs::resize_file(dir / name, 4096);
        LVError error;
        DecodedImage image;
        EXPECT_FALSE(source->createImage(0, image, &error)) << name;
        EXPECT_EQ(error.failureReason, "The file changed while it was being read.") << name;
        EXPECT_FALSE(source->createThumbnail(0, 64, image, &error)) << name;
        // A new source over what is left sees a short file and says so.
        expectCleanFailure(dir / name);
    }
}

void putBe32(lvp::Data& d, std::uint32_t v) {
    // Writes the most significant byte first, the order PNG uses for lengths and CRCs.
    for (int s = 24; s >= 0; s -= 8) d.push_back(std::uint8_t(v >> s));
}
void pngChunk(lvp::Data& d, const char* type, const lvp::Data& body) {
    putBe32(d, std::uint32_t(body.size()));
    // The CRC covers the chunk type and body but not the length, so the checksum starts after the
    // length field.
    const std::size_t start = d.size();
    d.insert(d.end(), type, type + 4);
    d.insert(d.end(), body.begin(), body.end());
    // zlib's crc32 with a zero seed gives the standard CRC-32 that PNG stores.
    putBe32(d, std::uint32_t(crc32(0, &d[start], uInt(d.size() - start))));
}

// Files that claim 100000 × 100000 pixels (or the format's maximum) are refused before any pixel
// memory is allocated.
TEST(BadInput, AbsurdPixelCountsAreRefusedBeforeAllocating) {
    const fs::path dir = scratchDir();
    {  // PNG
        // The PNG signature is written by hand, so no encoder steps in to refuse the dimensions.
        lvp::Data d = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        lvp::Data ihdr;
        putBe32(ihdr, 100000);
        putBe32(ihdr, 100000);
        // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace all 0, after
        // width and height of 100000 each.
        ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
        pngChunk(d, "IHDR", ihdr);
        // The IDAT body is a few bytes, far less than the claimed pixels would need, so only a
        // decoder that allocates first would get far.
        pngChunk(d, "IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
        pngChunk(d, "IEND", {});
        writeBytes(dir / "huge.png", d);
    }
    {  // JPEG: a real file whose frame header is patched to 65000 × 65000
        writePnm(dir / "s.ppm", 16, 16, [](int x, int y) { return Pixel{x * 16, y * 16, 0, 255}; });
        ASSERT_TRUE(run("convert " + q(dir / "s.ppm") + " " + q(dir / "s.jpg")));
        lvp::Data d = readBytes(dir / "s.jpg");
        // The search starts after the SOI marker and stops at the first baseline (C0) or
        // progressive (C2) frame header. At offsets 5–8 that header holds height and width,
        // big-endian, both set here to 65000.
        for (std::size_t i = 2; i + 9 < d.size(); ++i)
            if (d[i] == 0xFF && (d[i + 1] == 0xC0 || d[i + 1] == 0xC2)) {
                d[i + 5] = d[i + 7] = 0xFD;
                d[i + 6] = d[i + 8] = 0xE8;
                break;
            }
        writeBytes(dir / "huge.jpg", d);
    }
    {  // BMP
        // A 54-byte header with 16 zero bytes after it. The pixel data offset is 54 and the info
        // header size is 40.
        lvp::Data d(54 + 16, 0);
        d[0] = 'B', d[1] = 'M', d[10] = 54, d[14] = 40;
        const std::uint32_t side = 100000;
        // Width at offset 18 and height at offset 22 are written little-endian, byte k holding
        // bits 8k to 8k+7 of 100000.
        for (int k = 0; k < 4; ++k) d[18 + k] = d[22 + k] = std::uint8_t(side >> (8 * k));
        // One plane at 24 bits per pixel, so the claimed image would need 3 × 10¹⁰ bytes.
        d[26] = 1, d[28] = 24;
        writeBytes(dir / "huge.bmp", d);
    }
    {  // GIF: a 65535 × 65535 logical screen
        ASSERT_TRUE(run("convert " + q(dir / "s.ppm") + " " + q(dir / "s.gif")));
        lvp::Data d = readBytes(dir / "s.gif");
        // Bytes 6–9 are the logical screen width and height, little-endian, and 0xFFFF gives 65535
        // for each.
        d[6] = d[7] = d[8] = d[9] = 0xFF;
        writeBytes(dir / "huge.gif", d);
    }
    {  // TIFF
        TIFF* tif = TIFFOpen((dir / "huge.tif").c_str(), "w");
        ASSERT_TRUE(tif);
        // The tags claim 100000 × 100000 single-channel 8-bit pixels in one strip, yet only row 0
        // is written.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 100000);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 100000);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 100000);
        std::vector<std::uint8_t> row(100000, 7);
        TIFFWriteScanline(tif, row.data(), 0, 0);
        TIFFClose(tif);
    }
    for (const char* name : {"huge.png", "huge.jpg", "huge.bmp", "huge.gif", "huge.tif"}) {
        SCOPED_TRACE(name);
        auto source = ImageSource::createWithPath(dir / name);
        ASSERT_TRUE(source);
        // A source may parse the claimed size; if it does, the reported width must show it, and
        // the decode must then name the size as the reason.
        if (source->status() == ImageSource::Status::Complete) {
            auto props = source->properties(0);
            ASSERT_TRUE(props);
            EXPECT_GE(props->find(prop::kPixelWidth)->integerOr(0), 65000);
        }
        LVError error;
        DecodedImage image;
        EXPECT_FALSE(source->createImage(0, image, &error));
        // An empty buffer after the failure shows no pixel memory was kept.
        EXPECT_TRUE(image.buffer.empty());
        if (source->status() == ImageSource::Status::Complete) {
            EXPECT_NE(error.failureReason.find("too large"), std::string::npos)
                << error.failureReason;
        }
        EXPECT_FALSE(source->createThumbnail(0, 128, image));
    }
}

// A GIF frame may claim to be far larger than its screen (found by fuzzing): memory follows the
// screen, and the missing frame data is a clean failure.
TEST(BadInput, GifFrameLargerThanItsScreen) {
    const fs::path dir = scratchDir();
    ASSERT_TRUE(run("convert -size 10x10 xc:red " + q(dir / "s.gif")));
    lvp::Data d = readBytes(dir / "s.gif");
    // Past the 13-byte header and screen descriptor, byte 10 bit 0x80 marks a global colour table
    // of 3 × 2^(n+1) bytes, n being its low three bits. For n = 7 that is 3 << 8 = 768 bytes.
    std::size_t at = 13 + ((d[10] & 0x80) ? 3u << ((d[10] & 7) + 1) : 0);
    while (at < d.size() && d[at] == 0x21) {  // skip extensions
        // Skips the 0x21 introducer and the label, then the length-prefixed sub-blocks up to and
        // including the zero terminator.
        at += 2;
        while (at < d.size() && d[at] != 0) at += d[at] + 1;
        ++at;
    }
    ASSERT_LT(at + 9, d.size());
    // The next block must be the image descriptor; width sits at at+5..6 and height at at+7..8,
    // little-endian.
    ASSERT_EQ(d[at], 0x2C);
    d[at + 5] = d[at + 7] = 0xFF;  // 32767 × 32767: just under the pixel limit
    d[at + 6] = d[at + 8] = 0x7F;
    writeBytes(dir / "frame.gif", d);
    auto source = ImageSource::createWithPath(dir / "frame.gif");
    ASSERT_TRUE(source);
    DecodedImage image;
    LVError error;
    // The 10 × 10 file holds nowhere near 32767 × 32767 pixels of data, so the decode must stop
    // with a reason.
    EXPECT_FALSE(source->createImage(0, image, &error));
    EXPECT_FALSE(error.failureReason.empty());
}

// ---- Metadata ----

std::vector<std::string> exiftoolValues(const fs::path& file,
                                        const std::vector<std::string>& tags) {
    // -n prints raw numbers and not formatted text, and -T prints one tab-separated row whose
    // cells follow the order of the tags.
    std::string cmd = "exiftool -n -T";
    for (const auto& t : tags) cmd += " -" + t;
    // The output goes to a side file next to the image, which is then read back, so a second call
    // for the same file overwrites it.
    cmd += " " + q(file) + " > " + q(file.string() + ".txt");
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(file.string() + ".txt");
    std::string line;
    std::getline(in, line);
    std::vector<std::string> out;
    std::stringstream ss(line);
    // Only the first line is read; each cell becomes one element, in tag order.
    for (std::string cell; std::getline(ss, cell, '\t');) out.push_back(cell);
    return out;
}

// The entry, or null when it is missing (so a missing entry fails the comparison, not the run).
lvp::Value entry(const lvp::Dictionary& d, std::string_view dict, std::string_view key) {
    const lvp::Value* sub = d.find(dict);
    const lvp::Value* v = sub ? sub->find(key) : nullptr;
    return v ? *v : lvp::Value();
}
// Like entry but for a key at the root of the dictionary; a missing key gives an empty Value.
lvp::Value top(const lvp::Dictionary& d, std::string_view key) {
    const lvp::Value* v = d.find(key);
    return v ? *v : lvp::Value();
}

// A photo as a camera would leave it, compared field by field with what exiftool reads.
TEST(Metadata, CameraPhotoMatchesExiftool) {
    const fs::path dir = scratchDir();
    const fs::path photo = dir / "IMG_0042.JPG";
    ASSERT_TRUE(run("convert -size 1200x800 gradient:navy-orange -quality 92 " + q(photo)));
    ASSERT_TRUE(
        run("exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS 5D Mark IV'"
            " '-DateTimeOriginal=2023:07:14 10:11:12' '-CreateDate=2023:07:14 10:11:13'"
            " '-ModifyDate=2023:07:15 08:00:00' -ExposureTime=0.004 -FNumber=5.6 -ISO=400"
            " -FocalLength=35 -ExposureCompensation=-0.7 -EXIF:Flash#=16 -ExposureProgram#=3"
            " -MeteringMode#=5 -Orientation#=6 -GPSLatitude=48.8583 -GPSLatitudeRef=N"
            " -GPSLongitude=2.2945 -GPSLongitudeRef=W -GPSAltitude=35.5 -GPSAltitudeRef#=0"
            " -Keywords=Paris -Keywords=Tower '-Keywords=Night sky' -XMP:Rating=4"
            " '-LensModel=EF24-70mm f/2.8L II USM' '-OwnerName=Ann Example'"
            " '-Artist=Ann Example' '-Copyright=(c) Ann' '-IPTC:CopyrightNotice=(c) Ann'"
            " -SerialNumber=012345678 -Software=Firmware\\ 1.0.2 " +
            q(photo)));
    auto source = ImageSource::createWithPath(photo);
    ASSERT_TRUE(source);
    auto p = source->properties(0);
    ASSERT_TRUE(p);
    const auto ref = exiftoolValues(
        photo,
        {"ImageWidth", "ImageHeight", "Orientation", "DateTimeOriginal", "CreateDate", "Make",
         "Model", "ExposureTime", "FNumber", "ISO", "GPSLatitude", "GPSLongitude", "GPSAltitude",
         "FocalLength", "ExposureCompensation", "Flash", "LensModel", "OwnerName", "Rating"});
    // A short row means exiftool printed fewer cells than tags were asked for, and the indexing
    // below would run off the end.
    ASSERT_EQ(ref.size(), 19u);
    // std::stod throws on a cell that is not a number, which fails the test at that field.
    auto num = [](const std::string& s) { return std::stod(s); };
    EXPECT_EQ(top(*p, prop::kPixelWidth).integerOr(0), num(ref[0]));
    EXPECT_EQ(top(*p, prop::kPixelHeight).integerOr(0), num(ref[1]));
    // The orientation was written as 6 by number (the # suffix), so both sides compare the raw
    // value.
    EXPECT_EQ(top(*p, prop::kOrientation).integerOr(0), num(ref[2]));
    using namespace prop;
    EXPECT_EQ(entry(*p, kExifDictionary, exif::kDateTimeOriginal).stringOr(""), ref[3]);
    EXPECT_EQ(entry(*p, kExifDictionary, exif::kDateTimeDigitized).stringOr(""), ref[4]);
    EXPECT_EQ(entry(*p, kTIFFDictionary, tiff::kMake).stringOr(""), ref[5]);
    EXPECT_EQ(entry(*p, kTIFFDictionary, tiff::kModel).stringOr(""), ref[6]);
    EXPECT_DOUBLE_EQ(entry(*p, kExifDictionary, exif::kExposureTime).realOr(0), num(ref[7]));
    EXPECT_NEAR(entry(*p, kExifDictionary, exif::kFNumber).realOr(0), num(ref[8]), 1e-9);
    // ISO is kept as an array; the last element is compared with exiftool's single value.
    const lvp::Value iso = entry(*p, kExifDictionary, exif::kISOSpeedRatings);
    ASSERT_TRUE(iso.array() && !iso.array()->empty());
    EXPECT_EQ(iso.array()->back().integerOr(0), num(ref[9]));
    // exiftool signs the coordinates by their references; we keep them unsigned with the reference.
    EXPECT_NEAR(entry(*p, kGPSDictionary, gps::kLatitude).realOr(0), std::abs(num(ref[10])), 1e-6);
    EXPECT_EQ(entry(*p, kGPSDictionary, gps::kLatitudeRef).stringOr(""), "N");
    EXPECT_NEAR(entry(*p, kGPSDictionary, gps::kLongitude).realOr(0), std::abs(num(ref[11])), 1e-6);
    EXPECT_EQ(entry(*p, kGPSDictionary, gps::kLongitudeRef).stringOr(""), "W");
    // Checks that the W reference did turn exiftool's longitude negative, so the std::abs above is
    // really tested.
    EXPECT_LT(num(ref[11]), 0);
    EXPECT_NEAR(entry(*p, kGPSDictionary, gps::kAltitude).realOr(0), num(ref[12]), 1e-6);
    // -1 as the fallback makes a missing altitude reference fail, since the expected value is 0.
    EXPECT_EQ(entry(*p, kGPSDictionary, gps::kAltitudeRef).integerOr(-1), 0);
    EXPECT_NEAR(entry(*p, kExifDictionary, exif::kFocalLength).realOr(0), num(ref[13]), 1e-9);
    EXPECT_NEAR(entry(*p, kExifDictionary, exif::kExposureBiasValue).realOr(0), num(ref[14]), 1e-6);
    EXPECT_EQ(entry(*p, kExifDictionary, exif::kFlash).integerOr(-1), num(ref[15]));
    EXPECT_EQ(entry(*p, kExifAuxDictionary, exifAux::kLensModel).stringOr(""), ref[16]);
    EXPECT_EQ(entry(*p, kExifAuxDictionary, exifAux::kOwnerName).stringOr(""), ref[17]);
    // The XMP rating is expected under the IPTC dictionary's star rating key.
    EXPECT_EQ(entry(*p, kIPTCDictionary, iptc::kStarRating).integerOr(0), num(ref[18]));
    // Keywords keep the order in which they were written, and the space in the third keyword is
    // kept.
    EXPECT_EQ(entry(*p, kIPTCDictionary, iptc::kKeywords),
              lvp::Value(lvp::Array{"Paris", "Tower", "Night sky"}));
    EXPECT_EQ(entry(*p, kIPTCDictionary, iptc::kCopyrightNotice).stringOr(""), "(c) Ann");
    EXPECT_EQ(entry(*p, kTIFFDictionary, tiff::kArtist).stringOr(""), "Ann Example");
    EXPECT_EQ(entry(*p, kTIFFDictionary, tiff::kSoftware).stringOr(""), "Firmware 1.0.2");
    EXPECT_EQ(entry(*p, kExifAuxDictionary, exifAux::kSerialNumber).stringOr(""), "012345678");
    EXPECT_EQ(entry(*p, kExifDictionary, exif::kExposureProgram).integerOr(0), 3);
    EXPECT_EQ(entry(*p, kExifDictionary, exif::kMeteringMode).integerOr(0), 5);
}

TEST(Metadata, XmpKeywordsAndRatingFillInWhenThereIsNoIptc) {
    const fs::path dir = scratchDir();
    const fs::path file = dir / "x.jpg";
    ASSERT_TRUE(run("convert -size 64x48 xc:gray " + q(file)));
    ASSERT_TRUE(run(
        "exiftool -q -overwrite_original -XMP-dc:Subject=Sea -XMP-dc:Subject=Sand -XMP:Rating=2 "
        "'-XMP-dc:Rights=Free to use' " +
        q(file)));
    // The source is used at once without a null check, so a failed creation ends the test with a
    // crash, not an assertion.
    auto p = ImageSource::createWithPath(file)->properties(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(entry(*p, prop::kIPTCDictionary, prop::iptc::kKeywords),
              lvp::Value(lvp::Array{"Sea", "Sand"}));
    EXPECT_EQ(entry(*p, prop::kIPTCDictionary, prop::iptc::kStarRating).integerOr(0), 2);
    EXPECT_EQ(entry(*p, prop::kIPTCDictionary, prop::iptc::kCopyrightNotice).stringOr(""),
              "Free to use");
    // The file carries no EXIF orientation, and the key must then be absent rather than reported
    // as a default.
    EXPECT_FALSE(p->contains(prop::kOrientation));
}

TEST(Metadata, PngTextChunksGammaAndExif) {
    const fs::path dir = scratchDir();
    const fs::path file = dir / "t.png";
    writePnm(dir / "s.ppm", 20, 10, [](int x, int y) { return Pixel{x * 10, y * 20, 5, 255}; });
    ASSERT_TRUE(
        run("convert " + q(dir / "s.ppm") + " -density 300 -units PixelsPerInch PNG24:" + q(file)));
    ASSERT_TRUE(
        run("exiftool -q -overwrite_original -PNG:Author='Ann Example' '-PNG:Copyright=(c) Ann'"
            " -PNG:Title=Test -EXIF:Make=Lumicam -EXIF:Orientation#=8 " +
            q(file)));
    auto source = ImageSource::createWithPath(file);
    auto p = source->properties(0);
    ASSERT_TRUE(p);
    using namespace prop;
    EXPECT_EQ(entry(*p, kPNGDictionary, png::kAuthor).stringOr(""), "Ann Example");
    EXPECT_EQ(entry(*p, kPNGDictionary, png::kCopyright).stringOr(""), "(c) Ann");
    EXPECT_EQ(entry(*p, kPNGDictionary, png::kTitle).stringOr(""), "Test");
    // The expected gamma is close to 1/2.2, e.g. 1 / 2.2 ≈ 0.454545.
    EXPECT_NEAR(entry(*p, kPNGDictionary, png::kGamma).realOr(0), 0.45455, 1e-4);
    EXPECT_EQ(entry(*p, kTIFFDictionary, tiff::kMake).stringOr(""), "Lumicam");
    // Orientation 8 comes from the EXIF written into the PNG, so it shows the EXIF block is read
    // as well as the text chunks.
    EXPECT_EQ(top(*p, kOrientation).integerOr(0), 8);
    // The density is stored in metric units, so the tolerance allows for rounding back to 300 DPI.
    EXPECT_NEAR(top(*p, kDPIWidth).realOr(0), 300, 0.5);
}

TEST(Metadata, EmbeddedIccProfilesAreNamedAndAttached) {
    const fs::path dir = scratchDir();
    const fs::path icc = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    // The profile comes from a system package; without that file the test fails with this message
    // and not with a read error.
    ASSERT_TRUE(fs::exists(icc)) << "icc-profiles-free is not installed";
    const lvp::Data profile = readBytes(icc);
    writePnm(dir / "s.ppm", 20, 10, [](int x, int y) { return Pixel{x * 10, y * 20, 5, 255}; });
    for (const char* name : {"p.jpg", "p.png", "p.tif", "p.webp"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / name;
        ASSERT_TRUE(run("convert " + q(dir / "s.ppm") + " -profile " + q(icc) + " " + q(file)));
        // The profile name is compared with exiftool's ProfileDescription for each container.
        const auto ref = exiftoolValues(file, {"ProfileDescription"});
        ASSERT_EQ(ref.size(), 1u);
        auto source = ImageSource::createWithPath(file);
        auto p = source->properties(0);
        ASSERT_TRUE(p);
        EXPECT_EQ(top(*p, prop::kProfileName).stringOr(""), ref[0]);
        DecodedImage image;
        ASSERT_TRUE(source->createImage(0, image));
        // A palette image carries the profile on its base space.
        lvp::ColorSpaceRef space = image.format.colorSpace;
        // Without this step a palette image would be checked on its indexed space, which holds no
        // profile of its own.
        if (space->model() == lvp::ColorModel::Indexed) space = space->baseSpace();
        ASSERT_TRUE(space && space->hasICCProfile());
        // The attached profile must match the file's bytes exactly, not just bear the same name.
        EXPECT_EQ(space->iccData(), profile);
    }
}

// HEIF keeps EXIF and XMP as items of the container.
TEST(Metadata, HeifExifItemsAreRead) {
    const fs::path dir = scratchDir();
    // The metadata is written into a JPEG first, and heif-enc carries it into the HEIC.
    ASSERT_TRUE(run("convert -size 64x48 gradient:red-blue -quality 95 " + q(dir / "s.jpg")));
    ASSERT_TRUE(
        run("exiftool -q -overwrite_original -Make=Phone -Model=X1 -ISO=64"
            " '-DateTimeOriginal=2024:01:02 03:04:05' -GPSLatitude=10.5 -GPSLatitudeRef=S " +
            q(dir / "s.jpg")));
    ASSERT_TRUE(run("heif-enc -q 80 " + q(dir / "s.jpg") + " -o " + q(dir / "s.heic")));
    auto source = ImageSource::createWithPath(dir / "s.heic");
    ASSERT_TRUE(source);
    auto p = source->properties(0);
    ASSERT_TRUE(p);
    using namespace prop;
    EXPECT_EQ(entry(*p, kTIFFDictionary, tiff::kMake).stringOr(""), "Phone");
    EXPECT_EQ(entry(*p, kExifDictionary, exif::kDateTimeOriginal).stringOr(""),
              "2024:01:02 03:04:05");
    EXPECT_EQ(entry(*p, kGPSDictionary, gps::kLatitudeRef).stringOr(""), "S");
    EXPECT_NEAR(entry(*p, kGPSDictionary, gps::kLatitude).realOr(0), 10.5, 1e-6);
    // No orientation was written, and 1 is expected for the HEIC.
    EXPECT_EQ(top(*p, kOrientation).integerOr(0), 1);
}

// An animated GIF is one image (its first frame); the frame count is a property.
TEST(Metadata, AnimatedGifIsItsFirstFrame) {
    const fs::path dir = scratchDir();
    ASSERT_TRUE(
        run("convert -delay 50 -size 20x10 xc:red xc:lime xc:blue -loop 0 " + q(dir / "a.gif")));
    auto source = ImageSource::createWithPath(dir / "a.gif");
    ASSERT_TRUE(source);
    // A single index stands for the animation, so index 0 is the only valid one.
    EXPECT_EQ(source->count(), 1u);
    auto p = source->properties(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(entry(*p, prop::kGIFDictionary, prop::gif::kFrameCount).integerOr(0), 3);
    EXPECT_EQ(entry(*p, prop::kGIFDictionary, prop::gif::kLoopCount).integerOr(-1), 0);
    EXPECT_NEAR(entry(*p, prop::kGIFDictionary, prop::gif::kDelayTime).realOr(0), 0.5, 1e-9);
    DecodedImage image;
    ASSERT_TRUE(source->createImage(0, image));
    // The pixel near the middle must be red, the colour of the first of the three frames.
    const auto red = sampleAt(image, 5, 5);
    EXPECT_NEAR(red[0], 1.0, 0.01);
    EXPECT_NEAR(red[1], 0.0, 0.01);
}

// A misnamed file is recognised by its content.
TEST(Metadata, MisnamedFilesAreReadByContent) {
    const fs::path dir = scratchDir();
    // PNG24: makes convert write PNG whatever the extension, so the .jpg name is wrong on purpose.
    ASSERT_TRUE(run("convert -size 30x20 xc:red PNG24:" + q(dir / "really_png.jpg")));
    auto source = ImageSource::createWithPath(dir / "really_png.jpg");
    ASSERT_TRUE(source);
    // The type is taken from the content, so the source reports PNG despite the .jpg name.
    EXPECT_EQ(source->type(), lvp::UTType::kPNG);
    DecodedImage image;
    EXPECT_TRUE(source->createImage(0, image));
}

}  // namespace
