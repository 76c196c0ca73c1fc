#include "cli/DocumentSession.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/wave/CWaveFile.h"

namespace faceton::cli {

DocumentSession::DocumentSession(Services& services, const std::string& path)
    : document_(services, clipboard_, host_, path)
{
}

bool DocumentSession::Open()
{
    return document_.View().OnInitialUpdate() == WaveOk;
}

void DocumentSession::Select(uint32_t start, uint32_t end)
{
    Panel().SetSelStart(start);
    Panel().SetSelEnd(end);
}

bool ParseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(value);
}

bool ParsePosition(const std::string& text, uint32_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

} // namespace faceton::cli
