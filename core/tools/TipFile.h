#pragma once
// The tip of the day: tips read line by line from a text file, the position of the next one kept
// in the settings from one run to the next, and started over when the file is replaced.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace faceton {

class CSettingsStore;
class Prompter;

// Looked up by this relative name, so in the current folder at each opening.
inline constexpr const char* kTipsFileName = "KavixmoTips.txt";
inline constexpr const char* kTipsMissingText = "Tips Datei im gewählten Verzeichnis nicht vorhanden. ";
inline constexpr const char* kTipsReadProblemText = "Probleme beim Lesen der Tips Datei.";
// The window's texts.
inline constexpr const char* kTipCaption = "Tip des Tages";
inline constexpr const char* kTipHeading = "Wußten Sie...";
inline constexpr const char* kTipShowAtStartText = "&Tips beim Start zeigen";
inline constexpr const char* kTipNextText = "&Nächster Tip";
inline constexpr const char* kTipCloseText = "S&chließen";
inline constexpr const char* kTipCommandText = "Ti&p des Tages...";
inline constexpr const char* kTipCommandPrompt = "Zeigt den Tip des Tages an.";
inline constexpr const char* kTipCommandToolTip = "Tip des Tages Dialogfenster aufrufen.";
// Characters of one read: a longer line gives a tip of its start, and its rest is read as the
// next line.
constexpr int kTipReadLimit = 999;

// One opening of the tip window: built on construction (the tips file opened, the first tip
// read), torn down on destruction (the position behind the tip shown last stored), however the
// window was closed.
class CTipState {
public:
    // fileName: the tips file; the relative default is looked up in the current folder.
    CTipState(CSettingsStore& settings, Prompter& prompter, std::string fileName = kTipsFileName);
    ~CTipState();
    CTipState(const CTipState&) = delete;
    CTipState& operator=(const CTipState&) = delete;

    // The tip as read, its line end included; the missing-file text when there is no file.
    const std::string& TipText() const { return tip_; }
    // Whether the tips file is open ("&Nächster Tip" is enabled).
    bool HasFile() const { return file_ != nullptr; }
    // The check box: ticked when "StartUp" is 0.
    bool ShowAtStartup() const { return showAtStartup_; }
    void SetShowAtStartup(bool show) { showAtStartup_ = show; }

    // "&Nächster Tip": reads the next tip into TipText.
    void NextTip();
    // "S&chließen" (or Enter): stores the check box. Escape and the close box store nothing.
    void CloseWithButton();

private:
    void ReadNextTip();
    // One read of at most kTipReadLimit characters; false at the end of the file.
    bool ReadLine(std::string& line);

    CSettingsStore& settings_;
    Prompter& prompter_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::string tip_;
    bool showAtStartup_ = true;
};

// Whether the command line marks a start by another program ("Embedding" or "Automation" as a
// switch, in any case): then no tip is offered at start-up.
bool IsAutomationStart(const std::vector<std::string>& arguments);

// The time stamp of an open file as the tips settings keep it: its status-change time in the
// 24-character date form ("Wed Jun 30 21:49:08 1993").
std::string TipFileTimeStamp(int fd);

} // namespace faceton
