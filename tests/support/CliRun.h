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

// Writes the settings file of the settings folder config (made where missing) naming temp as the
// temporary folder, which is left as it is.
void WriteTempFolderSetting(const std::filesystem::path& config, const std::filesystem::path& temp);

} // namespace faceton::test
