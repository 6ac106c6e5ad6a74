// The desktop application's entry: which launches open the window, and running it.
#pragma once

#include <QStringList>

namespace lv::app {

// True when the arguments ask for the window: none at all, or only files and folders that
// exist (as the file manager passes them, paths or file URLs). Anything else — a subcommand
// (whatever files share its name), an option, a missing file — is the command line's.
bool wantsWindow(int argc, char** argv);

// The file arguments of a window launch, as given.
QStringList fileArguments(int argc, char** argv);

// Hands the files to a running instance, or runs the application; returns the exit status.
int runApplication(int argc, char** argv);

}  // namespace lv::app
