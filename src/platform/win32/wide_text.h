// Wide text of this program (char16_t) handed to and taken from Win32 calls,
// where wchar_t has the same size and encoding.
#pragma once

#include <string>
#include <string_view>

namespace uledger {

inline const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline wchar_t* Wide(char16_t* text) {
    return reinterpret_cast<wchar_t*>(text);
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

}  // namespace uledger
