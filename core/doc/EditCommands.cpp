/*
 * Runs the editing commands on the wave file of the active panel and keeps undo, envelope and view
 * in step with it. A changing command resolves its target, records the old state, calls one range
 * routine, settles a failure against the undo record and refreshes the panel. The record has to
 * come before the change, because the old bytes are gone afterwards. Copy fills the clipboard file
 * that the paste and mix commands read. Commands return 0 when refused, cancelled or failed; where
 * an empty selection leaves nothing to do, they return 1.
 */
#include "core/doc/EditCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/doc/CKavixDoc.h"
#include "core/doc/ClipboardFile.h"
#include "core/doc/DocumentHost.h"
#include "core/doc/EditSupport.h"
#include "core/doc/WaveFileTransfer.h"
#include "core/platform/Services.h"
#include "core/platform/WorkProgress.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/FileNames.h"
#include "core/wave/PeakFile.h"
#include "core/wave/RangeOps.h"

namespace faceton {

namespace {

// One hour. It bounds both the length read from the settings and the one passed to
// EditInsertSilence.
constexpr double kMaxSilenceSeconds = 3600.0;
// Longest selection the interpolation takes, in bytes.
constexpr uint32_t kMaxInterpolateBytes = 2048;

// A change that failed part-way may have touched the file; its undo record stays so that the
// user can go back to the state before it.
void ReportIncomplete(Prompter& prompter)
{
    prompter.ShowMessage(
        "FEHLER: Der Vorgang wurde nicht vollständig ausgeführt. Mit \"Rückgängig\" kann der "
        "vorherige Zustand der Datei wiederhergestellt werden.",
        "", MsgIcon::Warning);
}

// Rebuilds the envelope of [start, end) (end 0: to the end) and shows the visible range again,
// widened to reloadEnd when that lies further.
void Refresh(CWaveDisplay& panel, uint32_t start, uint32_t end, uint32_t reloadEnd = 0)
{
    // The envelope is only a picture of the data: when it cannot be rewritten it is stale and
    // is made anew when the file is next shown.
    static_cast<void>(panel.RebuildPeakFile(start, end));
    // With a view from 0 to 1000, a reloadEnd of 5000 shows 0 to 5000, while the default 0 leaves
    // the view's end alone. The rebuild goes first so that the panel reloads against the new
    // envelope.
    panel.Reload(panel.GetViewStart(), std::max(panel.GetViewEnd(), reloadEnd));
}

// The paste commands read the clipboard file; without one there is nothing to paste.
bool HaveClipboard(CKavixDoc& document)
{
    if (document.Clipboard().HasData())
        return true;
    document.GetServices().prompter.ShowMessage(kEmptyClipboardText, "", MsgIcon::Warning);
    return false;
}

// After a range routine failed: when it left the file changed, the undo record (when one was
// made) must know how far it got and the user is told; when it changed nothing, the record goes.
void SettleFailedChange(
    CKavixDoc& document, bool recorded, const RangeProgress& progress, bool cut = false)
{
    // An untouched file needs no way back. The record is dropped only when this command made one;
    // otherwise the newest record would belong to an earlier change and the user would lose that
    // undo step.
    if (!progress.touched) {
        if (recorded)
            document.Undo().DropNewest();
        return;
    }
    // A cut shifts the bytes behind it, so its record also needs the distance reached; the other
    // changes leave their record as it was made.
    if (recorded && cut)
        document.Undo().NoteFailedCut(progress.moved);
    ReportIncomplete(document.GetServices().prompter);
}

// Adds in 64 bits and caps the sum: start 4,294,967,000 plus length 1,000 gives 4,294,967,295,
// where a 32-bit sum would wrap to 704 and look like an end before the start.
uint32_t SaturatedEnd(uint32_t start, uint64_t length)
{
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t {start} + length, UINT32_MAX));
}

} // namespace

