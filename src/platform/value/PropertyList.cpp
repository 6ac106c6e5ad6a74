// Property lists through libplist, guarded by our own structural checks of binary input, which
// libplist 2.2 trusts too far (deep nesting overflows its recursive parser, shared references
// expand without bound, a NUL in a dictionary key makes it abort).
#include "platform/value/PropertyList.hpp"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/FileUtilities.hpp"
#include "platform/foundation/UnicodeText.hpp"

namespace lvp {
namespace {

// Deleter that lets PlistPtr free a whole libplist node tree with plist_free; an empty pointer is
// skipped, so a PlistPtr released into a parent or never filled frees nothing.
struct PlistFree {
    void operator()(plist_t p) const {
        if (p) plist_free(p);
    }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Fills `error` through LVError::fill in the property-list domain, with the enum as its numeric
// code; the bool functions here return its result as their failure value, as in `return
// fail(...)`.
bool fail(LVError* error, PropertyListError code, std::string description,
          std::string reason = {}) {
    return LVError::fill(error, kPropertyListErrorDomain, static_cast<std::int64_t>(code),
                         std::move(description), std::move(reason));
}

// Every structural failure shares one user-facing description; only the reason tells which check
// refused the input.
bool malformed(LVError* error, std::string reason) {
    return fail(error, PropertyListError::Malformed, "The data isn’t a valid property list.",
                std::move(reason));
}

// Reads `n` bytes as an unsigned big-endian number, n from 1 to 8. For example, bytes 01 2C with n
// = 2 give 0x012C = 300, and n = 0 gives 0.
std::uint64_t readBigEndian(const std::uint8_t* p, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// Every binary property list begins with this signature, and its size is also the smallest legal
// object offset.
constexpr std::uint8_t kBinaryMagic[8] = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
// The trailer ends the file: offset width at byte 6, reference width at byte 7, then the object
// count, the top object and the offset-table start as 8-byte big-endian fields at 8, 16 and 24.
constexpr std::size_t kTrailerSize = 32;

// ---- Binary structure checks -------------------------------------------------------------------

// Walks every object reachable from the top object without recursion and checks what libplist
// would otherwise trust: bounds of every object, types of markers and dictionary keys, references,
// cycles, nesting depth and the size of the tree once shared references are expanded.
class BinaryChecker {
  public:
    // Keeps a view of the bytes, not a copy, so they must outlive the checker.
    BinaryChecker(std::span<const std::uint8_t> b, LVError* error) : b_(b), error_(error) {}

    // The smallest accepted file is the signature, at least a one-byte object, a one-byte offset
    // table and the trailer: 8 + 2 + 32 = 42 bytes.
    bool check() {
        if (b_.size() < sizeof kBinaryMagic + 2 + kTrailerSize)
            return malformed(error_, "The binary property list is truncated.");
        // `t` points at the trailer. The size test above guarantees that all 32 of its bytes are
        // inside the buffer.
        const std::uint8_t* t = b_.data() + b_.size() - kTrailerSize;
        offsetSize_ = t[6];
        refSize_ = t[7];
        count_ = readBigEndian(t + 8, 8);
        std::uint64_t top = readBigEndian(t + 16, 8);
        tableOffset_ = readBigEndian(t + 24, 8);
        // Writers pick the fewest bytes that hold the largest value (libplist may pick 3).
        auto validWidth = [](unsigned w) { return w >= 1 && w <= 8; };
        // A width of 0 would make the table and reference reads below meaningless, and more than 8
        // would not fit readBigEndian's 64-bit result.
        if (!validWidth(offsetSize_) || !validWidth(refSize_))
            return malformed(error_, "The binary property list has invalid integer widths.");
        // The offset table must end where the trailer starts.
        const std::uint64_t tableEnd = b_.size() - kTrailerSize;
        // The count is tested by division so that count * width cannot overflow. For example,
        // tableEnd 100, tableOffset 90 and offsetSize 2 allow at most 5 objects.
        if (count_ == 0 || top >= count_ || tableOffset_ < sizeof kBinaryMagic ||
            tableOffset_ > tableEnd || count_ > (tableEnd - tableOffset_) / offsetSize_)
            return malformed(error_, "The binary property list has an invalid offset table.");
        // A reference of refSize bytes can name only 2^(8·refSize) objects; refSize 1 allows at
        // most 256. Width 8 is skipped because shifting by 64 bits is undefined.
        if (refSize_ < 8 && count_ > (std::uint64_t{1} << (8 * refSize_)))
            return malformed(error_, "The binary property list has an invalid offset table.");

        // Object states and, for finished objects, their height and expanded weight.
        state_.assign(count_, 0);
        // These per-object vectors are sized from count_, which the table check above bounds by
        // the file size.
        height_.assign(count_, 0);
        weight_.assign(count_, 0);
        // Expanded trees may outgrow the file (shared references are legal) but only so far.
        weightLimit_ = (std::uint64_t{64} << 20) + 32 * static_cast<std::uint64_t>(b_.size());
        // Only objects reachable from the top object are decoded. Objects that are never
        // referenced are not checked.
        return walk(top);
    }

  private:
    // One object as decode reads it from its marker. ownWeight estimates the memory of this node
    // alone, without its children.
    struct Object {
        unsigned type = 0;
        std::uint64_t count = 0;  // children of arrays and dictionaries
        std::uint64_t start = 0;  // where the payload (or the references) start
        std::uint64_t size = 0;   // payload bytes
        std::uint64_t ownWeight = 0;
    };
    // One entry of walk's explicit stack. nextChild runs over all references, dictionary keys
    // first, then values. Height starts at 1 for the node itself, and weight gathers the node's
    // own weight plus that of its finished children.
    struct Frame {
        std::uint64_t index;
        Object object;
        std::uint64_t nextChild = 0;
        std::uint64_t height = 1;
        std::uint64_t weight = 0;
    };

    // Decodes the marker of object `index` and checks that its bytes lie before the offset table.
    bool decode(std::uint64_t index, Object& o) {
        // The table bounds were checked in check(), so this read of entry `index` stays inside the
        // buffer for every index below count_.
        std::uint64_t offset =
            readBigEndian(b_.data() + tableOffset_ + index * offsetSize_, offsetSize_);
        // The offset must lie between the signature and the offset table, which also ensures that
        // the marker byte can be read.
        if (offset < sizeof kBinaryMagic || offset >= tableOffset_)
            return malformed(error_, "An object offset points outside the object area.");
        const std::uint64_t end = tableOffset_;
        const std::uint8_t marker = b_[offset];
        // The high nibble of the marker is the type. The low nibble is either a size code or a
        // length, with 0xF meaning that a length integer follows.
        o.type = marker >> 4;
        unsigned info = marker & 0x0F;
        std::uint64_t pos = offset + 1;
        // For info below 15 the length is the nibble itself. Otherwise an integer object follows,
        // 0x1n with 1 << n bytes and n from 0 to 3. For example, 5F 11 01 2C is an ASCII string of
        // 0x012C = 300 bytes.
        auto readCount = [&]() -> bool {
            if (info != 0x0F) {
                o.count = info;
                return true;
            }
            if (pos >= end || (b_[pos] >> 4) != 0x1 || (b_[pos] & 0x0F) > 3)
                return malformed(error_, "An object has an invalid length.");
            unsigned width = 1u << (b_[pos] & 0x0F);
            // pos < end was checked just above, so end - pos - 1 cannot wrap.
            if (end - pos - 1 < width) return malformed(error_, "An object is truncated.");
            o.count = readBigEndian(b_.data() + pos + 1, width);
            pos += 1 + width;
            return true;
        };
        // Requires units * unitSize bytes between pos and the offset table, and records that as
        // the payload size. The division keeps a huge count from overflowing the product.
        auto fits = [&](std::uint64_t units, std::uint64_t unitSize) -> bool {
            if (units > (end - pos) / unitSize) return malformed(error_, "An object is truncated.");
            o.size = units * unitSize;
            return true;
        };
        // Every node pays this cost, so even empty containers and scalars count toward the weight
        // limit.
        constexpr std::uint64_t kNodeCost = 64;  // roughly what one parsed node costs in memory
        switch (o.type) {
            // Of type 0, only 0x08 (false) and 0x09 (true) are accepted; null and fill markers are
            // refused.
            case 0x0:
                if (info != 0x8 && info != 0x9)
                    return malformed(error_, "An object has an unsupported type.");
                o.count = 0;
                break;
            // info is log2 of the width, so info 0 to 4 gives 1 to 16 bytes.
            case 0x1:  // integers of 1, 2, 4, 8 or 16 bytes
                if (info > 4 || !fits(1, std::uint64_t{1} << info)) return false;
                o.count = 0;
                break;
            case 0x2:  // reals of 4 or 8 bytes
                if ((info != 2 && info != 3) || !fits(1, std::uint64_t{1} << info)) return false;
                o.count = 0;
                break;
            // A date is marker 0x33 followed by an 8-byte double.
            case 0x3:
                if (info != 3 || !fits(1, 8)) return false;
                o.count = 0;
                break;
            case 0x4:  // data
            case 0x5:  // ASCII string
                if (!readCount() || !fits(o.count, 1)) return false;
                o.ownWeight = o.size;
                o.count = 0;
                break;
            case 0x6:  // UTF-16 string: up to 3 UTF-8 bytes per unit once converted
                if (!readCount() || !fits(o.count, 2)) return false;
                // The weight is the converted size rather than the 2 bytes per unit stored in the
                // file, so a UTF-16 string of 1,000 units weighs 3,000.
                o.ownWeight = o.count * 3;
                o.count = 0;
                break;
            // info + 1 gives UID widths of 1, 2, 4 or 8 bytes.
            case 0x8:  // keyed-archive UID
                if ((info != 0 && info != 1 && info != 3 && info != 7) || !fits(1, info + 1))
                    return false;
                o.count = 0;
                break;
            case 0xA:
                // An array holds `count` references of refSize bytes each. It has no own payload
                // weight beyond the node cost.
                if (!readCount() || !fits(o.count, refSize_)) return false;
                break;
            case 0xD:
                // A dictionary stores count key references followed by count value references. The
                // guard keeps count * 2 from overflowing before fits multiplies again.
                if (!readCount() || o.count > std::numeric_limits<std::uint64_t>::max() / 2 ||
                    !fits(o.count * 2, refSize_))
                    return false;
                break;
            default:
                return malformed(error_, "An object has an unsupported type.");
        }
        // This points past the marker and any length integer, at the payload or the first
        // reference.
        o.start = pos;
        o.ownWeight += kNodeCost;
        return true;
    }

    // decode's fits check covers every i below childCount, so this read stays inside the object.
    std::uint64_t childRef(const Object& o, std::uint64_t i) const {
        return readBigEndian(b_.data() + o.start + i * refSize_, refSize_);
    }
    // For a dictionary, keys and values both count as children, so walk visits both. Scalars have
    // none.
    std::uint64_t childCount(const Object& o) const {
        return o.type == 0xA ? o.count : o.type == 0xD ? o.count * 2 : 0;
    }

    // Iterative depth-first walk. An object is marked 1 while it is on the stack, and meeting it
    // again there means a cycle. A finished object (2) is not decoded again, but its recorded
    // height and weight are added again each time it is referenced. For example, one 1 MB string
    // referenced 100 times weighs about 100 MB, which is what catches expansion bombs.
    bool walk(std::uint64_t top) {
        std::vector<Frame> stack;
        // The depth test comes after the push, so the stack size is the nesting level of the new
        // object, with the top object at level 1.
        auto push = [&](std::uint64_t index) -> bool {
            Frame f{index, {}};
            if (!decode(index, f.object)) return false;
            f.weight = f.object.ownWeight;
            state_[index] = 1;
            stack.push_back(f);
            if (stack.size() > static_cast<std::size_t>(kMaxPropertyListDepth))
                return malformed(error_, "The property list is nested too deeply.");
            return true;
        };
        if (!push(top)) return false;
        while (!stack.empty()) {
            // `f` refers into the vector. A push can reallocate it, so every path that pushes
            // continues at once without touching `f` again.
            Frame& f = stack.back();
            if (f.nextChild < childCount(f.object)) {
                std::uint64_t i = f.nextChild++;
                std::uint64_t child = childRef(f.object, i);
                if (child >= count_) return malformed(error_, "An object reference is invalid.");
                // The first `count` references of a dictionary are its keys. They are checked each
                // time they are referenced, even when already finished, and then walked like any
                // other child.
                if (f.object.type == 0xD && i < f.object.count && !isKey(child)) return false;
                if (state_[child] == 1)
                    return malformed(error_, "The property list refers to itself.");
                if (state_[child] == 2) {
                    absorb(f, height_[child], weight_[child]);
                    if (f.weight > weightLimit_) return tooLarge();
                    continue;
                }
                if (!push(child)) return false;
                continue;
            }
            // All children are done: record the results for later shared references, then fold
            // them into the parent, if there is one.
            state_[f.index] = 2;
            height_[f.index] = f.height;
            weight_[f.index] = f.weight;
            std::uint64_t h = f.height, w = f.weight;
            stack.pop_back();
            if (!stack.empty()) {
                absorb(stack.back(), h, w);
                if (stack.back().weight > weightLimit_) return tooLarge();
            }
        }
        return true;
    }

    // The parent's height becomes at least one more than the child's; for example, a leaf child of
    // height 1 makes its parent at least 2.
    static void absorb(Frame& parent, std::uint64_t childHeight, std::uint64_t childWeight) {
        parent.height = std::max(parent.height, childHeight + 1);
        // Saturates instead of wrapping: weights are compared against a limit only.
        parent.weight = parent.weight > std::numeric_limits<std::uint64_t>::max() - childWeight
                            ? std::numeric_limits<std::uint64_t>::max()
                            : parent.weight + childWeight;
    }

    // Keys must be strings without NUL characters: libplist 2.2 aborts on reading such a key.
    bool isKey(std::uint64_t index) {
        // The key is decoded again; decode repeats the bounds checks, so the scan below stays
        // within the payload.
        Object o;
        if (!decode(index, o)) return false;
        if (o.type != 0x5 && o.type != 0x6)
            return malformed(error_, "A dictionary key is not a string.");
        const std::uint8_t* p = b_.data() + o.start;
        // For UTF-16, a NUL is a code unit whose two bytes are both zero. The payload size is even
        // (count * 2), so p[i + 1] always exists.
        for (std::uint64_t i = 0; i < o.size; i += (o.type == 0x6 ? 2 : 1)) {
            if (p[i] == 0 && (o.type == 0x5 || p[i + 1] == 0))
                return malformed(error_, "A dictionary key contains a NUL character.");
        }
        return true;
    }

    // A separate TooLarge code lets callers tell an oversized but well-formed list from a
    // malformed one.
    bool tooLarge() {
        return fail(error_, PropertyListError::TooLarge, "The property list is too large to read.",
                    "Its shared references expand beyond a safe size.");
    }

    std::span<const std::uint8_t> b_;
    LVError* error_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    // The object count from the trailer, and the length of the per-object vectors below.
    std::uint64_t count_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::uint64_t weightLimit_ = 0;
    std::vector<std::uint8_t> state_;  // 0 unseen, 1 on the current path, 2 finished
    // height_ and weight_ hold meaningful values only for objects whose state is 2.
    std::vector<std::uint64_t> height_;
    std::vector<std::uint64_t> weight_;
};

// ---- XML nesting check -------------------------------------------------------------------------

// The deepest element nesting of an XML text, counting every element (not only containers) so
// that anything libplist's recursive parser descends into is counted. Comments, CDATA, processing
// instructions and declarations do not nest.
std::size_t xmlNestingDepth(std::string_view x) {
    // Only '<' starts anything; text between tags is skipped by the find.
    std::size_t depth = 0, deepest = 0;
    std::size_t i = 0;
    // Moves past the next terminator. When there is none, the scan stops at the end, so an
    // unclosed comment ends the count.
    auto skipPast = [&](std::string_view terminator) {
        std::size_t p = x.find(terminator, i);
        i = p == std::string_view::npos ? x.size() : p + terminator.size();
    };
    // For example, "<plist><dict><key>a</key></dict></plist>" reaches plist 1, dict 2 and key 3,
    // giving 3.
    while ((i = x.find('<', i)) != std::string_view::npos) {
        std::string_view rest = x.substr(i);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            skipPast(">");
        } else if (rest.starts_with("</")) {
            // A stray closing tag cannot drive the depth below zero.
            if (depth > 0) --depth;
            skipPast(">");
        } else {
            // An opening tag runs to the next '>'. A self-closing tag such as <true/> does not
            // nest, so it does not raise the depth.
            std::size_t close = x.find('>', i);
            // An opening tag without a closing '>' ends the scan with the depth found so far.
            if (close == std::string_view::npos) break;
            // close > i always holds here, because x[i] is '<', so close - 1 is a valid index.
            if (x[close - 1] != '/') deepest = std::max(deepest, ++depth);
            i = close + 1;
        }
    }
    return deepest;
}

// ---- libplist nodes to values ------------------------------------------------------------------

constexpr std::size_t kDateObjectOffset = sizeof kBinaryMagic;

// libplist 2.2 passes dates through 32-bit seconds and microseconds, which cannot hold dates
// before 1933 or after 2069 and rounds the rest. A one-object binary plist carries the full
// double both ways.
std::optional<double> dateSeconds(plist_t node) {
    // Serializes the single node as binary. The top object is expected right after the signature
    // as marker 0x33, and the 8 bytes that follow are taken as the double's bit pattern.
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    std::optional<double> result;
    // The date object needs 9 bytes after the 8-byte signature. Any other layout gives nullopt,
    // and toValue then reports the date as unreadable.
    if (bin && length >= kDateObjectOffset + 9 &&
        static_cast<std::uint8_t>(bin[kDateObjectOffset]) == 0x33) {
        std::uint64_t raw =
            readBigEndian(reinterpret_cast<const std::uint8_t*>(bin) + kDateObjectOffset + 1, 8);
        double seconds;
        // memcpy reinterprets the bits without an aliasing cast; the big-endian read has already
        // put them in host order.
        std::memcpy(&seconds, &raw, sizeof seconds);
        result = seconds;
    }
    if (bin) plist_to_bin_free(bin);
    return result;
}

// Builds a 50-byte binary list: the signature, the date at 8 to 16, a one-byte offset table at 17
// holding 8, and the trailer from 18. The trailer's count and table offset fit in their low bytes
// (t[15], t[31]), and the top object stays 0. Returns null if libplist refuses the bytes.
plist_t makeDate(double seconds) {
    std::uint8_t b[sizeof kBinaryMagic + 9 + 1 + kTrailerSize] = {};
    std::memcpy(b, kBinaryMagic, sizeof kBinaryMagic);
    b[8] = 0x33;
    std::uint64_t raw;
    std::memcpy(&raw, &seconds, sizeof raw);
    // The double is stored big-endian, most significant byte first, as binary lists require.
    for (int i = 0; i < 8; ++i) b[9 + i] = static_cast<std::uint8_t>(raw >> (56 - 8 * i));
    b[17] = 8;  // offset table: the one object starts after the signature
    std::uint8_t* t = b + 18;
    t[6] = 1;    // offset width
    t[7] = 1;    // reference width
    t[15] = 1;   // one object, the top object is object 0
    t[31] = 17;  // where the offset table starts
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(b), sizeof b, &node);
    return node;
}

// Converts a libplist tree recursively. The depth bound is a second guard alongside the checks
// made before parsing. On failure it returns false with the error filled, and `out` is then not to
// be used.
bool toValue(plist_t node, int depth, Value& out, LVError* error) {
    if (depth > kMaxPropertyListDepth)
        return malformed(error, "The property list is nested too deeply.");
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            out = Value(b != 0);
            return true;
        }
        case PLIST_UINT: {
            std::uint64_t v = 0;
            plist_get_uint_val(node, &v);
            // The 64 bits are kept as they are, so values above INT64_MAX become negative.
            // fromValue casts them back, so the bits survive a round trip.
            out = Value(static_cast<std::int64_t>(v));
            return true;
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            out = Value(d);
            return true;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            std::uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            // The stored length is used rather than strlen, and a null pointer yields an empty
            // string.
            out = Value(std::string(s ? s : "", s ? length : 0));
            return true;
        }
        case PLIST_DATE: {
            // Goes through dateSeconds to keep the full double rather than libplist's 32-bit
            // seconds and microseconds.
            std::optional<double> seconds = dateSeconds(node);
            if (!seconds) return malformed(error, "A date could not be read.");
            out = Value(Date{*seconds});
            return true;
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* p = plist_get_data_ptr(node, &length);
            const auto* u = reinterpret_cast<const std::uint8_t*>(p);
            out = Value(p ? Data(u, u + length) : Data());
            return true;
        }
        case PLIST_UID: {
            std::uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            // A UID becomes a dictionary with one "CF$UID" integer entry, the form keyed archives
            // use in XML.
            out = Value(Dictionary{{"CF$UID", Value(static_cast<std::int64_t>(uid))}});
            return true;
        }
        case PLIST_ARRAY: {
            Array array;
            // The reservation uses the size libplist reports.
            array.reserve(plist_array_get_size(node));
            // The iterator, not plist_array_get_item(): libplist 2.2 walks a list to find item i.
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            bool ok = true;
            // The loop ends when the iterator yields no child. The iterator is freed with
            // std::free on success and on failure alike.
            while (it) {
                plist_t child = nullptr;
                plist_array_next_item(node, it, &child);
                if (!child) break;
                Value item;
                ok = toValue(child, depth + 1, item, error);
                if (!ok) break;
                array.push_back(std::move(item));
            }
            std::free(it);
            if (!ok) return false;
            out = Value(std::move(array));
            return true;
        }
        case PLIST_DICT: {
            Dictionary dict;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            bool ok = true;
            while (it) {
                char* key = nullptr;
                plist_t child = nullptr;
                // Each key arrives as a freshly allocated string, freed on every pass after
                // dict.set has used it.
                plist_dict_next_item(node, it, &key, &child);
                if (!key) break;
                Value item;
                // A key without a value ends the conversion with false.
                ok = child && toValue(child, depth + 1, item, error);
                if (ok) dict.set(key, std::move(item));
                std::free(key);
                if (!ok) break;
            }
            std::free(it);
            if (!ok) return false;
            out = Value(std::move(dict));
            return true;
        }
        default:
            return malformed(error, "The property list holds a value of an unknown type.");
    }
}

