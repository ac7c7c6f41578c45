// Conversions at the edges: UTF-8 for Linux file names, arguments and the
// terminal. Ill-formed input becomes U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace uledger {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// File names and arguments, which a Linux file system may hold in any bytes:
// UTF-8 where it is well formed, and each byte of what is not as a lone
// surrogate U+DC80 to U+DCFF, which ToFileName turns back into that byte. So
// every name the file system holds comes back unchanged.
std::u16string FromFileName(std::string_view name);
std::string ToFileName(std::u16string_view name);

// What a UTF-16LE file starts with.
inline constexpr std::uint8_t kUtf16LeByteOrderMark[] = {0xFF, 0xFE};

// The text's code units appended to bytes as UTF-16LE, low byte first,
// whatever the machine's order.
void AppendUtf16Le(std::vector<std::uint8_t>& bytes, std::u16string_view text);

}  // namespace uledger
