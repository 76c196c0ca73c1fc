// faceton-cli import-mp3 FILE.mp3: the wave file is made as the open command makes it (beside
// the MP3 file under a free name, else in the temporary folder); its name is printed.

#include "cli/CmdImportMp3.h"
#include "cli/ExitCodes.h"

#include <iostream>

#include "core/tools/ConvertMp3.h"

namespace faceton::cli {

int CmdImportMp3(Services& services, const Args& args)
{
    if (args.size() != 1) {
        std::cerr << "Aufruf: faceton-cli " << kImportMp3Usage << "\n";
        return kExitBadUsage;
    }
    const std::optional<std::string> wave = ConvertMp3ForOpening(args[0], services);
    if (!wave)
        return kExitNotDone;
    std::cout << *wave << "\n";
    return kExitDone;
}

} // namespace faceton::cli
