// LVConvertStage: one step of a conversion chain, the registry of stage kinds, and the generic
// parameter machinery every kind shares.
//
// A stage kind is a subclass that declares its parameters once in an LVParameterTable and
// overrides convertBitmap() (and the forecasts it changes); archiving, reading, copying, equality,
// hashing, reset, limits, key-value access, undo and observation all come from this base class
// walking the table. The registry (LVConvertStageRegistry.cpp) is one explicit table with a row
// per kind: identifier, name, menu group, traits (resettable, runs last, once per chain,
// metadata-only, sharpening) and factory; docs/stages.md describes it and the archive form.
//
// Ownership: stages are shared (std::shared_ptr); a converter's chain holds them, undo steps and
// presets may hold them too. A stage does not own its undo manager; the converter that holds the
// stage sets it and clears it when the stage leaves the chain.
// Threads: stages are edited on the main thread; a conversion reads them on its own thread while
// no one edits them. Setters record undo steps and notify observers on the calling thread.
// Errors: convertBitmap() returns false on failure and may fill the error; missing or malformed
// archive entries never fail (they read as zero values, see LVStageParameter).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/LVStageParameter.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/PropertyObservers.hpp"
#include "platform/graphics/AffineTransform.hpp"
#include "platform/value/Value.hpp"

class LVBitmap;
class LVConvertItem;
class LVConvertStage;

namespace lvp {
class UndoManager;
}

// Archive keys of the base stage.
namespace LVConvertStageKey {
inline constexpr std::string_view kStageID = "stageID";
inline constexpr std::string_view kStageIsActive = "stageIsActive";
inline constexpr std::string_view kStageIsExpanded = "stageIsExpanded";
// Property names of the two base flags (observation, key-value access).
inline constexpr std::string_view kActive = "active";
inline constexpr std::string_view kExpanded = "expanded";
}  // namespace LVConvertStageKey

// The add-action menu's groups, in menu order (None: the base stage, offered nowhere).
enum class LVStageGroup : std::uint8_t {
    None,
    ToneAndColor,
    Geometry,
    Watermarks,
    Metadata,
    ProfilesAndTransparency,
};
// The English title of a group ("Tone and Color"); the localisation key.
std::string_view stageGroupTitle(LVStageGroup group);
// Every group that holds kinds, in menu order.
std::span<const LVStageGroup> stageMenuGroups();

// What a kind is, besides its parameters.
namespace LVStageTrait {
inline constexpr unsigned kResettable = 1u << 0;    // offers a reset to its defaults
inline constexpr unsigned kRunsLast = 1u << 1;      // runs after every other kind (order 1)
inline constexpr unsigned kOncePerChain = 1u << 2;  // at most one in a chain
// Edits only the metadata: neither reads nor changes pixels or sizes, so a Scale after it sees
// the same photo whether it was read full size or reduced.
inline constexpr unsigned kMetadataOnly = 1u << 3;
// Brings out fine detail: after a Scale it amplifies what a reduced read changes.
inline constexpr unsigned kSharpening = 1u << 4;
}  // namespace LVStageTrait

// One row of the registry: the class-level attributes of a kind and how to make one.
struct LVStageKind {
    std::int32_t stageID;
    std::string_view className;
    std::string_view stageName;  // English display name; the localisation key
    LVStageGroup group;
    unsigned traits;  // LVStageTrait bits
    // A new stage of the kind with its defaults; nullptr for kinds not built yet, which then get
    // the base stage's behaviour (no parameters, no effect) but keep their identity.
    std::shared_ptr<LVConvertStage> (*create)();

    bool has(unsigned trait) const { return (traits & trait) != 0; }
    // Sort key of the run order: 1 for kinds that run last, else 0.
    std::int32_t stageOrder() const { return has(LVStageTrait::kRunsLast) ? 1 : 0; }
    bool isUnique() const { return has(LVStageTrait::kOncePerChain); }
    bool isResettable() const { return has(LVStageTrait::kResettable); }
    bool isImplemented() const { return create != nullptr || stageID == -1; }
};

// Receives key-value change notifications of stages (property names as in keyPathsForObserver).
class LVStageObserver {
  public:
    virtual ~LVStageObserver() = default;
    virtual void stageDidChangeValueForKey(LVConvertStage& stage, std::string_view key) = 0;
};

class LVConvertStage : public std::enable_shared_from_this<LVConvertStage> {
  public:
    // --- Registry ---

