// The base conversion stage: generic parameters walked from the kind's table, archive, copy,
// equality, hash, undo-recording setters, observation and the default forecasts.
#include "convert/LVConvertStage.hpp"

#include <algorithm>
#include <cmath>

#include "bitmap/LVBitmap.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/imageio/PropertyKeys.hpp"

namespace K = LVConvertStageKey;

// Builds stages of kinds that are not built yet: the base behaviour under the kind's identity.
struct LVConvertStageAccess {
    // Starts from the base object (empty table, no values) and swaps in the requested kind's row,
    // so stageID(), stageName() and traits report that kind; pending_ makes readDictionary keep
    // the archive entries it cannot place.
    static std::shared_ptr<LVConvertStage> pending(const LVStageKind& kind) {
        auto stage = std::make_shared<LVConvertStage>();
        stage->kind_ = &kind;
        stage->pending_ = true;
        return stage;
    }
};

// The base stage gets row −1 and the empty table, so values_ stays empty and every table walk in
// this file does nothing for it.
LVConvertStage::LVConvertStage() : kind_(kindForID(-1)), table_(&LVParameterTable::none()) {}

LVConvertStage::LVConvertStage(std::int32_t stageID, const LVParameterTable& table)
    : kind_(kindForID(stageID)), table_(&table) {
    // An identifier without a registry row falls back to the base row, so kind_ is never null and
    // stageID() then reports −1.
    if (!kind_) kind_ = kindForID(-1);
    values_.reserve(table.size());
    for (const LVStageParameter& p : table) values_.push_back(p.initialValue());
}

LVConvertStage::~LVConvertStage() = default;

// --- Registry ---

std::shared_ptr<LVConvertStage> LVConvertStage::convertStageWithID(
    std::int32_t stageID, const lvp::Dictionary* dictionary) {
    // Unregistered identifiers, such as 4 or one past the largest, return nullptr before any
    // object is made.
    const LVStageKind* kind = kindForID(stageID);
    if (!kind) return nullptr;
    std::shared_ptr<LVConvertStage> stage;
    // Three routes: the kind's factory; a plain base stage for −1; otherwise a pending base stage
    // that keeps the kind's identity.
    if (kind->create)
        stage = kind->create();
    else if (stageID == -1)
        stage = std::make_shared<LVConvertStage>();
    else
        stage = LVConvertStageAccess::pending(*kind);
    if (!stage) return nullptr;
    if (dictionary) stage->readDictionary(*dictionary);
    return stage;
}

std::shared_ptr<LVConvertStage> LVConvertStage::stageWithDictionary(
    const lvp::Dictionary& dictionary) {
    const lvp::Value* id = dictionary.find(K::kStageID);
    // A missing key, or a value integerOr cannot read, gives 0, which is a registered kind.
    std::int64_t stageID = id ? id->integerOr(0) : 0;
    // Out of 32 bits: no kind (a cast could wrap onto one).
    if (stageID != static_cast<std::int32_t>(stageID)) return nullptr;
    return convertStageWithID(static_cast<std::int32_t>(stageID), &dictionary);
}

std::string LVConvertStage::stageName() const {
    return std::string(kind_->stageName);
}

// --- Archive ---

void LVConvertStage::readDictionary(const lvp::Dictionary& dictionary) {
    // A missing key or unreadable value is false, so an archive without the flags yields an
    // inactive, collapsed stage although new stages start active and expanded.
    auto flag = [&](std::string_view key) {
        const lvp::Value* v = dictionary.find(key);
        return v ? v->boolOr(false) : false;
    };
    active_ = flag(K::kStageIsActive);
    expanded_ = flag(K::kStageIsExpanded);
    for (std::size_t i = 0; i < table_->size(); ++i) {
        const LVStageParameter& p = (*table_)[i];
        if (!p.has(LVParameterFlag::kArchived)) continue;
        const lvp::Value* entry = dictionary.find(p.archiveName());
        if (!entry && !p.fallbackKey.empty()) entry = dictionary.find(p.fallbackKey);
        // A null entry is passed on too, so every archived parameter is overwritten, not only
        // those the dictionary holds.
        values_[i] = p.unarchived(entry);
    }
    if (pending_) {
        // The three base keys are skipped because dictionaryRepresentation writes them itself; a
        // pending stage has the empty table, so every other key is kept here.
        for (const auto& [key, value] : dictionary)
            if (key != K::kStageID && key != K::kStageIsActive && key != K::kStageIsExpanded)
                pendingEntries_.set(key, value);
    }
}

