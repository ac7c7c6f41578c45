// ANSI code page conversion through WideCharToMultiByte.
#include <windows.h>

#include <climits>
#include <string>

#include "platform/ansi_text.h"

namespace uledger {

std::string ToAnsiCodePage(std::u16string_view text) {
    // The API counts in int, so text beyond INT_MAX characters gives an empty result instead of a
    // wrapped length.
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    // Without an output buffer the call only returns the number of bytes needed. The length is
    // passed explicitly, so no terminator is counted.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const int written =
        ::WideCharToMultiByte(CP_ACP, 0, wide, length, bytes.data(), size, nullptr, nullptr);
    bytes.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return bytes;
}

}  // namespace uledger
