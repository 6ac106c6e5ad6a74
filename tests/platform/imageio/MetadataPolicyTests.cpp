// The metadata policy: which group a tag belongs to, the command-line and archive forms, and
// what JPEG, TIFF, PNG and JPEG 2000 files carry under a policy, read back with exiftool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>
#include <vector>

#include "WriteTestSupport.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/MetadataPolicy.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace lvtest {
namespace {

using lvp::Dictionary;
using lvp::ImageDestination;
using lvp::MetadataGroup;
using lvp::MetadataPolicy;
using lvp::Value;
namespace prop = lvp::prop;

// An unbraced if around GTEST_SKIP, so it must be used as a whole statement at the top of a test
// body.
#define REQUIRE_TOOL(name) \
    if (!haveTool(name)) GTEST_SKIP() << name << " is not installed"

// Keys use exiv2's naming. Maker-note families fall into MakerNotes even for lens and serial
// fields, while the same facts in Exif.Photo or Xmp.aux fall into Camera.
TEST(MetadataPolicy, TagsFallIntoTheGroupsUsersNameThem) {
    const std::pair<const char*, MetadataGroup> cases[] = {
        {"Exif.GPSInfo.GPSLatitude", MetadataGroup::Location},
        {"Xmp.exif.GPSLongitude", MetadataGroup::Location},
        {"Exif.Image.Make", MetadataGroup::Camera},
        {"Exif.Photo.FNumber", MetadataGroup::Camera},
        {"Exif.Photo.LensModel", MetadataGroup::Camera},
        {"Exif.Photo.BodySerialNumber", MetadataGroup::Camera},
        {"Xmp.aux.Lens", MetadataGroup::Camera},
        {"Exif.Photo.MakerNote", MetadataGroup::MakerNotes},
        {"Exif.Canon.LensModel", MetadataGroup::MakerNotes},
        {"Exif.Nikon3.SerialNumber", MetadataGroup::MakerNotes},
        {"Exif.Photo.DateTimeOriginal", MetadataGroup::Dates},
        {"Exif.Photo.SubSecTimeOriginal", MetadataGroup::Dates},
        {"Iptc.Application2.DateCreated", MetadataGroup::Dates},
        {"Xmp.xmp.CreateDate", MetadataGroup::Dates},
        {"Png.Creation Time", MetadataGroup::Dates},
        {"Exif.Image.Artist", MetadataGroup::Author},
        {"Iptc.Application2.BylineTitle", MetadataGroup::Author},
        {"Xmp.dc.rights", MetadataGroup::Author},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiEmailWork", MetadataGroup::Author},
        {"Png.Copyright", MetadataGroup::Author},
        {"Iptc.Application2.Keywords", MetadataGroup::Keywords},
        {"Xmp.dc.subject", MetadataGroup::Keywords},
        {"Xmp.xmp.Rating", MetadataGroup::Keywords},
        {"Xmp.xmp.Thumbnails[1]/xmpGImg:image", MetadataGroup::Thumbnails},
        // What keeps an EXIF IFD readable is no camera fact.
        {"Exif.Photo.ExifVersion", MetadataGroup::Other},
        {"Exif.Photo.PixelXDimension", MetadataGroup::Other},
        {"Exif.Photo.UserComment", MetadataGroup::Other},
        {"Exif.Image.Software", MetadataGroup::Other},
        {"Iptc.Application2.City", MetadataGroup::Other},
        {"Xmp.dc.title", MetadataGroup::Other},
        {"Xmp.crs.Exposure2012", MetadataGroup::Other},
    };
    // The key goes into the failure message, so a failing case can be found.
    for (const auto& [key, group] : cases) EXPECT_EQ(lvp::metadataGroupOfKey(key), group) << key;
}

TEST(MetadataPolicy, CommandLineAndArchiveForms) {
    std::string unknown;
    // Names may be separated by a comma and a space; "gps" names the Location group.
    EXPECT_EQ(MetadataPolicy::parseGroups("gps, makernotes", &unknown),
              std::uint32_t(MetadataGroup::Location) | std::uint32_t(MetadataGroup::MakerNotes));
    // "all" leaves out the profile.
    EXPECT_EQ(MetadataPolicy::parseGroups("all"), MetadataPolicy::kAllButProfile);
    // A single unknown name makes the whole result false and is reported through unknown.
    EXPECT_FALSE(MetadataPolicy::parseGroups("gps,faces", &unknown));
    EXPECT_EQ(unknown, "faces");
    // An empty list is also false.
    EXPECT_FALSE(MetadataPolicy::parseGroups("", &unknown));

    const auto icc = std::uint32_t(MetadataGroup::Profile);
    const auto gps = std::uint32_t(MetadataGroup::Location);
    // --keep alone strips everything else; the profile is kept unless named.
    EXPECT_EQ(MetadataPolicy::fromStripAndKeep(std::nullopt, gps).removed,
              MetadataPolicy::kAllButProfile & ~gps);
    // Keeping only the profile removes kAllButProfile & ~Profile, which is kAllButProfile itself,
    // the same as stripAll().
    EXPECT_EQ(MetadataPolicy::fromStripAndKeep(std::nullopt, icc), MetadataPolicy::stripAll());
    // A group both stripped and kept is kept: Profile cancels out and stripAll() remains.
    EXPECT_EQ(MetadataPolicy::fromStripAndKeep(MetadataPolicy::kAllButProfile | icc, icc),
              MetadataPolicy::stripAll());
    // With neither option given, nothing is removed.
    EXPECT_TRUE(MetadataPolicy::fromStripAndKeep(std::nullopt, std::nullopt).keepsAll());

    // Each policy must survive archive() followed by fromArchive().
    for (MetadataPolicy p :
         {MetadataPolicy::keepAll(), MetadataPolicy::stripAll(), MetadataPolicy{gps | icc}}) {
        const Value archived = p.archive();
        EXPECT_EQ(MetadataPolicy::fromArchive(&archived), p) << archived.describe();
    }
    // The archived form is an array of group names, here gps before icc.
    EXPECT_EQ(MetadataPolicy{gps | icc}.archive(), Value(lvp::Array{Value("gps"), Value("icc")}));
    // Absent, mistyped and unknown entries read as keeping (nothing more is removed).
    EXPECT_TRUE(MetadataPolicy::fromArchive(nullptr).keepsAll());
    const Value mistyped("gps");
    EXPECT_TRUE(MetadataPolicy::fromArchive(&mistyped).keepsAll());
    const Value mixed(lvp::Array{Value("faces"), Value(7), Value("gps")});
    // Non-string items and unknown names are skipped, so only gps is removed.
    EXPECT_EQ(MetadataPolicy::fromArchive(&mixed), MetadataPolicy{gps});
}

using Tags = std::map<std::string, std::string>;

// "Group:Tag" → value per file, as one exiftool run reads them; the files' own structure
// (System, File, Composite) is left out, and so is the ICC profile's content apart from its
// description.
std::map<fs::path, Tags> exiftoolTags(const std::vector<fs::path>& files) {
    // -a keeps duplicate tags, -G1 puts the specific group name in front of each tag, and -args
    // prints one "-Group:Tag=value" line per tag.
    std::string command = "exiftool -a -G1 -n -args";
    for (const fs::path& f : files) {
        command += ' ';
        command += quoted(f);
    }
    const std::string out = run(command);
    std::map<fs::path, Tags> result;
    // exiftool prints a "======== path" header before each file only when it reads several files,
    // so a single file's map entry is set up here. With several files, lines are ignored until the
    // first header.
    Tags* tags = files.size() == 1 ? &result[files[0]] : nullptr;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        start = end + 1;
        if (line.starts_with("======== ")) {
            // The path as exiftool prints it becomes the key, and lookups with the caller's paths
            // depend on the two matching.
            tags = &result[fs::path(line.substr(9))];
            continue;
        }
        const std::size_t eq = line.find('=');
        // Skips lines outside any file and lines not of the "-Key=value" form.
        if (!tags || line.size() < 2 || line[0] != '-' || eq == std::string::npos) continue;
        const std::string key = line.substr(1, eq - 1);
        // ProfileDescription is kept even though it starts with "ICC"; keys with any of the listed
        // prefixes are dropped.
        bool skip = key != "ICC_Profile:ProfileDescription";
        if (skip) {
            skip = false;
            for (std::string_view prefix :
                 {"ExifTool:", "System:", "File:", "Composite:", "ICC", "XMP-x:"})
                skip = skip || key.starts_with(prefix);
        }
        if (skip) continue;
        // Duplicates that -a prints are joined with '|' in the order they appear.
        std::string& value = (*tags)[key];
        if (!value.empty()) value += '|';
        value.append(line, eq + 1);
    }
    return result;
}

