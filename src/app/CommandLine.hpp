// The headless command line: `lumivorant <subcommand> …`.
//
// Each subcommand is one function in its own source file and one row in the table of
// CommandLine.cpp. Subcommands print to stdout/stderr and return the process exit status.
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"

namespace lv::cli {

using CommandArgs = std::span<char* const>;  // the arguments after the subcommand's name

struct Subcommand {
    std::string_view name;
    std::string_view usage;    // one line: arguments
    std::string_view summary;  // one line: what it does
    int (*run)(CommandArgs args);
};

std::span<const Subcommand> subcommands();
// A subcommand's name, or "help": the words that always run the command line.
bool isSubcommandWord(std::string_view word);

// Redraws the one-line progress bar on stderr ("[=====     ] 5/10 name"); call it only when stderr
// is a terminal, and end with a newline.
void drawProgress(std::size_t done, std::size_t total, std::string_view label);

// Prints "lumivorant NAME: MESSAGE" and "Try 'lumivorant NAME --help'." on stderr; returns 2, the
// exit status of a usage error.
int reportUsageError(std::string_view name, std::string_view message);

// Index of `word` in `words`, or -1: the value of an option that takes one of a few words.
int choose(std::string_view word, std::initializer_list<std::string_view> words);

// "a, b or c".
std::string choicesText(std::initializer_list<std::string_view> words);
// "unknown WHAT “VALUE”; choose a, b or c": the usage error of an option value no choice names.
std::string unknownValue(std::string_view what, std::string_view value,
                         std::initializer_list<std::string_view> choices);

// An error as one line: its description, then its reason in parentheses when it has one.
std::string describe(const LVError& error);

// `date` in local time, "YYYY-MM-DD HH:MM:SS".
std::string localDateText(const lvp::Date& date);

// Makes `folder` (and its parents) when it does not exist. False, with `problem` naming the folder
// and the reason, when it cannot be made or is not a folder. `created`, when given, receives the
// folders made (absolute, outermost first).
bool makeOutputFolder(const std::filesystem::path& folder, std::string& problem,
                      std::vector<std::filesystem::path>* created = nullptr);

// Dispatches argv; returns the exit status. `--help` and `--version` are handled here.
int runCommandLine(int argc, char** argv);

}  // namespace lv::cli
