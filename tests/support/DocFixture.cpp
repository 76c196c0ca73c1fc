/*
 * Records each recorded host call in vectors and counters and answers it from fields the test sets
 * beforehand. The fixture builds the services a document needs inside its own folder, writes wave
 * files there and opens documents on them, all sharing one host and one clipboard.
 */
#include "support/DocFixture.h"

#include <filesystem>

namespace faceton::test {

bool RecordingHost::OpenDocumentFile(const std::string& path)
{
    opened.push_back(path);
    return openSucceeds;
}

bool RecordingHost::StopIfBusy()
{
    // A refusal is not counted, and busy stays set after a stop until the test clears it.
    if (!busy)
        return false;
    ++stops;
    return true;
}

std::optional<MakeDestinationChoice> RecordingHost::AskMakeDestination(const FileDialogRequest& request)
{
    makeDestinationRequests.push_back(request);
    return makeDestinationAnswer;
}

DocFixture::DocFixture()
    : temp((dir.Path() / "tmp").string())
    , settings(dir.Path() / "Sonavel.ini")
    , presets(dir.Path() / "KavixmoPresets.INI")
    , services {prompter, pump, clock, settings, presets, AppSettings {}}
{
    // The initializer list only forms the path; the directory must exist before a document puts
    // files there.
    std::filesystem::create_directory(temp);
    services.app.tempPath = temp;
}

std::string DocFixture::MakeWave(
    const std::string& name, const WaveLayout& layout, const std::vector<uint8_t>& data)
{
    const std::string path = dir.File(name);
    WriteWave(path, layout, data);
    return path;
}

std::string DocFixture::MakeStaircase(const std::string& name, const WaveLayout& layout, size_t values)
{
    return MakeWave(name, layout, Staircase(layout, values));
}

std::unique_ptr<CKavixDoc> DocFixture::OpenDocument(const std::string& path)
{
    auto doc = std::make_unique<CKavixDoc>(services, clipboard, host, path);
    // EXPECT rather than ASSERT, so the document is returned even when its view reports a failure.
    EXPECT_EQ(doc->View().OnInitialUpdate(), 0) << path;
    return doc;
}

std::vector<std::string> DocFixture::TempFiles() const
{
    std::vector<std::string> names;
    // The iteration order is unspecified, so sort the names before comparing several.
    for (const auto& entry : std::filesystem::directory_iterator(temp))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace faceton::test