// Writes the selection to a fresh temporary file and gives that file to the clipboard only once it
// is complete, so the paste commands can't pick up a partial copy.
int EditCopy(CKavixDoc& document)
{
    const auto target = ActiveTargetOf(document);
    if (!target)
        return 0;
    Services& services = document.GetServices();
    WaitCursorScope wait(services.pump);
    const std::string copy = ReserveTempWaveName(document.TempPath(), &services.prompter);
    if (copy.empty())
        return 0;
    // From here the previous copy is gone, so a failure below leaves the clipboard empty. A failed
    // name reservation above still leaves the old copy usable.
    document.Clipboard().Clear();
    // An empty selection copies nothing, wherever it lies.
    const int copied = IsEmptySelection(*target)
        ? WriteEmptyWave(target->path, copy, services.prompter)
        : CopyWaveRange(target->path, copy, target->selStart, target->selEnd, 0, 0, services.prompter);
    // The clipboard doesn't own the new file yet, so a partial one has to be deleted here or it
    // would stay in the temporary folder.
    if (!copied) {
        RemoveWaveWithPeak(copy);
        services.prompter.ShowMessage(
            "FEHLER: Kopieren der Wavedatei in die Zwischenablage.", "", MsgIcon::Warning);
        return 0;
    }
    // Ownership passes to the clipboard, which deletes the file when another path is set, when it
    // is cleared or when the program ends.
    document.Clipboard().Set(copy);
    return 1;
}

int EditCut(CKavixDoc& document)
{
    const auto target = ActiveTargetOf(document);
    if (!target)
        return 0;
    Services& services = document.GetServices();
    // Besides saving work, this keeps an empty range away from the range routines, for which an
    // end of 0 means the whole file: a selection from 0 to 0 would otherwise cut everything.
    if (IsEmptySelection(*target))
        return 1;
    WaitCursorScope wait(services.pump);
    const WorkProgress steps(3); // the undo copy, the cut, the envelope
    // RecordUndo can succeed without making a record, so its return value alone isn't enough to
    // decide later whether there is one to drop.
    bool recorded = false;
    if (!RecordUndo(document, *target, UndoCut, target->selStart, target->selEnd, &recorded))
        return 0;
    RangeProgress progress;
    const int done
        = CutWaveRange(target->path, target->selStart, target->selEnd, services.prompter, &progress);
    if (!done)
        SettleFailedChange(document, recorded, progress, true);
    // Runs after a failure too, since part of the file may have changed. The end is 0 because
    // every byte behind the cut has moved, not just those in the selection.
    Refresh(target->panel, target->selStart, 0);
    return done;
}

int EditPasteOver(CKavixDoc& document)
{
    const auto target = ActiveTargetOf(document);
    if (!target || !HaveClipboard(document))
        return 0;
    if (IsEmptySelection(*target))
        return 1;
    Services& services = document.GetServices();
    WaitCursorScope wait(services.pump);
    const WorkProgress steps(3); // the undo copy, the copy, the envelope
    bool recorded = false;
    if (!RecordUndo(document, *target, UndoPasteOver, target->selStart, target->selEnd, &recorded))
        return 0;
    RangeProgress progress;
    // The 0, 0 takes the whole clipboard as the source, while the selection bounds the
    // destination. Nothing behind the selection moves, which is why the refresh below stops at its
    // end.
    const int done = CopyWaveRange(document.Clipboard().Path(), target->path, 0, 0, target->selStart,
        target->selEnd, services.prompter, &progress);
    if (!done)
        SettleFailedChange(document, recorded, progress);
    Refresh(target->panel, target->selStart, target->selEnd);
    return done;
}

// Inserting needs a position rather than a range, so unlike the commands that overwrite the
// selection, this one goes on when the selection is empty.
int EditInsert(CKavixDoc& document)
{
    const auto target = ActiveTargetOf(document);
    if (!target || !HaveClipboard(document))
        return 0;
    Services& services = document.GetServices();
    WaitCursorScope wait(services.pump);
    const WorkProgress steps(4); // the tail saved, the clipboard and the tail written, the envelope
    bool recorded = false;
    if (!RecordUndo(document, *target, UndoInsert, target->selStart, target->selEnd, &recorded))
        return 0;
    const std::string& clipboard = document.Clipboard().Path();
    RangeProgress progress;
    const int done = InsertWave(
        target->path, target->selStart, clipboard, document.TempPath(), services.prompter, &progress);
    if (!done)
        SettleFailedChange(document, recorded, progress);
    // The envelope is rebuilt from the insertion point to the end because the tail moved back. The
    // view is stretched to the end of the inserted data: inserting 3,000 bytes at 1,000 makes it
    // reach at least 4,000.
    Refresh(target->panel, target->selStart, 0, SaturatedEnd(target->selStart, DataBytesOf(clipboard)));
    return done;
}

