// LVShortcutsWindow: the keyboard shortcuts of the main window, listed from its menus' actions as
// they are (menu, command, keys in the desktop's notation), so the list never disagrees with the
// menus. Made anew each time it is shown.
// Threads: main thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QMenuBar;
class QTreeWidget;

class LVShortcutsWindow : public QDialog {
    Q_OBJECT
  public:
    struct Row {
        QString menu;     // "File", "View › Sort By"
        QString command;  // as the menu shows it, without mnemonic markers
        QString keys;     // every shortcut of the action, in native text, joined by ", "
    };

    // Every action with a shortcut in the menus of `bar`, submenus included, in menu order.
    static std::vector<Row> rows(const QMenuBar* bar);
    // A menu or action title as shown: "&File" → "File", "&&" → "&".
    static QString plainTitle(const QString& title);

    LVShortcutsWindow(QWidget* parent, const QMenuBar* bar);

    QTreeWidget* list() const { return list_; }

  private:
    QTreeWidget* list_;
};