    // A new stage of kind `stageID` (read from `dictionary` when given), or nullptr for an
    // identifier the registry has no row for (4, or beyond the last kind).
    static std::shared_ptr<LVConvertStage> convertStageWithID(
        std::int32_t stageID, const lvp::Dictionary* dictionary = nullptr);
    // Reads "stageID" (missing → 0) and builds the stage from the whole dictionary.
    static std::shared_ptr<LVConvertStage> stageWithDictionary(const lvp::Dictionary& dictionary);
    // The registry row of an identifier, or nullptr.
    static const LVStageKind* kindForID(std::int32_t stageID);
    // Every row in registry order: the base stage first, then the kinds group by group in the
    // order of the add-action menu.
    static std::span<const LVStageKind> allKinds();
    // A factory for registry rows: a default-constructed kind.
    template <class Kind>
    static std::shared_ptr<LVConvertStage> make() {
        return std::make_shared<Kind>();
    }

    // The base stage: identifier −1, "<Unknown Stage>", does nothing.
    LVConvertStage();
    virtual ~LVConvertStage();
    LVConvertStage(const LVConvertStage&) = delete;
    LVConvertStage& operator=(const LVConvertStage&) = delete;

    // --- Class-level attributes (forwarded to the registry row) ---

    const LVStageKind& kind() const { return *kind_; }
    std::int32_t stageID() const { return kind_->stageID; }
    std::string stageName() const;  // localised
    std::int32_t stageOrder() const { return kind_->stageOrder(); }
    bool isUnique() const { return kind_->isUnique(); }
    bool isResettable() const { return kind_->isResettable(); }
    // False for kinds whose behaviour is not built yet (they act as the base stage).
    bool isImplemented() const { return kind_->isImplemented(); }

    // --- Archive, copy, equality ---

    lvp::Dictionary dictionaryRepresentation() const;
    // Reads flags and parameters of a freshly made stage from an archive: a missing key reads as
    // false / 0 / absent unless its parameter keeps its default (see LVStageParameter). Kinds not
    // built yet keep the entries they do not know, so that saving them loses nothing.
    void readDictionary(const lvp::Dictionary& dictionary);
    // Same kind, flags and parameter values; neither target fields nor undo manager.
    std::shared_ptr<LVConvertStage> copy() const;
    // Same kind (and class), same flags, every parameter equal (reals exactly).
    bool isEqual(const LVConvertStage& other) const;
    std::size_t hash() const;

    // --- Flags ---

