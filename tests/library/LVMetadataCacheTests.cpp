// The library's metadata cache: the record's byte form, hits and misses by each part of the key,
// several writers at once, damaged and foreign databases, and the migration of an older schema.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "LibraryTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVMetadataCache.hpp"
#include "library/LVRecordCoding.hpp"
#include "library/LVUpdateOperation.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/foundation/Database.hpp"

namespace {

namespace fs = std::filesystem;
using Values = LVFileInfo::Values;

// Every field set, each to a value of its own.
Values everyField() {
    // Every field holds a value chosen to test the coding: a negative height, a long profile name,
    // a negative date, an empty and a non-ASCII keyword, a false flag and a zero value. Together
    // they show that false and zero survive apart from absent.
    Values v;
    v.width = 6000, v.height = -4000;
    v.resolutionX = 300.5, v.resolutionY = 72;
    v.colorModel = "RGB", v.depth = 16;
    v.hasAlpha = true, v.isFloat = false, v.isIndexed = true;
    v.orientation = 6, v.profileName = "Display P3 — a profile name longer than fifteen bytes";
    v.colorSpace = 65535;
    v.dateTimeOriginal = lvp::Date{7.25e8}, v.dateTimeDigitized = lvp::Date{-1.5};
    v.rating = 5, v.keywords = std::vector<std::string>{"beach", "", "Zürich"};
    v.cameraLensModel = "RF50mm F1.8 STM", v.cameraMaker = "Canon";
    v.cameraModel = "Canon EOS R5", v.cameraFirmware = "1.8.1";
    v.digitalZoomRatio = 1, v.editingSoftware = "darktable 4.6";
    v.exposureBias = -0.7, v.exposureIndex = 100;
    v.exposureMode = 1, v.exposureProgram = 3, v.exposureTime = 1.0 / 250;
    v.flash = 0x19, v.FNumber = 2.8, v.focalLength = 50, v.ISOSpeedRating = 800;
    v.lightSource = 4, v.meteringMode = 5, v.sceneCaptureType = 0, v.sensingMethod = 2;
    v.copyright = "© 2024", v.owner = "Ann";
    v.GPSAltitude = 12.5, v.GPSAltitudeRef = 1;
    v.GPSLatitude = 48.85, v.GPSLongitude = 2.35;
    v.GPSLatitudeRef = "N", v.GPSLongitudeRef = "E";
    return v;
}

TEST(LVRecordCoding, EveryFieldRoundTripsAndAbsentFieldsStayAbsent) {
    const Values v = everyField();
    const auto bytes = LVRecordCoding::encode(v);
    const auto back = LVRecordCoding::decode(bytes);
    ASSERT_TRUE(back);
    // The byte form is a function of the values: equal bytes, equal values.
    EXPECT_EQ(LVRecordCoding::encode(*back), bytes);
    EXPECT_EQ(back->height, -4000);
    // The empty keyword keeps its place rather than being dropped.
    EXPECT_EQ(back->keywords, (std::vector<std::string>{"beach", "", "Zürich"}));
    EXPECT_EQ(back->profileName, v.profileName);
    EXPECT_EQ(back->dateTimeDigitized, lvp::Date{-1.5});
    EXPECT_EQ(back->exposureTime, 1.0 / 250);
    // A false flag decodes as set to false, not as absent.
    EXPECT_EQ(back->isFloat, false);
    EXPECT_EQ(back->sceneCaptureType, 0);

    // An all-absent record encodes and decodes back with every optional still empty.
    const auto empty = LVRecordCoding::decode(LVRecordCoding::encode(Values{}));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->width || empty->isFloat || empty->keywords || empty->GPSLatitudeRef);
}

