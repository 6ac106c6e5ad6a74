// Tests of colour spaces: generic singletons, spaces from real ICC files, indexed spaces, gamma
// estimates and installed-profile discovery.
#include "platform/color/ColorSpace.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using lvp::ColorModel;
using lvp::ColorSpace;
using lvp::ColorSpaceRef;

// Reads a whole file in binary mode into lvp::Data. The default-constructed iterator `{}` is the
// end-of-stream marker. A path that cannot be opened yields an empty buffer, and callers then
// treat that like any other input.
lvp::Data readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return lvp::Data(std::istreambuf_iterator<char>(in), {});
}

// Profiles here belong to the machine, not to the test tree. Some tests skip or pass over a file
// that is absent, but others assert on the data they read, so those fail when it is absent.
const std::filesystem::path kIccDir = "/usr/share/color/icc";

// Reaches each generic space by repeated calls of its getter and by name, checks the model,
// component count and profile it reports, then reopens its embedded profile bytes.
TEST(ColorSpace, GenericSpacesAreSingletonsWithProfiles) {
    struct Case {
        // A pointer to the static getter lets one loop run all six spaces.
        ColorSpaceRef (*get)();
        std::string_view name;
        ColorModel model;
        std::size_t components;
    };
    const Case cases[] = {
        {&ColorSpace::sRGB, lvp::ColorSpaceName::kSRGB, ColorModel::RGB, 3},
        {&ColorSpace::genericGray, lvp::ColorSpaceName::kGenericGray, ColorModel::Monochrome, 1},
        {&ColorSpace::genericRGB, lvp::ColorSpaceName::kGenericRGB, ColorModel::RGB, 3},
        {&ColorSpace::genericCMYK, lvp::ColorSpaceName::kGenericCMYK, ColorModel::CMYK, 4},
        {&ColorSpace::genericLab, lvp::ColorSpaceName::kGenericLab, ColorModel::Lab, 3},
        {&ColorSpace::linearSRGB, lvp::ColorSpaceName::kLinearSRGB, ColorModel::RGB, 3},
    };
    for (const auto& c : cases) {
        // The loop body is shared, so the trace labels each failure with the space's name.
        SCOPED_TRACE(std::string(c.name));
        ColorSpaceRef a = c.get();
        ASSERT_NE(a, nullptr);
        // Two calls give the same pointer, so the getter hands out one shared instance rather than
        // a new space per call.
        EXPECT_EQ(a, c.get());
        // named() must reach that same instance, so the name lookup and the getters share their
        // singletons.
        EXPECT_EQ(a, ColorSpace::named(c.name));
        EXPECT_EQ(a->name(), c.name);
        EXPECT_EQ(a->model(), c.model);
        EXPECT_EQ(a->numberOfComponents(), c.components);
        EXPECT_TRUE(a->hasICCProfile());
        EXPECT_NE(a->lcmsProfile(), nullptr);
        EXPECT_FALSE(a->description().empty());
        // The embedded data must stand on its own: reopening it gives an equal, distinct space.
        ColorSpaceRef again = ColorSpace::fromICCData(a->iccData());
        ASSERT_NE(again, nullptr);
        // fromICCData builds a new space each time and does not return the singleton whose bytes
        // it was given.
        EXPECT_NE(again, a);
        EXPECT_EQ(again->model(), c.model);
        EXPECT_EQ(again->description(), a->description());
    }
    // Both are RGB with three components, yet they are distinct instances with distinct profiles.
    EXPECT_NE(ColorSpace::sRGB(), ColorSpace::genericRGB());
    // An unknown name yields null, not a fallback space.
    EXPECT_EQ(ColorSpace::named("NoSuchSpace"), nullptr);
    EXPECT_EQ(ColorSpace::genericForModel(ColorModel::CMYK), ColorSpace::genericCMYK());
    // Indexed has no generic space, so genericForModel yields null for it.
    EXPECT_EQ(ColorSpace::genericForModel(ColorModel::Indexed), nullptr);
}

// Pins the generic CMYK space to one installed file: its embedded bytes must equal that file byte
// for byte.
TEST(ColorSpace, GenericCMYKIsAnInstalledCharacterisation) {
    // install-deps brings libgs-common, whose SWOP profile is the first choice.
    const auto swop = kIccDir / "ghostscript/default_cmyk.icc";
    // Skipping rather than failing keeps the test usable on machines without that package.
    if (!std::filesystem::exists(swop)) GTEST_SKIP() << "libgs-common not installed";
    EXPECT_EQ(ColorSpace::genericCMYK()->iccData(), readAll(swop));
}

