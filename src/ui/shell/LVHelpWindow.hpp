// LVHelpWindow: shows the documentation installed with the program (LVProductManager: the manual,
// the project's page) — Markdown files drawn by Qt, their links to each other followed inside the
// window, links to the network handed to the desktop, pictures fitted to a readable width.
// One window per main window (forWindow); showPage() tells whether the page could be shown, so a
// caller never counts a page as opened when it was not.
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <filesystem>

class QTextBrowser;
class QToolButton;

class LVHelpWindow : public QWidget {
    Q_OBJECT
  public:
    // The help window of `window`, made on first use.
    static LVHelpWindow* forWindow(QWidget* window);

    explicit LVHelpWindow(QWidget* parent = nullptr);

    // Shows `file` (a Markdown or HTML file) and brings the window forward; false, showing
    // nothing new, when it is not a readable file.
    bool showPage(const std::filesystem::path& file);

    QTextBrowser* browser() const { return browser_; }
    // The file shown ("" before any).
    std::filesystem::path currentPage() const;

  private:
    void fitImages();

    QTextBrowser* browser_;
    QToolButton* back_;
    QToolButton* forward_;
};