TEST(LVRecordCoding, DamagedBytesAreRefusedNotMisread) {
    const auto bytes = LVRecordCoding::encode(everyField());
    // A record cut short is refused, or reads as exactly the fields its bytes still hold.
    for (std::size_t n = 1; n < bytes.size(); ++n) {
        const std::span prefix(bytes.data(), n);
        if (const auto r = LVRecordCoding::decode(prefix)) {
            // A decoded prefix must re-encode to exactly those bytes, so a partial record never
            // gains or alters a field.
            EXPECT_TRUE(std::ranges::equal(LVRecordCoding::encode(*r), prefix)) << n;
        }
    }
    const std::vector<std::vector<std::uint8_t>> hostile = {
        {99},                                // unknown tag
        {1, 2, 0, 4},                        // tags out of order
        {6, 2},                              // a flag that is neither 0 nor 1
        {15, 0xff, 0xff, 0xff, 0xff, 0x0f},  // a keyword count larger than the record
        {4, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},  // endless varint
    };
    // Each hostile input is refused as a whole.
    for (const auto& h : hostile) EXPECT_FALSE(LVRecordCoding::decode(h));
}

class MetadataCache : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = lvtest::scratchDir();
        // The "cache" subdirectory is not created here; the tests that open without creating it
        // show that open makes it.
        dbPath = dir / "cache" / "library.sqlite";
    }

    std::shared_ptr<LVMetadataCache> open(std::vector<std::string>* notices = nullptr) {
        return LVMetadataCache::open(dbPath, notices);
    }

    // Loads the records through an update operation with `cache`; its counts.
    std::pair<std::size_t, std::size_t> load(const LVFileArray& files,
                                             std::shared_ptr<LVMetadataCache> cache) {
        // Each load runs one update operation on its own queue and pumps notifications until it
        // finishes. It returns the operation's cache hits and files read.
        auto update = std::make_shared<LVUpdateOperation>(files);
        update->setMetadataCache(std::move(cache));
        lvtest::NotificationLog log;
        lvp::OperationQueue queue("test.cache");
        queue.addOperation(update);
        EXPECT_TRUE(lvtest::pumpUntil(log, kLVUpdateOperationNotificationDidFinish));
        return {update->cacheHits(), update->filesRead()};
    }

    LVFileRef loaded(const fs::path& path, std::shared_ptr<LVMetadataCache> cache) {
        LVFileRef f = LVFileContainer::newFileWithPath(path);
        load({f}, std::move(cache));
        return f;
    }

    // Every photo is 40x30 unless asked otherwise and carries a camera model and rating, so a
    // record read from the cache can be told apart from an empty one.
    fs::path photo(const std::string& name, const std::string& size = "40x30") {
        const fs::path p = dir / name;
        lvtest::run("convert -size " + size + " xc:orange " + lvtest::q(p) +
                    " && exiftool -q -overwrite_original -Model=Tester -Rating=2 " + lvtest::q(p));
        return p;
    }

    fs::path dir, dbPath;
};

