#pragma once
// The failure reports shared by the routines that edit wave files on disk. Each returns 0, the
// failure result of those routines, so that a report and its return read as one statement.

#include <string>

namespace faceton {

class Prompter;

int ReportNoMemory(Prompter& prompter);
int ReportCannotRead(Prompter& prompter);
// path: the file that could not be written.
int ReportCannotWrite(Prompter& prompter, const std::string& path);
int ReportCannotSeek(Prompter& prompter);
int ReportFormatsDiffer(Prompter& prompter);
int ReportSeekMismatch(Prompter& prompter);
int ReportRangeTooLong(Prompter& prompter);
int ReportCutTooLong(Prompter& prompter);
int ReportNoCutBuffer(Prompter& prompter);
int ReportSourceUnreadable(Prompter& prompter);
// The change would make the data larger than a RIFF file can describe; nothing was written.
int ReportTooLarge(Prompter& prompter);
// The gap fill found the range too long or without good values around it.
int ReportCannotInterpolate(Prompter& prompter);
// Asks whether to go on although the disk may be too small; true for Yes.
bool AskLowDiskSpace(Prompter& prompter);
// Reports a wave error code of an open (nothing for 0) and returns 0.
int ReportOpenError(Prompter& prompter, int code);

} // namespace faceton