    bool isActive() const { return active_; }
    void setActive(bool active);  // recorded for undo
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);  // not recorded for undo

    // --- Parameters (generic access through the table) ---

    const LVParameterTable& parameters() const { return *table_; }
    const lvp::Value& parameter(int index) const { return values_[std::size_t(index)]; }
    // Stores the value (converted to the parameter's in-memory form) unless it equals the
    // current one, recording the inverse for undo and notifying observers. False when the value
    // cannot be of the parameter's type (nothing changes).
    bool setParameter(int index, const lvp::Value& value);
    // Key-value access by property name, including "active" and "expanded". valueForKey gives
    // null for unknown keys; setValueForKey returns false for them.
    lvp::Value valueForKey(std::string_view key) const;
    bool setValueForKey(std::string_view key, const lvp::Value& value);
    // An emptied numeric field: schedules on the main queue a call of the parameter's setter with
    // its minimum (0 when it has none). Unknown or non-numeric keys are ignored.
    void setEmptyValueForKey(std::string_view key);
    // The limit operations of a parameter (nullopt when it has none or the key is unknown).
    std::optional<double> minimumForKey(std::string_view key) const;
    std::optional<double> maximumForKey(std::string_view key) const;

    // Whether the parameter takes part with the current modes: a field named by the modes of
    // some parameter (its governor) is in use while every governor is in use and in a mode that
    // uses it; any other parameter always is. Editors show only the fields in use.
    bool isParameterInUse(int index) const;
    // The English label of the parameter in the current modes ("Width" for Scale's edge in the
    // width-and-height mode); the localisation key.
    std::string_view parameterLabel(int index) const;
    // A person's edit of a parameter (the editors, the command line): setParameter, and what the
    // kind does with related parameters on such an edit (Watermark Image keeps its picture's
    // proportions and takes a new picture's size). Programs restoring values use setParameter.
    virtual bool editParameter(int index, const lvp::Value& value);

    // Sets every resettable parameter of a resettable kind back to its reset value through the
    // ordinary setters (so it is undoable). Flags are not touched. Does nothing for other kinds.
    virtual void resetToDefaults();

    // --- Observation ---

    // "active" plus every parameter that affects the result.
    std::vector<std::string> keyPathsForObserver() const;
    // "expanded" plus every parameter that changes the height of the stage's editor.
    std::vector<std::string> resizeKeyPathsForObserver() const;
    // Observes every key of keyPathsForObserver / resizeKeyPathsForObserver: `callback` is told
    // the key path, old and new value after each change. Dropping the tokens unregisters.
    using ObserverCallback = lvp::PropertyObservers::Callback;
    std::vector<lvp::ObserverToken> registerNotificationsForObserver(ObserverCallback callback);
    std::vector<lvp::ObserverToken> registerResizeNotificationsForObserver(
        ObserverCallback callback);
    // Every property of the stage ("active", "expanded" and each parameter's name).
    lvp::PropertyObservers& propertyObservers() { return observers_; }

    // --- Undo and target settings (plain accessors; the converter sets them) ---

    lvp::UndoManager* undoManager() const { return undoManager_; }
    void setUndoManager(lvp::UndoManager* undoManager) { undoManager_ = undoManager; }
    std::int32_t targetFormat() const { return targetFormat_; }
    void setTargetFormat(std::int32_t v) { targetFormat_ = v; }
    std::int32_t targetColorModel() const { return targetColorModel_; }
    // Virtual: the profile kinds offer the profiles of the target model and follow its changes.
    virtual void setTargetColorModel(std::int32_t v) { targetColorModel_ = v; }
    std::int32_t targetColorDepth() const { return targetColorDepth_; }
    void setTargetColorDepth(std::int32_t v) { targetColorDepth_ = v; }
    bool targetHasAlpha() const { return targetHasAlpha_; }
    void setTargetHasAlpha(bool v) { targetHasAlpha_ = v; }

    // --- Forecasting (no decoding) ---

    // The image size after this stage; may read and update the running orientation (1..8).
    virtual lvp::Size imageSizeForSize(lvp::Size size, std::uint32_t* orientation) const;
    virtual std::uint64_t resolutionForResolution(std::uint64_t dpi) const;
    virtual std::string colorProfileNameForName(const std::string& name) const;

    // --- Conversion ---

    // Works on the bitmap in place and may edit the metadata. Kinds return true at once when the
    // stage is inactive. `file` may be null (previews of photos without a record). A batch runs
    // the same stage on several photos at once: conversions must not change the stage itself.
    virtual bool convertBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata,
                               const LVConvertItem* file, LVError* error);
    // The live preview (bitmap fitted into the preview area, scale factors ≤ 1).
    bool previewBitmap(LVBitmap& bitmap, lvp::Dictionary& metadata, const LVConvertItem* file,
                       LVError* error) {
        return convertBitmap(bitmap, metadata, file, error);
    }

    // The size metadata update of stages that change the bitmap's dimensions: "{Exif}"
    // PixelXDimension/PixelYDimension (when that dictionary exists) and the top-level PixelWidth/
    // PixelHeight become the sizes truncated towards zero.
    static void updateSizeMetadata(lvp::Dictionary& metadata, lvp::Size size);
    static void updateSizeMetadata(lvp::Dictionary& metadata, const LVBitmap& bitmap);

  protected:
    // For kinds: their own identifier (must have a registry row) and parameter table; the
    // parameters start at their defaults.
    LVConvertStage(std::int32_t stageID, const LVParameterTable& table);

    // Typed reads of the in-memory values, for the kinds' accessors.
    bool boolean(int index) const { return parameter(index).boolOr(false); }
    std::int32_t int32(int index) const {
        return static_cast<std::int32_t>(parameter(index).integerOr(0));
    }
    std::int64_t int64(int index) const { return parameter(index).integerOr(0); }
    std::uint64_t uint64(int index) const {
        return static_cast<std::uint64_t>(parameter(index).integerOr(0));
    }
    double real(int index) const { return parameter(index).realOr(0.0); }
    std::optional<std::string> string(int index) const;
    lvp::Date date(int index) const;

    // Called after a parameter or flag changed (undo recorded, value stored).
    void didChangeValueForKey(std::string_view key, const lvp::Value& oldValue,
                              const lvp::Value& newValue);

  private:
    friend struct LVConvertStageAccess;

    void recordUndo(std::function<void()> inverse);

    const LVStageKind* kind_;
    const LVParameterTable* table_;
    std::vector<lvp::Value> values_;
    // Archive entries of kinds not built yet, kept so that saving does not lose them.
    lvp::Dictionary pendingEntries_;
    bool pending_ = false;

    bool active_ = true;
    bool expanded_ = true;
    std::int32_t targetFormat_ = 0;
    std::int32_t targetColorModel_ = 1;
    std::int32_t targetColorDepth_ = 0;
    bool targetHasAlpha_ = false;
    lvp::UndoManager* undoManager_ = nullptr;

    lvp::PropertyObservers observers_;
};

inline bool operator==(const LVConvertStage& a, const LVConvertStage& b) {
    return a.isEqual(b);
}
