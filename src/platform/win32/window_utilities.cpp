/*
 * Wraps Win32 calls on windows, menus, fonts and dialog controls and turns their return
 * conventions into plain results. The only state kept between calls is the system's version
 * record, which WindowsVersion fetches once and IsWindowsNT reads. The combo box functions belong
 * together: ComboAdd stores a number beside each text, and ComboSelectedValue and ComboSelectValue
 * work with that number instead of the index, on the dialog's control kDialogComboId.
 */
#include "platform/win32/window_utilities.h"

#include <shellapi.h>

#include <algorithm>

#include "platform/win32/wide_text.h"
#include "platform/win32/window_handles.h"
#include "util/text.h"

namespace uledger {
namespace {

constexpr LONG kBoldWeight = 700;
constexpr LONG kTitleFontHeight = 14;

// The area a window is centred in: the parent's rectangle, or the screen.
RECT CentringArea(HWND window, bool onParent) {
    HWND parent = onParent ? ::GetParent(window) : nullptr;
    RECT area{};
    if (parent != nullptr && ::GetWindowRect(parent, &area)) {
        return area;
    }
    // Left and top stay 0 here, so right and bottom are also the width and height of the area.
    area.right = ::GetSystemMetrics(SM_CXFULLSCREEN);
    area.bottom = ::GetSystemMetrics(SM_CYFULLSCREEN);
    // When the metrics give nothing, the size comes from the screen's device context, which is
    // released at the end of this block.
    if (area.right == 0 || area.bottom == 0) {
        const WindowDeviceContext screen(nullptr);
        area.right = ::GetDeviceCaps(screen.Get(), HORZRES);
        area.bottom = ::GetDeviceCaps(screen.Get(), VERTRES);
    }
    return area;
}

HWND DialogCombo(HWND dialog) {
    return ::GetDlgItem(dialog, kDialogComboId);
}

}  // namespace

void CenterWindow(HWND window, bool onParent) {
    RECT own{};
    if (!::GetWindowRect(window, &own)) {
        return;
    }
    const RECT area = CentringArea(window, onParent);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // Halves the space left over: a 400 wide window in an area from 0 to 1920 starts at 760. One
    // wider than its area gets a negative share: from 50 to 250 it gives 50 - 100 = -50, which the
    // call below raises to 0 so that the left edge stays on the screen.
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    ::MoveWindow(window, std::max(x, 0), std::max(y, 0), width, height, TRUE);
}

const OSVERSIONINFOW& WindowsVersion() {
    // The initializer runs on the first call only, even with several threads. The size field must
    // be set before the call, which uses it to tell the record's layout.
    static const OSVERSIONINFOW version = [] {
        OSVERSIONINFOW record{};
        record.dwOSVersionInfoSize = sizeof record;
        ::GetVersionExW(&record);
        return record;
    }();
    return version;
}

bool IsWindowsNT() {
    return WindowsVersion().dwPlatformId == VER_PLATFORM_WIN32_NT;
}

void MakeLogFont(LOGFONTW& font, std::u16string_view faceName, LONG height, bool underline) {
    font = LOGFONTW{};
    font.lfCharSet = DEFAULT_CHARSET;
    // A positive height is matched against the font's cell height, a negative one against its
    // character height.
    font.lfHeight = height;
    font.lfWeight = kBoldWeight;
    font.lfItalic = FALSE;
    font.lfUnderline = underline ? TRUE : FALSE;
    CopyBounded(LF_FACESIZE, reinterpret_cast<char16_t*>(font.lfFaceName), faceName);
}

HFONT CreateTitleFont() {
    LOGFONTW font;
    MakeLogFont(font, u"Arial", kTitleFontHeight, false);
    return ::CreateFontIndirectW(&font);
}

bool IsEditControl(HWND window) {
    wchar_t className[256] = {};
    const int length = ::GetClassNameW(window, className, 256);
    return EqualsNoCase(FromWide(className, length > 0 ? static_cast<std::size_t>(length) : 0),
                        u"edit");
}

bool SetRightToLeft(HWND window) {
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    ::SetLastError(0);
    // The call returns the old style, and 0 may mean either failure or an old style of 0. Clearing
    // the last error beforehand tells the two apart.
    const LONG_PTR previous =
        ::SetWindowLongPtrW(window, GWL_EXSTYLE, style | static_cast<LONG_PTR>(WS_EX_LAYOUTRTL));
    return previous != 0 || ::GetLastError() == 0;
}

bool OpenWithShell(HWND owner, std::u16string_view target) {
    // The view may lack a terminator, so the shell gets a terminated copy.
    const std::u16string text(target);
    const HINSTANCE result = ::ShellExecuteW(owner, L"open", Wide(text), L"", L"", SW_SHOW);
    // ShellExecuteW reports success by a value above 32; the result is not a real instance handle.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

void CheckMenuCommand(HWND window, int position, UINT command, bool checked) {
    // A window without a menu, or a position that holds no submenu, ends as a null handle and
    // nothing is changed.
    HMENU submenu = ::GetSubMenu(::GetMenu(window), position);
    if (submenu != nullptr) {
        ::CheckMenuItem(submenu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

void SetButtonCheck(HWND dialog, int control, bool on) {
    ::SendDlgItemMessageW(dialog, control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool GetButtonCheck(HWND dialog, int control) {
    // The third state of a three-state button, BST_INDETERMINATE, counts as not checked.
    return ::SendDlgItemMessageW(dialog, control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void DialogText(bool set, HWND dialog, int control, char16_t* text, std::size_t capacity) {
    if (set) {
        ::SetDlgItemTextW(dialog, control, Wide(text));
        return;
    }
    // Leaves no room even for the terminator, and capacity - 1 below would wrap around.
    if (capacity == 0) {
        return;
    }
    const int limit = static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
    const UINT length = ::GetDlgItemTextW(dialog, control, Wide(text), limit);
    text[std::min<std::size_t>(length, capacity - 1)] = u'\0';
}

int ComboAdd(HWND combo, std::u16string_view text, LPARAM value) {
    const std::u16string entry(text);
    const LRESULT index =
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry)));
    // The returned index is used because a sorted combo box may insert the entry anywhere. CB_ERR
    // and CB_ERRSPACE are both negative and get no item data.
    if (index >= 0) {
        ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
    }
    return static_cast<int>(index);
}

LPARAM ComboSelectedValue(HWND dialog) {
    HWND combo = DialogCombo(dialog);
    const LRESULT selected = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // CB_ERR means no selection. The 0 returned then looks the same as an entry that carries 0.
    if (selected < 0) {
        return 0;
    }
    return ::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
}

bool ComboSelectValue(HWND dialog, LPARAM value) {
    HWND combo = DialogCombo(dialog);
    const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the dialog is not notified of this selection.
        if (::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0) == value) {
            ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            return true;
        }
    }
    return false;
}

}  // namespace uledger