// Usable profiles must give the expected model, keep their bytes unchanged and carry an empty
// name. The others, an abstract profile, an XYZ profile and a named-colour profile, must yield
// null.
TEST(ColorSpace, FromICCDataOfRealFiles) {
    struct Case {
        const char* file;
        bool usable;
        ColorModel model;
    };
    const Case cases[] = {
        {"sRGB.icc", true, ColorModel::RGB},
        {"compatibleWithAdobeRGB1998.icc", true, ColorModel::RGB},
        {"Gray.icc", true, ColorModel::Monochrome},
        {"ghostscript/default_cmyk.icc", true, ColorModel::CMYK},
        {"ghostscript/lab.icc", true, ColorModel::Lab},
        {"CineLogCurve.icc", false, ColorModel::Unknown},    // abstract: not a space of pixels
        {"LCMSXYZI.ICM", false, ColorModel::Unknown},        // XYZ data: not a model we keep
        {"colord/Crayons.icc", false, ColorModel::Unknown},  // named colours
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto path = kIccDir / c.file;
        // A file not present on this machine is passed over silently, so the test checks whichever
        // subset is installed.
        if (!std::filesystem::exists(path)) continue;
        lvp::Data icc = readAll(path);
        ColorSpaceRef cs = ColorSpace::fromICCData(icc);
        // Comparing null-ness with `usable` checks both directions in one assertion. A wrong
        // answer stops the test.
        ASSERT_EQ(cs != nullptr, c.usable);
        if (!cs) continue;
        EXPECT_EQ(cs->model(), c.model);
        EXPECT_EQ(cs->iccData(), icc);
        // Only the built-in singletons have names. A space built from data has an empty one.
        EXPECT_TRUE(cs->name().empty());
    }
}

// Each damaged buffer, all derived from a real sRGB profile except the constant and empty ones,
// must be refused with null.
TEST(ColorSpace, FromICCDataRefusesDamagedData) {
    lvp::Data good = readAll(kIccDir / "sRGB.icc");
    // Over 600 bytes ensures the 300-byte cut really shortens the profile, and that bytes 128 and
    // 129 exist to overwrite.
    ASSERT_GT(good.size(), 600u);
    lvp::Data truncated(good.begin(), good.begin() + 300);
    // One repeated byte: the size is plausible, but the header is not that of a real profile.
    lvp::Data garbage(4096, 0xA5);
    lvp::Data empty;
    // The ICC tag count is a big-endian 32-bit value right after the 128-byte header. Setting its
    // two high bytes to 0x7F makes the count at least 0x7F7F0000, over two billion tags.
    lvp::Data badTagTable = good;
    // A tag count far beyond the file's size.
    badTagTable[128] = badTagTable[129] = 0x7F;
    // Looping over pointers checks the four buffers without copying them.
    for (const lvp::Data* d : {&truncated, &garbage, &empty, &badTagTable}) {
        EXPECT_EQ(ColorSpace::fromICCData(*d), nullptr);
    }
}

// sRGB gets a looser tolerance of 0.1 because its curve, a linear toe joined to a 2.4 power, only
// averages out near 2.2.
TEST(ColorSpace, GammaEstimates) {
    EXPECT_NEAR(ColorSpace::genericGray()->estimateGamma(), 2.2, 0.01);
    EXPECT_NEAR(ColorSpace::genericRGB()->estimateGamma(), 2.2, 0.01);
    EXPECT_NEAR(ColorSpace::linearSRGB()->estimateGamma(), 1.0, 0.01);
    EXPECT_NEAR(ColorSpace::sRGB()->estimateGamma(), 2.2, 0.1);
    auto adobe = ColorSpace::fromICCData(readAll(kIccDir / "compatibleWithAdobeRGB1998.icc"));
    ASSERT_NE(adobe, nullptr);
    EXPECT_NEAR(adobe->estimateGamma(), 2.2, 0.05);
    // No tone curve to estimate from.
    EXPECT_EQ(ColorSpace::genericLab()->estimateGamma(), 0.0);
    // A device space has no profile at all. An exact 0.0 is expected, so 0.0 acts as the "no
    // estimate" answer rather than as a gamma.
    EXPECT_EQ(ColorSpace::device(ColorModel::RGB)->estimateGamma(), 0.0);
}

// Each model's device space must be one cached instance with no profile and no lcms handle.
TEST(ColorSpace, DeviceSpacesHaveNoProfile) {
    for (ColorModel m : {ColorModel::Monochrome, ColorModel::RGB, ColorModel::CMYK}) {
        ColorSpaceRef d = ColorSpace::device(m);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d, ColorSpace::device(m));
        EXPECT_EQ(d->model(), m);
        EXPECT_FALSE(d->hasICCProfile());
        EXPECT_EQ(d->lcmsProfile(), nullptr);
    }
    // Lab has no device form, so device() yields null for it.
    EXPECT_EQ(ColorSpace::device(ColorModel::Lab), nullptr);
}

