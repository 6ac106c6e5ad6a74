// Undo and redo stacks of inverse actions, grouped into user-visible steps.
//
// Registering: a change registers the closure that reverts it. Outside undo and redo, the
// registration goes onto the undo stack and clears the redo stack. While an undo runs, whatever
// the reverting closures register (the inverse of the inverse) forms one redo step; while a redo
// runs, it forms one undo step again. Action names carry over between the two.
// Grouping: registrations between beginUndoGrouping() and endUndoGrouping() (or inside an
// UndoGroup scope) form one step; nested groups merge into the outermost one. A registration made
// while no group is open forms a step of its own (automatic grouping per top-level call).
// Undo and redo run the actions of a step in the reverse order of their registration.
// Threads: not thread-safe; use it from one thread (the main thread for the app's objects).
// Ownership: the manager owns the closures; closures must not hold the only reference to the
// object they change if that object owns the manager. Closures must not throw.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace lvp {

class UndoManager {
  public:
    using Action = std::function<void()>;

    UndoManager() = default;
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // `target` (may be null) only serves removeAllActions(target).
    void registerUndo(Action action, const void* target = nullptr);

    void beginUndoGrouping();
    // Ends the innermost group; an outermost group with no actions leaves no step behind.
    // Returns false (and does nothing) when no group is open.
    bool endUndoGrouping();
    int groupingLevel() const { return static_cast<int>(openLevels_); }

    // Names the step being built, or else the step last added (e.g. "Change Stage").
    void setActionName(std::string name);
    std::string undoActionName() const;
    std::string redoActionName() const;

    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }
    // Undoes the last step. Refused (false) while a group is open or an undo/redo runs.
    bool undo();
    bool redo();

    // Registrations are ignored while disabled; calls nest.
    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration() {
        if (disabled_ > 0) --disabled_;
    }
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

    // Most steps kept on each stack (0: no limit); the oldest steps are dropped first.
    void setLevelsOfUndo(std::size_t levels);
    std::size_t levelsOfUndo() const { return levels_; }

    void removeAllActions();
    // Removes the actions registered for `target` (steps left empty disappear).
    void removeAllActions(const void* target);

  private:
    struct Entry {
        Action action;
        const void* target;
    };
    struct Step {
        std::vector<Entry> entries;
        std::string name;
    };
    using Stack = std::deque<Step>;

    bool run(Stack& from, Stack& to, bool& flag);
    void push(Stack& stack, Step step);

    Stack undoStack_;
    Stack redoStack_;
    Step open_;  // the step being built by an explicit group
    std::size_t openLevels_ = 0;
    Step* running_ = nullptr;  // the step being built while an undo or redo runs
    int disabled_ = 0;
    std::size_t levels_ = 0;
    bool undoing_ = false;
    bool redoing_ = false;
};

// Groups the registrations of a scope into one step.
class UndoGroup {
  public:
    explicit UndoGroup(UndoManager& manager, std::string actionName = {}) : manager_(manager) {
        manager_.beginUndoGrouping();
        if (!actionName.empty()) manager_.setActionName(std::move(actionName));
    }
    ~UndoGroup() { manager_.endUndoGrouping(); }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

  private:
    UndoManager& manager_;
};

}  // namespace lvp
