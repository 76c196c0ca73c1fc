/*
 * Keeps one tip of the day as a text and steps through a tips file with it. Construction opens the
 * file, compares its time stamp with the stored one to choose where to resume, and reads a first
 * tip; destruction stores the file position reached. Both go through the settings store, which
 * carries the position and the start-up choice between openings. Recognising an automation start
 * is separate and uses only the command line arguments.
 */
#include "core/tools/TipFile.h"

#include <cctype>
#include <ctime>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/Prompter.h"
#include "core/platform/SettingsStore.h"

namespace faceton {

namespace {

bool IsSkipped(const std::string& line)
{
    return line.empty() || line[0] == '\n' || line[0] == ' ' || line[0] == '\t' || line[0] == ';';
}

bool EqualNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    // The cast matters because std::tolower is undefined for negative char values, such as umlauts
    // where char is signed.
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// The file for reading, or none when it is missing, unreadable or not a regular file (a pipe
// would stall the opening).
std::FILE* OpenRegularFile(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status { };
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        if (std::FILE* file = ::fdopen(fd, "rb"))
            return file;
    // Reached only without a FILE; after a successful fdopen the stream owns the descriptor, and
    // closing it here too would be wrong.
    if (fd >= 0)
        ::close(fd);
    return nullptr;
}

} // namespace

std::string TipFileTimeStamp(int fd)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return {};
    const std::time_t changed = status.st_ctime;
    char text[64] = {};
    if (!ctime_r(&changed, text))
        return {};
    std::string stamp = text;
    // ctime_r ends its text with a line feed, which must not become part of the stored stamp.
    while (!stamp.empty() && std::isspace(static_cast<unsigned char>(stamp.back())))
        stamp.pop_back();
    return stamp;
}

CTipState::CTipState(CSettingsStore& settings, Prompter& prompter, std::string fileName)
    : settings_(settings)
    , prompter_(prompter)
    , file_(nullptr, &std::fclose)
{
    showAtStartup_ = settings_.GetProfileInt(settings::kTipStartUp) == 0;
    long position = settings_.GetProfileInt(settings::kTipFilePos);
    file_.reset(OpenRegularFile(fileName));
    if (!file_) {
        tip_ = kTipsMissingText;
        return;
    }
    const std::string stamp = TipFileTimeStamp(fileno(file_.get()));
    // A stored position belongs to one state of the file; under a different stamp it could point
    // into the middle of a line.
    if (stamp != settings_.GetProfileString(settings::kTipTimeStamp)) {
        (void)settings_.WriteProfileString(settings::kTipTimeStamp, stamp);
        position = 0;
    }
    if (std::fseek(file_.get(), position, SEEK_SET) != 0) {
        prompter_.ShowMessage(kTipsReadProblemText, "", MsgIcon::None);
        return;
    }
    ReadNextTip();
}

CTipState::~CTipState()
{
    if (!file_)
        return;
    const long position = std::ftell(file_.get());
    // A position the setting cannot hold starts the next opening from the top.
    const bool fits = position >= 0 && position <= std::numeric_limits<int32_t>::max();
    (void)settings_.WriteProfileInt(settings::kTipFilePos, fits ? static_cast<int32_t>(position) : 0);
}

void CTipState::NextTip()
{
    if (file_)
        ReadNextTip();
}

void CTipState::CloseWithButton()
{
    (void)settings_.WriteProfileInt(settings::kTipStartUp, showAtStartup_ ? 0 : 1);
}

bool CTipState::ReadLine(std::string& line)
{
    line.clear();
    std::FILE* f = file_.get();
    while (static_cast<int>(line.size()) < kTipReadLimit) {
        int c = std::getc(f);
        // A last line without a line end still counts; only a read that got nothing reports the
        // end.
        if (c == EOF)
            return !line.empty();
        // Line ends arrive as a single line feed, whichever way the file was written.
        if (c == '\r') {
            const int next = std::getc(f);
            // CR LF becomes one line feed. After a lone CR, the character read ahead goes back for
            // the next turn.
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, f);
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return true;
}

void CTipState::ReadNextTip()
{
    std::string line;
    // The end is passed at most twice: a file without a single tip line shows an empty text
    // rather than being read for ever.
    for (int wraps = 0; wraps < 2;) {
        if (ReadLine(line)) {
            if (!IsSkipped(line)) {
                tip_ = line;
                return;
            }
            continue;
        }
        // Opened at the file's end, the first pass finds nothing and sets wraps to 1; the rewind,
        // which also clears the end-of-file state, lets a second pass search the whole file.
        ++wraps;
        if (std::fseek(file_.get(), 0, SEEK_SET) != 0) {
            prompter_.ShowMessage(kTipsReadProblemText, "", MsgIcon::None);
            break;
        }
    }
    tip_.clear();
}

bool IsAutomationStart(const std::vector<std::string>& arguments)
{
    for (std::string argument : arguments) {
        // "--Embedding" becomes "Embedding"; an argument of nothing but switch signs becomes empty
        // and matches neither word.
        if (!argument.empty() && (argument[0] == '/' || argument[0] == '-'))
            argument.erase(0, argument.find_first_not_of("/-"));
        if (EqualNoCase(argument, "Embedding") || EqualNoCase(argument, "Automation"))
            return true;
    }
    return false;
}

} // namespace faceton
