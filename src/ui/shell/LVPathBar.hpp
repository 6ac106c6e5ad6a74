// LVPathBar: the path of the selected photo under the grid, one button per folder from the root
// down to the photo itself. A folder button opens that folder in the file manager; the photo's own
// button shows the photo there. Empty (and its buttons gone) without a photo.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

class QHBoxLayout;
class QToolButton;

class LVPathBar : public QWidget {
    Q_OBJECT
  public:
    explicit LVPathBar(QWidget* parent = nullptr);

    // The photo whose path is shown; empty: none.
    void setPath(const std::filesystem::path& file);
    const std::filesystem::path& path() const { return path_; }

    // The clicked component: a folder, or the photo (the last component).
    std::function<void(const std::filesystem::path& folder)> onOpenFolder;
    std::function<void(const std::filesystem::path& file)> onShowFile;

    // The components, root first, and their buttons (for tests).
    const std::vector<std::filesystem::path>& components() const { return components_; }
    QToolButton* button(std::size_t index) const { return buttons_.at(index); }

  private:
    void clicked(std::size_t index);

    QHBoxLayout* layout_;
    std::filesystem::path path_;
    std::vector<std::filesystem::path> components_;
    std::vector<QToolButton*> buttons_;
    std::vector<QWidget*> parts_;
};