void setModificationTime(const fs::path& p, std::int64_t seconds, long nanoseconds) {
    // Sets the access and modification times to one instant, with nanosecond precision; flag 0
    // follows symbolic links.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

TEST_F(MetadataCache, AHitIsServedFromTheCacheWithoutReadingTheFile) {
    const fs::path p = photo("a.jpg");
    auto cache = open();
    ASSERT_TRUE(cache);
    LVFileRef first = LVFileContainer::newFileWithPath(p);
    // A cold cache gives no hit and one file read, and the width comes from the file itself.
    EXPECT_EQ(load({first}, cache), std::make_pair(std::size_t(0), std::size_t(1)));
    ASSERT_EQ(first->fileInfo().values()->width, 40);

    // A record stored under the file's own key stands for the file: the photo is not read again,
    // so what the record says is what the list gets.
    LVCachedRecord record = *cache->lookup(p.string(), *first->fileKey());
    // Copies the stored values and changes only the width and the problem, so the next load can
    // prove whether the file was read.
    auto values = std::make_shared<Values>(*record.values);
    values->width = 1234;
    record.values = values;
    record.problem = "a note only the cache knows";
    ASSERT_TRUE(cache->store({{p.string(), record}}));
    LVFileRef second = LVFileContainer::newFileWithPath(p);
    // One hit and no read: the forged width 1234 and the note come back, while the untouched
    // camera model still reads "Tester".
    EXPECT_EQ(load({second}, cache), std::make_pair(std::size_t(1), std::size_t(0)));
    EXPECT_EQ(second->fileInfo().values()->width, 1234);
    EXPECT_EQ(second->fileInfo().values()->cameraModel, "Tester");
    EXPECT_EQ(second->readProblem(), "a note only the cache knows");
    EXPECT_EQ(second->fileType(), "public.jpeg");
    EXPECT_EQ(second->fileKey(), first->fileKey());
    EXPECT_EQ(second->fileModificationDate(), first->fileModificationDate());
}

TEST_F(MetadataCache, EachPartOfTheKeyInvalidates) {
    // Each change touches one part of the key and leaves the others as they were.
    struct Case {
        const char* part;
        std::function<fs::path(const fs::path&)> change;  // the path to look at afterwards
    };
    const std::vector<Case> cases = {
        {"path",
         [](const fs::path& p) {
             // The same file under another name: same inode, size and time.
             const fs::path other = p.parent_path() / ("linked-" + p.filename().string());
             // The hard link shares the inode, size and times, so only the path differs.
             fs::create_hard_link(p, other);
             return other;
         }},
        {"size",
         [](const fs::path& p) {
             struct stat st {};
             ::stat(p.c_str(), &st);
             // Appends one zero byte, then restores the old modification time, so only the size
             // changes.
             std::ofstream(p, std::ios::app) << '\0';
             setModificationTime(p, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
             return p;
         }},
        {"modification time",
         [](const fs::path& p) {
             struct stat st {};
             ::stat(p.c_str(), &st);
             setModificationTime(p, st.st_mtim.tv_sec, st.st_mtim.tv_nsec + 1);  // 1 ns later
             return p;
         }},
        {"inode",
         [](const fs::path& p) {
             // Replaced by an exact copy: same name, size and time, another inode.
             const fs::path copy = p.string() + ".copy";
             // cp -p keeps the mode and times. Renaming the copy over p gives the same name a new
             // inode.
             lvtest::run("cp -p " + lvtest::q(p) + " " + lvtest::q(copy));
             fs::rename(copy, p);
             return p;
         }},
        {"change time",
         [](const fs::path& p) {
             // Edited in place, same length, the modification time set back: only the change
             // time tells. File times tick with the kernel's coarse clock: let it tick first.
             struct stat st {};
             ::stat(p.c_str(), &st);
             std::this_thread::sleep_for(std::chrono::milliseconds(30));
             {
                 std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                 // Overwrites one byte in the middle, which keeps the length.
                 f.seekp(static_cast<std::streamoff>(fs::file_size(p) / 2));
                 f.put('\x55');
             }
             setModificationTime(p, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
             struct stat after {};
             ::stat(p.c_str(), &after);
             // Size and inode are checked unchanged, so only the change time can tell this file
             // apart.
             EXPECT_EQ(after.st_size, st.st_size);
             EXPECT_EQ(after.st_ino, st.st_ino);
             return p;
         }},
    };
    auto cache = open();
    ASSERT_TRUE(cache);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        // A fresh file per case, named after the part, keeps one case's records from serving
        // another.
        const fs::path p = photo(std::string(c.part) + ".jpg");
        const LVFileRef before = loaded(p, cache);
        // The second load is a hit, which proves the record was stored before the change.
        EXPECT_EQ(load({LVFileContainer::newFileWithPath(p)}, cache),
                  std::make_pair(std::size_t(1), std::size_t(0)));
        const fs::path after = c.change(p);
        LVFileRef again = LVFileContainer::newFileWithPath(after);
        // After the change the old record must not serve: no hit and one read.
        EXPECT_EQ(load({again}, cache), std::make_pair(std::size_t(0), std::size_t(1)));
        EXPECT_NE(again->fileKey(), std::nullopt);
        // Read again, it is cached again under its new key.
        EXPECT_EQ(load({LVFileContainer::newFileWithPath(after)}, cache),
                  std::make_pair(std::size_t(1), std::size_t(0)));
    }
}

TEST_F(MetadataCache, RecordsOfUnreadableFilesKeepTheirReason) {
    const fs::path good = photo("good.jpg");
    const fs::path cut = dir / "cut.jpg", empty = dir / "empty.jpg";
    // cut.jpg is the first 300 bytes of a valid photo, and empty.jpg has no bytes at all.
    lvtest::run("head -c 300 " + lvtest::q(good) + " > " + lvtest::q(cut));
    std::ofstream{empty};
    auto cache = open();
    const LVFileArray first = {loaded(cut, cache), loaded(empty, cache)};
    for (const LVFileRef& f : first) ASSERT_TRUE(f->readProblem()) << f->filePath();
    for (const LVFileRef& f : first) {
        LVFileRef again = LVFileContainer::newFileWithPath(f->filePath());
        // The reason and type come back from the cache without a read.
        EXPECT_EQ(load({again}, cache), std::make_pair(std::size_t(1), std::size_t(0)));
        EXPECT_EQ(again->readProblem(), f->readProblem());
        EXPECT_EQ(again->fileType(), f->fileType());
    }
    EXPECT_EQ(first[1]->readProblem(), "The file is empty.");
}

TEST_F(MetadataCache, ForgetsWhatAWalkNoLongerMeets) {
    auto cache = open();
    // One record is stored under seven paths, each chosen to fall inside or outside the walked
    // folder.
    const LVCachedRecord record{{1, 2, 3}, "public.jpeg", {}, {}, std::make_shared<Values>()};
    std::vector<LVMetadataCache::Entry> entries;
    for (const char* p : {"/r/a.jpg", "/r/b.jpg", "/r/sub/c.jpg", "/r/sub/deep/d.jpg",
                          "/r/gone/e.jpg", "/r-other/f.jpg", "/r.jpg"})
        entries.push_back({p, record});
    ASSERT_TRUE(cache->store(entries));
    // Walking /r finds only b.jpg and the subfolder sub. That drops a.jpg and gone/e.jpg and keeps
    // sub with its deeper folder. /r-other and /r.jpg only share the text "/r" and are outside the
    // folder, so they stay.
    ASSERT_TRUE(cache->forgetMissing("/r", {"b.jpg"}, {"sub"}));
    for (const auto& e : entries) {
        const bool kept = e.path != "/r/a.jpg" && e.path != "/r/gone/e.jpg";
        EXPECT_EQ(cache->lookup(e.path, record.key).has_value(), kept) << e.path;
    }
    // Forgetting a path that was never stored does not fail the call.
    ASSERT_TRUE(cache->forget({"/r/b.jpg", "/nothing/here.jpg"}));
    EXPECT_FALSE(cache->lookup("/r/b.jpg", record.key));
    // Seven stored, two dropped by the walk and one forgotten leave four.
    EXPECT_EQ(cache->info().records, 4);
    EXPECT_TRUE(cache->clear());
    EXPECT_EQ(cache->info().records, 0);
}

// Writers in other processes: each stores its own records and a share of common ones, batch by
// batch, while this process reads.
TEST_F(MetadataCache, SeveralProcessesWriteAtOnce) {
    ASSERT_TRUE(open());  // made once; the writers find it
    constexpr int kWriters = 4, kRecords = 400;
    std::string command;
    // Starts every writer as a background process; the trailing wait lets the shell return only
    // after all of them end.
    for (int w = 0; w < kWriters; ++w)
        command += std::string(LV_CACHE_WRITER) + " " + lvtest::q(dbPath) + " " +
                   std::to_string(w) + " " + std::to_string(kRecords) + " & ";
    command += "wait";
    // `wait` returns the status of the last writer only: each writer also leaves a mark.
    auto reader = open();
    std::thread readers([&] {
        // Lookups run in this process while the writers store; the result is ignored, and the
        // readers only have to run alongside them.
        for (int i = 0; i < 200; ++i) reader->lookup("/w0/0.jpg", {0, 0, 0});
    });
    ASSERT_EQ(std::system(command.c_str()), 0);
    readers.join();
    for (int w = 0; w < kWriters; ++w)
        EXPECT_TRUE(fs::exists(dbPath.parent_path() / ("writer-" + std::to_string(w) + ".ok")))
            << "writer " << w << " could not store every batch";
    auto cache = open();
    // 4 writers of 400 records each, plus 100 common records (400 / 4), make 1700 records.
    EXPECT_EQ(cache->info().records, kWriters * kRecords + kRecords / 4);
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kRecords; i += 37) {
            const std::string path = "/w" + std::to_string(w) + "/" + std::to_string(i) + ".jpg";
            const auto r = cache->lookup(path, {std::uint64_t(i), w, std::uint64_t(i)});
            ASSERT_TRUE(r) << path;
            EXPECT_EQ(r->values->width, i);
        }
    auto db = lvp::Database::open(dbPath);
    // SQLite's integrity check returns the single row "ok" when the file is sound.
    auto check = db->prepare("PRAGMA integrity_check;");
    ASSERT_EQ(check.step(), lvp::Statement::Step::Row);
    EXPECT_EQ(check.text(0), "ok");
}

TEST_F(MetadataCache, DamagedOrForeignDatabasesAreMovedAsideAndRebuilt) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"text", [](const fs::path& p) { std::ofstream(p) << "not a database at all\n"; }},
        {"another program's database",
         [](const fs::path& p) {
             auto db = lvp::Database::open(p);
             db->execute("CREATE TABLE bookmarks(url TEXT); INSERT INTO bookmarks VALUES('x');");
         }},
        {"header cut short",
         [](const fs::path& p) {
             // A valid header whose page count promises pages the file does not have.
             {
                 auto db = lvp::Database::open(p);
                 db->execute("CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(9000));");
             }
             // Keeping the first 100 bytes leaves only the header, which promises pages that are
             // gone.
             fs::resize_file(p, 100);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty directory, so no aside file from an earlier case can
        // satisfy the checks.
        fs::remove_all(dbPath.parent_path());
        fs::create_directories(dbPath.parent_path());
        c.make(dbPath);
        std::vector<std::string> notices;
        auto cache = open(&notices);
        ASSERT_TRUE(cache);
        // Exactly one notice, naming the damage and the file it was moved to.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("was damaged"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("library.sqlite.damaged"), std::string::npos) << notices[0];
        EXPECT_TRUE(fs::exists(dbPath.string() + ".damaged"));
        // The new one works.
        const LVCachedRecord record{{1, 2, 3}, "public.png", {}, {}, std::make_shared<Values>()};
        // After the move, storing and looking up must work in the new database.
        ASSERT_TRUE(cache->store({{"/x/y.png", record}}));
        EXPECT_TRUE(cache->lookup("/x/y.png", record.key));
    }
}

