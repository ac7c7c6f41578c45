/*
 * Registers the common-control window classes through InitCommonControlsEx when comctl32.dll
 * offers it, otherwise through the older InitCommonControls, and warns the user on failure.
 */
#include "report/win32/common_controls.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include "platform/library.h"

namespace uledger {
namespace {

// Every class of the first common-control generation.
constexpr DWORD kFirstGenerationClasses = 0xFF;

bool RegisterClasses() {
    SystemLibrary library;
    BOOL(WINAPI * initEx)(const INITCOMMONCONTROLSEX*) = nullptr;
    if (library.Load(u"comctl32.dll") && library.Bind("InitCommonControlsEx", initEx)) {
        INITCOMMONCONTROLSEX classes{sizeof classes, kFirstGenerationClasses};
        return initEx(&classes) != FALSE;
    }
    ::InitCommonControls();
    // InitCommonControls reports no result, so this path counts as success; only a failing
    // InitCommonControlsEx gives false.
    return true;
}

}  // namespace

bool InitCommonControlClasses() {
    if (RegisterClasses()) {
        return true;
    }
    ::MessageBoxW(nullptr, L"Error: Cannot load the common control classes.", L"Error",
                  MB_OK | MB_ICONWARNING);
    return false;
}

}  // namespace uledger
