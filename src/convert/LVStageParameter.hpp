// The parameter description table of a stage kind: each parameter declared once.
//
// A stage kind lists its parameters in one LVParameterTable (property name, value type, archive
// key, default, limits, flags). Everything generic about a stage walks that table: archiving
// (`dictionaryRepresentation`), reading (`readDictionary:` and its missing-key rules),
// copying, equality, hashing, reset, limits, key-value access and the observation key paths.
// Kinds add typed accessors over the table and their pixel work, nothing else.
//
// The table also says what every face needs to present a parameter: its label and unit, the
// modes of an integer mode or a switch (each mode's value name, title and the fields it uses;
// a field named by the modes of some parameter is in use only while that parameter is in use and
// in one of those modes), and an editor hint. The editors, `lumivorant actions` and --action
// read these; nothing is restated beside the table.
//
// In-memory forms (what LVConvertStage::parameter() returns), by type:
//   Boolean        Value bool
//   Int32, Int64   Value integer (Int32 clamped to 32 bits)
//   UInt64         Value integer, never negative
//   Real           Value real (finite)
//   IntegerAsReal  Value integer; archived as a real, read back truncated towards zero
//   String         Value string, or null when absent (absent strings are not archived)
//   Date           Value date; archived as a real: seconds since 1970-01-01 00:00:00 UTC
//   Color          Value dictionary {"colorSpace": string, "components": [reals, alpha last]};
//                  archived as data holding a binary property list of that dictionary
//   PointArray     Value array of [x, y] real pairs; archived as data holding a binary property
//                  list array of strings "{x, y}"
//   Array          Value array (strings, token dictionaries), archived as it is; null when absent
//   Data           Value data, or null when absent (absent data is not archived)
//   FilePath        Value string (the file's path), or null; archived as data holding a binary
//                  property list {"path": string}; a string entry (path or file URL) reads too
//
// Threads: tables are immutable after construction and may be read from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value/Value.hpp"

enum class LVParameterType : std::uint8_t {
    Boolean,
    Int32,
    Int64,
    UInt64,
    Real,
    IntegerAsReal,
    String,
    Date,
    Color,
    PointArray,
    Array,
    Data,
    FilePath,
};

// What a key missing from an archive reads as.
enum class LVMissingKey : std::uint8_t {
    ReadsZero,     // 0, false, the epoch, or absent: the general rule
    KeepsDefault,  // the value the stage was created with (colours, curves, font family)
};

namespace LVParameterFlag {
inline constexpr unsigned kArchived = 1u << 0;       // written and read by the archive
inline constexpr unsigned kAffectsOutput = 1u << 1;  // in keyPathsForObserver
inline constexpr unsigned kResettable = 1u << 2;     // restored by resetToDefaults
inline constexpr unsigned kResizesEditor = 1u << 3;  // in resizeKeyPathsForObserver
inline constexpr unsigned kDefault = kArchived | kAffectsOutput | kResettable;
}  // namespace LVParameterFlag

// How an editor shows a parameter where its type alone does not say.
enum class LVEditorHint : std::uint8_t {
    Automatic,      // by type: check box or pop-up of the modes, slider and field, text field, …
    Hidden,         // editor state only (folded groups): no control
    Position,       // a position mask: the 3 × 3 position control
    Suggestions,    // a number typed or picked from the suggested values
    FontFamily,     // the installed font families
    WatermarkText,  // literal text with metadata tokens
    Profile,        // the offered colour profiles of a profile kind
    Picture,        // a picture file: the picker, offering the pictures of `pictureFolder`
    Curve,          // edited by the kind's curves editor
};

// A field used by a mode, with the label it takes in that mode ("" keeps its own).
struct LVParameterUse {
    int index;
    std::string_view label = {};
};

