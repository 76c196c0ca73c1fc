// Reads, lists and rewrites arbitrary bytes as an INI file.
#include "core/platform/PrivateProfile.h"
#include "fuzz/FuzzFile.h"

using namespace faceton;

constexpr size_t kKeysRead = 32;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput(data, size, ".ini");
    CPrivateProfile profile(path);
    // Each read scans the file's lines; past a few dozen keys, more of them exercise nothing new
    // and only slow the fuzzer down.
    const auto keys = profile.ListKeys("ImpulseSet");
    for (size_t i = 0; i < keys.size() && i < kKeysRead; ++i)
        profile.ReadString("ImpulseSet", keys[i]);
    profile.WriteString("ImpulseSet", "Default", "1,2,3,4,5,6,7,8,9,10,11\n");
    profile.DeleteKey("impulseset", "Default");
    std::remove(path.c_str());
    return 0;
}
