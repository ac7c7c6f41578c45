// Text in the system's ANSI code page, for the one export format that is not
// written as UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace uledger {

// The text in the ANSI code page (WideCharToMultiByte with CP_ACP on Windows,
// the character set of the environment's locale elsewhere). Characters the
// code page lacks come out as the system writes them: its best fit or its
// default character on Windows, '?' elsewhere.
std::string ToAnsiCodePage(std::u16string_view text);

}  // namespace uledger
