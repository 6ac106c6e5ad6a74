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
    if (!page || contains(page)) return;
    if (LVViewController* top = topViewController()) top->lvViewWillDisappear();
    if (indexOf(page) < 0) addWidget(page);
    stack_.push_back(page);
    showTop();
}

LVViewController* LVNavigationController::popViewController() {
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
    if (top) top->lvViewDidAppear();
    emit topViewControllerChanged(top);
}
