// Accessibility helpers: announcing changes, and names Qt leaves out.
#include "ui/common/Accessibility.hpp"

#include <QAccessible>
#include <QAction>
#include <QLineEdit>

#include "util/Localization.hpp"

namespace lv::ui {
namespace {

AccessibilityListener& listener() {
    static AccessibilityListener instance;
    return instance;
}

}  // namespace

bool isAccessibilityActive() {
    return listener() != nullptr || QAccessible::isActive();
}

void announce(QAccessibleEvent& event) {
    if (listener()) listener()(event);
    QAccessible::updateAccessibility(&event);
}

void setAccessibilityListener(AccessibilityListener l) {
    listener() = std::move(l);
}

void nameClearButton(QLineEdit* field) {
    // The button takes its text from the action Qt makes for it.
    if (auto* clear = field->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setText(QString::fromStdString(lv::localized("Clear")));
}

}  // namespace lv::ui
