// faceton-cli info FILE: the header of a wave file, one "key=value" line per field.

#include <iostream>

#include "cli/CmdInfo.h"
#include "cli/ExitCodes.h"
#include "core/platform/Services.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/EditJournal.h"

namespace faceton::cli {

namespace {

// Playing time of the data in whole milliseconds; 0 when the header gives no frame size or rate.
// Counted in frames of the file's own size, so 8- and 24-bit files get their true length.
uint64_t LengthMs(const WaveInfo& info)
{
    const uint64_t bytesPerSecond = uint64_t {info.samplesPerSec} * static_cast<uint64_t>(info.blockAlign);
    return bytesPerSecond == 0 ? 0 : uint64_t {info.dataBytes} * 1000 / bytesPerSecond;
}

} // namespace

int CmdInfo(Services& services, const Args& args)
{
    if (args.size() != 1) {
        std::cerr << "Aufruf: faceton-cli info DATEI\n";
        return kExitBadUsage;
    }
    // The header of a file whose last edit a crash stopped is read once that edit is settled.
    if (!RecoverInterruptedEdit(args[0], services.prompter))
        return WaveErrOpen;
    WaveInfo info;
    const int code = CWaveFile::GetWaveInfo(args[0], info, &services.prompter);
    if (code != WaveOk)
        return code;
    std::cout << "channels=" << info.channels << "\n"
              << "rate=" << info.samplesPerSec << "\n"
              << "bits=" << info.bitsPerSample << "\n"
              << "block_align=" << info.blockAlign << "\n"
              << "data_bytes=" << info.dataBytes << "\n"
              << "length_ms=" << LengthMs(info) << "\n";
    return kExitDone;
}

} // namespace faceton::cli
