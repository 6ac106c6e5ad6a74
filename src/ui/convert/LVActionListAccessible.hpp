// The action list's rows as assistive technology sees them: each LVStageRow a group
// (QAccessible::Grouping) named after its stage and described by its place in the chain and
// whether it is turned off ("Action 2 of 4, off"), holding its header's controls and its editor.
// Changes of a row's flags are announced as a new description.
//
// Threads: main thread only.
#pragma once

namespace lv::ui {

class LVStageRow;

// Registers the interface factory (once; the row's constructor calls it).
void installActionListAccessibility();
// The row's stage was turned on or off, or moved.
void noteStageRowChanged(LVStageRow* row);

}  // namespace lv::ui
