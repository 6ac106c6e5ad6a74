// The help window: the installed documentation, drawn from its Markdown.
#include "ui/shell/LVHelpWindow.hpp"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <fstream>
#include <system_error>

#include "ui/shell/LVText.hpp"

namespace {

// Screenshots are as wide as a screen; the text column is not.
constexpr double kWidestImage = 760;

// True only for a non-empty path that names a regular file an input stream can open. The
// error_code keeps is_regular_file from throwing, so a missing or unreachable path yields false
// instead.
bool readable(const std::filesystem::path& file) {
    std::error_code ec;
    return !file.empty() && std::filesystem::is_regular_file(file, ec) &&
           std::ifstream(file).good();
}

}  // namespace

// Reuses the help window already parented directly to `window`, so repeated calls give one window
// per main window. A null `window`, or one that has no help window yet, gets a new one.
LVHelpWindow* LVHelpWindow::forWindow(QWidget* window) {
    if (window)
        if (auto* help = window->findChild<LVHelpWindow*>(QString(), Qt::FindDirectChildrenOnly))
            return help;
    return new LVHelpWindow(window);
}

// Qt::Window makes the widget a top-level window of its own. It is still owned by its parent and
// found through it by forWindow, but it is not drawn inside the parent.
LVHelpWindow::LVHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("LVHelpWindow");
    setWindowTitle(lv::ui::text("Lumivorant Help"));
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(true);
    browser_->setOpenLinks(true);
    back_ = new QToolButton(this);
    back_->setIcon(QIcon::fromTheme("go-previous", style()->standardIcon(QStyle::SP_ArrowBack)));
    back_->setToolTip(lv::ui::text("Back"));
    // Both buttons start disabled. After that, only the browser's backwardAvailable and
    // forwardAvailable signals, connected below, switch them on or off.
    back_->setEnabled(false);
    forward_ = new QToolButton(this);
    forward_->setIcon(QIcon::fromTheme("go-next", style()->standardIcon(QStyle::SP_ArrowForward)));
    forward_->setToolTip(lv::ui::text("Forward"));
    forward_->setEnabled(false);
    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QWidget::setEnabled);
    // Every new source, including links followed inside the browser, refits the pictures and
    // retitles the window from the document's title. A page without a title gets the bare name.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        fitImages();
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty()
                           ? lv::ui::text("Lumivorant Help")
                           : lv::ui::text("Lumivorant Help – %@", {title.toStdString()}));
    });
    auto* bar = new QHBoxLayout;
    bar->addWidget(back_);
    bar->addWidget(forward_);
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(browser_, 1);
    // A reading window: Escape puts it away, as it does a dialog.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    resize(880, 720);
}

bool LVHelpWindow::showPage(const std::filesystem::path& file) {
    // An unreadable path returns false before the browser is touched, so the current page and its
    // history stay as they were.
    if (!readable(file)) return false;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    // The comparison is case-sensitive, so only ".md" is parsed as Markdown; the browser guesses
    // the type of anything else.
    const bool markdown = file.extension() == ".md";
    browser_->setSource(
        url, markdown ? QTextDocument::MarkdownResource : QTextDocument::UnknownResource);
    // A file that loads to an empty document also counts as not shown.
    if (browser_->document()->isEmpty()) return false;
    fitImages();
    // While the window is hidden, it is centred over its parent: the parent's centre minus this
    // window's own centre gives the top-left corner. Once visible, it stays where it is.
    if (!isVisible() && parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    return true;
}

std::filesystem::path LVHelpWindow::currentPage() const {
    return browser_->source().toLocalFile().toStdString();
}

// Walks each fragment of each block. An image wider than kWidestImage that has no width of its own
// is set to 760 wide, with its height scaled by the same factor: 1520×950 becomes 760×475.
void LVHelpWindow::fitImages() {
    QTextDocument* document = browser_->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            // The picture's own size: the browser reads it relative to the page.
            const QVariant loaded =
                browser_->loadResource(QTextDocument::ImageResource, QUrl(image.name()));
            QImage picture = loaded.value<QImage>();
            if (picture.isNull() && loaded.canConvert<QByteArray>())
                picture.loadFromData(loaded.toByteArray());
            // An image that cannot be loaded gets width 0 and is skipped by the test below, so the
            // division never sees zero.
            const double width = picture.isNull() ? 0 : picture.width();
            if (width <= kWidestImage || image.width() > 0) continue;
            image.setWidth(kWidestImage);
            image.setHeight(picture.height() * kWidestImage / width);
            // Rewriting the format through a cursor that spans exactly the fragment's characters
            // is what resizes the image in the document.
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
}