// ---- values to libplist nodes ------------------------------------------------------------------

bool storableString(std::string_view s, LVError* error) {
    // plist_new_string receives c_str(), so an embedded NUL would silently cut the string short;
    // such strings are refused instead.
    if (s.find('\0') != std::string_view::npos)
        return fail(error, PropertyListError::NotRepresentable,
                    "The value can’t be saved as a property list.",
                    "A string contains a NUL byte.");
    if (!isValidUtf8(s))
        return fail(error, PropertyListError::NotRepresentable,
                    "The value can’t be saved as a property list.", "A string is not valid UTF-8.");
    return true;
}

// XML lists write dates as "yyyy-MM-ddTHH:mm:ssZ"; libplist writes an empty element for years past
// 9999 or non-finite values and a year of five digits that reads back as another date, so such
// dates are refused rather than written wrong. Seconds since 2001 of 0001-01-01 and 9999-12-31.
constexpr double kFirstXmlDate = -63113904000.0;
// Both range checks use `< kLastXmlDate + 1`, so fractions within the last second of 9999 still
// pass. NaN fails, because every comparison with NaN is false.
constexpr double kLastXmlDate = 252423993599.0;

// Returns an owning node, or null with the error filled. Children are released into a parent only
// after they succeed, so on failure the partly built parent is freed by its PlistPtr.
PlistPtr fromValue(const Value& v, PropertyListFormat format, int depth, LVError* error) {
    if (depth > kMaxPropertyListDepth) {
        fail(error, PropertyListError::NotRepresentable,
             "The value can’t be saved as a property list.", "It is nested too deeply.");
        return nullptr;
    }
    switch (v.type()) {
        case Value::Type::Null:
            fail(error, PropertyListError::NotRepresentable,
                 "The value can’t be saved as a property list.", "Property lists have no null.");
            return nullptr;
        case Value::Type::Bool:
            return PlistPtr(plist_new_bool(*v.boolValue() ? 1 : 0));
        case Value::Type::Integer:
            // Eight-byte integers are signed in both formats; libplist writes the bits as given.
            return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(*v.toInteger())));
        case Value::Type::Real:
            return PlistPtr(plist_new_real(*v.toReal()));
        case Value::Type::String:
            if (!storableString(*v.string(), error)) return nullptr;
            // c_str() is safe here only because storableString has ruled out a NUL.
            return PlistPtr(plist_new_string(v.string()->c_str()));
        case Value::Type::Date: {
            const double seconds = v.date()->secondsSinceReference;
            // The range applies only to XML. Binary lists go straight to makeDate, which carries
            // any double that libplist accepts.
            if (format == PropertyListFormat::Xml &&
                !(seconds >= kFirstXmlDate && seconds < kLastXmlDate + 1)) {
                fail(error, PropertyListError::NotRepresentable,
                     "The value can’t be saved as a property list.",
                     "A date lies outside the years 1 to 9999.");
                return nullptr;
            }
            PlistPtr node(makeDate(seconds));
            if (!node)
                fail(error, PropertyListError::NotRepresentable,
                     "The value can’t be saved as a property list.", "A date is invalid.");
            return node;
        }
        case Value::Type::Data: {
            const Data& d = *v.data();
            return PlistPtr(plist_new_data(reinterpret_cast<const char*>(d.data()), d.size()));
        }
        case Value::Type::Array: {
            PlistPtr array(plist_new_array());
            for (const Value& item : *v.array()) {
                PlistPtr child = fromValue(item, format, depth + 1, error);
                if (!child) return nullptr;
                // The parent takes ownership of the child, so the child is released rather than
                // freed.
                plist_array_append_item(array.get(), child.release());
            }
            return array;
        }
        case Value::Type::Dictionary: {
            PlistPtr dict(plist_new_dict());
            // Keys are written in the dictionary's order, and each key must pass the same NUL and
            // UTF-8 test as string values.
            for (const auto& [key, item] : *v.dictionary()) {
                if (!storableString(key, error)) return nullptr;
                PlistPtr child = fromValue(item, format, depth + 1, error);
                if (!child) return nullptr;
                plist_dict_set_item(dict.get(), key.c_str(), child.release());
            }
            return dict;
        }
    }
    // Reached only for a type outside the cases above, and then without filling `error`.
    return nullptr;
}

}  // namespace

