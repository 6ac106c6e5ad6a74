// `lumivorant actions [KIND]`: the action kinds with their settings (labels, what each takes,
// units, limits, defaults and the settings each mode uses); one kind with an example.
#include <cstdio>
#include <string>

#include "app/ActionArguments.hpp"
#include "app/CommandLine.hpp"
#include "convert/LVConvertStage.hpp"

namespace lv::cli {

int runActions(CommandArgs args) {
    const LVStageKind* kind = nullptr;
    for (const char* a : args) {
        const std::string arg = a;
        if (arg == "--help" || arg == "-h") {
            std::fputs(
                "Usage: lumivorant actions [KIND]\n\n"
                "Lists every action with its settings (archive keys): their labels, what each\n"
                "takes (mode names, ranges and units), defaults and the settings each mode uses.\n"
                "With KIND (a short name such as scale, a display name or an identifier), that\n"
                "action alone with an example. Use them with:\n"
                "  lumivorant convert --action 'KIND:SETTING=VALUE,…'\n",
                stdout);
            return 0;
        }
        if (kind || arg.empty() || arg.front() == '-')
            return reportUsageError("actions", "unexpected argument “" + arg + "”");
        kind = kindForActionName(arg);
        if (!kind)
            return reportUsageError(
                "actions", "unknown action “" + arg + "”; “lumivorant actions” lists them all");
    }
    std::fputs(kind ? actionDescription(*kind).c_str() : actionsDescription().c_str(), stdout);
    return 0;
}

}  // namespace lv::cli