// Turns a level in dB into a whole percentage of amplitude: 0 dB gives 100, -6 dB gives 50 and +6
// dB gives 200. Very low levels round to 0, so -60 dB silences that side of the mix.
int MixPercent(double db)
{
    return static_cast<int>(std::lround(100.0 * std::pow(10.0, db / 20.0)));
}

int EditMix(CKavixDoc& document, double clipboardDb, double fileDb, RunFlags* flags)
{
    const auto target = ActiveTargetOf(document);
    if (!target || !HaveClipboard(document))
        return 0;
    if (IsEmptySelection(*target))
        return 1;
    Services& services = document.GetServices();
    WaitCursorScope wait(services.pump);
    const WorkProgress steps(3); // the undo copy, the mix, the envelope
    bool recorded = false;
    if (!RecordUndo(document, *target, UndoMix, target->selStart, target->selEnd, &recorded))
        return 0;
    RangeProgress progress;
    // The two percentages follow the order of the two files, clipboard first. Both are plain
    // integers, so swapping them would compile and mix with the wrong levels.
    const int done = MixWaveRange(document.Clipboard().Path(), target->path, 0, 0, target->selStart,
        target->selEnd, MixPercent(clipboardDb), MixPercent(fileDb), services.prompter, flags, &progress);
    if (!done)
        SettleFailedChange(document, recorded, progress);
    Refresh(target->panel, target->selStart, target->selEnd);
    return done;
}

// Works from the clipboard alone: no panel is changed and no undo record is made.
int EditPasteAsNewFile(CKavixDoc& document)
{
    if (!HaveClipboard(document))
        return 0;
    Services& services = document.GetServices();
    // The numbered name is just what the dialog starts with; the file goes wherever the user
    // chooses.
    const std::string proposal = MakeNumberedName(document.SourcePath(), 1);
    GoToLastFolder(services.settings);
    FileDialogRequest request;
    request.defaultExtension = "wav";
    request.filter = kWaveFileFilter;
    request.initialName = proposal;
    const std::optional<std::string> chosen = services.prompter.AskSaveFileName(request);
    if (!chosen || !CopyWaveFileWithPeak(document.Clipboard().Path(), *chosen, services.prompter))
        return 0;
    // The copy is already written at this point and stays on disk even when no window shows it and
    // the result is 0.
    return document.Host().OpenDocumentFile(*chosen) ? 1 : 0;
}

// Starts from the defaults and replaces each value only when the stored one is usable, so a
// missing or damaged setting can't stop the dialog from opening with sensible values.
SilenceSettings ReadSilenceSettings(const CSettingsStore& settings)
{
    SilenceSettings values;
    const std::string length = settings.GetProfileString(settings::kSilenceLength);
    char* end = nullptr;
    const double seconds = std::strtod(length.c_str(), &end);
    // When end still points at the start, no number was read. Text behind a number is ignored, so
    // "2.5 s" gives 2.5, while "-1", "4000" and "nan" fail the range test and keep the default.
    if (end != length.c_str() && seconds >= 0.0 && seconds <= kMaxSilenceSeconds)
        values.seconds = seconds;
    const int32_t place = settings.GetProfileInt(settings::kSilencePaste);
    // The range is tested before the cast, because the cast itself would accept any integer and
    // produce a place with no meaning.
    if (place == 1 || place == 2)
        values.place = static_cast<SilencePlace>(place);
    return values;
}

namespace {

// Writes a new wave file of seconds of silence in the format of the file it goes into. The file's
// name is empty when it could not be made (reported).
std::string MakeSilenceFile(CKavixDoc& document, const WaveInfo& format, double seconds)
{
    Prompter& prompter = document.GetServices().prompter;
    const std::string path = ReserveTempWaveName(document.TempPath(), &prompter);
    if (path.empty())
        return path;
    // The format comes from the target's own header, so the silence has the same frame size and
    // sample rate as the data it is inserted into.
    WaveFormat silenceFormat;
    silenceFormat.channels = static_cast<uint16_t>(format.channels);
    silenceFormat.samplesPerSec = format.samplesPerSec;
    silenceFormat.bitsPerSample = static_cast<uint16_t>(format.bitsPerSample);
    silenceFormat.blockAlign = static_cast<uint16_t>(format.blockAlign);
    // At 44,100 frames per second and 4 bytes per frame this gives 176,400 bytes per second.
    silenceFormat.avgBytesPerSec = format.samplesPerSec * static_cast<uint32_t>(format.blockAlign);
    CWaveFile silence;
    if (silence.OpenWrite(path, silenceFormat, WaveWriteMode::New) != WaveOk) {
        RemoveWaveWithPeak(path);
        prompter.ShowMessage(
            "FEHLER: Kann die Datei nicht erzeugen. Stellen Sie sicher, daß genug Speicherplatz auf "
            "dem temporären Laufwerk vorhanden ist. (Das temporäre Laufwerk wird unter im Dialog "
            "Einstellungen definiert).",
            "", MsgIcon::Warning);
        return {};
    }
    if (!silence.PutSilence(seconds)) {
        RemoveWaveWithPeak(path);
        prompter.ShowMessage(
            "FEHLER: Kann keine Stille erzeugen, prüfen Sie den verfügbaren Speicherplatz auf dem "
            "temporären Laufwerk. ",
            "", MsgIcon::Warning);
        return {};
    }
    return path;
}

} // namespace

