/*
 * Refuses any argument with the usage text, otherwise creates an audio service and prints one line
 * per device, outputs before inputs, each with its index, which starts again at 0 for the inputs.
 */
#include "cli/CmdDevices.h"

#include <iostream>

#include "cli/AudioSession.h"

namespace faceton::cli {

int CmdDevices(Services& services, const Args& args)
{
    if (!args.empty()) {
        std::cerr << "Aufruf: faceton-cli " << kDevicesUsage << "\n";
        return kExitBadUsage;
    }
    NotificationQueue queue;
    const std::unique_ptr<AudioService> audio = CreateAudioService(queue);
    for (uint32_t i = 0; i < audio->OutputCount(); ++i)
        std::cout << "out " << i << " " << audio->OutputName(i) << "\n";
    for (uint32_t i = 0; i < audio->InputCount(); ++i)
        std::cout << "in " << i << " " << audio->InputName(i) << "\n";
    return kExitDone;
}

} // namespace faceton::cli
