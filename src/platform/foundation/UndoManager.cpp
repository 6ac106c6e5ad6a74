// Undo and redo stacks of grouped inverse actions.
#include "platform/foundation/UndoManager.hpp"

#include <algorithm>
#include <utility>

namespace lvp {

// Nothing is recorded while disabled_ is above zero or for an empty action.
void UndoManager::registerUndo(Action action, const void* target) {
    if (!action || disabled_ > 0) return;
    if (running_) {  // inside undo() or redo(): builds the opposite step
        running_->entries.push_back({std::move(action), target});
        return;
    }
    // The redo stack is cleared only here, outside undo() and redo(), because registrations made
    // while running build the opposite step instead.
    redoStack_.clear();  // a new change makes the undone future unreachable
    if (openLevels_ > 0) {
        open_.entries.push_back({std::move(action), target});
        return;
    }
    Step step;
    step.entries.push_back({std::move(action), target});
    push(undoStack_, std::move(step));
}

// Groups nest; only the outermost endUndoGrouping() closes the step.
void UndoManager::beginUndoGrouping() {
    ++openLevels_;
}

bool UndoManager::endUndoGrouping() {
    if (openLevels_ == 0) return false;
    if (--openLevels_ == 0) {
        // An outermost group that registered nothing leaves no empty step on the stack.
        Step step = std::exchange(open_, Step{});
        if (!step.entries.empty()) push(undoStack_, std::move(step));
    }
    return true;
}

// The name goes to the step being built: the opposite step while running, else the open group,
// else the last finished undo step.
void UndoManager::setActionName(std::string name) {
    if (running_)
        running_->name = std::move(name);
    else if (openLevels_ > 0)
        open_.name = std::move(name);
    else if (!undoStack_.empty())
        undoStack_.back().name = std::move(name);
}

std::string UndoManager::undoActionName() const {
    return undoStack_.empty() ? std::string() : undoStack_.back().name;
}

std::string UndoManager::redoActionName() const {
    return redoStack_.empty() ? std::string() : redoStack_.back().name;
}

bool UndoManager::undo() {
    return run(undoStack_, redoStack_, undoing_);
}
bool UndoManager::redo() {
    return run(redoStack_, undoStack_, redoing_);
}

bool UndoManager::run(Stack& from, Stack& to, bool& flag) {
    // Running is refused while a group is open or another undo or redo is in progress, so steps
    // never interleave.
    if (from.empty() || openLevels_ > 0 || running_) return false;
    Step step = std::move(from.back());
    from.pop_back();
    Step opposite;
    opposite.name = step.name;
    flag = true;
    running_ = &opposite;
    // Entries run newest first. A step registering A then B undoes as B then A; if these register
    // B′ and A′, redo runs A′ then B′.
    for (auto it = step.entries.rbegin(); it != step.entries.rend(); ++it) it->action();
    running_ = nullptr;
    flag = false;
    if (!opposite.entries.empty()) push(to, std::move(opposite));
    return true;
}

// When levels_ is non-zero, the oldest steps are dropped from the front; with levels_ 3 and three
// steps, a fourth push drops the first. Zero means no limit.
void UndoManager::push(Stack& stack, Step step) {
    stack.push_back(std::move(step));
    if (levels_ > 0)
        while (stack.size() > levels_) stack.pop_front();
}

void UndoManager::setLevelsOfUndo(std::size_t levels) {
    levels_ = levels;
    if (levels_ == 0) return;
    while (undoStack_.size() > levels_) undoStack_.pop_front();
    while (redoStack_.size() > levels_) redoStack_.pop_front();
}

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    open_ = Step{};
}

void UndoManager::removeAllActions(const void* target) {
    auto strip = [target](Step& step) {
        std::erase_if(step.entries, [target](const Entry& e) { return e.target == target; });
    };
    for (Stack* stack : {&undoStack_, &redoStack_}) {
        for (Step& step : *stack) strip(step);
        // Steps left empty after stripping are removed, but the open group stays open even if it
        // is now empty.
        std::erase_if(*stack, [](const Step& s) { return s.entries.empty(); });
    }
    strip(open_);
}

}  // namespace lvp
