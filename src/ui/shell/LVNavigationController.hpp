// LVNavigationController: the stack of pages filling the main window; only the top one shows.
//
// The page shown takes the keyboard (its focus proxy, else its first control Tab reaches).
//
// Ownership: the controller owns the pages pushed on it; popped pages are handed back to the
// caller (a page the window keeps, such as the photo list, is pushed again later).
#pragma once

#include <QStackedWidget>
#include <vector>

#include "ui/shell/LVViewController.hpp"

class LVNavigationController : public QStackedWidget {
    Q_OBJECT
  public:
    explicit LVNavigationController(QWidget* parent = nullptr);

    LVViewController* topViewController() const;
    const std::vector<LVViewController*>& viewControllers() const { return stack_; }
    bool contains(const LVViewController* page) const;

    // Pages slide in and out without animation: the desktop's reduced-motion users and the
    // tests see the same thing.
    void pushViewController(LVViewController* page);
    // Removes the top page (never the last one); the page stays a child until deleted.
    LVViewController* popViewController();
    // Pops every page above `page`.
    void popToViewController(LVViewController* page);

  signals:
    void topViewControllerChanged(LVViewController* top);

  private:
    void showTop();
    void focusPage(LVViewController* page);
    std::vector<LVViewController*> stack_;
};
