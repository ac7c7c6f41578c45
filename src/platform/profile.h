// Private-profile (initialization) files: GetPrivateProfileStringW,
// GetPrivateProfileIntW and WritePrivateProfileStringW on Windows, our own
// implementation (profile_file.h) elsewhere. (Named so that they do not meet
// the macros GetProfileString, GetProfileInt and WriteProfileString of
// windows.h, which stand for the win.ini functions.)
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace uledger {

// The value of key in section, or fallback when there is none; cut to
// size - 1 characters (empty for a size of 0).
std::u16string ProfileGetString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view fallback, std::size_t size,
                                std::u16string_view path);

// The value read as a decimal number; fallback when the key is missing, 0 when
// the value is not a number.
int ProfileGetInt(std::u16string_view section, std::u16string_view key, int fallback,
                  std::u16string_view path);

// Writes key = value into section (creating file and section as needed);
// without a value the key is removed. False when the file cannot be written.
bool ProfileWriteString(std::u16string_view section, std::u16string_view key,
                        std::optional<std::u16string_view> value, std::u16string_view path);

}  // namespace uledger
