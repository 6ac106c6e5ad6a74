// Property lists against an independent implementation (Python's plistlib) and hostile input.
#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "SourceDir.hpp"
#include "platform/value/PropertyList.hpp"

namespace fs = std::filesystem;
using lvp::Array;
using lvp::Data;
using lvp::Dictionary;
using lvp::PropertyList;
using lvp::PropertyListError;
using lvp::PropertyListFormat;
using lvp::Value;

namespace {

// The Python helper that writes and checks property lists with plistlib; LV_SOURCE_DIR from
// SourceDir.hpp lets the tests find it from any build folder.
const fs::path kFixtureScript =
    fs::path(LV_SOURCE_DIR) / "tests/platform/value/plistlib_fixture.py";

lvp::Date utc(int y, int mo, int d, int h, int mi, int s) {
    // timegm reads the fields as UTC, unlike mktime, so the date does not depend on the machine's
    // zone; tm_year counts from 1900 and tm_mon from 0, so utc(2021, 6, ...) stores 121 and 5.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return lvp::Date::fromUnixSeconds(static_cast<double>(timegm(&tm)));
}

// The same sample plistlib_fixture.py writes and checks, in the same key order.
Value sample() {
    // Each byte value from 0 to 255 appears once, so no byte value can be lost unnoticed in either
    // format.
    Data bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    // The values reach both ends of the 64-bit range, one value above 32 bits, dates from 1900 to
    // 2100, an empty value of each container kind and nesting four levels deep; the key order must
    // match the script's, since key order is compared.
    return Dictionary{
        {"name", "Lumivorant"},
        {"unicode", "Größe – 写真 😀"},
        {"count", 42},
        {"negative", -7},
        {"big", (1ll << 40) + 3},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"ratio", 0.1},
        {"pi", 3.141592653589793},
        {"yes", true},
        {"no", false},
        {"when", utc(2021, 6, 15, 12, 30, 45)},
        {"old", utc(1900, 1, 1, 0, 0, 0)},
        {"far", utc(2100, 12, 31, 23, 59, 59)},
        {"bytes", bytes},
        {"emptyData", Data{}},
        {"emptyString", ""},
        {"emptyArray", Array{}},
        {"emptyDict", Dictionary{}},
        {"nested",
         Dictionary{{"list", Array{1, "two", Array{3.5, Dictionary{{"deep", Array{true}}}}}}}},
    };
}

int runFixture(const std::string& command, const fs::path& target) {
    // The script path and the target are wrapped in single quotes so paths with spaces stay one
    // argument; the tests treat a return of 0 as success.
    std::string line =
        "python3 '" + kFixtureScript.string() + "' " + command + " '" + target.string() + "'";
    return std::system(line.c_str());
}

class PropertyListFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets a folder named after itself under the gtest temporary directory, so tests
        // never share files; remove_all first clears anything an earlier run left.
        folder_ = fs::path(::testing::TempDir()) /
                  ("plist-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

std::vector<std::string> keysOf(const Value& v) {
    // v must be a dictionary, since dictionary() is dereferenced without a check.
    return v.dictionary()->keys();
}

}  // namespace

TEST_F(PropertyListFiles, ReadsWhatPlistlibWrote) {
    // "write" has the script create sample.xml, sample.binary and uid.binary in the folder.
    ASSERT_EQ(runFixture("write", folder_), 0);
    for (auto [file, expected] : {std::pair{"sample.xml", PropertyListFormat::Xml},
                                  std::pair{"sample.binary", PropertyListFormat::Binary}}) {
        SCOPED_TRACE(file);
        LVError error;
        PropertyListFormat format{};
        // format reports which encoding readFile found, checked against the one the file was
        // written in.
        auto value = PropertyList::readFile(folder_ / file, &error, &format);
        ASSERT_TRUE(value) << error.description << ": " << error.failureReason;
        EXPECT_EQ(format, expected);
        EXPECT_EQ(*value, sample()) << value->describe();
        // Keys are compared as lists, so their order is checked on top of the values.
        EXPECT_EQ(keysOf(*value), keysOf(sample()));  // archives rely on the order
    }
}

