// Opens arbitrary bytes as a peak file and reads its markers and envelope as the display does,
// for a mono and a stereo wave.
#include <vector>

#include "core/wave/PeakFile.h"
#include "fuzz/FuzzFile.h"
#include "fuzz/SilentPrompter.h"

using namespace faceton;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput(data, size, ".pkf");
    fuzz::SilentPrompter prompter;
    PeakMarkerTable markers;
    PeakFileReader reader;
    if (reader.Open(path, markers, &prompter) == PeakOpenResult::Ok) {
        if (markers.count < 0 || markers.count > kMaxMarkers)
            __builtin_trap();
        for (int i = 0; i < markers.count; ++i)
            if (markers.entries[i].LabelText().size() >= kMarkerLabelBytes)
                __builtin_trap();
        constexpr size_t kEntries = 64;
        std::vector<int16_t> out(kEntries * 2);
        for (int channels = 1; channels <= 2; ++channels)
            for (uint64_t first = 0;; first += kEntries) {
                const int64_t got = reader.ReadEntries(first, channels, out.data(), kEntries);
                if (got < 0 || got > static_cast<int64_t>(kEntries))
                    __builtin_trap();
                if (got < static_cast<int64_t>(kEntries))
                    break;
            }
    }
    std::remove(path.c_str());
    return 0;
}