std::optional<Value> PropertyList::parse(std::span<const std::uint8_t> bytes, LVError* error,
                                         PropertyListFormat* format) {
    // libplist takes 32-bit lengths, so anything that could not be passed as one is refused before
    // any work is done.
    if (bytes.size() >= std::numeric_limits<std::uint32_t>::max()) {
        fail(error, PropertyListError::TooLarge, "The property list is too large to read.");
        return std::nullopt;
    }
    // Binary is chosen only by the signature. Everything else is treated as XML, including short
    // inputs.
    const bool binary = bytes.size() >= sizeof kBinaryMagic &&
                        std::memcmp(bytes.data(), kBinaryMagic, sizeof kBinaryMagic) == 0;
    PlistPtr root;
    if (binary) {
        // The structural check always runs before libplist sees binary bytes. It rejects the
        // nesting, expansion and key cases that libplist would not survive.
        if (!BinaryChecker(bytes, error).check()) return std::nullopt;
        plist_t node = nullptr;
        plist_from_bin(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::uint32_t>(bytes.size()), &node);
        root.reset(node);
    } else {
        // A NUL-terminated copy: the XML parser must never read past the end of our buffer.
        std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // A cheap test that turns non-plist text into a clear error before the nesting scan and
        // the XML parser run.
        if (text.find("<plist") == std::string::npos) {
            malformed(error, "The data is neither an XML nor a binary property list.");
            return std::nullopt;
        }
        // The element wrapping <plist> counts as one level.
        if (xmlNestingDepth(text) > static_cast<std::size_t>(kMaxPropertyListDepth)) {
            malformed(error, "The property list is nested too deeply.");
            return std::nullopt;
        }
        plist_t node = nullptr;
        plist_from_xml(text.c_str(), static_cast<std::uint32_t>(text.size()), &node);
        root.reset(node);
    }
    // libplist reports failure only by leaving the node null, so the error here is generic.
    if (!root) {
        malformed(error, binary ? "libplist refused the binary property list."
                                : "libplist refused the XML property list.");
        return std::nullopt;
    }
    Value value;
    if (!toValue(root.get(), 0, value, error)) return std::nullopt;
    // The format is stored only on success; on failure `*format` is left untouched.
    if (format) *format = binary ? PropertyListFormat::Binary : PropertyListFormat::Xml;
    return value;
}

