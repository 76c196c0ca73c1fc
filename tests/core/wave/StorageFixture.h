#pragma once
// Shared set-up of the storage tests (undo copies, range edits, peaks): a temporary folder, a
// scripted prompter and wave files with staircase data.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/WaveBuilder.h"

namespace faceton::test {

inline const WaveLayout kStereo16 {2, 16, 44100};
inline const WaveLayout kMono16 {1, 16, 44100};
inline const WaveLayout kMono8 {1, 8, 22050};
inline const WaveLayout kStereo24 {2, 24, 48000};

inline const std::string kCannotWrite = "FEHLER beim Schreiben in die Datei %1\nDie Festplatte ist "
                                        "möglicherweise voll oder die Dateirechte sind nicht "
                                        "korrekt.";

class StorageTest : public ::testing::Test {
protected:
    // Writes a wave file named name into the test folder and returns its path.
    std::string MakeWave(const std::string& name, const WaveLayout& layout, const std::vector<uint8_t>& data,
        const std::vector<uint8_t>& trailing = {})
    {
        const std::string path = dir.File(name);
        WriteWave(path, layout, data, trailing);
        return path;
    }

    // Files in a folder (the temporary folder of the routines by default), sorted; the lease that
    // lists this process's temporary files while it holds any is not counted.
    std::vector<std::string> FilesIn(const std::string& folder = {}) const
    {
        std::vector<std::string> files = FolderEntries(folder.empty() ? temp : folder);
        std::erase_if(files, [](const std::string& name) { return name.starts_with("kxlease"); });
        return files;
    }

    std::string CannotWrite(const std::string& path) const
    {
        return kCannotWrite.substr(0, kCannotWrite.find("%1")) + path
            + kCannotWrite.substr(kCannotWrite.find("%1") + 2);
    }

    TempDir dir;
    std::string temp = [this] {
        std::filesystem::create_directory(dir.Path() / "tmp");
        return (dir.Path() / "tmp").string();
    }();
    ScriptedPrompter prompter;
};

} // namespace faceton::test
