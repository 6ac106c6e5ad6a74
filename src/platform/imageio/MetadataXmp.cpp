// XMP packets through exiv2's toolkit, with the repair of packets it refuses.
#include "platform/imageio/MetadataXmp.hpp"

#include <exiv2/exiv2.hpp>

#include <memory>
#include <set>
#include <vector>

#include "platform/imageio/MetadataReader.hpp"

namespace lvp::imageio {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Any byte at or above 0x80 is accepted, so UTF-8 names pass without being decoded.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '.' || c == '-' || static_cast<unsigned char>(c) >= 0x80;
}

// Rejects empty names and names starting with a digit, '-' or '.'. For example "2x" fails and
// "dc:title" passes. It does not check where a colon sits.
bool isXmlName(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.')
        return false;
    for (char c : name)
        if (!isNameChar(c)) return false;
    return true;
}

// One tag of the packet: its raw name and where it ends.
struct Tag {
    std::string name;
    bool closing = false, selfClosing = false;
    std::size_t end = 0;                                          // one past '>'
    // Each pair gives offsets into the whole packet, not into the tag. A span covers the
    // attribute's name, '=' and quoted value. The pairs match attributeNames by index.
    std::vector<std::pair<std::size_t, std::size_t>> attributes;  // [start, end) of each
    std::vector<std::string> attributeNames;
};

// The tag starting at `at` ('<'); nullopt when the text ends inside it.
std::optional<Tag> readTag(std::string_view s, std::size_t at) {
    Tag t;
    std::size_t i = at + 1;
    // The comma operator marks the tag as closing and steps past its '/' in one statement.
    if (i < s.size() && s[i] == '/') t.closing = true, ++i;
    const std::size_t nameStart = i;
    while (i < s.size() && !isSpace(s[i]) && s[i] != '>') ++i;
    t.name = std::string(s.substr(nameStart, i - nameStart));
    // In "<x/>" the name scan stops at '>' with the slash attached. The slash is removed here and
    // the tag is marked self-closing.
    if (!t.name.empty() && t.name.back() == '/') t.name.pop_back(), t.selfClosing = true;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i >= s.size()) return std::nullopt;
        if (s[i] == '>') {
            t.end = i + 1;
            return t;
        }
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>') {
            t.selfClosing = true;
            t.end = i + 2;
            return t;
        }
        const std::size_t start = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != '=' && s[i] != '>') ++i;
        std::string name(s.substr(start, i - start));
        while (i < s.size() && isSpace(s[i])) ++i;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && isSpace(s[i])) ++i;
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                // Searches for the same quote character, so a '>' or a space inside a quoted value
                // does not end the tag.
                const std::size_t close = s.find(s[i], i + 1);
                if (close == std::string_view::npos) return std::nullopt;
                i = close + 1;
            }
        }
        // Makes sure each pass of the attribute loop moves forward, so the loop cannot stall on
        // one position.
        if (i == start) ++i;  // a stray character: step over it
        t.attributes.emplace_back(start, i);
        t.attributeNames.push_back(std::move(name));
    }
    // Reached when the text runs out inside the tag, after an attribute.
    return std::nullopt;
}

// Where the element opened by `tag` (at `at`) ends: past its end tag, counting nested elements
// of the same name; npos when it never does.
std::size_t elementEnd(std::string_view s, const Tag& tag) {
    if (tag.selfClosing) return tag.end;
    int depth = 1;
    for (std::size_t i = tag.end; i < s.size();) {
        const std::size_t lt = s.find('<', i);
        if (lt == std::string_view::npos) return std::string_view::npos;
        // Skips comments so that tags written inside them do not change the depth.
        if (s.compare(lt, 4, "<!--") == 0) {
            const std::size_t e = s.find("-->", lt);
            if (e == std::string_view::npos) return e;
            i = e + 3;
            continue;
        }
        const std::optional<Tag> t = readTag(s, lt);
        if (!t) return std::string_view::npos;
        // Only non-self-closing tags with the same name move the depth. For "<a><a></a></a>" the
        // depth goes 1, 2, 1, 0, and the function returns the end of the outer "</a>".
        if (t->name == tag.name && !t->selfClosing) depth += t->closing ? -1 : 1;
        if (depth == 0) return t->end;
        i = t->end;
    }
    return std::string_view::npos;
}

// Counts prefixed names as properties but leaves out namespace declarations and rdf: or xml:
// attributes. For example "dc:format" counts, while "rdf:about" and an unprefixed "about" do not.
bool isPropertyAttribute(std::string_view name) {
    return !name.starts_with("xmlns") && !name.starts_with("rdf:") && !name.starts_with("xml:") &&
           name.find(':') != std::string_view::npos;
}

}  // namespace

