#include "core/doc/CdPrepCommands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/doc/CKavixDoc.h"
#include "core/doc/DocumentHost.h"
#include "core/doc/EditSupport.h"
#include "core/platform/Services.h"
#include "core/platform/WorkProgress.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/FileNames.h"
#include "core/wave/PeakFile.h"
#include "core/wave/RangeOps.h"

namespace faceton {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kAskUndoAbove = 5'000'000;

int ReportNewFileFailed(Prompter& prompter)
{
    prompter.ShowMessage("FEHLER: Fehler beim Erstellen der neuen Datei. Dieser Vorgang wird unterbrochen. ",
        "", MsgIcon::Warning);
    return 0;
}

// Writes [start, end) of file into the new file to. An empty segment gives a file without data (a
// range ending at 0 would mean the whole file to the range routines).
bool WriteSegment(
    const std::string& file, const std::string& to, uint32_t start, uint32_t end, Prompter& prompter)
{
    // A peak file left behind by an earlier file of this name must not lend the new one its markers.
    std::error_code ignored;
    fs::remove(PeakFileName(to), ignored);
    if (start < end)
        return CopyWaveRange(file, to, start, end, 0, 0, prompter) == 1;
    return WriteEmptyWave(file, to, prompter) == 1;
}

struct SplitJob {
    CKavixDoc& document;
    Prompter& prompter;
    std::string file;
    std::vector<uint32_t> markers; // ascending, none beyond the data
    uint32_t length;
    std::vector<std::string> created;
};

// Writes [start, end) to the next numbered name and opens it.
bool NewSegmentFile(SplitJob& job, int number, uint32_t start, uint32_t end, bool atFront)
{
    const std::string name = MakeNumberedName(job.file, number);
    if (name.empty() || !WriteSegment(job.file, name, start, end, job.prompter))
        return ReportNewFileFailed(job.prompter);
    job.created.insert(atFront ? job.created.begin() : job.created.end(), name);
    job.document.Host().OpenDocumentFile(name);
    return true;
}

bool SplitKeepingOriginal(SplitJob& job)
{
    uint32_t previous = 0;
    for (size_t i = 0; i < job.markers.size(); ++i) {
        if (!NewSegmentFile(job, static_cast<int>(i), previous, job.markers[i], false))
            return false;
        previous = job.markers[i];
    }
    return NewSegmentFile(job, static_cast<int>(job.markers.size()), previous, job.length, false);
}

// The renamed first segment keeps its peak file, rebuilt for its new content: the markers it
// holds all lie at or past the segment's end.
bool RenameFirstSegment(SplitJob& job, int number)
{
    const std::string name = MakeNumberedName(job.file, number);
    std::error_code error;
    if (!name.empty())
        fs::rename(job.file, name, error);
    if (name.empty() || error) {
        job.prompter.ShowMessage("Error renaming initial segment a new name.", "Error", MsgIcon::Warning);
        return false;
    }
    const std::string peak = PeakFileName(job.file);
    if (fs::exists(peak, error)) {
        fs::rename(peak, PeakFileName(name), error);
        // A segment's envelope that cannot be rebuilt is stale and is made anew when it is opened.
        if (!error)
            static_cast<void>(RebuildPeakFile(name, PeakFileName(name), PeakMarkerTable {}, 0, 0));
    }
    job.created.insert(job.created.begin(), name);
    job.document.Host().OpenDocumentFile(name);
    return true;
}

bool SplitCuttingOriginal(SplitJob& job)
{
    uint32_t end = job.length;
    int number = 1;
    for (auto marker = job.markers.rbegin(); marker != job.markers.rend(); ++marker, ++number) {
        if (!NewSegmentFile(job, number, *marker, end, true))
            return false;
        if (!CutWaveRange(job.file, *marker, end, job.prompter)) {
            job.prompter.ShowMessage(
                "FEHLER: Fehler beim Löschen der Originaldatei. Vorgang unterbrochen.", "", MsgIcon::Warning);
            return false;
        }
        end = *marker;
    }
    return RenameFirstSegment(job, number);
}

// Largest sample magnitude of a file read directly, for when there are no peak files.
int32_t LargestMagnitude(const std::string& path)
{
    CWaveFile wave;
    if (wave.OpenRead(path) != WaveOk)
        return 0;
    int32_t largest = 0;
    while (wave.ReadSamples(kBlockValues) > 0)
        for (const int32_t* v = wave.BlockBegin(); v != wave.BlockEnd(); ++v)
            largest = std::max(largest, std::abs(*v));
    return largest;
}

} // namespace