// One value of a mode parameter: an integer mode ("long-edge") or one side of a switch (a
// boolean; value 0 or 1). `title` is the English editor label, "" for a switch shown as a check
// box; `name` is the command-line word, derived from the title (lower case, words joined by
// hyphens: "Long Edge" → "long-edge") unless given.
// `forms` are the short forms people type on the command line for this mode: "#" stands for a
// number given to each field the mode uses, in order, the rest is literal (any case): Scale's
// "#%" makes `scale:50%` the percent mode at 50, Rotate's "90" makes `rotate:90` (and
// `rotate=90`) the quarter turn to the right.
struct LVParameterMode {
    std::int64_t value = 0;
    std::string_view title;
    std::string name;
    std::vector<LVParameterUse> uses;
    std::vector<std::string_view> forms;

    LVParameterMode(std::int64_t value, std::string_view title,
                    std::vector<LVParameterUse> uses = {}, std::string_view name = {},
                    std::vector<std::string_view> forms = {});
    bool usesField(int index) const;
    // The numbers `text` gives the used fields when it is one of the forms (an empty vector for
    // a form without "#"); nullopt when it is none.
    std::optional<std::vector<double>> matchForm(std::string_view text) const;
};

// One parameter. Build with the factories and refine with the modifiers, e.g.
//   LVStageParameter::real(kGamma, "gamma", 2.2).limits(1.0, 4.4).label("Gamma")
struct LVStageParameter {
    int index = 0;                // the kind's enumerator; must equal the position in the table
    std::string_view name;        // property name (key-value access, observation)
    std::string_view archiveKey;  // archive key; the same as the name unless set
    LVParameterType type = LVParameterType::Real;
    lvp::Value defaultValue;                // the init value (in-memory form)
    std::optional<lvp::Value> resetValue;   // when resetToDefaults differs from init
    lvp::Value (*makeDefault)() = nullptr;  // a default computed at creation (e.g. "now")
    std::optional<double> minimum;  // limit operations; also the value a cleared field takes
    std::optional<double> maximum;
    std::string_view fallbackKey;  // read (as a path string) when the archive key is missing
    unsigned flags = LVParameterFlag::kDefault;
    LVMissingKey missingKey = LVMissingKey::ReadsZero;
    // Presentation (English; the faces localise). The texts are string literals.
    std::string_view labelText;             // "Long edge"
    std::string_view unitText;              // "pixels", "percent", "degrees"; "" for plain numbers
    std::vector<LVParameterMode> modeList;  // the modes of an integer mode or a switch
    LVEditorHint editorHint = LVEditorHint::Automatic;
    std::string_view pictureFolder;       // Picture: the resource folder offered ("Masks")
    std::vector<double> suggestedValues;  // Suggestions: the values offered, ascending

    static LVStageParameter boolean(int index, std::string_view name, bool value);
    static LVStageParameter int32(int index, std::string_view name, std::int32_t value);
    static LVStageParameter int64(int index, std::string_view name, std::int64_t value);
    static LVStageParameter uint64(int index, std::string_view name, std::uint64_t value);
    static LVStageParameter real(int index, std::string_view name, double value);
    static LVStageParameter integerAsReal(int index, std::string_view name, std::int64_t value);
    static LVStageParameter string(int index, std::string_view name,
                                   std::optional<std::string> value);
    static LVStageParameter date(int index, std::string_view name, lvp::Date value);
    static LVStageParameter color(int index, std::string_view name, lvp::Value value);
    static LVStageParameter pointArray(int index, std::string_view name, lvp::Value value);
    static LVStageParameter array(int index, std::string_view name, lvp::Value value);
    static LVStageParameter data(int index, std::string_view name, lvp::Value value);
    static LVStageParameter filePath(int index, std::string_view name,
                                     std::optional<std::string> path);

    LVStageParameter limits(double min, double max) const;
    LVStageParameter min(double min) const;
    LVStageParameter key(std::string_view archiveKey) const;
    LVStageParameter resetTo(lvp::Value value) const;
    LVStageParameter computedDefault(lvp::Value (*make)()) const;
    LVStageParameter keepsDefaultWhenMissing() const;
    LVStageParameter editorOnly() const;     // archived and compared, does not affect output
    LVStageParameter resizesEditor() const;  // editor-only and in resizeKeyPathsForObserver
    LVStageParameter alsoReads(std::string_view fallbackKey) const;
    LVStageParameter label(std::string_view text) const;
    LVStageParameter unit(std::string_view text) const;
    LVStageParameter modes(std::vector<LVParameterMode> modes) const;
    // A switch: the fields used while it is on, and those used while it is off.
    LVStageParameter whenOn(std::vector<LVParameterUse> uses) const;
    LVStageParameter whenOff(std::vector<LVParameterUse> uses) const;
    LVStageParameter hint(LVEditorHint hint) const;
    LVStageParameter pictures(std::string_view resourceFolder) const;  // hint Picture
    LVStageParameter suggests(std::vector<double> values) const;       // hint Suggestions

