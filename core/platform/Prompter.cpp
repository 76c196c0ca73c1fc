/*
 * Each shorthand fills a MessageRequest and hands it to the virtual Message, so a front end shapes
 * them all through that one override.
 */
#include "core/platform/Prompter.h"

namespace faceton {

void Prompter::ShowMessage(const std::string& text, const std::string& caption, MsgIcon icon)
{
    Message({text, caption, MsgButtons::Ok, icon, MsgAnswer::Ok});
}

MsgAnswer Prompter::AskYesNo(const std::string& text, const std::string& caption, MsgIcon icon,
                             MsgAnswer defaultAnswer)
{
    return Message({text, caption, MsgButtons::YesNo, icon, defaultAnswer});
}

MsgAnswer Prompter::AskYesNoCancel(const std::string& text, const std::string& caption, MsgIcon icon,
                                   MsgAnswer defaultAnswer)
{
    return Message({text, caption, MsgButtons::YesNoCancel, icon, defaultAnswer});
}

std::string FormatPercent1(std::string text, const std::string& value)
{
    // The inserted value is not searched again, so a "%1" inside it stays as text. "%10" also
    // matches: with value "a" it becomes "a0".
    const auto at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

}  // namespace faceton