int SplitAtMarkers(CKavixDoc& document, std::vector<std::string>* created)
{
    const auto target = ActiveTargetOf(document);
    if (!target)
        return 0;
    Services& services = document.GetServices();
    CWaveDisplay& panel = target->panel;
    if (panel.MarkerCount() == 0) {
        services.prompter.ShowMessage(
            "In der Datei sind keine Marker gesetzt. Mindestens ein Marker muß hinzugefügt "
            "werden, um diesen Vorgang durchzuführen.",
            "", MsgIcon::Warning);
        return 0;
    }
    const bool keep = services.prompter.AskYesNo(kKeepOriginalQuestion, "") == MsgAnswer::Yes;
    WaitCursorScope wait(services.pump);
    SplitJob job {document, services.prompter, target->path, {}, DataBytesOf(target->path), {}};
    // Markers past the end of the data (left from before a cut) mark the end.
    for (int i = 0; i < panel.MarkerCount(); ++i)
        job.markers.push_back(std::min(panel.MarkerPosition(i), job.length));
    const bool done = keep ? SplitKeepingOriginal(job) : SplitCuttingOriginal(job);
    if (created)
        *created = job.created;
    if (!done)
        return 0;
    std::string list = kCreatedFilesHeading;
    for (const std::string& name : job.created)
        list += name + "\n";
    list += "Möchten Sie eine Playliste aus diesen Dateien erstellen?";
    if (services.prompter.AskYesNo(list, "") == MsgAnswer::Yes)
        document.Host().OpenPlaylist(job.created);
    return 1;
}

int GainNormalize(CKavixDoc& document, std::optional<double> targetDb, int32_t fullScale)
{
    const auto target = ActiveTargetOf(document);
    if (!target)
        return 0;
    if (IsEmptySelection(*target))
        return 1;
    Services& services = document.GetServices();
    Prompter& prompter = services.prompter;
    if (!targetDb) {
        const std::string question
            = std::string("Diese Funktion erhöht die Verstärkung des gewählten Bereichs der ")
            + (target->sourcePanel ? "QUELL" : "ZIEL")
            + " Wavedatei, so daß die Spitzenamplitude bei 0 dB liegt. Möchten Sie fortfahren?";
        if (prompter.AskYesNo(question, "") != MsgAnswer::Yes)
            return 0;
    }
    const double level = targetDb.value_or(0.0);
    bool keepUndo = true;
    if (target->selEnd - target->selStart > kAskUndoAbove) {
        const MsgAnswer answer = prompter.AskYesNoCancel(
            "Möchten Sie die UNDO Informationen dieser Operation abspeichern? ", "");
        if (answer == MsgAnswer::Cancel)
            return 0;
        keepUndo = answer == MsgAnswer::Yes;
    }
    WaitCursorScope wait(services.pump);
    CWaveDisplay& panel = target->panel;
    const WorkProgress steps(4); // the peak, the undo copy, the gain, the envelope
    // The peak comes with the rebuilt envelope; a peak file that cannot be written (a full disk)
    // only costs a second read of the file, not the command.
    const int32_t peak = !services.app.dontUsePeakFile && panel.RebuildPeakFile(0, 0) == 0
        ? panel.PeakValue()
        : LargestMagnitude(target->path);
    // Nothing to raise; said, so that a silent file is not taken for a normalised one.
    if (peak == 0) {
        prompter.ShowMessage(kNothingToNormalizeText, "", MsgIcon::Information);
        return 1;
    }
    const double factor = static_cast<double>(fullScale) / peak * std::pow(10.0, level / 20.0);
    if (factor > 0.98 && factor < 1.02
        && prompter.AskYesNo(
               "Die Erhöhung der Verstärkung beträgt weniger als 0,2 dB. Möchten Sie trotzdem die Gain "
               "Normalisierung durchführen?",
               "")
            != MsgAnswer::Yes)
        return 0;
    if (keepUndo && !RecordUndo(document, *target, UndoGain, target->selStart, target->selEnd))
        return 0;
    const int done = ScaleWaveRange(
        target->path, target->selStart, target->selEnd, factor, factor, ScaleMode::Ramp, prompter);
    // The envelope is only a picture of the data: when it cannot be rewritten it is stale and
    // is made anew when the file is next shown.
    static_cast<void>(panel.RebuildPeakFile(target->selStart, target->selEnd));
    panel.Reload(panel.GetViewStart(), panel.GetViewEnd());
    return done;
}

} // namespace faceton