lvp::Dictionary LVConvertStage::dictionaryRepresentation() const {
    lvp::Dictionary d;
    d.set(K::kStageID, lvp::Value(stageID()));
    d.set(K::kStageIsActive, lvp::Value(active_));
    d.set(K::kStageIsExpanded, lvp::Value(expanded_));
    for (std::size_t i = 0; i < table_->size(); ++i) {
        const LVStageParameter& p = (*table_)[i];
        if (!p.has(LVParameterFlag::kArchived)) continue;
        lvp::Value v = p.archived(values_[i]);
        if (!v.isNull()) d.set(p.archiveName(), std::move(v));
    }
    // Kept entries go in last and would overwrite a generated key of the same name; the base keys
    // never occur among them.
    for (const auto& [key, value] : pendingEntries_) d.set(key, value);
    return d;
}

std::shared_ptr<LVConvertStage> LVConvertStage::copy() const {
    // Built through the registry because copy construction is deleted; flags and values are then
    // assigned directly, bypassing the setters, so no undo step or notification occurs, and the
    // undo manager and target fields keep the new object's defaults.
    std::shared_ptr<LVConvertStage> c = convertStageWithID(stageID());
    if (!c) return nullptr;
    c->active_ = active_;
    c->expanded_ = expanded_;
    c->values_ = values_;
    if (pending_) c->pendingEntries_ = pendingEntries_;
    return c;
}

bool LVConvertStage::isEqual(const LVConvertStage& other) const {
    if (this == &other) return true;
    // typeid compares dynamic classes; the identifier check separates pending stages, which all
    // share the base class.
    if (typeid(*this) != typeid(other) || stageID() != other.stageID()) return false;
    return active_ == other.active_ && expanded_ == other.expanded_ && values_ == other.values_ &&
           pendingEntries_ == other.pendingEntries_;
}

std::size_t LVConvertStage::hash() const {
    // Identifier times 4 plus the two flags in the low bits: identifier 5, active, collapsed gives
    // 5·4 + 2 = 22. Each stored value then folds in with the factor 31.
    std::size_t h = static_cast<std::size_t>(std::int64_t(stageID()) * 4 + (active_ ? 2 : 0) +
                                             (expanded_ ? 1 : 0));
    for (const lvp::Value& v : values_) h = h * 31 + LVStageArchive::hashValue(v);
    if (!pendingEntries_.empty())
        h = h * 31 + LVStageArchive::hashValue(lvp::Value(pendingEntries_));
    return h;
}

// --- Flags and parameters ---

void LVConvertStage::setActive(bool active) {
    if (active == active_) return;
    // The undo closure holds a weak pointer so an undo step does not keep a released stage alive;
    // undoing then does nothing.
    std::weak_ptr<LVConvertStage> self = weak_from_this();
    bool old = active_;
    // Undo goes through setActive again, so the reversal records its own inverse and notifies
    // observers like any other change.
    recordUndo([self, old] {
        if (auto s = self.lock()) s->setActive(old);
    });
    active_ = active;
    didChangeValueForKey(K::kActive, lvp::Value(old), lvp::Value(active));
}

void LVConvertStage::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    // The old value is !expanded because the early return guarantees the value changed.
    didChangeValueForKey(K::kExpanded, lvp::Value(!expanded), lvp::Value(expanded));
}

bool LVConvertStage::setParameter(int index, const lvp::Value& value) {
    if (index < 0 || std::size_t(index) >= table_->size()) return false;
    const LVStageParameter& p = (*table_)[std::size_t(index)];
    // nullopt means the value cannot be of the parameter's type; what gets stored is the
    // normalized form, not the argument.
    std::optional<lvp::Value> v = p.normalized(value);
    if (!v) return false;
    lvp::Value& current = values_[std::size_t(index)];
    if (*v == current) return true;
    std::weak_ptr<LVConvertStage> self = weak_from_this();
    lvp::Value old = current;
    recordUndo([self, index, old] {
        if (auto s = self.lock()) s->setParameter(index, old);
    });
    current = std::move(*v);
    didChangeValueForKey(p.name, old, current);
    return true;
}

