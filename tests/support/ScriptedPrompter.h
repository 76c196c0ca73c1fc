#pragma once
// Test double of the prompter: records every request and answers from a script.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/Prompter.h"

namespace faceton::test {

class ScriptedPrompter : public Prompter {
public:
    MsgAnswer Message(const MessageRequest& request) override;
    std::vector<std::string> AskOpenFileNames(const FileDialogRequest& request) override;
    std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) override;
    std::optional<std::string> AskText(const TextRequest& request) override;

    // Answers given in order; when the script runs dry a message gets its default answer,
    // a file dialog or text entry is cancelled.
    std::deque<MsgAnswer> answers;
    std::deque<std::vector<std::string>> fileAnswers;
    std::deque<std::optional<std::string>> textAnswers;

    std::vector<MessageRequest> messages;
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<TextRequest> textRequests;

    // Texts of all messages shown so far.
    std::vector<std::string> Texts() const;
};

}  // namespace faceton::test