TEST_F(PropertyListFiles, PlistlibReadsWhatWeWrote) {
    for (auto [file, format] : {std::pair{"ours.xml", PropertyListFormat::Xml},
                                std::pair{"ours.binary", PropertyListFormat::Binary}}) {
        SCOPED_TRACE(file);
        LVError error;
        // Each file is written by us, then must pass plistlib's "check" against its own copy of
        // the sample, and finally read back equal here.
        ASSERT_TRUE(PropertyList::writeFile(sample(), folder_ / file, format, &error))
            << error.description;
        EXPECT_EQ(runFixture("check", folder_ / file), 0);
        auto back = PropertyList::readFile(folder_ / file);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, sample());
    }
}

TEST_F(PropertyListFiles, KeyedArchiveUidReadsAsDictionary) {
    ASSERT_EQ(runFixture("write", folder_), 0);
    // A keyed-archive UID reads as a dictionary with the single key CF$UID holding its number, 5
    // in this file.
    auto value = PropertyList::readFile(folder_ / "uid.binary");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, Value(Dictionary{{"root", Dictionary{{"CF$UID", 5}}}}));
}

TEST(PropertyList, LargeListsRoundTrip) {
    // Over 64 KiB, so libplist writes three-byte offsets; also long arrays, which libplist 2.2
    // indexes in linear time per item.
    Array list;
    // A false maybe-uninitialized in std::variant's move at -O3 (GCC bug 80635).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    for (int i = 0; i < 3000; ++i)
        list.push_back(Dictionary{{"name", "IMG_" + std::to_string(i) + ".JPG"}, {"size", i}});
#pragma GCC diagnostic pop
    // 3000 records of a name and a size, which put both encodings over 65536 bytes, as checked
    // below.
    Value v = Dictionary{{"records", list}};
    for (auto format : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
        auto bytes = PropertyList::serialize(v, format);
        ASSERT_TRUE(bytes);
        EXPECT_GT(bytes->size(), 65536u);
        LVError error;
        // parse gets no format and must recognise the encoding from the bytes.
        auto back = PropertyList::parse(*bytes, &error);
        ASSERT_TRUE(back) << error.failureReason;
        EXPECT_EQ(*back, v);
    }
}

TEST(PropertyList, BinaryKeepsDatesExactlyAcrossTheWholeRange) {
    // libplist's own date accessors stop at 32-bit seconds and round to microseconds.
    for (double seconds : {0.0, 0.123456789, -1.5, 1e10 + 0.25, -63114076800.0, 63113904000.0}) {
        Value v = Array{lvp::Date{seconds}};
        auto bytes = PropertyList::serialize(v, PropertyListFormat::Binary);
        ASSERT_TRUE(bytes);
        auto back = PropertyList::parse(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->array()->at(0).date()->secondsSinceReference, seconds);
    }
}

