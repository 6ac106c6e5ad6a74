// Records for the grouping and filtering tests, made in memory: metadata through the same
// property dictionaries the image reader produces, type and size set directly.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "library/LVFile.hpp"
#include "platform/value/Value.hpp"

namespace lvtest {

// Each field starts as a typical JPEG record; setting one to an empty optional leaves that
// property out of the dictionary photo() builds, so a test drops a field by assigning {} to it.
struct PhotoFields {
    std::optional<std::string> type = "public.jpeg";
    std::optional<std::uint64_t> size = 1000;
    std::optional<std::string> date = {};  // EXIF "yyyy:MM:dd HH:mm:ss"
    std::optional<std::int64_t> width = 4000, height = 3000;
    std::optional<std::string> colorModel = "RGB";
    std::optional<std::int64_t> depth = 8;
    std::optional<bool> alpha = false;
    std::optional<std::int64_t> orientation = 1;
    std::optional<std::int64_t> rating = {};
    std::optional<std::string> lens = {};
    std::optional<std::string> model = {};  // the camera
    std::vector<std::string> keywords = {};
    // When empty, photo() makes up "/photos/pN.jpg" from the record's id, so default records never
    // share a path.
    std::string path = {};
};

// Builds the dictionary with the same top-level keys and nested groups ({Exif}, {IPTC}, {ExifAux},
// {TIFF}) the image reader produces and loads it through reloadAllProperties. Type and size are
// set afterwards because they do not come from that dictionary.
inline LVFileRef photo(const PhotoFields& s) {
    // The counter is shared by every call in the process, so ids run 1001, 1002, … and no two
    // records made in one run share an id.
    static std::uint64_t nextID = 1000;
    const std::uint64_t id = ++nextID;
    auto f =
        LVFile::fileWithID(id, s.path.empty() ? "/photos/p" + std::to_string(id) + ".jpg" : s.path);
    lvp::Dictionary d;
    if (s.width) d.set("PixelWidth", *s.width);
    if (s.height) d.set("PixelHeight", *s.height);
    if (s.colorModel) d.set("ColorModel", *s.colorModel);
    if (s.depth) d.set("Depth", *s.depth);
    if (s.alpha) d.set("HasAlpha", *s.alpha);
    if (s.orientation) d.set("Orientation", *s.orientation);
    if (s.date) d.set("{Exif}", lvp::Dictionary{{"DateTimeOriginal", *s.date}});
    lvp::Dictionary iptc;
    if (s.rating) iptc.set("StarRating", *s.rating);
    if (!s.keywords.empty()) {
        lvp::Array k;
        for (const auto& w : s.keywords) k.emplace_back(w);
        iptc.set("Keywords", std::move(k));
    }
    // {IPTC} is added only when it holds a rating or keywords, so a record with neither has no
    // {IPTC} entry at all, not an empty one.
    if (!iptc.empty()) d.set("{IPTC}", std::move(iptc));
    if (s.lens) d.set("{ExifAux}", lvp::Dictionary{{"LensModel", *s.lens}});
    if (s.model) d.set("{TIFF}", lvp::Dictionary{{"Model", *s.model}});
    f->fileInfo().reloadAllProperties(d);
    f->setFileType(s.type);
    f->setFileSize(s.size);
    return f;
}

// Sets TZ (and tzset) for the test's lifetime.
struct TimeZone {
    std::string old;
    // Tells the destructor whether to put the old value back or to unset TZ, because an unset TZ
    // and an empty one are different settings.
    bool had;
    explicit TimeZone(const char* zone) {
        const char* o = std::getenv("TZ");
        had = o != nullptr;
        if (o) old = o;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // tzset runs again after the restore so later time conversions in the process use the zone
    // from before the test.
    ~TimeZone() {
        if (had)
            ::setenv("TZ", old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
};

// Sets LC_ALL for the test's lifetime.
struct Locale {
    std::string old;
    bool had;
    // Unlike TimeZone, this only changes the environment variable and later restores it; anything
    // that reads LC_ALL after construction sees the test's locale.
    explicit Locale(const char* locale) {
        const char* o = std::getenv("LC_ALL");
        had = o != nullptr;
        if (o) old = o;
        ::setenv("LC_ALL", locale, 1);
    }
    ~Locale() {
        if (had)
            ::setenv("LC_ALL", old.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }
};

}  // namespace lvtest
