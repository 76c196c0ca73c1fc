/*
 * Turns the failures of wave edits into message boxes shown through the Prompter, and asks one
 * question before an edit that may run out of disk space. The reports end in the constant 0, so an
 * editing routine can stop with a single return statement. Fixed texts go through Warn; the write
 * failure builds its own box because it names a file, and codes from opening a wave are left to
 * CWaveFile.
 */
#include "core/wave/RangeMessages.h"
#include "core/wave/WaveMessages.h"

#include "core/platform/Prompter.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

namespace {

// Boxes without a caption of their own carry the program's title, which the front end supplies.
const std::string kNoCaption;
// Goes with the English texts below; the German ones are shown under kNoCaption.
const std::string kErrorCaption = "Error";

// The result is a constant and says nothing about how the box was closed.
int Warn(Prompter& prompter, const char* text, const std::string& caption = kNoCaption)
{
    prompter.ShowMessage(text, caption, MsgIcon::Warning);
    return 0;
}

} // namespace

int ReportNoMemory(Prompter& prompter)
{
    return Warn(prompter, kNoMemoryText);
}

int ReportCannotRead(Prompter& prompter)
{
    return Warn(prompter, kCannotReadWaveText);
}

int ReportCannotWrite(Prompter& prompter, const std::string& path)
{
    // Bypasses Warn because the text is built at run time around the path and the icon is Error,
    // not Warning.
    prompter.ShowMessage(
        FormatPercent1("FEHLER beim Schreiben in die Datei %1\nDie Festplatte ist möglicherweise "
                       "voll oder die Dateirechte sind nicht korrekt.",
            path),
        kNoCaption, MsgIcon::Error);
    return 0;
}

int ReportCannotSeek(Prompter& prompter)
{
    return Warn(prompter,
        "FEHLER: Dateigrößen stimmen nicht überein. Kann die neue Position in der Wavedatei nicht suchen.");
}

int ReportFormatsDiffer(Prompter& prompter)
{
    return Warn(prompter,
        "Die Dateiformate sind unterschiedlich. Für diesen Vorgang müssen die Quell- und "
        "Zieldateien über die selbe Anzahl von Kanälen und Abtastraten verfügen.");
}

int ReportSeekMismatch(Prompter& prompter)
{
    return Warn(prompter, "File size mismatch. Cannot Seek to position", kErrorCaption);
}

int ReportRangeTooLong(Prompter& prompter)
{
    return Warn(prompter, "Array size does not match file size", kErrorCaption);
}

int ReportCutTooLong(Prompter& prompter)
{
    return Warn(prompter, "Cut size does not match file size", kErrorCaption);
}

int ReportNoCutBuffer(Prompter& prompter)
{
    return Warn(prompter, "Could not allocate buffer memory", kErrorCaption);
}

int ReportSourceUnreadable(Prompter& prompter)
{
    return Warn(prompter, "Cannot read source file.", kErrorCaption);
}

int ReportTooLarge(Prompter& prompter)
{
    return Warn(prompter,
        "FEHLER: Die Wavedatei würde größer als 4 GB, die größte Länge einer Wavedatei. Der Vorgang wird "
        "nicht ausgeführt.");
}

int ReportCannotInterpolate(Prompter& prompter)
{
    return Warn(prompter,
        "FEHLER: Der gewählte Abschnitt kann nicht interpoliert werden. Wählen Sie einen kürzeren "
        "Abschnitt, vor und hinter dem Audiodaten liegen.");
}

bool AskLowDiskSpace(Prompter& prompter)
{
    // Only an explicit Yes lets the edit go on; another answer counts as a refusal.
    return prompter.AskYesNo(
               "Für diesen Vorgang steht möglicherweise nicht genügend Speicherplatz zur Verfügung. "
               "Wenn Sie fortfahren zerstören Sie eventuell die Quelldatei. \nWollen Sie fortfahren?",
               kNoCaption, MsgIcon::Warning, MsgAnswer::No)
        == MsgAnswer::Yes;
}

int ReportOpenError(Prompter& prompter, int code)
{
    // The result is 0 for WaveOk too, so callers test the code first and come here only with a
    // failure.
    CWaveFile::ReportFileError(code, prompter);
    return 0;
}

} // namespace faceton
