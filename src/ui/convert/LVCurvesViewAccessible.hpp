// The curves editor's graph as assistive technology sees it: a list (QAccessible::List) of its
// control points, each an item named by its levels ("Input 64, output 80") and described by its
// place ("Point 2 of 4"), selected and focused while it is the point the keys act on. Choosing
// another point announces it; moving it announces its new levels; adding or removing one
// reorders the list. The view's description says which keys do what.
//
// The interfaces read the view whenever they are asked and keep nothing of their own.
// Threads: main thread only.
#pragma once

namespace lv::ui {

class LVCurvesView;

// Registers the interface factory (once; the view's constructor calls it).
void installCurvesViewAccessibility();
// The points, the selected point or the keyboard focus changed.
void noteCurvesViewChanged(LVCurvesView* view);

}  // namespace lv::ui
