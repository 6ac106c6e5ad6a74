// Entry point: the command line for now; the window joins when the application shell exists.
#include "app/CommandLine.hpp"

int main(int argc, char** argv) {
    return lv::cli::runCommandLine(argc, argv);
}