std::optional<Value> PropertyList::readFile(const std::filesystem::path& path, LVError* error,
                                            PropertyListFormat* format) {
    LVError fileError;
    // The read limit is one below parse's size bound, so every file that is read passes parse's
    // size test.
    auto bytes = readFileContents(path, &fileError, std::numeric_limits<std::uint32_t>::max() - 1);
    if (!bytes) {
        // File errors are reported with the Io code, keeping the reader's description and reason.
        fail(error, PropertyListError::Io, std::move(fileError.description),
             std::move(fileError.failureReason));
        return std::nullopt;
    }
    auto value = parse(*bytes, error, format);
    // On a parse failure, the description is replaced by one that names the file, while the reason
    // from parse is kept.
    if (!value && error)
        error->description =
            "The file “" + path.filename().string() + "” isn’t a valid property list.";
    return value;
}

std::optional<Data> PropertyList::serialize(const Value& value, PropertyListFormat format,
                                            LVError* error) {
    // fromValue has already filled `error` when it returns null.
    PlistPtr root = fromValue(value, format, 0, error);
    if (!root) return std::nullopt;
    char* out = nullptr;
    std::uint32_t length = 0;
    if (format == PropertyListFormat::Binary)
        plist_to_bin(root.get(), &out, &length);
    else
        plist_to_xml(root.get(), &out, &length);
    // libplist signals a failed write only through a null buffer.
    if (!out) {
        fail(error, PropertyListError::NotRepresentable,
             "The value can’t be saved as a property list.");
        return std::nullopt;
    }
    const auto* u = reinterpret_cast<const std::uint8_t*>(out);
    // The bytes are copied into Data before the buffer is freed with the free function that
    // matches the format.
    Data data(u, u + length);
    if (format == PropertyListFormat::Binary)
        plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    return data;
}

