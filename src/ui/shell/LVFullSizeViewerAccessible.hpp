// The photo viewer as assistive technology sees it: a picture (QAccessible::Graphic) named after
// the photo and where it stands in the walk ("IMG_4102.jpg (2 of 10)"), described by its zoom, its
// size in pixels and any message in its place ("Loading…", "… couldn't be shown."), with the zoom
// in percent as its value. Stepping to another photo announces the new name, zooming the new
// value; both cost nothing while no assistive technology is listening.
//
// Threads: main thread only.
#pragma once

class LVFullSizeViewer;

namespace lv::ui {

// Registers the interface factory (once; the viewer's constructor calls it).
void installFullSizeViewerAccessibility();
// The photo shown, its message or its picture changed.
void noteFullSizeViewerPhotoChanged(LVFullSizeViewer* viewer);
void noteFullSizeViewerZoomChanged(LVFullSizeViewer* viewer);

}  // namespace lv::ui
