#pragma once
// Answers every question with no, so that a target runs the paths a declined question takes.

#include "core/platform/Prompter.h"

namespace faceton::fuzz {

class SilentPrompter : public Prompter {
public:
    MsgAnswer Message(const MessageRequest&) override { return MsgAnswer::No; }
    std::vector<std::string> AskOpenFileNames(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> AskSaveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> AskText(const TextRequest&) override { return std::nullopt; }
};

} // namespace faceton::fuzz
