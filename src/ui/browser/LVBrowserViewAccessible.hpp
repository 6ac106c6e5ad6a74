// The browser grid as assistive technology sees it: a list (QAccessible::List) whose items are the
// photos (QAccessible::ListItem), grouped under one QAccessible::Grouping per section while the
// grid shows group headers. A photo's name is its title and subtitle as the cell shows them, its
// description the marks drawn on it (rating, colour label, RAW+JPEG, cannot be read); its states
// say selectable, selected, focusable and focused (the grid's current item while the grid has the
// keyboard), and off-screen while scrolled away. Items can be selected, focused and asked for
// their context menu through the action interface.
//
// The interfaces read the grid and its items whenever they are asked and keep nothing of their
// own, so what the cells show (ratings, labels, names) is what a screen reader reads.
//
// The grid tells the functions below what changed; they announce it (the current item's focus,
// each photo whose selected state changed, the children reordered) and cost nothing while no
// assistive technology is listening.
//
// Threads: main thread only.
#pragma once

class LVBrowserView;

namespace lv::ui {

// Registers the interface factory (once; the grid's constructor calls it).
void installBrowserViewAccessibility();
// The groups or items shown changed.
void noteBrowserViewContentsChanged(LVBrowserView* view);
// The selection, the current item or the keyboard focus changed.
void noteBrowserViewStateChanged(LVBrowserView* view);

}  // namespace lv::ui
