/*
 * Rebuilds a row of tool buttons whenever the path changes. There is one button per cumulative
 * path component, with '›' labels between them. Every part is inserted before a trailing stretch,
 * so the row stays packed to the left. A click maps its captured index back to components_ and
 * calls onShowFile for the last component and onOpenFolder for any other.
 */
#include "ui/shell/LVPathBar.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

LVPathBar::LVPathBar(QWidget* parent) : QWidget(parent) {
    setObjectName("LVPathBar");
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(6, 0, 6, 0);
    layout_->setSpacing(0);
    // The stretch stays last, because setPath inserts every part at count() - 1, just before it.
    layout_->addStretch(1);
}

void LVPathBar::setPath(const std::filesystem::path& file) {
    // An unchanged path keeps its buttons, so repeated selection updates do no work.
    if (file == path_) return;
    path_ = file;
    for (QWidget* w : parts_) {
        layout_->removeWidget(w);
        w->deleteLater();
    }
    parts_.clear();
    buttons_.clear();
    components_.clear();
    if (file.empty()) return;

    std::filesystem::path walked;
    // For example, /home/a/x.jpg gives /, /home, /home/a and /home/a/x.jpg.
    for (const auto& part : file) {
        walked /= part;
        components_.push_back(walked);
    }
    const QIcon folderIcon = QIcon::fromTheme("folder", style()->standardIcon(QStyle::SP_DirIcon));
    const QIcon fileIcon =
        QIcon::fromTheme("image-x-generic", style()->standardIcon(QStyle::SP_FileIcon));
    for (std::size_t i = 0; i < components_.size(); ++i) {
        const bool last = i + 1 == components_.size();
        if (i > 0) {
            auto* separator = new QLabel(QStringLiteral("›"), this);
            separator->setEnabled(false);
            separator->setContentsMargins(2, 0, 2, 0);
            layout_->insertWidget(layout_->count() - 1, separator);
            parts_.push_back(separator);
        }
        auto* button = new QToolButton(this);
        const std::string name = components_[i].filename().string();
        // The root component has no file name, so its button shows the whole component, such as
        // '/'.
        button->setText(QString::fromStdString(name.empty() ? components_[i].string() : name));
        button->setIcon(last ? fileIcon : folderIcon);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setToolTip(QString::fromStdString(components_[i].string()));
        // The lambda captures the index, not the path; clicked looks it up in components_ at click
        // time.
        connect(button, &QToolButton::clicked, this, [this, i] { clicked(i); });
        layout_->insertWidget(layout_->count() - 1, button);
        parts_.push_back(button);
        buttons_.push_back(button);
    }
}

void LVPathBar::clicked(std::size_t index) {
    // An index outside the current components is ignored.
    if (index >= components_.size()) return;
    if (index + 1 == components_.size()) {
        if (onShowFile) onShowFile(components_[index]);
    } else if (onOpenFolder) {
        onOpenFolder(components_[index]);
    }
}
