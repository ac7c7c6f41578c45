/*
 * Puts the language file's translations into live menus and dialogs, and turns windows
 * right-to-left. Menus are walked depth first, with keys from MenuItemKeys; dialog controls are
 * visited through EnumChildWindows and found by control id. Where no translation is found, the
 * text already shown stays. The overloads without a language use the program's catalog, so its
 * language file must be loaded before they are called. Direction depends on RightToLeft alone, not
 * on whether a translation exists.
 */
#include "lang/win32/window_texts.h"

#include <string>
#include <string_view>

#include "platform/profile.h"
#include "platform/program_resources.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_utilities.h"
#include "util/format.h"

namespace uledger {
namespace {

// Pop-ups nest only a few levels in a resource; deeper ones are not walked.
constexpr int kMaxMenuDepth = 16;

std::u16string Translation(std::u16string_view section, std::u16string_view key,
                           const LanguageState& language) {
    return ProfileGetString(section, key, u"", kResourceTextSize, language.LanguageFile);
}

// GetMenuStringW returns the length without the terminator, and 0 for an item without text, such
// as a separator, or on failure; both give an empty string.
std::u16string MenuItemText(HMENU menu, int position) {
    wchar_t text[kResourceTextSize] = {};
    const int length = ::GetMenuStringW(menu, static_cast<UINT>(position), text,
                                        static_cast<int>(kResourceTextSize), MF_BYPOSITION);
    return FromWide(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The translation followed by the item's own accelerator label, tab included.
std::u16string WithAcceleratorLabel(std::u16string translation, std::u16string_view ownText) {
    // Template values end before the tab, so the label has to come from the menu: "Abrir" with the
    // own text "Open\tCtrl+O" becomes "Abrir\tCtrl+O".
    const std::size_t tab = ownText.find(u'\t');
    if (tab != std::u16string_view::npos) {
        translation.append(ownText.substr(tab));
    }
    return translation;
}

// MIIM_STRING limits the change to the text, so the item's id, state and submenu are kept. The
// const_cast is needed because the same structure also serves for reading; setting an item does
// not write to the buffer.
void ReplaceMenuItemText(HMENU menu, int position, const std::u16string& text) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<wchar_t*>(Wide(text));
    ::SetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
}

// Passed by reference through the recursion, so that Keys counts on across submenus; a copy for
// each level would give the same nested key twice.
struct MenuTranslation {
    std::u16string Section;
    const LanguageState& Language;
    MenuItemKeys Keys;
};

void TranslateMenuItems(HMENU menu, int level, MenuTranslation& translation) {
    const int count = ::GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        const std::u16string text = MenuItemText(menu, position);
        if (text.empty()) {
            continue;
        }
        HMENU submenu = ::GetSubMenu(menu, position);
        const UINT command = submenu != nullptr ? 0 : ::GetMenuItemID(menu, position);
        // The key is taken even if no translation turns up, because a nested pop-up must use up
        // its number. A pop-up also gets its key before its own items are visited, the order the
        // template is written in.
        const std::uint32_t key =
            translation.Keys.KeyOf(level, position, submenu != nullptr, command);
        std::u16string value =
            Translation(translation.Section, Format(u"%u", key), translation.Language);
        if (!value.empty()) {
            ReplaceMenuItemText(menu, position, WithAcceleratorLabel(std::move(value), text));
        }
        // Levels 0 to 15 are walked; a submenu of a level 15 item keeps its own texts.
        if (submenu != nullptr && level + 1 < kMaxMenuDepth) {
            TranslateMenuItems(submenu, level + 1, translation);
        }
    }
}

struct DialogTranslation {
    std::u16string Section;
    const LanguageState& Language;
};

// The state points to a local of TranslateDialog, which is valid here because EnumChildWindows
// returns only after the last callback. Returning TRUE keeps the enumeration going.
BOOL CALLBACK TranslateControl(HWND control, LPARAM state) {
    const auto& translation = *reinterpret_cast<const DialogTranslation*>(state);
    const std::u16string value = Translation(
        translation.Section, Format(u"%d", ::GetDlgCtrlID(control)), translation.Language);
    if (!value.empty()) {
        ::SetWindowTextW(control, Wide(value));
    }
    return TRUE;
}

BOOL CALLBACK MakeRightToLeft(HWND window, LPARAM) {
    SetRightToLeft(window);
    return TRUE;
}

// Moves the window to the mirrored place in its parent's client area.
BOOL CALLBACK MirrorPosition(HWND window, LPARAM) {
    HWND parent = ::GetParent(window);
    RECT own{};
    RECT client{};
    if (parent == nullptr || !::GetWindowRect(window, &own) || !::GetClientRect(parent, &client)) {
        return TRUE;
    }
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&own), 2);
    // The gap to the right edge becomes the gap to the left one: in a client area 300 wide, a
    // window from 10 to 110 moves to 300 - 110 - 0 = 190 and ends at 290. Its size and top stay
    // the same.
    const int left = client.right - own.right - client.left;
    ::SetWindowPos(window, nullptr, left, own.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

}  // namespace

void TranslateMenu(HMENU menu, int menuId, const LanguageState& language) {
    if (menu == nullptr || language.LanguageFile.empty()) {
        return;
    }
    MenuTranslation translation{Format(u"menu_%d", menuId), language, {}};
    TranslateMenuItems(menu, 0, translation);
}

// Returns null when the menu cannot be loaded, which TranslateMenu accepts. The caller must
// destroy the menu unless it is attached to a window.
HMENU LoadTranslatedMenu(int menuId, const LanguageState& language) {
    HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(menuId));
    TranslateMenu(menu, menuId, language);
    return menu;
}

HMENU LoadTranslatedMenu(int menuId) {
    return LoadTranslatedMenu(menuId, ProgramTexts().State());
}

// Only controls that exist at the time of the call are translated, so it has to follow their
// creation.
void TranslateDialog(int dialogId, HWND dialog, const LanguageState& language) {
    if (language.LanguageFile.empty()) {
        return;
    }
    const DialogTranslation translation{Format(u"dialog_%d", dialogId), language};
    const std::u16string caption = Translation(translation.Section, u"caption", language);
    if (!caption.empty()) {
        ::SetWindowTextW(dialog, Wide(caption));
    }
    ::EnumChildWindows(dialog, TranslateControl, reinterpret_cast<LPARAM>(&translation));
}

void TranslateDialog(int dialogId, HWND dialog) {
    TranslateDialog(dialogId, dialog, ProgramTexts().State());
}

// EnumChildWindows leaves out the window itself, hence the separate last call, which is made
// whatever the flags are.
void ApplyRightToLeft(HWND window, int flags, const LanguageState& language) {
    if (!language.RightToLeft) {
        return;
    }
    if (flags & kChildrenRightToLeft) {
        ::EnumChildWindows(window, MakeRightToLeft, 0);
    }
    if (flags & kMirrorChildPositions) {
        ::EnumChildWindows(window, MirrorPosition, 0);
    }
    SetRightToLeft(window);
}

void ApplyRightToLeft(HWND window, int flags) {
    ApplyRightToLeft(window, flags, ProgramTexts().State());
}

}  // namespace uledger
