#pragma once
// faceton-cli edit: editing operations in order on one file, as the active panel of one document.

#include "cli/Commands.h"

namespace faceton::cli {

inline constexpr const char* kEditUsage
    = "edit DATEI OP [ARG...] [OP [ARG...] ...]   OP: copy S:E | cut S:E | paste-over S:E | insert P | "
      "mix S:E CLIP_DB DATEI_DB | silence SEKUNDEN start|end|P | interpolate S:E [left|right] | mute S:E | "
      "scale S:E G1 G2 | undo";

int CmdEdit(Services& services, const Args& args);

} // namespace faceton::cli