lvp::Value LVConvertStage::valueForKey(std::string_view key) const {
    if (key == K::kActive) return lvp::Value(active_);
    if (key == K::kExpanded) return lvp::Value(expanded_);
    // Keys other than the two flags are looked up by parameter name; an unknown name gives a null
    // Value.
    int i = table_->indexOf(key);
    return i < 0 ? lvp::Value() : values_[std::size_t(i)];
}

bool LVConvertStage::setValueForKey(std::string_view key, const lvp::Value& value) {
    if (key == K::kActive || key == K::kExpanded) {
        std::optional<bool> b = value.toBool();
        if (!b) return false;
        key == K::kActive ? setActive(*b) : setExpanded(*b);
        return true;
    }
    int i = table_->indexOf(key);
    return i >= 0 && setParameter(i, value);
}

std::optional<double> LVConvertStage::minimumForKey(std::string_view key) const {
    int i = table_->indexOf(key);
    return i < 0 ? std::nullopt : (*table_)[std::size_t(i)].minimum;
}

std::optional<double> LVConvertStage::maximumForKey(std::string_view key) const {
    int i = table_->indexOf(key);
    return i < 0 ? std::nullopt : (*table_)[std::size_t(i)].maximum;
}

bool LVConvertStage::isParameterInUse(int index) const {
    if (index < 0 || std::size_t(index) >= table_->size()) return false;
    // Recursive: each governor must currently be in a mode that lists this field and must itself
    // be in use. A parameter with no governors is in use; a governor value that matches no mode
    // hides the field.
    for (int g : table_->governorsOf(std::size_t(index))) {
        const LVParameterMode* mode =
            (*table_)[std::size_t(g)].modeForValue(values_[std::size_t(g)]);
        if (!mode || !mode->usesField(index) || !isParameterInUse(g)) return false;
    }
    return true;
}

std::string_view LVConvertStage::parameterLabel(int index) const {
    if (index < 0 || std::size_t(index) >= table_->size()) return {};
    for (int g : table_->governorsOf(std::size_t(index))) {
        const LVParameterMode* mode =
            (*table_)[std::size_t(g)].modeForValue(values_[std::size_t(g)]);
        // Governors whose value matches no mode are skipped; the first non-empty label among the
        // modes' uses wins, else the table's own labelText.
        if (!mode) continue;
        for (const LVParameterUse& use : mode->uses)
            if (use.index == index && !use.label.empty()) return use.label;
    }
    return (*table_)[std::size_t(index)].labelText;
}

bool LVConvertStage::editParameter(int index, const lvp::Value& value) {
    // The base edit is exactly setParameter; kinds override it to adjust related parameters.
    return setParameter(index, value);
}

void LVConvertStage::resetToDefaults() {
    if (!isResettable()) return;
    for (std::size_t i = 0; i < table_->size(); ++i) {
        const LVStageParameter& p = (*table_)[i];
        // Through setParameter, so each change is undoable and observed; parameters already at
        // their reset value produce nothing, and a rejected value is ignored.
        if (p.has(LVParameterFlag::kResettable)) setParameter(int(i), p.valueForReset());
    }
}