TEST_F(MetadataCache, DamageFoundWhileReadingIsRepaired) {
    {
        auto cache = open();
        std::vector<LVMetadataCache::Entry> entries;
        auto values = std::make_shared<Values>(everyField());
        // 2000 records fill enough pages that the overwrite below lands on records.
        for (int i = 0; i < 2000; ++i)
            entries.push_back({"/f/" + std::to_string(i) + ".jpg",
                               {{std::uint64_t(i), 0, 0}, "public.jpeg", {}, {}, values}});
        ASSERT_TRUE(cache->store(entries));
    }
    {
        auto db = lvp::Database::open(dbPath);
        // Truncating the write-ahead log moves its content into the main file, so the overwrite
        // hits the records themselves.
        ASSERT_TRUE(db->execute("PRAGMA wal_checkpoint(TRUNCATE);"));
    }
    // Scribble over the pages after the schema: the header still reads, the records do not.
    {
        std::fstream f(dbPath, std::ios::in | std::ios::out | std::ios::binary);
        // 4096-byte pages: the junk covers pages 3 to 6, counted from 0.
        f.seekp(4096 * 3);
        const std::string junk(4096 * 4, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    std::vector<std::string> notices;
    auto cache = open(&notices);
    ASSERT_TRUE(cache);
    bool missed = false;
    // Looks up every seventh record until one misses; the loop stops at the first miss.
    for (int i = 0; i < 2000 && !missed; i += 7)
        missed = !cache->lookup("/f/" + std::to_string(i) + ".jpg", {std::uint64_t(i), 0, 0});
    EXPECT_TRUE(missed);
    // Notices raised during use are collected after those from opening, so damage found either way
    // counts.
    for (std::string& n : cache->takeNotices()) notices.push_back(std::move(n));
    ASSERT_FALSE(notices.empty());
    EXPECT_NE(notices.front().find("damaged"), std::string::npos) << notices.front();
    EXPECT_TRUE(fs::exists(dbPath.string() + ".damaged"));
    const LVCachedRecord record{{1, 2, 3}, "public.png", {}, {}, std::make_shared<Values>()};
    // The repaired cache must store and return a new record.
    ASSERT_TRUE(cache->store({{"/x/y.png", record}}));
    EXPECT_TRUE(cache->lookup("/x/y.png", record.key));
}

TEST_F(MetadataCache, DamageFoundByAnyUseSetsTheCacheAsideAndItIsRebuilt) {
    // The damage is met first by each kind of use of the cache; each finds it, sets the file
    // aside with a notice and carries on with a new, working cache.
    struct Case {
        const char* use;
        std::function<bool(LVMetadataCache&)> act;  // false when the use failed
    };
    auto values = std::make_shared<Values>(everyField());
    // Five kinds of use; each must meet the damage first, with no earlier use on the freshly
    // opened cache.
    const std::vector<Case> cases = {
        {"reading",
         [](LVMetadataCache& c) {
             return c.lookup("/f/7.jpg", {7, 0, 0}).has_value();
         }},
        {"writing",
         [&](LVMetadataCache& c) {
             return c.store({{"/f/new.jpg", {{9, 9, 9, 9}, "public.jpeg", {}, {}, values}}});
         }},
        {"forgetting", [](LVMetadataCache& c) { return c.forget({"/f/7.jpg"}); }},
        {"walking", [](LVMetadataCache& c) { return c.forgetMissing("/f", {}, {}); }},
        {"emptying", [](LVMetadataCache& c) { return c.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        fs::remove_all(dbPath.parent_path());
        {
            auto cache = open();
            std::vector<LVMetadataCache::Entry> entries;
            for (int i = 0; i < 2000; ++i)
                entries.push_back({"/f/" + std::to_string(i) + ".jpg",
                                   {{std::uint64_t(i), 0, 0}, "public.jpeg", {}, {}, values}});
            ASSERT_TRUE(cache->store(entries));
        }
        // metaPage receives the root page number SQLite lists for the meta table.
        std::int64_t metaPage = 0;
        {
            auto db = lvp::Database::open(dbPath);
            ASSERT_TRUE(db->execute("PRAGMA wal_checkpoint(TRUNCATE);"));
            ASSERT_TRUE(db->queryInteger("SELECT rootpage FROM sqlite_master WHERE name = 'meta';",
                                         metaPage));
        }
        {
            // 200 zero bytes at the start of every page of the records: opening the cache reads
            // the schema and the coding version only, so the damage waits for the first use.
            std::fstream f(dbPath, std::ios::in | std::ios::out | std::ios::binary);
            const std::string zeros(200, '\0');
            // Starts at page index 2 and covers every full page offset inside the file.
            for (std::uintmax_t page = 2; page * 4096 < fs::file_size(dbPath); ++page) {
                // SQLite numbers pages from 1, so index page is root page page + 1. Skipping the
                // meta root keeps the coding version readable, so open still succeeds.
                if (static_cast<std::int64_t>(page) + 1 == metaPage) continue;
                f.seekp(static_cast<std::streamoff>(page * 4096));
                f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
            }
        }
        std::vector<std::string> notices;
        auto cache = open(&notices);
        ASSERT_TRUE(cache);
        const bool done = c.act(*cache);
        for (std::string& n : cache->takeNotices()) notices.push_back(std::move(n));
        // Exactly one notice, even though the use met the damage.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("damaged"), std::string::npos) << notices[0];
        // The notice must not carry the "not an error" wording.
        EXPECT_EQ(notices[0].find("not an error"), std::string::npos) << notices[0];
        EXPECT_TRUE(fs::exists(dbPath.string() + ".damaged"));
        // Emptying must report success even on a damaged file.
        if (std::string(c.use) == "emptying") EXPECT_TRUE(done);
        // The new cache starts empty; nothing is carried over from the damaged file.
        EXPECT_EQ(cache->info().records, 0);
        const LVCachedRecord record{{1, 2, 3, 4}, "public.png", {}, {}, std::make_shared<Values>()};
        ASSERT_TRUE(cache->store({{"/x/y.png", record}}));
        EXPECT_TRUE(cache->lookup("/x/y.png", record.key));
    }
}

TEST_F(MetadataCache, ARecordThatDoesNotDecodeSetsTheCacheAside) {
    // Zeros inside a record's bytes leave every page readable to SQLite; the record's own
    // coding refuses them.
    {
        auto cache = open();
        auto values = std::make_shared<Values>(everyField());
        ASSERT_TRUE(cache->store({{"/f/a.jpg", {{1, 2, 3, 4}, "public.jpeg", {}, {}, values}}}));
    }
    ASSERT_TRUE(lvp::Database::open(dbPath)->execute("PRAGMA wal_checkpoint(TRUNCATE);"));
    {
        std::ifstream in(dbPath, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::size_t at = bytes.find("Display P3");
        ASSERT_NE(at, std::string::npos);
        std::fstream f(dbPath, std::ios::in | std::ios::out | std::ios::binary);
        // The zeros start 8 bytes before the profile name and run for 60 bytes. They land inside
        // the record's blob while the page structure stays intact.
        f.seekp(static_cast<std::streamoff>(at - 8));
        const std::string zeros(60, '\0');
        f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    auto cache = open();
    // The lookup misses, and the cache raises its own notice that the record does not decode.
    EXPECT_FALSE(cache->lookup("/f/a.jpg", {1, 2, 3, 4}));
    const auto notices = cache->takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("does not decode"), std::string::npos) << notices[0];
    EXPECT_TRUE(fs::exists(dbPath.string() + ".damaged"));
}

TEST_F(MetadataCache, RecordsOfTheSecondSchemaAreReadAgain) {
    // Version 2 kept no change time: its records cannot vouch for a file edited in place.
    fs::create_directories(dbPath.parent_path());
    {
        auto db = lvp::Database::open(dbPath);
        // A version-2 table keeps size, modification time and inode, but no change time.
        ASSERT_TRUE(db->execute(
            "PRAGMA application_id=" + std::to_string(LVMetadataCache::kApplicationID) +
            "; PRAGMA user_version=2;"
            "CREATE TABLE files(folder TEXT NOT NULL, name TEXT NOT NULL, size INTEGER NOT NULL, "
            "mtime INTEGER NOT NULL, inode INTEGER NOT NULL, type TEXT, created REAL, problem "
            "TEXT, record BLOB NOT NULL, PRIMARY KEY(folder, name)) WITHOUT ROWID;"
            "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
            "INSERT INTO meta VALUES('coding', " +
            std::to_string(LVRecordCoding::kVersion) + ");"));
        auto insert = db->prepare(
            "INSERT INTO files VALUES('/p', 'a.jpg', 10, 20, 30, NULL, NULL, "
            "NULL, ?1);");
        const auto record = LVRecordCoding::encode(everyField());
        insert.bindBlob(1, record);
        ASSERT_EQ(insert.step(), lvp::Statement::Step::Done);
    }
    std::vector<std::string> notices;
    auto cache = open(&notices);
    ASSERT_TRUE(cache);
    EXPECT_TRUE(notices.empty());
    // Opening migrates the file to schema 3 and keeps the row, as the record count shows.
    EXPECT_EQ(cache->info().schemaVersion, 3);
    EXPECT_EQ(cache->info().records, 1);
    // A lookup that now carries a change time misses the old row, so the file is read again.
    EXPECT_FALSE(cache->lookup("/p/a.jpg", {10, 20, 30, 1'700'000'000'000'000'000}));
}

TEST_F(MetadataCache, ANewerSchemaIsLeftAlone) {
    fs::create_directories(dbPath.parent_path());
    {
        auto db = lvp::Database::open(dbPath);
        db->execute("PRAGMA application_id=" + std::to_string(LVMetadataCache::kApplicationID) +
                    "; PRAGMA user_version=99; CREATE TABLE future(x);");
    }
    std::vector<std::string> notices;
    // A newer schema makes open fail without renaming or changing the file; user_version stays 99.
    EXPECT_FALSE(open(&notices));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("newer version"), std::string::npos);
    EXPECT_FALSE(fs::exists(dbPath.string() + ".damaged"));
    std::int64_t version = 0;
    lvp::Database::open(dbPath)->queryInteger("PRAGMA user_version;", version);
    EXPECT_EQ(version, 99);
}

TEST_F(MetadataCache, MigratesTheFirstSchema) {
    fs::create_directories(dbPath.parent_path());
    const auto record = LVRecordCoding::encode(everyField());
    {
        // What the first version of the cache wrote: records keyed by the whole path.
        auto db = lvp::Database::open(dbPath);
        // Version 1 keyed each row by its whole path and had no problem column.
        ASSERT_TRUE(db->execute(
            "PRAGMA application_id=" + std::to_string(LVMetadataCache::kApplicationID) +
            "; PRAGMA user_version=1;"
            "CREATE TABLE files(path TEXT PRIMARY KEY, size INTEGER NOT NULL, mtime INTEGER NOT "
            "NULL, inode INTEGER NOT NULL, type TEXT, created REAL, record BLOB NOT NULL);"
            "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
            "INSERT INTO meta VALUES('coding', " +
            std::to_string(LVRecordCoding::kVersion) + ");"));
        auto insert = db->prepare("INSERT INTO files VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7);");
        const std::vector<std::pair<std::string, bool>> rows = {
            {"/photos/2024/a.jpg", true}, {"/b.jpg", true}, {"/photos/broken.jpg", false}};
        for (const auto& [path, readable] : rows) {
            insert.bind(1, std::string_view(path));
            insert.bind(2, std::int64_t(10));
            insert.bind(3, std::int64_t(20));
            insert.bind(4, std::int64_t(30));
            insert.bind(5, std::string_view("public.jpeg"));
            insert.bind(6, 7.5);
            // The broken row stores an empty blob instead of a record.
            insert.bindBlob(7, readable ? std::span(record) : std::span<const std::uint8_t>());
            ASSERT_EQ(insert.step(), lvp::Statement::Step::Done);
            insert.reset();
        }
    }
    std::vector<std::string> notices;
    auto cache = open(&notices);
    ASSERT_TRUE(cache);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(cache->info().schemaVersion, LVMetadataCache::kSchemaVersion);
    for (const char* path : {"/photos/2024/a.jpg", "/b.jpg"}) {
        // After migration, the two readable rows answer lookups by path with their type, creation
        // time and unchanged record bytes.
        const auto r = cache->lookup(path, {10, 20, 30});
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->type, "public.jpeg");
        EXPECT_EQ(r->created, lvp::Date{7.5});
        EXPECT_EQ(LVRecordCoding::encode(*r->values), record);
    }
    // A record without metadata could have been a damaged file: read again.
    EXPECT_FALSE(cache->lookup("/photos/broken.jpg", {10, 20, 30}));
    // The folder of a migrated record is known: a walk of it drops what it no longer meets.
    ASSERT_TRUE(cache->forgetMissing("/photos/2024", {}, {}));
    EXPECT_FALSE(cache->lookup("/photos/2024/a.jpg", {10, 20, 30}));
}

TEST_F(MetadataCache, RecordsOfAnotherMetadataReaderAreDropped) {
    {
        auto cache = open();
        const LVCachedRecord record{{1, 2, 3}, "public.png", {}, {}, std::make_shared<Values>()};
        ASSERT_TRUE(cache->store({{"/x/y.png", record}}));
        auto db = lvp::Database::open(dbPath);
        // Changing the stored coding version marks every record as written by another coding.
        ASSERT_TRUE(db->execute("UPDATE meta SET value = 0 WHERE key = 'coding';"));
    }
    auto cache = open();
    // On open the cache drops those records rather than decoding them.
    EXPECT_EQ(cache->info().records, 0);
}

}  // namespace
