// `lumivorant actions`: every action kind with its settings, their types, defaults and limits.
#include <cstdio>
#include <string>

#include "app/ActionArguments.hpp"
#include "app/CommandLine.hpp"

namespace lv::cli {

int runActions(CommandArgs args) {
    for (const char* a : args) {
        const std::string arg = a;
        if (arg == "--help" || arg == "-h") {
            std::fputs(
                "Usage: lumivorant actions\n\n"
                "Lists every action with its settings (archive keys), their value types, defaults\n"
                "and limits. Use them with: lumivorant convert --action 'KIND:KEY=VALUE,…'\n",
                stdout);
            return 0;
        }
        std::fprintf(stderr, "lumivorant actions: unknown argument “%s”\n", a);
        return 2;
    }
    std::fputs(actionsDescription().c_str(), stdout);
    return 0;
}

}  // namespace lv::cli