// Copies the packet to `out`, dropping each repeated property and each child element whose name is
// not valid XML. It returns nullopt when the packet cannot be scanned or when nothing was dropped.
std::optional<std::string> repairedXmpPacket(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool changed = false;
    // What an open element's children are: top-level properties share one set (a property may be
    // written once per packet, whichever rdf:Description holds it), a struct's fields their own.
    struct Open {
        std::string name;
        std::set<std::string>* properties = nullptr;  // for rdf:Description: its children's
    };
    std::set<std::string> topLevel;
    // The sets live behind unique_ptr, so the pointers kept in `open` stay valid while the vector
    // grows.
    std::vector<std::unique_ptr<std::set<std::string>>> structs;
    std::vector<Open> open;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t lt = s.find('<', i);
        if (lt == std::string_view::npos) break;
        out.append(s.substr(i, lt - i));
        // "<!--" and "<![CDATA[" are tried before the bare "<!". Otherwise a comment or CDATA
        // section would end at its first '>'.
        for (std::string_view opener : {"<?", "<!--", "<![CDATA[", "<!"}) {
            if (s.compare(lt, opener.size(), opener) != 0) continue;
            const std::string_view closer = opener == "<?"     ? "?>"
                                            : opener == "<!--" ? "-->"
                                            : opener == "<!"   ? ">"
                                                               : "]]>";
            const std::size_t e = s.find(closer, lt + opener.size());
            if (e == std::string_view::npos) return std::nullopt;
            out.append(s.substr(lt, e + closer.size() - lt));
            i = e + closer.size();
            // Leaves the tag handling below and resumes scanning at `i`.
            goto next;
        }
        {
            const std::optional<Tag> tag = readTag(s, lt);
            if (!tag) return std::nullopt;
            if (tag->closing) {
                // A closing tag pops only when it matches the innermost open element. A mismatched
                // closer is still copied but leaves the stack unchanged.
                if (!open.empty() && open.back().name == tag->name) open.pop_back();
                out.append(s.substr(lt, tag->end - lt));
                i = tag->end;
                continue;
            }
            std::set<std::string>* siblings =
                !open.empty() ? open.back().properties : nullptr;  // set when a property
            // `insert` returns false for a name this set has already seen, which marks a second
            // copy.
            if (siblings && (!isXmlName(tag->name) || !siblings->insert(tag->name).second)) {
                // A second copy of a property, or no XML: left out with what it holds.
                const std::size_t end =
                    isXmlName(tag->name)
                        ? elementEnd(s, *tag)
                        : s.find("</" + tag->name + ">", tag->end) + tag->name.size() + 3;
                if (end == std::string_view::npos || end < tag->end) return std::nullopt;
                changed = true;
                i = end;
                continue;
            }
            if (tag->name == "rdf:Description") {
                std::set<std::string>* children;
                // A description directly under rdf:RDF shares `topLevel` with every other one. A
                // nested description, which is a struct value, gets a fresh set.
                if (!open.empty() && open.back().name == "rdf:RDF") {
                    children = &topLevel;
                } else {
                    structs.push_back(std::make_unique<std::set<std::string>>());
                    children = structs.back().get();
                }
                // Properties written as attributes: the later copies go too.
                std::string rewritten(s.substr(lt, tag->end - lt));
                std::size_t cut = 0;
                std::string kept;
                std::size_t from = lt;
                for (std::size_t a = 0; a < tag->attributes.size(); ++a) {
                    const std::string& name = tag->attributeNames[a];
                    // The first use of a name is kept, whether it came as an element or an
                    // attribute. Later copies are removed while the text before them is kept, so
                    // `<rdf:Description dc:a="1">` can become `<rdf:Description >`.
                    if (!isPropertyAttribute(name) || children->insert(name).second) continue;
                    kept.append(s.substr(from, tag->attributes[a].first - from));
                    from = tag->attributes[a].second;
                    ++cut;
                }
                if (cut) {
                    kept.append(s.substr(from, tag->end - from));
                    rewritten = std::move(kept);
                    changed = true;
                }
                out += rewritten;
                if (!tag->selfClosing) open.push_back({tag->name, children});
            } else {
                out.append(s.substr(lt, tag->end - lt));
                // A property's own value holds no properties (its rdf:Description has its own).
                if (!tag->selfClosing) open.push_back({tag->name, nullptr});
            }
            i = tag->end;
        }
    next:;
    }
    out.append(s.substr(std::min(i, s.size())));
    // Returning nothing when nothing changed stops the caller from decoding the same text a second
    // time.
    if (!changed) return std::nullopt;
    return out;
}

// Walks the JPEG segments after the SOI marker, looking for an APP1 segment whose payload begins
// with the extended-XMP namespace.
bool jpegHasXmpExtension(std::span<const std::uint8_t> file) {
    static constexpr std::string_view kExtension = "http://ns.adobe.com/xmp/extension/";
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return false;
    std::size_t i = 2;
    // Requires four bytes for the marker and the length, and requires each segment to start with
    // 0xFF. A run of 0xFF fill bytes is stepped over one byte at a time.
    while (file.size() - i >= 4 && file[i] == 0xFF) {
        const std::uint8_t marker = file[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) break;  // the scan: no more metadata
        // The big-endian length counts its own two bytes. A length of 16 gives a 14-byte payload,
        // and the next marker is read at i + 18.
        const std::size_t length = std::size_t(file[i + 2]) << 8 | file[i + 3];
        // Stops when the segment would run past the end of the buffer.
        if (length < 2 || length > file.size() - i - 2) break;
        const std::string_view payload(reinterpret_cast<const char*>(file.data() + i + 4),
                                       length - 2);
        if (marker == 0xE1 && payload.substr(0, kExtension.size()) == kExtension) return true;
        i += 2 + length;
    }
    return false;
}

bool decodeXmpPacket(std::string_view packet, Exiv2::XmpData& xmp) {
    while (!packet.empty() && packet.back() == '\0') packet.remove_suffix(1);
    xmp.clear();
    // An empty packet counts as success and leaves `xmp` empty.
    if (packet.empty()) return true;
    try {
        // The toolkit lock is held across the first decode and the retry.
        const auto lock = lockXmpToolkit();
        if (Exiv2::XmpParser::decode(xmp, std::string(packet)) == 0) return true;
        // A failed first decode may have left partial data, so `xmp` is cleared before the
        // repaired packet is tried.
        xmp.clear();
        if (const std::optional<std::string> repaired = repairedXmpPacket(packet))
            if (Exiv2::XmpParser::decode(xmp, *repaired) == 0) return true;
    } catch (const std::exception&) {
    }
    // Every failure path, including a thrown exception, ends here with `xmp` empty.
    xmp.clear();
    return false;
}

}  // namespace lvp::imageio
