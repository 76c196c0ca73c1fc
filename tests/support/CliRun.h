#pragma once
// Runs faceton-cli from a test, with a settings folder of the test's own.

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace faceton::test {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// faceton-cli with arguments (already quoted for the shell), its stderr kept in dir. Its settings
// live in config (empty: dir/config); env, shell assignments, stands in front of it.
CliResult RunCli(const TempDir& dir, const std::string& arguments, const std::filesystem::path& config = {},
    const std::string& env = {});

} // namespace faceton::test
