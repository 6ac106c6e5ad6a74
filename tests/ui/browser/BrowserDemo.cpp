// A small window of the browser views for looking at them (screenshots under Xvfb): the group
// tree, the filter bar over the browser grid, and the info panel, over the photos of the folders
// given. Not the app: it reads the photos directly instead of through the import operation.
//
//   lv_browser_demo [--select N] [--scale S] [--filter] [--screenshot FILE] FOLDER...
#include <QApplication>
#include <QCommandLineParser>
#include <QDirIterator>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "library/LVBrowserGroup.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVGroupRulePresetsManager.hpp"
#include "library/LVResourceManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/common/QtMainQueue.hpp"
#include "ui/panels/LVFilterBar.hpp"
#include "ui/panels/LVGroupTreePanel.hpp"
#include "ui/panels/LVInfoPanel.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Set up before any file or view exists, so the main-queue work they post is run by Qt's event
    // loop once app.exec() starts.
    lv::ui::driveMainQueueFromQt();
    QCommandLineParser parser;
    parser.addOption({"select", "Select item N.", "N"});
    parser.addOption({"scale", "Thumbnail scale 0.25–1.", "S"});
    parser.addOption({"filter", "Show the filter bar."});
    parser.addOption(
        {"screenshot", "Save the window to FILE once thumbnails are in, then quit.", "FILE"});
    parser.addPositionalArgument("folders", "Folders of photos.");
    parser.process(app);

    LVFileArray files;
    // Each folder is walked with its subfolders. A file is kept only when its type is known and is
    // an image type. Metadata is loaded only for the files kept, so the rest cost just a file-info
    // read.
    for (const QString& folder : parser.positionalArguments()) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            LVFileRef file = LVFileContainer::newFileWithPath(it.next().toStdString());
            file->reloadFileInfo();
            if (!file->fileType() || !LVResourceManager::isImageType(*file->fileType())) continue;
            file->reloadMetadata();
            files.push_back(file);
        }
    }
    // The files are added in one call after the whole walk, not one by one.
    LVFileContainer::sharedContainer().addFiles(files);

    QWidget window;
    window.setWindowTitle("Lumivorant");
    auto* tree = new LVGroupTreePanel;
    auto* filter = new LVFilterBar;
    // Whether the bar is visible also decides, in showGroups, whether the groups are filtered at
    // all.
    filter->setVisible(parser.isSet("filter"));
    auto* browser = new LVBrowserView;
    browser->setShowGroupHeaders(true);
    browser->setMessageString("Drop photos or folders here");
    if (parser.isSet("scale")) browser->setScale(parser.value("scale").toDouble());
    auto* info = new LVInfoPanel;
    // It lives in main's frame next to the views, and the lambdas below capture it by reference.
    LVBrowserGroupArraySource source;

    // The groups selected in the tree, filtered and sorted, one section each.
    const auto showGroups = [&] {
        // Each call rebuilds the whole list of sections from the tree's current selection and
        // replaces the source's groups.
        std::vector<LVBrowserGroupRef> groups;
        for (const LVGroupRef& group : tree->selectedGroups()) {
            LVGroupRef shown =
                filter->isVisible() ? group->groupByFiltering(filter->predicate()) : group;
            // A different object means filtering made a new group, so it gets the original's title
            // for its section header.
            if (shown != group) shown->setTitle(group->title());
            // Without the filter, `shown` is the tree's own group, so this sorts that group in
            // place.
            shown->sortItems(kLVSortByTitle, kLVSortAscending);
            groups.push_back(LVBrowserGroup::groupWithGroup(shown));
        }
        source.setGroups(groups);
        browser->reloadData();
    };
    // Both signals run the same lambda, so a new tree selection and a new predicate rebuild the
    // sections the same way.
    QObject::connect(tree, &LVGroupTreePanel::selectionChanged, showGroups);
    QObject::connect(filter, &LVFilterBar::predicateChanged, showGroups);
    QObject::connect(browser, &LVBrowserView::selectionChanged, [&] {
        const LVBrowserItemRef item = browser->firstSelectedItem();
        // With nothing selected, the preview gets a null object.
        info->setPreviewItem(item ? item->representedObject() : nullptr);
    });
    // The source is attached before the tree rows are selected below. So if that selection fires
    // showGroups, its reload reaches a view that already has its source. With 5 tree rows, rows 1
    // to 4 are selected, skipping row 0.
    browser->setDataSource(&source);
    // Several groups by default: the tree's second level.
    tree->selectRows(
        lv::IndexSet::withRange(1, std::max<std::size_t>(1, tree->numberOfRows() - 1)));

    auto* centre = new QWidget;
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    centreLayout->addWidget(filter);
    centreLayout->addWidget(browser, 1);
    auto* splitter = new QSplitter;
    splitter->addWidget(tree);
    splitter->addWidget(centre);
    splitter->addWidget(info);
    // These are the starting widths of the tree, the centre and the info panel.
    splitter->setSizes({240, 1000, 320});
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    window.resize(1560, 940);
    window.show();

    if (parser.isSet("select")) {
        // toULongLong gives 0 for text that is not a number, which selects item 0.
        browser->selectIndex(parser.value("select").toULongLong(), false, true);
    }
    if (parser.isSet("screenshot")) {
        const QString path = parser.value("screenshot");
        // The timer is parented to the window, so it is deleted with it.
        auto* poll = new QTimer(&window);
        // This local is captured by reference. That holds because the timer only fires inside
        // app.exec(), before main returns.
        int ticks = 0;
        QObject::connect(poll, &QTimer::timeout, [&, path] {
            ++ticks;
            const bool settled = browser->numberOfPendingThumbnails() == 0 && !info->loadingUUID();
            // The timer polls every 50 ms. At least 10 ticks (500 ms) must pass before a settled
            // state counts, so an early check made before any thumbnail was requested cannot grab
            // an empty grid. After 200 ticks (10 s) the window is grabbed anyway.
            if ((settled && ticks > 10) || ticks > 200) {
                window.grab().save(path);
                app.quit();
            }
        });
        poll->start(50);
    }
    return app.exec();
}