TEST_F(PropertyListFiles, WritingReplacesAtomicallyAndKeepsPermissions) {
    fs::path file = folder_ / "settings.plist";
    ASSERT_TRUE(PropertyList::writeFile(Dictionary{{"a", 1}}, file, PropertyListFormat::Xml));
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(PropertyList::writeFile(Dictionary{{"a", 2}}, file, PropertyListFormat::Binary));
    EXPECT_EQ(PropertyList::readFile(file)->find("a")->integerOr(0), 2);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(PropertyListFiles, FailedWriteLeavesTheOldFileAlone) {
    fs::path file = folder_ / "keep.plist";
    ASSERT_TRUE(PropertyList::writeFile(Dictionary{{"a", 1}}, file, PropertyListFormat::Xml));
    LVError error;
    // A null value cannot be stored, so the write fails with NotRepresentable and the old value 1
    // still reads.
    EXPECT_FALSE(
        PropertyList::writeFile(Dictionary{{"a", Value()}}, file, PropertyListFormat::Xml, &error));
    EXPECT_EQ(error.code, static_cast<std::int64_t>(PropertyListError::NotRepresentable));
    EXPECT_EQ(PropertyList::readFile(file)->find("a")->integerOr(0), 1);

    // A parent folder that does not exist gives an Io error instead.
    EXPECT_FALSE(PropertyList::writeFile(Dictionary{{"a", 1}}, folder_ / "missing" / "x.plist",
                                         PropertyListFormat::Xml, &error));
    EXPECT_EQ(error.code, static_cast<std::int64_t>(PropertyListError::Io));
}

// XML holds dates of the years 1 to 9999 in whole seconds; a date outside (found by fuzzing: a
// binary list with a date of -1.9e87 s) was written as an empty element that read back as 2001.
TEST(PropertyList, XmlRefusesDatesItCannotWriteInsteadOfChangingThem) {
    // The first list runs from the start of year 1 to the last second of year 9999, both ends
    // included, and each must round trip exactly.
    for (double seconds : {-63113904000.0, -3e9, 0.0, 2e9, 252423993599.0}) {
        auto bytes = PropertyList::serialize(Array{lvp::Date{seconds}}, PropertyListFormat::Xml);
        ASSERT_TRUE(bytes) << seconds;
        auto back = PropertyList::parse(*bytes);
        ASSERT_TRUE(back) << seconds;
        EXPECT_EQ(back->array()->at(0).date()->secondsSinceReference, seconds);
    }
    // One second past either end, far outside it, NaN and infinity must all be refused by XML with
    // NotRepresentable, yet binary still accepts each.
    for (double seconds :
         {-63113904001.0, 252423993600.0, 1e15, -1.9e87, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity()}) {
        const Value v = Dictionary{{"when", lvp::Date{seconds}}};
        LVError error;
        EXPECT_FALSE(PropertyList::serialize(v, PropertyListFormat::Xml, &error)) << seconds;
        EXPECT_EQ(error.code, static_cast<std::int64_t>(PropertyListError::NotRepresentable));
        EXPECT_TRUE(PropertyList::serialize(v, PropertyListFormat::Binary)) << seconds;
    }
}

TEST(PropertyList, RefusesValuesAPropertyListCannotHold) {
    Value deep = Array{};
    // The empty array is wrapped kMaxPropertyListDepth + 5 times, five levels deeper than the
    // limit.
    for (int i = 0; i < lvp::kMaxPropertyListDepth + 5; ++i) deep = Array{deep};
    const std::pair<const char*, Value> cases[] = {
        {"null", Value()},
        {"null inside", Array{1, Value()}},
        {"NUL in string", Value(std::string("a\0b", 3))},
        {"NUL in key", Dictionary{{std::string("k\0", 2), 1}}},
        {"invalid UTF-8", Value(std::string("\xC3\x28"))},
        {"surrogate in UTF-8", Value(std::string("\xED\xA0\x80"))},
        {"too deep", deep},
    };
    for (const auto& [name, value] : cases) {
        for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
            LVError error;
            // Each value must be refused in both formats with NotRepresentable.
            EXPECT_FALSE(PropertyList::serialize(value, format, &error)) << name;
            EXPECT_EQ(error.code, static_cast<std::int64_t>(PropertyListError::NotRepresentable))
                << name;
            // The storable copy of the same value is written, and says what it changed.
            std::vector<std::string> notes;
            // storableCopy must give a value that serializes in the same format, and at least one
            // note saying what it changed.
            const Value copy = PropertyList::storableCopy(value, format, &notes);
            EXPECT_TRUE(PropertyList::serialize(copy, format)) << name;
            EXPECT_FALSE(notes.empty()) << name;
        }
    }
}

