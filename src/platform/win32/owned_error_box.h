// The error box owned by one of the program's windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace uledger {

// As ShowError, with the box owned by owner (none: no owner).
void ShowError(std::uint32_t code, HWND owner);
// The error of writing a file, with the file named (FileErrorBoxText).
void ShowFileError(std::u16string_view path, std::uint32_t code, HWND owner);

}  // namespace uledger
