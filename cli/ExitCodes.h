#pragma once
// The exit codes of faceton-cli. Every command maps the outcome of the core operation it runs in
// the same way (docs/Outcomes.md), so that a script can tell the cases apart
// without knowing the command:
//   0  done as asked;
//   1  not done, with nothing more to tell: a question answered No (or left to --no), Ctrl+C,
//      or an operation that refused or failed with its German message on stderr and has no
//      code of its own (the core's 1/0 operations);
//   2  a malformed call: unknown option, bad number, a range or position outside the data;
//      nothing has been read or written;
//   otherwise the operation's own code: the wave error code of a file that cannot be read (108,
//   110, 113, 115), a filter run's result (2, 4 .. 10), 3 for a sound device that could not be
//   used, 8 for a recording whose writing failed.
// A filter run's "position not found" is 2 as well: it is the run's own code and stays as it is.

#include "core/filters/FilterRun.h"

namespace faceton::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitNotDone = 1;
inline constexpr int kExitBadUsage = 2;
inline constexpr int kExitDeviceFailed = 3;
inline constexpr int kExitWriteFailed = RunErrWrite;

// For the core's operations that answer 1 (done) or 0 (not done; the reason has been shown).
constexpr int ExitForDone(int done)
{
    return done ? kExitDone : kExitNotDone;
}

// For a filter run's RunResult: a declined run wrote nothing and is no failure, every other
// result is its own code.
constexpr int ExitForRun(int result)
{
    return result == RunDeclined ? kExitNotDone : result;
}

} // namespace faceton::cli
