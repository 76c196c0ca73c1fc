// Reads arbitrary bytes as a playlist file, edits the list, and checks that what it read encodes
// and reads back the same.
#include <cstdlib>

#include "core/tools/PlaylistFile.h"
#include "fuzz/FuzzFile.h"
#include "fuzz/SilentPrompter.h"

using namespace faceton;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput(data, size, ".wls");
    fuzz::SilentPrompter prompter;
    CPlaylist list;
    if (list.Load(path, prompter) == PlaylistRead::Ok) {
        list.MoveDown(0);
        list.MoveUp(1);
        list.Remove(1);
        // Written without the replace-in-one-step path, whose fsync would slow every run down.
        const std::vector<uint8_t> bytes = EncodePlaylist(list.Entries(), 0);
        fuzz::WriteInput(bytes.data(), bytes.size(), ".wls");
        std::vector<PlaylistEntry> back;
        if (bytes.empty() || ReadPlaylistFile(path, back) != PlaylistRead::Ok
            || back.size() != list.Entries().size())
            std::abort();
        for (size_t i = 0; i < back.size(); ++i)
            if (back[i].path != list.Entries()[i].path || back[i].dataBytes != list.Entries()[i].dataBytes
                || back[i].playMs != list.Entries()[i].playMs)
                std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