// One value a property list cannot hold costs that value only: text becomes data, the rest stays
// as it was, and the note names where it was.
TEST(PropertyList, StorableCopyKeepsEverythingElse) {
    const Value photo = Dictionary{
        {"Path", "IMG_0001.HEIC"},
        {"Properties",
         Dictionary{{"PixelWidth", 4032},
                    {"{SourceMetadata}", Dictionary{{"XMP", std::string("<x:xmpmeta/>\0", 13)}}},
                    {"{TIFF}", Dictionary{{"Make", "Apple"}, {"Artist", Value()}}}}}};
    std::vector<std::string> notes;
    // Only the two bad values change: the XMP text, 13 bytes ending in a NUL, becomes data of the
    // same 13 bytes, and the null Artist is dropped, leaving {TIFF} with Make alone.
    const Value copy = PropertyList::storableCopy(photo, PropertyListFormat::Xml, &notes);
    const Value* properties = copy.find("Properties");
    ASSERT_TRUE(properties);
    EXPECT_EQ(*properties->find("PixelWidth"), Value(4032));
    EXPECT_EQ(*properties->find("{TIFF}"), Value(Dictionary{{"Make", "Apple"}}));
    const Value* xmp = properties->find("{SourceMetadata}")->find("XMP");
    ASSERT_TRUE(xmp && xmp->data());
    EXPECT_EQ(xmp->data()->size(), 13u);
    // Each note gives the keys down to the value joined by " › ", then what was done, here in the
    // order the keys appear.
    EXPECT_EQ(notes,
              (std::vector<std::string>{
                  "Properties › {SourceMetadata} › XMP: text holding a NUL byte, kept as data",
                  "Properties › {TIFF} › Artist: no value, left out"}));
    EXPECT_TRUE(PropertyList::serialize(copy, PropertyListFormat::Xml));
    // What a property list can hold is left as it is.
    EXPECT_EQ(PropertyList::storableCopy(*properties->find("{TIFF}"), PropertyListFormat::Xml),
              *properties->find("{TIFF}"));
}

// ---- hostile input ----------------------------------------------------------------------------

namespace {

void appendBigEndian(Data& d, std::uint64_t v, unsigned width) {
    // Writes v most significant byte first in width bytes and drops anything higher: 0x0102 gives
    // 00 00 01 02 at width 4 and 02 at width 1.
    for (unsigned i = 0; i < width; ++i)
        d.push_back(static_cast<std::uint8_t>(v >> (8 * (width - 1 - i))));
}

// Assembles a binary property list from encoded objects; references are `refWidth` bytes wide.
Data assemble(const std::vector<Data>& objects, unsigned refWidth, std::uint64_t top = 0) {
    // The eight-byte signature comes first, then the objects in the order given, each start offset
    // recorded for the table.
    Data out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (const Data& o : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), o.begin(), o.end());
    }
    std::uint64_t table = out.size();
    // The offset table follows the objects, one 4-byte entry per object.
    for (std::uint64_t o : offsets) appendBigEndian(out, o, 4);
    // The 32-byte trailer: six zero bytes, offset width 4, the reference width, then the object
    // count, the top object's index and the table's position, 8 bytes each.
    out.insert(out.end(), 6, 0);
    out.push_back(4);
    out.push_back(static_cast<std::uint8_t>(refWidth));
    appendBigEndian(out, objects.size(), 8);
    appendBigEndian(out, top, 8);
    appendBigEndian(out, table, 8);
    return out;
}

// An array (or, with marker 0xD0, a dictionary) header followed by references.
Data container(std::vector<std::uint64_t> refs, unsigned refWidth, std::uint8_t marker = 0xA0,
               std::uint64_t claimedCount = 0) {
    // Without claimedCount the count comes from refs; a dictionary's refs hold all keys then all
    // values, so four refs give a count of two. A non-zero claimedCount lets the header claim more
    // than is written.
    std::uint64_t count = claimedCount ? claimedCount : refs.size() / (marker == 0xD0 ? 2 : 1);
    Data d;
    // Counts below 15 fit in the marker's low four bits; larger ones set those bits to 0x0F and
    // follow with one more byte and the count in 8 bytes.
    if (count < 15) {
        d.push_back(static_cast<std::uint8_t>(marker | count));
    } else {
        d.push_back(static_cast<std::uint8_t>(marker | 0x0F));
        d.push_back(0x13);
        appendBigEndian(d, count, 8);
    }
    for (std::uint64_t r : refs) appendBigEndian(d, r, refWidth);
    return d;
}