TEST(ColorSpace, IndexedSpaces) {
    // Black, red and green. A last index of 2 means three entries of three sRGB components each,
    // so (2 + 1) × 3 = 9 bytes.
    const std::uint8_t table[] = {0, 0, 0, 255, 0, 0, 0, 255, 0};
    ColorSpaceRef cs = ColorSpace::indexed(ColorSpace::sRGB(), 2, table);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->model(), ColorModel::Indexed);
    EXPECT_EQ(cs->baseSpace(), ColorSpace::sRGB());
    EXPECT_EQ(cs->lastIndex(), 2);
    // An indexed pixel holds one sample, the palette index, whatever the base space's component
    // count.
    EXPECT_EQ(cs->numberOfComponents(), 1u);
    EXPECT_EQ(cs->colorTable(), lvp::Data(std::begin(table), std::end(table)));
    // The indexed space has no lcms profile of its own, although its base does.
    EXPECT_EQ(cs->lcmsProfile(), nullptr);

    EXPECT_EQ(ColorSpace::indexed(nullptr, 2, table), nullptr);
    // A last index of 256 would mean 257 entries. Both it and -1 are refused, as are a null base
    // and a null table.
    EXPECT_EQ(ColorSpace::indexed(ColorSpace::sRGB(), 256, table), nullptr);
    EXPECT_EQ(ColorSpace::indexed(ColorSpace::sRGB(), -1, table), nullptr);
    EXPECT_EQ(ColorSpace::indexed(ColorSpace::sRGB(), 2, nullptr), nullptr);
    // An indexed space cannot be the base of another, even for a single entry.
    EXPECT_EQ(ColorSpace::indexed(cs, 0, table), nullptr);  // no indexed base
}

// Points HOME at a scratch folder for one test, restoring it afterwards.
class InstalledProfilesTest : public ::testing::Test {
  protected:
    // Saves both variables and builds a fresh scratch home with two profile folders, one of them
    // nested. HOME is pointed there and XDG_DATA_HOME is unset, so the XDG data folder defaults to
    // HOME/.local/share.
    void SetUp() override {
        // std::optional records whether a variable was set at all, so TearDown restores only those
        // that had a value.
        if (const char* h = std::getenv("HOME")) oldHome_ = h;
        if (const char* x = std::getenv("XDG_DATA_HOME")) oldDataHome_ = x;
        home_ = std::filesystem::path(::testing::TempDir()) / "lv-color-home";
        // Clears leftovers from an earlier aborted run before creating the folders.
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_ / ".local/share/icc/nested");
        std::filesystem::create_directories(home_ / ".color/icc");
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        if (oldHome_) setenv("HOME", oldHome_->c_str(), 1);
        if (oldDataHome_) setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
        std::filesystem::remove_all(home_);
    }
    // The Data bytes are reinterpreted as char because ofstream writes chars. The stream closes
    // when `out` leaves scope.
    void write(const std::filesystem::path& p, const lvp::Data& d) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
    }
    std::filesystem::path home_;
    std::optional<std::string> oldHome_, oldDataHome_;
};

// Writes two valid profiles, a junk .icc file and valid profile data under a .txt name. Discovery
// must list the first two with correct header fields and leave out the last two.
TEST_F(InstalledProfilesTest, FindsUserProfilesSkipsJunkAndSorts) {
    // Placing this profile in a subfolder shows that the search descends below the top folder.
    write(home_ / ".local/share/icc/nested/mine.icc", ColorSpace::genericLab()->iccData());
    // Only the upper-case .ICM extension marks this file as a profile, and it must still be found.
    write(home_ / ".color/icc/Gray22.ICM", ColorSpace::genericGray()->iccData());
    // This file has a profile's extension, but its contents are not a profile.
    write(home_ / ".color/icc/broken.icc", lvp::Data(1000, 0x11));
    // The contents are a valid profile, but the extension is wrong, and that alone must keep it
    // out.
    write(home_ / ".color/icc/notes.txt", ColorSpace::sRGB()->iccData());

    // System folders are scanned too, so the loop looks only for the two known paths and ignores
    // everything else.
    auto all = lvp::installedProfiles();
    bool foundLab = false, foundGray = false;
    for (const auto& p : all) {
        EXPECT_NE(p.path.filename(), "broken.icc");
        EXPECT_NE(p.path.filename(), "notes.txt");
        if (p.path == home_ / ".local/share/icc/nested/mine.icc") {
            foundLab = true;
            EXPECT_EQ(p.description, ColorSpace::genericLab()->description());
            // Header signatures are four characters, padded with spaces where shorter, as in "Lab
            // ".
            EXPECT_EQ(p.profileClass, "spac");
            EXPECT_EQ(p.dataColorSpace, "Lab ");
        }
        if (p.path == home_ / ".color/icc/Gray22.ICM") {
            foundGray = true;
            EXPECT_EQ(p.profileClass, "mntr");
            EXPECT_EQ(p.dataColorSpace, "GRAY");
        }
    }
    EXPECT_TRUE(foundLab);
    EXPECT_TRUE(foundGray);
    // Every adjacent pair being in non-decreasing order proves the whole list is sorted by
    // description.
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_LE(all[i - 1].description, all[i].description);
    }
}

}  // namespace
