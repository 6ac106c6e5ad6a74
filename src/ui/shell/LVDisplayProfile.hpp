// LVDisplayProfile: the colour profile of the display a window is on, as the desktop publishes
// it — the ICC profile an X11 colour manager puts on the root window (_ICC_PROFILE for the first
// screen, _ICC_PROFILE_n for the nth), else the profile colord assigns to the first display
// device (system bus) — so the viewer can draw photos in the display's colours. When the desktop
// publishes none (or an unreadable or non-RGB one), photos are drawn as sRGB, which is what an
// unmanaged display is taken to show.
//
// Threads: main thread (it talks to the window system). Errors: none reported; every failure
// falls back to sRGB (source then reads "").
#pragma once

#include <string>

#include "platform/color/ColorSpace.hpp"
#include "platform/value/Value.hpp"

class QWidget;

class LVDisplayProfile {
  public:
    struct Found {
        lvp::ColorSpaceRef colorSpace;  // never null: sRGB without a profile
        std::string source;             // "X11 _ICC_PROFILE", "colord FILE", or "" (sRGB)
    };
    // The profile for the screen `window` is on (the primary screen without a window).
    static Found forWindow(const QWidget* window);
    // A display profile from ICC bytes: null unless it is an RGB profile lcms reads.
    static lvp::ColorSpaceRef fromICCData(const lvp::Data& icc);

    LVDisplayProfile() = delete;
};