Data integerObject(std::uint8_t v) {
    // A marker byte followed by the single byte v.
    return {0x10, v};
}

void expectRefused(const Data& bytes, PropertyListError code, const char* what) {
    // Checks the refusal, the error domain and the exact code; value->describe() is streamed only
    // when EXPECT_FALSE fails, that is, only when value holds something.
    LVError error;
    auto value = PropertyList::parse(bytes, &error);
    EXPECT_FALSE(value) << what << ": " << value->describe();
    EXPECT_EQ(error.domain, lvp::kPropertyListErrorDomain) << what;
    EXPECT_EQ(error.code, static_cast<std::int64_t>(code)) << what << ": " << error.failureReason;
}

Data text(std::string_view s) {
    // Copies the characters as bytes, with no terminating NUL.
    return Data(s.begin(), s.end());
}

}  // namespace

TEST(PropertyListHostile, BinaryStructuresAreRefused) {
    constexpr int kDeep = 300000;  // deep enough to overflow a recursive parser's stack
    std::vector<Data> deep;
    // Array i refers to array i + 1 and the last is empty; references are 4 bytes wide because
    // indices reach 299999, past what one byte holds.
    for (int i = 0; i < kDeep - 1; ++i) deep.push_back(container({std::uint64_t(i + 1)}, 4));
    deep.push_back(container({}, 4));

    // Each level references the next one twice: 2^64 nodes once expanded.
    std::vector<Data> laughs;
    // 65 objects in all, so one-byte references reach each of them.
    for (int i = 0; i < 64; ++i)
        laughs.push_back(container({std::uint64_t(i + 1), std::uint64_t(i + 1)}, 1));
    laughs.push_back(integerObject(1));

    // A data object claiming 2^62 bytes in a file of a few dozen.
    Data hugeData = {0x4F, 0x13};
    appendBigEndian(hugeData, 1ull << 62, 8);

    // An array holding one reference to the integer 7: 8 signature bytes, 4 object bytes, 8 table
    // bytes and the 32-byte trailer, 52 bytes in all.
    Data valid = assemble({container({1}, 1), integerObject(7)}, 1);
    Data badWidth = valid;
    badWidth[badWidth.size() - 26] = 9;  // reference width 9
    Data badTable = valid;
    // The table position's last byte becomes 0xF0, that is 240, far past the 52-byte end.
    badTable.back() = 0xF0;  // offset table beyond the end

    // All cases but the shared-reference one must fail as Malformed, that one as TooLarge; "top
    // object missing" names index 3 in a list of one object.
    const std::tuple<const char*, Data, PropertyListError> cases[] = {
        {"empty", Data{}, PropertyListError::Malformed},
        {"signature only", text("bplist00"), PropertyListError::Malformed},
        {"nested too deeply", assemble(deep, 4), PropertyListError::Malformed},
        {"refers to itself", assemble({container({0}, 1)}, 1), PropertyListError::Malformed},
        {"cycle of two", assemble({container({1}, 1), container({0}, 1)}, 1),
         PropertyListError::Malformed},
        {"shared references expand without bound", assemble(laughs, 1),
         PropertyListError::TooLarge},
        {"array count beyond the file",
         assemble({container({1}, 1, 0xA0, 1ull << 61), integerObject(1)}, 1),
         PropertyListError::Malformed},
        {"data count beyond the file", assemble({hugeData}, 1), PropertyListError::Malformed},
        {"reference to a missing object", assemble({container({5}, 1)}, 1),
         PropertyListError::Malformed},
        {"dictionary key not a string",
         assemble({container({1, 2}, 1, 0xD0), integerObject(1), integerObject(2)}, 1),
         PropertyListError::Malformed},
        {"dictionary key with a NUL (libplist aborts on it)",
         assemble({container({1, 2}, 1, 0xD0), Data{0x52, 'a', 0}, integerObject(1)}, 1),
         PropertyListError::Malformed},
        {"UTF-16 dictionary key with a NUL",
         assemble({container({1, 2}, 1, 0xD0), Data{0x62, 0, 'a', 0, 0}, integerObject(1)}, 1),
         PropertyListError::Malformed},
        {"top object missing", assemble({integerObject(1)}, 1, 3), PropertyListError::Malformed},
        {"unknown marker", assemble({{0x70}}, 1), PropertyListError::Malformed},
        {"null marker", assemble({{0x00}}, 1), PropertyListError::Malformed},
        {"reference width 9", badWidth, PropertyListError::Malformed},
        {"offset table beyond the end", badTable, PropertyListError::Malformed},
    };
    for (const auto& [what, bytes, code] : cases) expectRefused(bytes, code, what);
    // The unbroken original parses, so each refusal above comes from the change made to it.
    EXPECT_TRUE(PropertyList::parse(valid));  // the unbroken original reads
}