int EditInsertSilence(CKavixDoc& document, double seconds, SilencePlace place)
{
    // Written as a negated range so that NaN, which fails every comparison, is refused too. It
    // stands before the settings are written, so a refused length isn't remembered. Zero is
    // allowed.
    if (!(seconds >= 0.0 && seconds <= kMaxSilenceSeconds))
        return 0;
    const auto target = ActiveTargetOf(document);
    if (!target)
        return 0;
    Services& services = document.GetServices();
    char length[32];
    // %g keeps six significant digits: 1234.567 is stored as 1234.57, while this run still uses
    // the full value.
    std::snprintf(length, sizeof length, "%g", seconds);
    services.settings.WriteProfileString(settings::kSilenceLength, length);
    services.settings.WriteProfileInt(settings::kSilencePaste, static_cast<int32_t>(place));

    WaitCursorScope wait(services.pump);
    const WorkProgress steps(4); // the tail saved, the silence and the tail written, the envelope
    WaveInfo format;
    if (CWaveFile::GetWaveInfo(target->path, format, &services.prompter) != WaveOk)
        return 0;
    const std::string silence = MakeSilenceFile(document, format, seconds);
    if (silence.empty())
        return 0;
    // FileEnd appends behind the last data byte; any place other than the two named here means the
    // start of the file.
    const uint32_t position = place == SilencePlace::FileEnd ? format.dataBytes
        : place == SilencePlace::SelectionStart              ? target->selStart
                                                             : 0;
    // The record names the bytes actually inserted, so that undoing removes exactly those.
    const uint32_t inserted = DataBytesOf(silence);
    // Stays 0 when the undo step fails. That case falls through instead of returning, so that the
    // temporary silence file is still deleted below.
    int done = 0;
    bool recorded = false;
    if (RecordUndo(document, *target, UndoInsert, position, SaturatedEnd(position, inserted), &recorded)) {
        RangeProgress progress;
        done = InsertWave(target->path, position, silence, document.TempPath(), services.prompter, &progress);
        if (!done)
            SettleFailedChange(document, recorded, progress);
        Refresh(target->panel, position, 0, SaturatedEnd(position, inserted));
    }
    RemoveWaveWithPeak(silence);
    return done;
}

int EditInterpolate(CKavixDoc& document, InterpolateChannels channels)
{
    const auto target = ActiveTargetOf(document);
    if (!target)
        return 0;
    Services& services = document.GetServices();
    // Tested before anything is recorded. The limit itself is accepted: 2,048 bytes are 512 frames
    // of 16-bit stereo, about 12 ms at 44.1 kHz.
    if (target->selEnd - target->selStart > kMaxInterpolateBytes) {
        services.prompter.ShowMessage(
            "FEHLER: Der gewählte Abschnitt ist zum Interpolieren zu lang. Wählen Sie einen "
            "kürzeren Abschnitt und führen Sie diese Operation nochmals durch.",
            "", MsgIcon::Warning);
        return 0;
    }
    if (IsEmptySelection(*target))
        return 1;
    WaitCursorScope wait(services.pump);
    bool recorded = false;
    // Recorded as a paste-over because interpolation likewise overwrites the selection in place,
    // so undoing means putting the old bytes back.
    if (!RecordUndo(document, *target, UndoPasteOver, target->selStart, target->selEnd, &recorded))
        return 0;
    RangeProgress progress;
    const int done = InterpolateWaveRange(
        target->path, target->selStart, target->selEnd, channels, services.prompter, &progress);
    if (!done)
        SettleFailedChange(document, recorded, progress);
    Refresh(target->panel, target->selStart, target->selEnd);
    return done;
}

