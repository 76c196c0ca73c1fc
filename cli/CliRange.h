#pragma once
// Ranges and positions as the command line takes them. "S:E" with E = 0 reaches to the end of the
// data; that rule lives here only, so the core always receives the explicit range. Both ends are
// lowered to whole frames of the file they apply to, and a range that is reversed, reaches past
// the data or holds no whole frame is bad usage: it is refused before anything is written.

#include <cstdint>
#include <string>

#include "cli/ExitCodes.h"

namespace faceton::cli {

struct ByteRange {
    uint32_t start = 0;
    uint32_t end = 0;
};

// The data size and frame size a range is checked against.
struct DataExtent {
    uint32_t dataBytes = 0;
    uint32_t blockAlign = 1;
};

// Reads the extent of a wave file; false when its header cannot be read (nothing printed).
bool ExtentOf(const std::string& path, DataExtent& extent);

// Resolves a typed range against the data: E = 0 becomes the data size, then both ends are
// lowered to whole frames. Empty when fine, else the German reason for the refusal.
std::string ResolveRange(ByteRange& range, const DataExtent& extent);

// A position may lie anywhere in the data or at its end; it is lowered to a whole frame.
std::string ResolvePosition(uint32_t& position, const DataExtent& extent);

// Prints "Ungültiger Bereich <text>: <reason>" (or "Ungültige Position") to stderr and returns
// kExitBadUsage.
int RefuseRange(const std::string& text, const std::string& reason, bool position = false);

} // namespace faceton::cli