TEST(PropertyListHostile, XmlStructuresAreRefused) {
    // 300000 nested arrays, as deep as the binary case.
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 300000; ++i) deep += "<array>";
    for (int i = 0; i < 300000; ++i) deep += "</array>";
    deep += "</plist>";
    const std::pair<const char*, std::string> cases[] = {
        {"nested too deeply", deep},
        {"not a property list", "<html><body>hello</body></html>"},
        {"plain text", "hello"},
        {"unclosed", "<plist version=\"1.0\"><dict><key>a</key><string>b"},
    };
    // Each case must be refused as Malformed.
    for (const auto& [what, xml] : cases)
        expectRefused(text(xml), PropertyListError::Malformed, what);
}

TEST(PropertyListHostile, TruncatedOrCorruptedBytesNeverCrash) {
    Value v = Dictionary{{"list", Array{1, "two", 3.5, lvp::Date{12.0}, Data{1, 2, 3}}},
                         {"flag", true},
                         {"text", "Größe"}};
    for (auto format : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
        // Serializing this value must succeed, since the result is dereferenced without a check.
        Data good = *PropertyList::serialize(v, format);
        // Every prefix: binary prefixes lose the trailer and must be refused outright.
        for (std::size_t n = 0; n < good.size(); ++n) {
            LVError error;
            Data prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
            auto value = PropertyList::parse(prefix, &error);
            if (format == PropertyListFormat::Binary) {
                EXPECT_FALSE(value) << n;
            }
            // A refused XML prefix, like a refused binary one, must still explain itself in
            // error.description.
            if (!value) {
                EXPECT_FALSE(error.description.empty()) << n;
            }
        }
        // Every byte replaced by values that upset length, marker and offset decoding.
        for (std::size_t i = 0; i < good.size(); ++i) {
            // Each position takes six byte values, so N bytes make 6N parses; success is allowed,
            // but a refusal must carry a description.
            for (std::uint8_t b : {0x00, 0x0F, 0x7F, 0xAF, 0xDF, 0xFF}) {
                Data bad = good;
                bad[i] = b;
                LVError error;
                auto value = PropertyList::parse(bad, &error);
                if (!value) {
                    EXPECT_FALSE(error.description.empty()) << i;
                }
            }
        }
    }
}

TEST_F(PropertyListFiles, UnreadableFilesReportAnIoError) {
    LVError error;
    // A missing file and a folder both fail as Io rather than Malformed.
    EXPECT_FALSE(PropertyList::readFile(folder_ / "absent.plist", &error));
    EXPECT_EQ(error.code, static_cast<std::int64_t>(PropertyListError::Io));
    EXPECT_FALSE(PropertyList::readFile(folder_, &error));  // a folder
    EXPECT_EQ(error.code, static_cast<std::int64_t>(PropertyListError::Io));
}
