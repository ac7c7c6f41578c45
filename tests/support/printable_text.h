// Wide text as a test's failure message shows it: ASCII as it is, any other
// character as \uXXXX, so that control characters and the rest print
// readably.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace uledger::testing {

inline std::string PrintableText(std::u16string_view text) {
    std::string printable;
    for (const char16_t ch : text) {
        if (ch >= 0x20 && ch < 0x7F) {
            printable += static_cast<char>(ch);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(ch));
            printable += escaped;
        }
    }
    return printable;
}

}  // namespace uledger::testing
