/*
 * Holds the table that maps command names to their usage lines and functions, along with small
 * argument helpers. The main program looks up a name here and calls the function found; the help
 * text prints the same table in its order.
 */
#include "cli/Commands.h"

#include <charconv>

#include "cli/CmdBatch.h"
#include "cli/CmdDevices.h"
#include "cli/CmdEdit.h"
#include "cli/CmdFilter.h"
#include "cli/CmdImportMp3.h"
#include "cli/CmdInfo.h"
#include "cli/CmdMarkers.h"
#include "cli/CmdNoiseProfile.h"
#include "cli/CmdNormalize.h"
#include "cli/CmdPeaks.h"
#include "cli/CmdPlay.h"
#include "cli/CmdPlaylist.h"
#include "cli/CmdRecord.h"

namespace faceton::cli {

const std::vector<Command>& AllCommands()
{
    // Built on the first call and kept until the program ends, so pointers to its entries stay
    // valid. Entries without a fourth value keep longWork false and show no progress line.
    static const std::vector<Command> commands = {
        {"info", kInfoUsage, CmdInfo},
        {"filter", kFilterUsage, CmdFilter, true},
        {"noise-profile", kNoiseProfileUsage, CmdNoiseProfile, true},
        {"batch", kBatchUsage, CmdBatch},
        {"edit", kEditUsage, CmdEdit, true},
        {"peaks", kPeaksUsage, CmdPeaks, true},
        {"markers", kMarkersUsage, CmdMarkers},
        {"normalize", kNormalizeUsage, CmdNormalize, true},
        {"playlist", kPlaylistUsage, CmdPlaylist},
        {"import-mp3", kImportMp3Usage, CmdImportMp3, true},
        {"devices", kDevicesUsage, CmdDevices},
        {"play", kPlayUsage, CmdPlay},
        {"record", kRecordUsage, CmdRecord},
    };
    return commands;
}

static bool ParseU32(std::string_view text, uint32_t& value)
{
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Both halves must be plain unsigned numbers: "100:200" passes, while "5:", "-1:9" and "1:2:3"
// fail. The order of the two is not checked here, and start may already be changed when the end
// turns out malformed.
bool ParseRange(const std::string& text, uint32_t& start, uint32_t& end)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    return ParseU32(std::string_view(text).substr(0, colon), start) &&
           ParseU32(std::string_view(text).substr(colon + 1), end);
}

bool AsksForHelp(const Args& args)
{
    return !args.empty() && (args[0] == "--help" || args[0] == "-h");
}

}  // namespace faceton::cli
