// Reads, lists and rewrites arbitrary bytes as an INI file.
#include "core/platform/PrivateProfile.h"
#include "fuzz/FuzzFile.h"

using namespace faceton;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput(data, size, ".ini");
    CPrivateProfile profile(path);
    for (const auto& key : profile.ListKeys("ImpulseSet"))
        profile.ReadString("ImpulseSet", key);
    profile.WriteString("ImpulseSet", "Default", "1,2,3,4,5,6,7,8,9,10,11\n");
    profile.DeleteKey("impulseset", "Default");
    std::remove(path.c_str());
    return 0;
}
