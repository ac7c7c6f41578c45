// The Linux program talks to the user on standard error.
#include <unistd.h>

#include <cstdio>

#include "app/program_messages.h"
#include "util/utf.h"

namespace uledger {

void ExplainEmptyLoad(const AppSettings& settings) {
    const std::string reason = ToUtf8(EmptyLoadReason(settings));
    std::fprintf(stderr, "uptimeledger: %s\n", reason.c_str());
}

LoadObserver TerminalLoadProgress() {
    if (!::isatty(STDERR_FILENO))
        return {};
    return [](const LoadProgress& progress) {
        std::fprintf(stderr, "\r%s\033[K", ToUtf8(ProgressLine(progress)).c_str());
        std::fflush(stderr);
    };
}

void ClearTerminalProgress() {
    if (::isatty(STDERR_FILENO)) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

}  // namespace uledger
