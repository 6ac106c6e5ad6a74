// The keyboard shortcuts window, built from the menus' actions.
#include "ui/shell/LVShortcutsWindow.hpp"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/shell/LVText.hpp"

namespace {

// Walks a menu depth-first, adding a row for each action with at least one shortcut; separators
// are skipped, and a submenu's own entry is not listed, only its contents under the longer path.
void collect(const QMenu* menu, const QString& path, std::vector<LVShortcutsWindow::Row>& out) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (const QMenu* sub = action->menu()) {
            // The path grows by the submenu's title, e.g. File › Export for an Export submenu of
            // File.
            collect(sub, path + QStringLiteral(" › ") + LVShortcutsWindow::plainTitle(sub->title()),
                    out);
            continue;
        }
        const QList<QKeySequence> keys = action->shortcuts();
        if (keys.isEmpty()) continue;
        QStringList texts;
        // Several shortcuts are shown in the platform's native text, joined by commas.
        for (const QKeySequence& k : keys) texts << k.toString(QKeySequence::NativeText);
        out.push_back({path, LVShortcutsWindow::plainTitle(action->text()),
                       texts.join(QStringLiteral(", "))});
    }
}

}  // namespace

// Drops mnemonic markers: Save &As becomes Save As, and Copy && Paste becomes Copy & Paste; a lone
// trailing ampersand is dropped.
QString LVShortcutsWindow::plainTitle(const QString& title) {
    QString out;
    out.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] == QLatin1Char('&')) {
            // "&&" is a written ampersand; a single one marks the mnemonic.
            if (i + 1 < title.size() && title[i + 1] == QLatin1Char('&')) out += title[++i];
            continue;
        }
        out += title[i];
    }
    return out;
}

std::vector<LVShortcutsWindow::Row> LVShortcutsWindow::rows(const QMenuBar* bar) {
    std::vector<Row> out;
    // A null menu bar gives no rows; only top-level actions that carry a menu are walked, each
    // starting its path with that menu's title.
    if (!bar) return out;
    for (QAction* top : bar->actions())
        if (const QMenu* menu = top->menu()) collect(menu, plainTitle(menu->title()), out);
    return out;
}

LVShortcutsWindow::LVShortcutsWindow(QWidget* parent, const QMenuBar* bar) : QDialog(parent) {
    setObjectName("LVShortcutsWindow");
    setWindowTitle(lv::ui::text("Keyboard Shortcuts"));
    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setHeaderLabels({lv::ui::text("Command"), lv::ui::text("Shortcut")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    QTreeWidgetItem* group = nullptr;
    for (const Row& row : rows(bar)) {
        // Rows arrive in menu order, so a bold header is added whenever the path differs from the
        // previous row's; a path that recurs after a submenu's rows gets a second header.
        if (!group || group->text(0) != row.menu) {
            group = new QTreeWidgetItem(list_, {row.menu});
            QFont bold = group->font(0);
            bold.setBold(true);
            group->setFont(0, bold);
            group->setFirstColumnSpanned(true);
        }
        // Commands are top-level items placed after their header, not its children, and are
        // indented only by leading spaces.
        new QTreeWidgetItem(list_, {QStringLiteral("    ") + row.command, row.keys});
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(lv::ui::text("Close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(520, 620);
}
