// The error box owned by one of the program's windows.
#pragma once

#include <windows.h>

#include <cstdint>

namespace uledger {

// As ShowError, with the box owned by owner (none: no owner).
void ShowError(std::uint32_t code, HWND owner);

}  // namespace uledger
