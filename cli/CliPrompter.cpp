#include "cli/CliPrompter.h"

#include <iostream>

namespace faceton::cli {

MsgAnswer CliPrompter::Message(const MessageRequest& request)
{
    // A box without a caption of its own carries the program's title, as a window would.
    std::cerr << (request.caption.empty() ? "Faceton" : request.caption) << ": " << request.text << "\n";
    switch (request.buttons) {
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    case MsgButtons::OkCancel:
        return answerYes_ ? MsgAnswer::Ok : MsgAnswer::Cancel;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        break;
    }
    const MsgAnswer answer = answerYes_ ? MsgAnswer::Yes : MsgAnswer::No;
    std::cerr << "  -> " << (answerYes_ ? "Ja" : "Nein") << "\n";
    return answer;
}

}  // namespace faceton::cli
