// The error box through the Win32 API.
#include <windows.h>

#include <string>

#include "platform/error_box.h"
#include "platform/win32/owned_error_box.h"
#include "platform/win32/wide_text.h"

namespace uledger {

namespace {

// The code given, or the thread's last error for 0.
std::uint32_t ErrorCodeOr(std::uint32_t code) {
    return code != 0 ? code : ::GetLastError();
}

void ShowErrorBox(const std::u16string& text, HWND owner) {
    ::MessageBoxW(owner, Wide(text), L"Error", MB_OK | MB_ICONWARNING);
}

}  // namespace

void ShowError(std::uint32_t code, HWND owner) {
    ShowErrorBox(ErrorBoxText(ErrorCodeOr(code)), owner);
}

void ShowError(std::uint32_t code) {
    ShowError(code, nullptr);
}

void ShowFileError(std::u16string_view path, std::uint32_t code, HWND owner) {
    ShowErrorBox(FileErrorBoxText(path, ErrorCodeOr(code)), owner);
}

}  // namespace uledger
