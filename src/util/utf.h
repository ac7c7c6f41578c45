// Conversions at the edges: UTF-8 for Linux file names, arguments and the
// terminal. Ill-formed input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace uledger {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

}  // namespace uledger