namespace {

std::string childPath(const std::string& path, std::string_view key) {
    // Joins with " › ". For example, "" and "item 1" give "item 1", and "item 1" and "name" give
    // "item 1 › name".
    return path.empty() ? std::string(key) : path + " › " + std::string(key);
}

// nullopt: leave the value out.
std::optional<Value> storable(const Value& v, PropertyListFormat format, int depth,
                              const std::string& path, std::vector<std::string>* notes) {
    // Each note is prefixed by the path, or by "the value" at the top level. Nothing is collected
    // when `notes` is null.
    const auto note = [&](const std::string& what) {
        if (notes) notes->push_back((path.empty() ? std::string("the value") : path) + ": " + what);
    };
    // The same depth bound as fromValue. Anything deeper is dropped together with its subtree.
    if (depth > kMaxPropertyListDepth) {
        note("nested too deeply, left out");
        return std::nullopt;
    }
    switch (v.type()) {
        case Value::Type::Null:
            note("no value, left out");
            return std::nullopt;
        case Value::Type::String: {
            const std::string& s = *v.string();
            const bool nul = s.find('\0') != std::string::npos;
            // Strings that serialize would refuse become data holding the same bytes, so their
            // content survives.
            if (!nul && isValidUtf8(s)) return v;
            note(nul ? "text holding a NUL byte, kept as data"
                     : "text that is not UTF-8, kept as data");
            return Value(Data(s.begin(), s.end()));
        }
        case Value::Type::Date: {
            const double seconds = v.date()->secondsSinceReference;
            // The XML range test comes first, so in XML an infinite or NaN date gets the range
            // note. In binary, only the finite test below applies.
            if (format == PropertyListFormat::Xml &&
                !(seconds >= kFirstXmlDate && seconds < kLastXmlDate + 1)) {
                note("a date outside the years 1 to 9999, left out");
                return std::nullopt;
            }
            if (!std::isfinite(seconds)) {
                note("an invalid date, left out");
                return std::nullopt;
            }
            return v;
        }
        case Value::Type::Array: {
            Array out;
            const Array& a = *v.array();
            out.reserve(a.size());
            // Left-out items shift the ones after them, but notes keep the original one-based
            // position: dropping item 2 of 3 still reports any problem in the last one as "item
            // 3".
            for (std::size_t i = 0; i < a.size(); ++i)
                if (auto item = storable(a[i], format, depth + 1,
                                         childPath(path, "item " + std::to_string(i + 1)), notes))
                    out.push_back(std::move(*item));
            return Value(std::move(out));
        }
        case Value::Type::Dictionary: {
            Dictionary out;
            for (const auto& [key, item] : *v.dictionary()) {
                // A bad key drops its value too, and the note carries the parent's path, since the
                // key cannot be shown.
                if (key.find('\0') != std::string::npos || !isValidUtf8(key)) {
                    note("a key that is not UTF-8 text, left out");
                    continue;
                }
                if (auto stored = storable(item, format, depth + 1, childPath(path, key), notes))
                    out.set(key, std::move(*stored));
            }
            return Value(std::move(out));
        }
        default:
            // Booleans, integers, reals and data are kept as they are.
            return v;
    }
}

}  // namespace

// When the top value itself is left out, because it is null or too deep, the result is an empty
// dictionary.
Value PropertyList::storableCopy(const Value& value, PropertyListFormat format,
                                 std::vector<std::string>* notes) {
    return storable(value, format, 0, {}, notes).value_or(Value(Dictionary()));
}

// Serializing comes first, so nothing is written when the value cannot be stored. Write errors
// from writeFileAtomically are reported with the Io code.
bool PropertyList::writeFile(const Value& value, const std::filesystem::path& path,
                             PropertyListFormat format, LVError* error) {
    auto data = serialize(value, format, error);
    if (!data) return false;
    LVError fileError;
    if (!writeFileAtomically(path, *data, &fileError))
        return fail(error, PropertyListError::Io, std::move(fileError.description),
                    std::move(fileError.failureReason));
    return true;
}

}  // namespace lvp
