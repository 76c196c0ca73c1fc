/*
 * Builds one shell command line from the caller's parts, runs it and collects status, stdout and
 * stderr, the last by way of a file in the test's folder.
 */
#include "support/CliRun.h"

#include <fstream>

namespace faceton::test {

CliResult RunCli(const TempDir& dir, const std::string& arguments, const std::filesystem::path& config,
    const std::string& env)
{
    const std::string errFile = dir.File("stderr.txt");
    const std::string settings = config.empty() ? dir.File("config") : config.string();
    // The assignments stand before the program, so they hold for this command alone and leave the
    // test process's own environment untouched.
    const std::string command = (env.empty() ? "" : env + " ") + "FACETON_CONFIG_DIR=" + ShellQuote(settings)
        + " " + ShellQuote(FACETON_CLI_PATH) + " " + arguments + " 2>" + ShellQuote(errFile);
    CliResult r;
    r.out = RunCapture(command, &r.status);
    r.err = ReadFileBytes(errFile);
    return r;
}

void WriteTempFolderSetting(const std::filesystem::path& config, const std::filesystem::path& temp)
{
    std::filesystem::create_directories(config);
    std::ofstream(config / "Sonavel.ini") << "[kavixpaths]\nTempPath=" << temp.string() << "\n";
}

} // namespace faceton::test
