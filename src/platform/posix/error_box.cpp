// Linux: the error box's text on standard error.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/error_box.h"
#include "platform/files.h"
#include "util/utf.h"

namespace uledger {

void ShowError(std::uint32_t code) {
    if (code == 0) {
        code = LastErrorCode();
    }
    std::string line = ToUtf8(ErrorBoxText(code));
    // One line, whatever line breaks the message holds.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace uledger
