/*
 * Answers prompts from queues the test fills beforehand: a call first records its request, then
 * takes the front of its queue, or falls back when that queue is empty. Open and save dialogs
 * share one queue and one record, so their answers must be scripted in the order the dialogs
 * appear.
 */
#include "support/ScriptedPrompter.h"

namespace faceton::test {

MsgAnswer ScriptedPrompter::Message(const MessageRequest& request)
{
    messages.push_back(request);
    if (answers.empty())
        return request.defaultAnswer;
    const MsgAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::vector<std::string> ScriptedPrompter::AskOpenFileNames(const FileDialogRequest& request)
{
    fileDialogs.push_back(request);
    if (fileAnswers.empty())
        return {};
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPrompter::AskSaveFileName(const FileDialogRequest& request)
{
    fileDialogs.push_back(request);
    // An empty list at the front is a scripted cancel and is consumed too: after {{}, {"a.wav"}}
    // the first save is cancelled and the second gets "a.wav".
    if (fileAnswers.empty() || fileAnswers.front().empty()) {
        if (!fileAnswers.empty())
            fileAnswers.pop_front();
        return std::nullopt;
    }
    auto answer = fileAnswers.front().front();
    fileAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPrompter::AskText(const TextRequest& request)
{
    textRequests.push_back(request);
    if (textAnswers.empty())
        return std::nullopt;
    auto answer = textAnswers.front();
    textAnswers.pop_front();
    return answer;
}

std::vector<std::string> ScriptedPrompter::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& m : messages)
        texts.push_back(m.text);
    return texts;
}

}  // namespace faceton::test