int EditMute(CKavixDoc& document)
{
    const auto target = ActiveTargetOf(document);
    if (!target)
        return 0;
    Services& services = document.GetServices();
    // The question comes before the test for an empty selection, so it appears in that case too.
    // No is the default answer.
    if (services.prompter.AskYesNo("Mute wird den gewählten Bereich stummschalten. Möchten Sie fortfahren?",
            "", MsgIcon::Question, MsgAnswer::No)
        != MsgAnswer::Yes)
        return 0;
    if (IsEmptySelection(*target))
        return 1;
    WaitCursorScope wait(services.pump);
    const WorkProgress steps(3); // the undo copy, the silence, the envelope
    bool recorded = false;
    if (!RecordUndo(document, *target, UndoMute, target->selStart, target->selEnd, &recorded))
        return 0;
    RangeProgress progress;
    const int done = ScaleWaveRange(target->path, target->selStart, target->selEnd, 0.0, 0.0, ScaleMode::Silence,
        services.prompter, nullptr, &progress);
    // The record goes only when no byte was changed. After a partial change it stays, as it holds
    // the samples needed to go back.
    if (!done && !progress.touched && recorded)
        document.Undo().DropNewest();
    Refresh(target->panel, target->selStart, target->selEnd);
    return done;
}

// Both gains are linear factors, not dB: 1.0 keeps the level and 2.0 doubles it. Equal values
// scale the whole selection evenly, which is how GainNormalize uses the same mode.
int EditScale(CKavixDoc& document, double gain1, double gain2)
{
    const auto target = ActiveTargetOf(document);
    if (!target)
        return 0;
    Services& services = document.GetServices();
    if (IsEmptySelection(*target))
        return 1;
    WaitCursorScope wait(services.pump);
    const WorkProgress steps(3); // the undo copy, the gain, the envelope
    bool recorded = false;
    if (!RecordUndo(document, *target, UndoGain, target->selStart, target->selEnd, &recorded))
        return 0;
    RangeProgress progress;
    const int done = ScaleWaveRange(target->path, target->selStart, target->selEnd, gain1, gain2, ScaleMode::Ramp,
        services.prompter, nullptr, &progress);
    if (!done && !progress.touched && recorded)
        document.Undo().DropNewest();
    Refresh(target->panel, target->selStart, target->selEnd);
    return done;
}

namespace {

// Finds the panel the change was made in, which need not be the active one now. A record with
// panel 1 belongs to the source, any other value to the destination.
CWaveDisplay& PanelOf(CKavixDoc& document, const UndoRecord& record)
{
    return document.View().Panel(record.panel == 1 ? PanelId::Source : PanelId::Destination);
}

} // namespace

// The newest record counts only while its panel still shows the file it was made for. After
// another file is opened there, undo is refused, since the refresh would otherwise apply to the
// wrong file.
bool CanUndo(CKavixDoc& document)
{
    if (document.Undo().Count() == 0)
        return false;
    // The newest record is at the front. The count is tested first because front() on an empty
    // list is undefined.
    const UndoRecord& record = document.Undo().Records().front();
    const CWaveDisplay& panel = PanelOf(document, record);
    return !panel.IsEmpty() && SamePath(panel.WavePath(), record.targetPath);
}

int EditUndo(CKavixDoc& document)
{
    if (!CanUndo(document))
        return 0;
    Services& services = document.GetServices();
    WaitCursorScope wait(services.pump);
    // A copy, not a reference: the record is still needed for the refresh after RestoreNewest,
    // which may take it off the list.
    const UndoRecord record = document.Undo().Records().front();
    // A cut is taken back by an insert (the tail saved, the cut bytes and the tail written).
    const WorkProgress steps(record.action == UndoCut ? 4 : 2);
    const uint32_t sizeBefore = DataBytesOf(record.targetPath);
    const int done = document.Undo().RestoreNewest(document.TempPath(), services.prompter);
    // When the length changed, everything after the range moved.
    const bool moved = DataBytesOf(record.targetPath) != sizeBefore;
    // Undoing a cut of 4,000 bytes makes the file longer, so the envelope is rebuilt from the
    // start of the range to the end of the file. Undoing a mute keeps the size, and only the range
    // itself is rebuilt.
    Refresh(PanelOf(document, record), record.start, moved ? 0 : record.end);
    return done;
}

} // namespace faceton
