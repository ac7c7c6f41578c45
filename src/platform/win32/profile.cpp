// The profile functions on Windows: the system's.
#include <windows.h>

#include "platform/profile.h"
#include "platform/profile_file.h"

namespace uledger {
namespace {

// Copies unit by unit without conversion, as both types hold UTF-16 on Windows. The copy also
// supplies the terminator that the API needs and a view may lack.
std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

std::u16string ProfileGetString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view fallback, std::size_t size,
                                std::u16string_view path) {
    if (size == 0) {
        return {};
    }
    // The size goes to the API as a DWORD; the cap keeps the cast below from dropping high bits.
    if (size > 0x7FFFFFFF) {
        size = 0x7FFFFFFF;
    }
    std::wstring buffer(size, L'\0');
    DWORD length =
        GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(fallback).c_str(),
                                 buffer.data(), static_cast<DWORD>(size), Wide(path).c_str());
    // The length excludes the terminator: size 8 gives at most 7 characters, and a longer value is
    // cut.
    if (length >= size) {
        length = static_cast<DWORD>(size - 1);
    }
    return std::u16string(buffer.begin(), buffer.begin() + length);
}

int ProfileGetInt(std::u16string_view section, std::u16string_view key, int fallback,
                  std::u16string_view path) {
    // The API returns an unsigned number; the cast restores a negative one, so 0xFFFFFFFF comes
    // back as -1.
    return static_cast<int>(GetPrivateProfileIntW(Wide(section).c_str(), Wide(key).c_str(),
                                                  fallback, Wide(path).c_str()));
}

bool ProfileWriteString(std::u16string_view section, std::u16string_view key,
                        std::optional<std::u16string_view> value, std::u16string_view path) {
    // No value and an empty value differ: a null pointer makes the API delete the key, an empty
    // string keeps the key with nothing after it.
    std::wstring text = value ? Wide(*value) : std::wstring();
    return WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(),
                                      value ? text.c_str() : nullptr, Wide(path).c_str()) != 0;
}

bool ReplaceProfileFile(std::u16string_view temporary, std::u16string_view target) {
    std::wstring from = Wide(temporary);
    if (target.empty()) {
        DeleteFileW(from.c_str());
        return false;
    }
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, so both paths must be on the
    // same one.
    if (MoveFileExW(from.c_str(), Wide(target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DeleteFileW(from.c_str());
    return false;
}

}  // namespace uledger
