// The Linux program talks to the user on standard error.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "app/command_line_export.h"
#include "app/program_messages.h"
#include "platform/files.h"
#include "util/utf.h"

namespace uledger {

namespace {

// Conversion to UTF-8 happens here, so callers pass UTF-16 text without the program's name or a
// line break.
void SayOnStandardError(std::u16string_view text) {
    std::fprintf(stderr, "uptimeledger: %s\n", ToUtf8(text).c_str());
    std::fflush(stderr);
}

}  // namespace

void ReportProblem(std::u16string_view problem) {
    SayOnStandardError(problem);
}

void ReportSkippedFile(std::u16string_view what) {
    SayOnStandardError(what);
}

void ReportExportFailure(std::u16string_view path, std::uint32_t code) {
    // An empty path stands for standard output and is reported by that name.
    const std::u16string target = path.empty() ? u"standard output" : std::u16string(path);
    SayOnStandardError(u"cannot write " + target + u": " + ErrorText(code));
}

void ExplainEmptyLoad(const AppSettings& settings) {
    const std::string reason = ToUtf8(EmptyLoadReason(settings));
    std::fprintf(stderr, "uptimeledger: %s\n", reason.c_str());
}

LoadObserver TerminalLoadProgress() {
    // With standard error redirected there is no observer, so a file or pipe receives no carriage
    // returns or erase sequences.
    if (!::isatty(STDERR_FILENO)) {
        return {};
    }
    return [](const LoadProgress& progress) {
        // The carriage return goes back to the start of the line and the escape sequence erases
        // the rest, so a shorter text leaves nothing of a longer one behind.
        std::fprintf(stderr, "\r%s\033[K", ToUtf8(ProgressText(progress)).c_str());
        std::fflush(stderr);
    };
}

void ClearTerminalProgress() {
    if (::isatty(STDERR_FILENO)) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

std::size_t StandardOutputWidth() {
    struct winsize size {};
    // A result of 0 means that no width is known, as for a pipe or a file.
    if (!::isatty(STDOUT_FILENO) || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

}  // namespace uledger
