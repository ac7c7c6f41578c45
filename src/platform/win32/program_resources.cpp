// The program's own resources through the Win32 resource functions.
#include <windows.h>

#include <memory>

#include "platform/files.h"
#include "platform/program_resources.h"
#include "platform/win32/file_version.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_handles.h"

namespace uledger {
namespace {

// A null name gives the module of the running executable, so resources are looked up there and not
// in a DLL.
HINSTANCE ProgramInstance() {
    return ::GetModuleHandleW(nullptr);
}

// Resources named by a string have no number and are skipped. Returning TRUE keeps the enumeration
// going.
BOOL CALLBACK CollectId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR state) {
    if (IS_INTRESOURCE(name)) {
        reinterpret_cast<std::vector<std::uint16_t>*>(state)->push_back(
            static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(name)));
    }
    return TRUE;
}

std::vector<std::uint16_t> ResourceIds(LPCWSTR type) {
    // The enumeration calls CollectId before it returns, so passing the address of this local is
    // valid. The list stays empty when there is no resource of the type.
    std::vector<std::uint16_t> ids;
    ::EnumResourceNamesW(ProgramInstance(), type, CollectId, reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

// Pop-ups nest only a few levels in a resource; deeper ones are not walked.
constexpr int kMaxMenuDepth = 16;

// Lists the menu depth first: an item that opens a pop-up comes right before that pop-up's items,
// which are one level higher. A failed count is -1, so the loop does not run.
void CollectMenuItems(HMENU menu, int level, std::vector<OwnMenuItem>& items) {
    const int count = ::GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        wchar_t text[kResourceTextSize] = {};
        // Built anew for each item, because the call overwrites cch with the length of the text it
        // found.
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = kResourceTextSize;
        if (!::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) {
            continue;
        }
        OwnMenuItem item;
        item.Level = level;
        item.Position = position;
        item.OpensPopup = info.hSubMenu != nullptr;
        item.Command = item.OpensPopup ? 0 : info.wID;
        item.Text = FromWide(text, ::wcsnlen(text, kResourceTextSize));
        items.push_back(std::move(item));
        // The outermost menu is level 0, so levels 0 to 15 are walked. An item at level 15 that
        // opens a pop-up is still listed, without its contents.
        if (info.hSubMenu != nullptr && level + 1 < kMaxMenuDepth) {
            CollectMenuItems(info.hSubMenu, level + 1, items);
        }
    }
}

// FALSE leaves each message to the dialog manager's default handling.
INT_PTR CALLBACK IgnoreEverything(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

std::u16string WindowText(HWND window) {
    wchar_t text[kResourceTextSize] = {};
    const int length = ::GetWindowTextW(window, text, static_cast<int>(kResourceTextSize));
    return FromWide(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

BOOL CALLBACK CollectChild(HWND window, LPARAM state) {
    wchar_t className[256] = {};
    const int length = ::GetClassNameW(window, className, 256);
    // EnumChildWindows also visits the children of children, so nested controls land in the same
    // flat list.
    reinterpret_cast<std::vector<OwnDialogChild>*>(state)->push_back(
        {::GetDlgCtrlID(window), FromWide(className, length > 0 ? length : 0), WindowText(window)});
    return TRUE;
}

}  // namespace

std::u16string OwnStringText(std::uint32_t id) {
    wchar_t text[kResourceTextSize] = {};
    // A missing string gives length 0 and so an empty text, the same as a string that is present
    // but empty.
    const int length =
        ::LoadStringW(ProgramInstance(), id, text, static_cast<int>(kResourceTextSize));
    return FromWide(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::vector<std::uint16_t> OwnMenuIds() {
    return ResourceIds(RT_MENU);
}

std::vector<OwnMenuItem> OwnMenuItems(std::uint16_t menuId) {
    std::vector<OwnMenuItem> items;
    // The handle destroys the menu on return; the items hold copies of the texts and stay valid.
    MenuHandle menu(::LoadMenuW(ProgramInstance(), MAKEINTRESOURCEW(menuId)));
    if (menu) {
        CollectMenuItems(menu.get(), 0, items);
    }
    return items;
}

std::vector<std::uint16_t> OwnDialogIds() {
    return ResourceIds(RT_DIALOG);
}

bool ReadOwnDialogTexts(std::uint16_t dialogId, OwnDialogTexts& texts) {
    WindowHandle dialog(::CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(dialogId), nullptr,
                                             IgnoreEverything, 0));
    if (!dialog) {
        // A template with the WS_CHILD style cannot be created without a parent, so a failed first
        // try is repeated under the desktop window.
        dialog.reset(::CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(dialogId),
                                          ::GetDesktopWindow(), IgnoreEverything, 0));
    }
    if (!dialog) {
        return false;
    }
    // Written only once the dialog exists, so texts is untouched when the result is false. The
    // children are cleared first because CollectChild appends.
    texts.Caption = WindowText(dialog.get());
    texts.Children.clear();
    ::EnumChildWindows(dialog.get(), CollectChild, reinterpret_cast<LPARAM>(&texts.Children));
    return true;
}

std::u16string ProgramVersionText() {
    std::u16string version;
    // The call's result is not looked at: the caller gets whatever text it leaves in version,
    // which starts empty.
    ReadFileVersion(ProgramPath(), version);
    return version;
}

}  // namespace uledger
