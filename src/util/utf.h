// Conversions at the edges: UTF-8 for Linux file names, arguments and the
// terminal. Ill-formed input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace uledger {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// File names and arguments, which a Linux file system may hold in any bytes:
// UTF-8 where it is well formed, and each byte of what is not as a lone
// surrogate U+DC80 to U+DCFF, which ToFileName turns back into that byte. So
// every name the file system holds comes back unchanged.
std::u16string FromFileName(std::string_view name);
std::string ToFileName(std::u16string_view name);

}  // namespace uledger
