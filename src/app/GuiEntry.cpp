#include "app/GuiEntry.hpp"
#include "library/LVImageService.hpp"

#include <QApplication>
#include <QIcon>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "app/CommandLine.hpp"
#include "app/LVAppDelegate.hpp"
#include "app/LVSingleInstance.hpp"
#include "ui/common/QtMainQueue.hpp"

namespace lv::app {

namespace {

bool isExistingPath(const char* argument) {
    std::string text(argument);
    if (text.empty() || text.front() == '-') return false;
    if (text.rfind("file:", 0) == 0)
        text = QUrl(QString::fromStdString(text)).toLocalFile().toStdString();
    std::error_code ec;
    return !text.empty() && std::filesystem::exists(text, ec);
}

}  // namespace

bool wantsWindow(int argc, char** argv) {
    // A subcommand's word is never a photo, even where a file or folder bears its name
    // ("./convert" opens that folder).
    for (int i = 1; i < argc; ++i)
        if (lv::cli::isSubcommandWord(argv[i]) || !isExistingPath(argv[i])) return false;
    return true;
}

QStringList fileArguments(int argc, char** argv) {
    QStringList paths;
    for (int i = 1; i < argc; ++i) paths << QString::fromLocal8Bit(argv[i]);
    return paths;
}

int runApplication(int argc, char** argv) {
    QStringList files = fileArguments(argc, argv);
    QString socket = LVSingleInstance::defaultServerName();
    // Paths travel absolute: the running instance has its own working folder.
    QStringList absolute;
    for (const QString& f : files)
        absolute << (f.startsWith("file:")
                         ? QUrl(f).toLocalFile()
                         : QString::fromStdString(
                               std::filesystem::absolute(f.toStdString()).string()));
    if (LVSingleInstance::handOver(socket, absolute, 1000)) return 0;

    QApplication::setApplicationName("lumivorant");
    QApplication::setApplicationDisplayName("Lumivorant");
    QApplication::setOrganizationDomain("lumivorant.org");
    QApplication::setDesktopFileName("lumivorant");
    QApplication app(argc, argv);
    QApplication::setWindowIcon(
        QIcon::fromTheme("lumivorant", QIcon(":/lumivorant/lumivorant.svg")));
    lv::ui::driveMainQueueFromQt();

    LVAppDelegate delegate;
    LVSingleInstance instance;
    // Without the socket the program still runs; a second launch then opens a second window.
    instance.listen(socket);
    QObject::connect(&instance, &LVSingleInstance::filesReceived, &delegate,
                     &LVAppDelegate::openFiles);
    delegate.openFiles(absolute);
    delegate.applicationDidFinishLaunching();
    const int status = app.exec();
    LVImageService::stopSharedService();
    return status;
}

}  // namespace lv::app
