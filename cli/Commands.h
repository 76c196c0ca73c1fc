#pragma once
// The commands of faceton-cli. Each takes the arguments after its name (global options already
// removed) and returns the process exit code.

#include <string>
#include <vector>

#include "core/platform/Services.h"

namespace faceton::cli {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;  // one line for --help
    int (*run)(Services& services, const Args& args);
    bool longWork = false; // shows a progress line on a terminal
};

const std::vector<Command>& AllCommands();

// Splits "a:b" into two unsigned byte positions; false on malformed input.
bool ParseRange(const std::string& text, uint32_t& start, uint32_t& end);

// Whether a command's arguments ask for its help (--help or -h first).
bool AsksForHelp(const Args& args);

}  // namespace faceton::cli
