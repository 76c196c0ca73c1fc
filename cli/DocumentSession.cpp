/*
 * Opens a wave file as a document without windows and offers the text helpers for numbers and
 * printable names. Open has to succeed before the panel's selection is of use to a command.
 */
#include "cli/DocumentSession.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/platform/WorkProgress.h"
#include "core/wave/CWaveFile.h"

namespace faceton::cli {

// The document receives the clipboard and host by reference, so both must stay declared before it
// in the class: members are built in that order and destroyed in reverse.
DocumentSession::DocumentSession(Services& services, const std::string& path)
    : document_(services, clipboard_, host_, path)
{
}

int DocumentSession::Open(bool envelopeIsTheWork)
{
    // Otherwise the envelope belongs to none of the command's steps.
    std::optional<WorkProgress> unshown;
    if (!envelopeIsTheWork)
        unshown.emplace(WorkProgress::Listener {});
    return document_.View().OnInitialUpdate();
}

void DocumentSession::Select(uint32_t start, uint32_t end)
{
    Panel().SetSelStart(start);
    Panel().SetSelEnd(end);
}

bool ParseNumber(const std::string& text, double& value)
{
    // Plain decimal notation only: strtod would also take hexadecimal numbers, "inf" and leading
    // blanks, which a typo should not turn into a level.
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const char* end = text.data() + text.size();
    // Refuses an empty text, a lone "+" and "+-5"; a single leading minus is left for from_chars,
    // which takes no plus sign itself.
    if (begin == end || (begin != text.data() && *begin == '-'))
        return false;
    // With the fixed format "1e3" stops at the "e" and fails the end check; isfinite turns away
    // "inf" and "nan", which from_chars does accept.
    auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool ParsePosition(const std::string& text, uint32_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

std::string PrintableText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // Through unsigned char, bytes from 0x80 up, as in UTF-8 names, compare as large values
        // and pass unchanged; byte 0x1B becomes \x1b.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            out += escaped;
        } else
            out += c;
    }
    return out;
}

} // namespace faceton::cli