// A photo as a camera and a photographer leave it, made once by exiftool over our pixels. One
// folder per process: ctest runs the formats side by side, and each clears its folder first.
const fs::path& photo() {
    // Built once per process on first call. The process id in the folder name keeps processes
    // running in parallel apart, and remove_all clears what an earlier process with the same id
    // left behind.
    static const fs::path file = [] {
        const fs::path dir = fs::path(::testing::TempDir()) / "imagewrite" /
                             ("MetadataPolicyPhoto-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path f = dir / "photo.jpg";
        // Uses a colour space whose profile the outputs are expected to carry, checked below
        // through ICC_Profile:ProfileDescription.
        const Picture p = makePicture(3, Depth::U8, false, 64, 48, lvp::ColorSpace::genericRGB());
        EXPECT_TRUE(
            ImageDestination::write(f, lvp::ImageType::kJPEG, p.buffer.view(), p.format, {}));
        // Covers every group, with twins across blocks: GPS in both EXIF and XMP, and the serial
        // number in EXIF and in XMP-aux.
        const std::string command =
            "exiftool -q -overwrite_original"
            " -EXIF:DateTimeOriginal='2021:07:14 09:30:00' -EXIF:CreateDate='2021:07:14 09:30:05'"
            " -EXIF:OffsetTimeOriginal=+02:00 -EXIF:Make=Nikon -EXIF:Model='Z 6'"
            " -EXIF:SerialNumber=6001234 -EXIF:ExposureTime=1/250 -EXIF:FNumber=2.8 -EXIF:ISO=400"
            " -EXIF:LensModel='NIKKOR Z 24-70mm f/4 S' -EXIF:Artist='Ada Lovelace'"
            " -EXIF:Copyright='(c) 2021 Ada Lovelace' -EXIF:ImageDescription='Tower at dusk'"
            " -EXIF:GPSLatitude=48.858222 -EXIF:GPSLatitudeRef=N -EXIF:GPSLongitude=2.2945"
            " -EXIF:GPSLongitudeRef=E -EXIF:GPSAltitude=35.5 -EXIF:GPSAltitudeRef#=0"
            " -XMP-exif:GPSLatitude=48.858222 -XMP-exif:GPSLongitude=2.2945"
            " -IPTC:Keywords=Paris -IPTC:Keywords=Tower -IPTC:By-line='Ada Lovelace'"
            " -IPTC:ObjectName=Evening -IPTC:City=Paris -IPTC:DateCreated=2021:07:14"
            " -XMP-xmp:Rating=4 -XMP-xmp:CreateDate='2021:07:14 09:30:05'"
            " -XMP-dc:Subject=Paris -XMP-dc:Subject=Tower -XMP-dc:Title=Evening"
            " -XMP-aux:SerialNumber=6001234 -XMP-xmpRights:Marked=True " +
            quoted(f);
        int status = 0;
        run(command, &status);
        // A failing exiftool run is a non-fatal failure, and the path is returned anyway.
        EXPECT_EQ(status, 0) << command;
        return f;
    }();
    return file;
}

// A writer type plus the file extension, which also names each test instance.
struct Format {
    std::string_view type;
    const char* name;
};

class MetadataPolicyFormats : public ::testing::TestWithParam<Format> {
  protected:
    // The photo written in the format under `policy` (absent: keep all).
    fs::path write(const ScratchDir& dir, const std::string& name,
                   std::optional<MetadataPolicy> policy) {
        // Only the photo's properties are used; the output gets new 37x23 pixels.
        auto source = lvp::ImageSource::createWithPath(photo());
        EXPECT_TRUE(source);
        Dictionary props = source->properties(0).value_or(Dictionary{});
        props.set(prop::kOrientation, 1);
        // PNG text chunks come from the dictionary, not from the source's blocks.
        props.set(prop::kPNGDictionary,
                  Dictionary{{std::string(prop::png::kAuthor), Value("Ada Lovelace")},
                             {std::string(prop::png::kTitle), Value("Evening")}});
        // The policy goes in as its archived form under the strip option; with no policy the
        // option is left unset, which keeps everything.
        if (policy) props.set(lvp::DestinationOption::kStripMetadata, policy->archive());
        const Picture p = makePicture(3, Depth::U8, false, 37, 23, lvp::ColorSpace::genericRGB());
        const fs::path out = dir / (name + "." + GetParam().name);
        LVError error;
        EXPECT_TRUE(
            ImageDestination::write(out, GetParam().type, p.buffer.view(), p.format, props, &error))
            << error.failureReason;
        return out;
    }
};

// Writes five versions of the photo under different policies and compares what exiftool reads from
// each.
TEST_P(MetadataPolicyFormats, OutputsCarryWhatThePolicyKeeps) {
    REQUIRE_TOOL("exiftool");
    ScratchDir dir;
    // Turns a group into its bit, so the policies below can be built from bit masks.
    const auto g = [](MetadataGroup group) { return static_cast<std::uint32_t>(group); };
    const fs::path allFile = write(dir, "all", std::nullopt);
    const fs::path noGpsFile = write(dir, "nogps", MetadataPolicy{g(MetadataGroup::Location)});
    const fs::path noneFile = write(dir, "none", MetadataPolicy::stripAll());
    const fs::path bareFile = write(
        dir, "bare", MetadataPolicy{MetadataPolicy::kAllButProfile | g(MetadataGroup::Profile)});
    const fs::path someFile =
        write(dir, "some",
              MetadataPolicy{g(MetadataGroup::Camera) | g(MetadataGroup::Dates) |
                             g(MetadataGroup::Author)});
    // Reads all five files in one exiftool run.
    auto read = exiftoolTags({allFile, noGpsFile, noneFile, bareFile, someFile});
    const Tags &all = read[allFile], &noGps = read[noGpsFile], &none = read[noneFile],
               &bare = read[bareFile], &some = read[someFile];
    const bool tiff = GetParam().type == lvp::ImageType::kTIFF;

    // Stripping one group removes exactly its tags: the difference to the keep-all output is
    // the GPS block and the XMP GPS fields, and nothing else changes.
    ASSERT_TRUE(all.count("IFD0:Make")) << "the keep-all output lost the camera";
    // Both GPS twins must be present in the keep-all output, or the removal check below would
    // prove nothing.
    ASSERT_TRUE(all.count("GPS:GPSLatitude"));
    ASSERT_TRUE(all.count("XMP-exif:GPSLatitude"));
    for (const auto& [key, value] : all) {
        if (key == "IFD0:StripOffsets") continue;  // where the TIFF's pixels went
        // Every keep-all key must either be a GPS key and be gone from the no-GPS output, or have
        // the same value there.
        if (key.starts_with("GPS:") || key.starts_with("XMP-exif:GPS"))
            EXPECT_FALSE(noGps.count(key)) << key << " survived";
        else
            EXPECT_EQ(noGps.count(key) ? noGps.at(key) : "<missing>", value) << key;
    }
    // In the other direction, the no-GPS output may contain no key that the keep-all output lacks.
    for (const auto& [key, value] : noGps) EXPECT_TRUE(all.count(key)) << key << " appeared";

    // Strip all: the format's own structure and what the writer states for the new pixels; the
    // profile goes only when asked for.
    const std::set<std::string> personal = {"Make",      "Model",    "Artist",
                                            "Copyright", "Software", "ImageDescription"};
    // Under strip-all, every remaining key must be format structure, a field the writer states for
    // the new pixels, or TIFF storage.
    for (const auto& [key, value] : none) {
        // Every key has a group before its colon, because -G1 is used.
        const std::string group = key.substr(0, key.find(':'));
        const std::string tag = key.substr(key.find(':') + 1);
        // Counts as structure: the JFIF, pHYs, Jpeg2000 and Adobe groups, PNG entries other than
        // the Author and Title text, and the profile description.
        const bool structure = group == "JFIF" || group.starts_with("PNG-pHYs") ||
                               (group == "PNG" && tag != "Author" && tag != "Title") ||
                               group == "Jpeg2000" || group == "Adobe" ||
                               key == "ICC_Profile:ProfileDescription";
        const bool stated = group == "IFD0" && (tag == "Orientation" || tag == "XResolution" ||
                                                tag == "YResolution" || tag == "ResolutionUnit");
        // In TIFF, IFD0 fields outside the personal set describe the image's storage;
        // ImageDescription and Software are treated as personal.
        const bool storage = tiff && group == "IFD0" && !personal.count(tag);
        EXPECT_TRUE(structure || stated || storage) << key << " = " << value;
    }
    // Strip-all still states the orientation and keeps the profile; adding Profile (the bare file)
    // drops the profile and keeps the orientation.
    EXPECT_TRUE(none.count("IFD0:Orientation"));
    EXPECT_TRUE(none.count("ICC_Profile:ProfileDescription"));
    EXPECT_FALSE(bare.count("ICC_Profile:ProfileDescription"));
    EXPECT_TRUE(bare.count("IFD0:Orientation"));

    // Several groups: theirs go, the others stay (structural EXIF included).
    for (const char* gone :
         {"IFD0:Make", "IFD0:Model", "ExifIFD:ExposureTime", "ExifIFD:LensModel",
          "ExifIFD:SerialNumber", "XMP-aux:SerialNumber", "ExifIFD:DateTimeOriginal",
          "ExifIFD:CreateDate", "ExifIFD:OffsetTimeOriginal", "XMP-xmp:CreateDate",
          "IPTC:DateCreated", "IFD0:Artist", "IFD0:Copyright", "IPTC:By-line", "XMP-dc:Creator",
          "XMP-xmpRights:Marked", "PNG:Author"})
        EXPECT_FALSE(some.count(gone)) << gone;
    // Groups outside the policy stay, including GPS, keywords, IPTC text, the image description,
    // the EXIF version and the profile.
    for (const char* kept : {"GPS:GPSLatitude", "IPTC:Keywords", "XMP-dc:Subject", "XMP-xmp:Rating",
                             "IPTC:ObjectName", "IPTC:City", "IFD0:ImageDescription",
                             "ExifIFD:ExifVersion", "ICC_Profile:ProfileDescription"})
        EXPECT_TRUE(some.count(kept)) << kept;
    // PNG text comes from the dictionary: Author belongs to the Author group and is gone from the
    // "some" output, while Title is kept.
    if (GetParam().type == lvp::ImageType::kPNG) {
        EXPECT_TRUE(all.count("PNG:Author"));
        EXPECT_TRUE(some.count("PNG:Title"));
    }
}

// Runs the test once per format, and each instance is named by its extension.
INSTANTIATE_TEST_SUITE_P(Formats, MetadataPolicyFormats,
                         ::testing::Values(Format{lvp::ImageType::kJPEG, "jpg"},
                                           Format{lvp::ImageType::kTIFF, "tiff"},
                                           Format{lvp::ImageType::kPNG, "png"},
                                           Format{lvp::ImageType::kJPEG2000, "jp2"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lvtest
