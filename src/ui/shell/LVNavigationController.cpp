/*
 * Keeps its own vector of pages next to the stacked widget's children. A push adds a page as a
 * widget only once and appends it to the stack. A pop removes the top page but never the bottom
 * one. After either change, showTop makes the new top current, hands it the keyboard and announces
 * it. The outgoing top hears lvViewWillDisappear before the change, and the new top hears
 * lvViewDidAppear after it.
 */
#include "ui/shell/LVNavigationController.hpp"

#include <algorithm>

LVNavigationController::LVNavigationController(QWidget* parent) : QStackedWidget(parent) {}

LVViewController* LVNavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

bool LVNavigationController::contains(const LVViewController* page) const {
    return std::find(stack_.begin(), stack_.end(), page) != stack_.end();
}

void LVNavigationController::pushViewController(LVViewController* page) {
    // A null page, or one already on the stack, is ignored, so each page sits on the stack at most
    // once.
    if (!page || contains(page)) return;
    if (LVViewController* top = topViewController()) top->lvViewWillDisappear();
    // A page popped earlier is still a child of the stacked widget, so pushing it again only
    // appends it to the stack.
    if (indexOf(page) < 0) addWidget(page);
    stack_.push_back(page);
    showTop();
}

LVViewController* LVNavigationController::popViewController() {
    // With one page or none left, nothing is popped and null is returned.
    if (stack_.size() < 2) return nullptr;
    LVViewController* page = stack_.back();
    page->lvViewWillDisappear();
    stack_.pop_back();
    showTop();
    return page;
}

void LVNavigationController::popToViewController(LVViewController* page) {
    if (!contains(page)) return;
    while (topViewController() != page) popViewController();
}

void LVNavigationController::showTop() {
    LVViewController* top = topViewController();
    setCurrentWidget(top);
    if (top) {
        focusPage(top);
        top->lvViewDidAppear();
    }
    emit topViewControllerChanged(top);
}

void LVNavigationController::focusPage(LVViewController* page) {
    // The keyboard goes with the page shown, never stays behind on a hidden one: to the page's
    // focus proxy, else to the first control of the page that Tab would reach.
    QWidget* target = page->focusProxy() || page->focusPolicy() != Qt::NoFocus ? page : nullptr;
    for (QWidget* w = page->nextInFocusChain(); !target && w && w != page;
         w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() &&
            (w->focusProxy() || (w->focusPolicy() & Qt::TabFocus)))
            target = w;
    }
    if (target) target->setFocus(Qt::OtherFocusReason);
}