    bool has(unsigned flag) const { return (flags & flag) != 0; }
    bool isNumeric() const;
    bool isInteger() const;
    // Whether some mode of the parameter uses fields (so that changing it shows or hides them).
    bool governsFields() const;
    // The mode of an in-memory value, or of a command-line name; nullptr when none.
    const LVParameterMode* modeForValue(const lvp::Value& value) const;
    const LVParameterMode* modeNamed(std::string_view name) const;
    // The names of the modes, joined by ", " (for messages).
    std::string modeNames() const;
    std::string_view archiveName() const { return archiveKey.empty() ? name : archiveKey; }
    lvp::Value initialValue() const { return makeDefault ? makeDefault() : defaultValue; }
    lvp::Value valueForReset() const { return resetValue ? *resetValue : initialValue(); }

    // The in-memory form of `value` for this type, or nullopt when it cannot be one (wrong
    // type, non-finite real). Null is accepted for the types that can be absent.
    std::optional<lvp::Value> normalized(const lvp::Value& value) const;
    // The archive value of an in-memory value; null means "not written".
    lvp::Value archived(const lvp::Value& value) const;
    // The in-memory value read from an archive entry (nullptr when the key is missing).
    lvp::Value unarchived(const lvp::Value* entry) const;
    // The zero value of the missing-key rule.
    lvp::Value zeroValue() const;
};

// A kind's parameters in declaration order. Aborts at start-up when an entry's index does not
// match its position, two entries share a name, a mode names a field that is not there, two
// modes share a value or a name, or a short form belongs to two modes of the kind or has another
// count of "#" than its mode has fields (programming errors in a kind's table).
class LVParameterTable {
  public:
    LVParameterTable() = default;
    LVParameterTable(std::initializer_list<LVStageParameter> parameters);

    std::size_t size() const { return parameters_.size(); }
    bool empty() const { return parameters_.empty(); }
    const LVStageParameter& operator[](std::size_t i) const { return parameters_[i]; }
    auto begin() const { return parameters_.begin(); }
    auto end() const { return parameters_.end(); }
    // Index of the parameter with that property name, or -1.
    int indexOf(std::string_view name) const;
    // The parameters whose modes name field `index` (its governors), in table order.
    const std::vector<int>& governorsOf(std::size_t index) const { return governors_[index]; }

    // The table of kinds without parameters.
    static const LVParameterTable& none();

  private:
    std::vector<LVStageParameter> parameters_;
    std::vector<std::vector<int>> governors_;
};

// Archive forms shared by every kind with such parameters (documented in docs/stages.md).
namespace LVStageArchive {
// Colour: data holding a binary property list dictionary; nullopt when unreadable or malformed.
lvp::Data colorData(const lvp::Value& color);
std::optional<lvp::Value> colorFromData(const lvp::Data& data);
// Point array: data holding a binary property list array of "{x, y}" strings.
lvp::Data pointArrayData(const lvp::Value& points);
std::optional<lvp::Value> pointArrayFromData(const lvp::Data& data);
// A colour value in the in-memory form; components alpha last.
lvp::Value makeColor(std::string_view colorSpace, std::initializer_list<double> components);
// File reference: data holding a binary property list {"path": string}; a string entry (a path
// or a "file://" URL) reads as well. nullopt when neither gives a non-empty path.
lvp::Data fileURLData(const std::string& path);
std::optional<std::string> pathFromEntry(const lvp::Value& entry);
// Hash of a property-list value consistent with its equality.
std::size_t hashValue(const lvp::Value& value);
}  // namespace LVStageArchive
