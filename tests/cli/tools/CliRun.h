#pragma once
// Runs faceton-cli in a test's folder with a settings folder of its own.

#include <string>

#include "support/TempDir.h"

namespace faceton::test {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// faceton-cli with arguments (already quoted for the shell) and its settings in dir/config.
inline CliResult RunCli(const TempDir& dir, const std::string& arguments)
{
    const std::string errFile = dir.File("stderr.txt");
    const std::string command = "FACETON_CONFIG_DIR=" + ShellQuote(dir.File("config")) + " "
        + ShellQuote(FACETON_CLI_PATH) + " " + arguments + " 2>" + ShellQuote(errFile);
    CliResult r;
    r.out = RunCapture(command, &r.status);
    r.err = ReadFileBytes(errFile);
    return r;
}

} // namespace faceton::test
