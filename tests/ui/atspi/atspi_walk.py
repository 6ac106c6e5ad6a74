#!/usr/bin/python3
# Walks the running app over AT-SPI, as a screen reader does: finds the photo grid, reads its
# items' names, roles and states, presses keys (xdotool) and records the focus and state events
# the desktop's accessibility bus carries. Run by tests/ui/atspi/run-atspi-walk under Xvfb with a
# private D-Bus session; prints what it found and exits 1 when something is missing.
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

heard = []


def listener(event):
    source = event.source
    try:
        name, role = source.name, source.getRoleName()
    except Exception:
        name, role = "?", "?"
    heard.append((event.type, event.detail1, role, name))


def find(node, predicate, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if predicate(node):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), predicate, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def pump(seconds):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def states(node):
    s = node.getState()
    return [pyatspi.stateToString(x) for x in s.getStates()]


def main():
    failures = []
    app = None
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name and "lumivorant" in child.name.lower():
                app = child
        if app is not None:
            break
        time.sleep(0.1)
    if app is None:
        print("atspi: the app is not on the accessibility bus")
        return 1
    print(f"atspi: application {app.name!r}")

    grid = None
    for _ in range(100):
        grid = find(app, lambda n: n.getRoleName() == "list" and n.name == "Photos")
        if grid is not None and grid.childCount > 0:
            break
        time.sleep(0.2)
    if grid is None:
        print("atspi: no list named Photos")
        return 1
    print(f"atspi: grid {grid.getRoleName()} {grid.name!r}, {grid.childCount} children")
    items = []
    for g in range(grid.childCount):
        section = grid.getChildAtIndex(g)
        if section.getRoleName() in ("panel", "grouping"):
            print(f"atspi:   section {section.getRoleName()} {section.name!r}")
            for i in range(section.childCount):
                items.append(section.getChildAtIndex(i))
        elif section.getRoleName() == "list item":
            items.append(section)
    for item in items:
        print(f"atspi:     {item.getRoleName()} {item.name!r} {states(item)}")
    if not items or any(i.getRoleName() != "list item" or not i.name for i in items):
        failures.append("grid items are not named list items")

    pyatspi.Registry.registerEventListener(listener, "focus:", "object:state-changed:focused",
                                           "object:state-changed:selected",
                                           "object:property-change:accessible-name")
    pump(0.5)
    for key in ["Right", "Right", "ctrl+Right"]:
        subprocess.run(["xdotool", "key", key], check=False)
        pump(0.8)
    for item in items:
        print(f"atspi:     {item.name!r} {states(item)}")
    focused = [h for h in heard if h[0].startswith("focus") or
               (h[0] == "object:state-changed:focused" and h[1] == 1)]
    selected = [h for h in heard if h[0] == "object:state-changed:selected"]
    for h in heard:
        print(f"atspi: heard {h}")
    if not any(h[2] == "list item" for h in focused):
        failures.append("no focus event for a photo")
    if not any(h[2] == "list item" for h in selected):
        failures.append("no selection event for a photo")
    if len(items) >= 3:
        s1, s2 = states(items[1]), states(items[2])
        if "selected" not in s1 or "focused" not in s2 or "selected" in s2:
            failures.append("the second photo is not selected or the third not focused")

    for f in failures:
        print(f"atspi: FAILED: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
