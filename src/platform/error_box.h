// The one box through which the program reports a system error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace uledger {

// "Error %d: %s" with the code and the system's message for it.
std::u16string ErrorBoxText(std::uint32_t code);
// The same under the file it concerns: "Cannot write F\r\n\r\nError %d: %s".
std::u16string FileErrorBoxText(std::u16string_view path, std::uint32_t code);

// Reports a system error code (0: the calling thread's last error) in a box
// with the caption "Error", a warning icon and no owner window. The Linux
// program has no window: the same text goes to standard error as one line.
void ShowError(std::uint32_t code);

}  // namespace uledger
