// Reads arbitrary bytes as a playlist file, and checks that what it read writes and reads back
// the same.
#include <cstdlib>

#include "core/platform/Prompter.h"
#include "core/tools/PlaylistFile.h"
#include "fuzz/FuzzFile.h"

using namespace faceton;

namespace {

class SilentPrompter : public Prompter {
public:
    MsgAnswer Message(const MessageRequest&) override { return MsgAnswer::No; }
    std::vector<std::string> AskOpenFileNames(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> AskSaveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> AskText(const TextRequest&) override { return std::nullopt; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput(data, size, ".wls");
    SilentPrompter prompter;
    CPlaylist list;
    if (list.Load(path, prompter) == PlaylistRead::Ok) {
        list.MoveDown(0);
        list.Remove(1);
        if (list.Save(path, prompter, 0)) {
            CPlaylist back;
            if (back.Load(path, prompter) != PlaylistRead::Ok || back.Entries().size() != list.Entries().size()
                || back.TotalMs() != list.TotalMs())
                std::abort();
        }
    }
    std::remove(path.c_str());
    return 0;
}
