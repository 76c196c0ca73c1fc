#pragma once
// The command line's prompter: messages go to stderr with their caption, questions are answered
// from the --yes/--no options, file dialogs and text entries are cancelled.

#include "core/platform/Prompter.h"

namespace faceton::cli {

class CliPrompter : public Prompter {
public:
    explicit CliPrompter(bool answerYes) : answerYes_(answerYes) {}

    MsgAnswer Message(const MessageRequest& request) override;
    std::vector<std::string> AskOpenFileNames(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> AskSaveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> AskText(const TextRequest&) override { return std::nullopt; }

private:
    bool answerYes_;
};

}  // namespace faceton::cli