std::optional<std::string> LVConvertStage::string(int index) const {
    const std::string* s = parameter(index).string();
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

lvp::Date LVConvertStage::date(int index) const {
    const lvp::Date* d = parameter(index).date();
    return d ? *d : lvp::Date::fromUnixSeconds(0);
}

// --- Observation ---

std::vector<std::string> LVConvertStage::keyPathsForObserver() const {
    std::vector<std::string> keys{std::string(K::kActive)};
    for (const LVStageParameter& p : *table_)
        if (p.has(LVParameterFlag::kAffectsOutput)) keys.emplace_back(p.name);
    return keys;
}

std::vector<std::string> LVConvertStage::resizeKeyPathsForObserver() const {
    // A mode that shows or hides fields changes the editor's height too.
    std::vector<std::string> keys{std::string(K::kExpanded)};
    for (const LVStageParameter& p : *table_)
        if (p.has(LVParameterFlag::kResizesEditor) || p.governsFields()) keys.emplace_back(p.name);
    return keys;
}

std::vector<lvp::ObserverToken> LVConvertStage::registerNotificationsForObserver(
    ObserverCallback callback) {
    std::vector<lvp::ObserverToken> tokens;
    for (std::string& key : keyPathsForObserver())
        tokens.push_back(observers_.observe(std::move(key), callback));
    return tokens;
}

std::vector<lvp::ObserverToken> LVConvertStage::registerResizeNotificationsForObserver(
    ObserverCallback callback) {
    std::vector<lvp::ObserverToken> tokens;
    for (std::string& key : resizeKeyPathsForObserver())
        tokens.push_back(observers_.observe(std::move(key), callback));
    return tokens;
}

void LVConvertStage::didChangeValueForKey(std::string_view key, const lvp::Value& oldValue,
                                          const lvp::Value& newValue) {
    observers_.notify(key, oldValue, newValue);
}

// --- Forecasts and conversion ---

lvp::Size LVConvertStage::imageSizeForSize(lvp::Size size, std::uint32_t*) const {
    // The base forecasts are identities; the orientation is neither read nor changed.
    return size;
}

std::uint64_t LVConvertStage::resolutionForResolution(std::uint64_t dpi) const {
    return dpi;
}

std::string LVConvertStage::colorProfileNameForName(const std::string& name) const {
    return name;
}

// Does nothing and reports success, so base and pending stages pass the bitmap through unchanged.
bool LVConvertStage::convertBitmap(LVBitmap&, lvp::Dictionary&, const LVConvertItem*, LVError*) {
    return true;
}

void LVConvertStage::updateSizeMetadata(lvp::Dictionary& metadata, lvp::Size size) {
    // Sizes are truncated towards zero; negative or non-finite sizes cannot occur for a bitmap.
    auto whole = [](double d) {
        // For example 1023.9 becomes 1023; zero, negatives, NaN and infinities become 0.
        return lvp::Value(static_cast<std::int64_t>(d > 0 && std::isfinite(d) ? d : 0));
    };
    // The Exif sizes change only when that entry exists and holds a dictionary; the top-level
    // sizes are always set.
    if (lvp::Value* exif = metadata.find(lvp::prop::kExifDictionary)) {
        if (lvp::Dictionary* d = exif->dictionary()) {
            d->set(lvp::prop::exif::kPixelXDimension, whole(size.width));
            d->set(lvp::prop::exif::kPixelYDimension, whole(size.height));
        }
    }
    metadata.set(lvp::prop::kPixelWidth, whole(size.width));
    metadata.set(lvp::prop::kPixelHeight, whole(size.height));
}

void LVConvertStage::updateSizeMetadata(lvp::Dictionary& metadata, const LVBitmap& bitmap) {
    updateSizeMetadata(metadata, bitmap.size());
}

// --- Undo and deferred calls ---

void LVConvertStage::recordUndo(std::function<void()> inverse) {
    // Without an undo manager the change is still applied, only not recorded; the stage itself is
    // passed as the undo target.
    if (undoManager_) undoManager_->registerUndo(std::move(inverse), this);
}

void LVConvertStage::setEmptyValueForKey(std::string_view key) {
    int i = table_->indexOf(key);
    if (i < 0 || !(*table_)[std::size_t(i)].isNumeric()) return;
    // After the current event, so that the emptied field is not re-filled while it is edited.
    double minimum = (*table_)[std::size_t(i)].minimum.value_or(0.0);
    std::weak_ptr<LVConvertStage> self = weak_from_this();
    // The index is captured, not the key; the weak pointer skips a stage released before the call
    // runs, and setParameter normalizes the double to the parameter's type.
    lvp::MainQueue::async([self, i, minimum] {
        if (auto s = self.lock()) s->setParameter(i, lvp::Value(minimum));
    });
}
