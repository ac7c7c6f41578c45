// The error box through the Win32 API.
#include <windows.h>

#include <string>

#include "platform/error_box.h"
#include "platform/win32/owned_error_box.h"
#include "platform/win32/wide_text.h"

namespace uledger {

void ShowError(std::uint32_t code, HWND owner) {
    if (code == 0) {
        code = ::GetLastError();
    }
    const std::u16string text = ErrorBoxText(code);
    ::MessageBoxW(owner, Wide(text), L"Error", MB_OK | MB_ICONWARNING);
}

void ShowError(std::uint32_t code) {
    ShowError(code, nullptr);
}

void ShowFileError(std::u16string_view path, std::uint32_t code, HWND owner) {
    if (code == 0) {
        code = ::GetLastError();
    }
    const std::u16string text = FileErrorBoxText(path, code);
    ::MessageBoxW(owner, Wide(text), L"Error", MB_OK | MB_ICONWARNING);
}

}  // namespace uledger
