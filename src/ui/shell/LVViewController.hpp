// LVViewController: one page of the main window's navigation stack.
#pragma once

#include <QString>
#include <QWidget>

class LVViewController : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

    // The main window's title while this page is on top.
    virtual QString navigationTitle() const = 0;
    // Called on the page on top before it is covered or removed, and before the program quits:
    // the place to store what the page edits.
    virtual void lvViewWillDisappear() {}
    // Called when the page has come to the top.
    virtual void lvViewDidAppear() {}

  signals:
    // The page's title or its commands' availability changed.
    void stateChanged();
};
