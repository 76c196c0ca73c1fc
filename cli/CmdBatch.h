#pragma once
// faceton-cli batch: runs a chain of filters over many wave files, several files at once. Every
// step of a file runs in a process of its own (faceton-cli filter), so that a file that crashes a
// filter or fails cannot stop the others.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kBatchUsage
    = "batch --chain NAME[=PRESET],... [-d ZIELORDNER] [-j N] DATEI...   (batch --help erklärt)";

int CmdBatch(Services& services, const Args& args);

} // namespace faceton::cli
