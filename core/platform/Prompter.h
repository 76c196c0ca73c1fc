#pragma once
// Every message box, question and file-name dialog the core needs goes through this interface,
// so that core logic can ask the user without knowing whether a window, a terminal or a test
// answers.

#include <optional>
#include <string>
#include <vector>

namespace faceton {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
    std::string text;
    std::string caption;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    // The answer a front end should preselect (destructive questions preselect No).
    MsgAnswer defaultAnswer = MsgAnswer::Ok;
};

struct FileDialogRequest {
    std::string title;             // empty: the front end's standard title
    std::string defaultExtension;  // without the dot, e.g. "wav"
    std::string filter;            // "Wave File (*.wav)|*.wav|All files (*.*)|*.*||"
    std::string initialName;
    std::string okText;            // empty: the standard button text
    bool mustExist = false;
    bool multiSelect = false;
    bool overwritePrompt = false;
};

struct TextRequest {
    std::string caption;
    std::string label;
    std::string initial;
    int maxLength = 64;
};

class Prompter {
public:
    virtual ~Prompter() = default;

    virtual MsgAnswer Message(const MessageRequest& request) = 0;
    // Returns the chosen paths; empty when the user cancelled.
    virtual std::vector<std::string> AskOpenFileNames(const FileDialogRequest& request) = 0;
    // Returns the chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) = 0;
    // A one-line text entry (preset names and the like); nothing when cancelled.
    virtual std::optional<std::string> AskText(const TextRequest& request) = 0;

    // Shorthands for the common boxes.
    void ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon = MsgIcon::Warning);
    MsgAnswer AskYesNo(const std::string& text, const std::string& caption,
                       MsgIcon icon = MsgIcon::Question, MsgAnswer defaultAnswer = MsgAnswer::Yes);
    MsgAnswer AskYesNoCancel(const std::string& text, const std::string& caption,
                             MsgIcon icon = MsgIcon::Question, MsgAnswer defaultAnswer = MsgAnswer::Yes);
};

// Replaces the first "%1" in text by value.
std::string FormatPercent1(std::string text, const std::string& value);

}  // namespace faceton
