// Which of a photo's metadata an output keeps: all of it (the default), none of it, or all but
// some named groups — the groups a user thinks in (location, camera and lens, maker notes, capture
// dates, authorship, keywords and rating, thumbnails, the ICC profile).
//
// A policy is the set of groups it removes. "Other" stands for every tag no named group claims
// (software, descriptions, unmapped EXIF, XMP namespaces, PNG text), so "strip all" is simply
// every group. The ICC profile is kept unless it is named: "all" does not include it.
// What the converter states about the new pixels (orientation, resolution, size, colour space,
// storage tags) is never removed by a policy.
//
// The one writer applies it (ImageDestination with the "StripMetadata" option, see
// ImageDestination.hpp) to EXIF, IPTC, XMP, PNG text chunks, PDF document info and the profile.
// Threads: a plain value; the tables are constant.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/value/Value.hpp"

namespace lvp {

enum class MetadataGroup : std::uint32_t {
    Location = 1u << 0,    // "gps": GPS coordinates, altitude, direction, GPS time
    Camera = 1u << 1,      // "camera": make, model, serials, owner, lens, exposure settings
    MakerNotes = 1u << 2,  // "makernotes": the vendor's maker note
    Dates = 1u << 3,       // "dates": capture, digitising and modification dates and times
    Author = 1u << 4,      // "author": creator, copyright, credit, rights, contact
    Keywords = 1u << 5,    // "keywords": keywords, categories, rating, label
    Thumbnails = 1u << 6,  // "thumbnails": embedded previews (XMP thumbnails)
    Other = 1u << 7,       // "other": every tag none of the groups above claims
    Profile = 1u << 8,     // "icc": the embedded ICC colour profile
};

struct MetadataPolicy {
    std::uint32_t removed = 0;  // MetadataGroup bits

    // Every group but the profile.
    static constexpr std::uint32_t kAllButProfile = (1u << 8) - 1;

    static MetadataPolicy keepAll() { return {}; }
    static MetadataPolicy stripAll() { return {kAllButProfile}; }
    bool keepsAll() const { return removed == 0; }
    bool removes(MetadataGroup g) const { return (removed & static_cast<std::uint32_t>(g)) != 0; }

    // The groups named in a comma-separated list ("gps,makernotes"; "all" is every group but
    // "icc"); nullopt and the offending word in *unknown when a word names no group.
    static std::optional<std::uint32_t> parseGroups(std::string_view list,
                                                    std::string* unknown = nullptr);
    // The command line's pair: `strip` removes its groups (everything when only `keep` is
    // given), `keep` takes its groups back out. Either may be absent.
    static MetadataPolicy fromStripAndKeep(std::optional<std::uint32_t> strip,
                                           std::optional<std::uint32_t> keep);

    // Archive form: the names of the removed groups, in table order. Keep all is an empty
    // array. Reading takes an array of strings; anything else, or an absent value (presets
    // older than the policy), reads as keep all; names it does not know are left out.
    Value archive() const;
    static MetadataPolicy fromArchive(const Value* archive);

    friend bool operator==(const MetadataPolicy&, const MetadataPolicy&) = default;
};

// The groups with their command-line and archive names, in table order.
struct MetadataGroupName {
    MetadataGroup group;
    std::string_view name;
};
std::span<const MetadataGroupName> metadataGroupNames();

// The group of one tag, by its exiv2 key ("Exif.GPSInfo.GPSLatitude", "Iptc.Application2.
// Keywords", "Xmp.dc.subject", "Xmp.xmp.Thumbnails[1]/xmpGImg:image") or, for PNG text chunks,
// "Png.<keyword>" ("Png.Author"). Keys no group claims are Other.
MetadataGroup metadataGroupOfKey(std::string_view key);

}  // namespace lvp
