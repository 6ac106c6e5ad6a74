// Entry point: `lumivorant` alone or with files opens the window; with a subcommand or an option
// it is the headless command line and never touches a display.
#include "app/CommandLine.hpp"
#include "app/GuiEntry.hpp"
#include "platform/foundation/Memory.hpp"

int main(int argc, char** argv) {
    // Photo-sized buffers go back to the system when freed, so that batch after batch the
    // process does not grow (platform/foundation/Memory.hpp).
    lvp::returnLargeAllocationsAtOnce();
    if (!lv::app::wantsWindow(argc, argv)) return lv::cli::runCommandLine(argc, argv);
    return lv::app::runApplication(argc, argv);
}
