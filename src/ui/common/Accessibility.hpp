// Small helpers of the views' accessibility.
//
// Announcing: the views tell assistive technology what changes (focus, selection, names, values)
// through announce(), which hands the event to Qt (QAccessible::updateAccessibility, and so to the
// desktop's accessibility bus) and to the program's own listener, if one is set — the tests and a
// diagnostic tool hear there what a screen reader is told. While nobody listens (no screen reader,
// no listener) isAccessibilityActive() is false and the views skip the work.
//
// Threads: main thread.
#pragma once

#include <functional>

class QAccessibleEvent;
class QLineEdit;

namespace lv::ui {

bool isAccessibilityActive();
void announce(QAccessibleEvent& event);
// The program's own listener (null: none). It hears every announcement of the views, and makes
// isAccessibilityActive() true while set.
using AccessibilityListener = std::function<void(QAccessibleEvent& event)>;
void setAccessibilityListener(AccessibilityListener listener);

// Gives the clear button of a field (QLineEdit::setClearButtonEnabled) its name, "Clear": Qt
// leaves it an unnamed button.
void nameClearButton(QLineEdit* field);

}  // namespace lv::ui
