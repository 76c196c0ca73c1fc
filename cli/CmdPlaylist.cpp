// faceton-cli playlist FILE.wls list|add WAV|remove I: the playlist editor's list without its
// window, so that a batch user can build and trim the lists the editor plays.

#include "cli/CmdPlaylist.h"
#include "cli/ExitCodes.h"

#include <charconv>
#include <filesystem>
#include <iostream>

#include "core/tools/PlaylistFile.h"

namespace faceton::cli {

namespace {

int Usage()
{
    std::cerr << "Aufruf: faceton-cli " << kPlaylistUsage << "\n";
    return kExitBadUsage;
}

bool ParseIndex(const std::string& text, int& index)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, index);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// A missing file is a new, empty list, as in the editor; any other file must read cleanly, or
// the rewrite would lose what it holds.
bool LoadOrStart(CPlaylist& list, const std::string& path, Prompter& prompter)
{
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return true;
    return list.Load(path, prompter) == PlaylistRead::Ok;
}

void List(const CPlaylist& list)
{
    int index = 0;
    for (const PlaylistEntry& entry : list.Entries())
        std::cout << index++ << " " << entry.playMs << " " << entry.path << "\n";
    std::cout << "Gesamtzeit: " << FormatPlaylistTime(list.TotalMs()) << "\n";
}

} // namespace

int CmdPlaylist(Services& services, const Args& args)
{
    if (args.size() < 2)
        return Usage();
    const std::string& path = args[0];
    const std::string& action = args[1];
    int index = 0;
    if (action == "list" ? args.size() != 2
            : action == "add" ? args.size() != 3
            : action == "remove" ? args.size() != 3 || !ParseIndex(args[2], index)
                                 : true)
        return Usage();

    Prompter& prompter = services.prompter;
    CPlaylist list;
    if (action == "list") {
        if (list.Load(path, prompter) != PlaylistRead::Ok)
            return kExitNotDone;
        List(list);
        return kExitDone;
    }
    if (!LoadOrStart(list, path, prompter))
        return kExitNotDone;
    if (action == "add" && !list.AddFile(args[2], prompter))
        return kExitNotDone;
    if (action == "remove" && !list.Remove(index)) {
        prompter.ShowMessage("FEHLER: Einen Eintrag " + args[2] + " gibt es in der Playliste nicht.", "");
        return kExitNotDone;
    }
    return ExitForDone(list.Save(path, prompter));
}

} // namespace faceton::cli
