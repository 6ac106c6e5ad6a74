// The Help menu of the main window.
#include "ui/shell/LVHelpMenu.hpp"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <system_error>

#include "ui/shell/LVDesktopLauncher.hpp"
#include "ui/shell/LVHelpWindow.hpp"
#include "ui/shell/LVShortcutsWindow.hpp"
#include "ui/shell/LVText.hpp"
#include "ui/shell/LVTipsPalette.hpp"
#include "util/LVPathManager.hpp"
#include "util/LVProductManager.hpp"

// This is the folder LVPathManager reports; it is used both to enable the item and to open it.
std::filesystem::path LVHelpMenu::presetsFolder() {
    return LVPathManager::defaultManager().presetsFolder();
}

// The window is the QObject parent, so the menu object is destroyed along with the window.
LVHelpMenu::LVHelpMenu(QMainWindow* window, LVDesktopLauncher* launcher)
    : QObject(window), window_(window), launcher_(launcher) {
    using lv::ui::text;
    menu_ = window->menuBar()->addMenu(text("&Help"));
    help_ = menu_->addAction(QIcon::fromTheme("help-contents"), text("Lumivorant Help"));
    help_->setShortcut(QKeySequence::HelpContents);
    connect(help_, &QAction::triggered, this, [this] {
        LVHelpWindow::forWindow(window_)->showPage(LVProductManager::defaultManager().manual());
    });
    shortcuts_ = menu_->addAction(QIcon::fromTheme("preferences-desktop-keyboard-shortcuts"),
                                  text("Keyboard Shortcuts"));
    shortcuts_->setShortcut(QKeySequence(QStringLiteral("Ctrl+?")));
    connect(shortcuts_, &QAction::triggered, this, [this] {
        // Made anew from the menus as they are now; one at a time.
        delete window_->findChild<LVShortcutsWindow*>(QString(), Qt::FindDirectChildrenOnly);
        auto* list = new LVShortcutsWindow(window_, window_->menuBar());
        list->setAttribute(Qt::WA_DeleteOnClose);
        list->show();
    });
    tips_ = menu_->addAction(QIcon::fromTheme("help-hint"), text("Show Tips"));
    // The same item hides the palette when it is visible and shows it otherwise; validate()
    // changes the item's title to match.
    connect(tips_, &QAction::triggered, this, [this] {
        LVTipsPalette* palette = LVTipsPalette::forWindow(window_);
        if (palette->isVisible())
            palette->hidePalette();
        else
            palette->showPalette();
    });
    menu_->addSeparator();
    presetsFolder_ = menu_->addAction(QIcon::fromTheme("folder"), text("Show Presets Folder"));
    connect(presetsFolder_, &QAction::triggered, this, [this] {
        // The error_code overload reports a missing or unreadable folder as false instead of
        // throwing, and nothing opens without a launcher.
        std::error_code ec;
        const std::filesystem::path folder = presetsFolder();
        if (std::filesystem::is_directory(folder, ec) && launcher_) launcher_->openFolder(folder);
    });
    menu_->addSeparator();
    projectPage_ = menu_->addAction(QIcon::fromTheme("go-home"), text("Visit the Project’s Page"));
    connect(projectPage_, &QAction::triggered, this, [this] {
        LVHelpWindow::forWindow(window_)->showPage(
            LVProductManager::defaultManager().projectPage());
    });
    connect(menu_, &QMenu::aboutToShow, this, &LVHelpMenu::validate);
    validate();
}

// Called once at construction and again each time the menu is about to show, so the enabled states
// and the tips title follow changes made since.
void LVHelpMenu::validate() {
    using lv::ui::text;
    const LVProductManager& pages = LVProductManager::defaultManager();
    // An empty page path disables its item.
    help_->setEnabled(!pages.manual().empty());
    projectPage_->setEnabled(!pages.projectPage().empty());
    // findChild only looks for a palette that already exists; when there is none, the item reads
    // Show Tips.
    auto* palette = window_->findChild<LVTipsPalette*>(QString(), Qt::FindDirectChildrenOnly);
    tips_->setText(palette && palette->isVisible() ? text("Hide Tips") : text("Show Tips"));
    std::error_code ec;
    presetsFolder_->setEnabled(std::filesystem::is_directory(presetsFolder(), ec));
}
