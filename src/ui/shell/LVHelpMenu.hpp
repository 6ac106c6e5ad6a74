// LVHelpMenu: the main window's Help menu —
//   Lumivorant Help (F1)        the manual installed with the program, in the help window
//   Keyboard Shortcuts (Ctrl+?) every shortcut of the menus (LVShortcutsWindow)
//   Show Tips / Hide Tips       the tips palette (LVTipsPalette)
//   Show Presets Folder         the folder of the user's presets in the file manager (enabled only
//                               while it exists)
//   Visit the Project's Page    the project's README, in the help window
// Items whose page is not installed are disabled rather than leading nowhere.
// Ownership: a child of the window. Threads: main thread only.
#pragma once

#include <QObject>
#include <filesystem>

class QAction;
class QMainWindow;
class QMenu;
class LVDesktopLauncher;

class LVHelpMenu : public QObject {
    Q_OBJECT
  public:
    // Appends the menu to the window's menu bar; the launcher shows the presets folder.
    LVHelpMenu(QMainWindow* window, LVDesktopLauncher* launcher);

    QMenu* menu() const { return menu_; }
    QAction* helpAction() const { return help_; }
    QAction* shortcutsAction() const { return shortcuts_; }
    QAction* tipsAction() const { return tips_; }
    QAction* presetsFolderAction() const { return presetsFolder_; }
    QAction* projectPageAction() const { return projectPage_; }

    // The presets folder shown by "Show Presets Folder" (LVPathManager's).
    static std::filesystem::path presetsFolder();

    // Enables and titles the items for the present state (done as the menu opens).
    void validate();

  private:
    QMainWindow* window_;
    LVDesktopLauncher* launcher_;
    QMenu* menu_;
    QAction* help_;
    QAction* shortcuts_;
    QAction* tips_;
    QAction* presetsFolder_;
    QAction* projectPage_;
};
