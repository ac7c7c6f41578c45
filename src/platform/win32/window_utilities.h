// Small helpers on windows, dialogs, menus, fonts and the shell.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "resource_ids.h"

namespace uledger {

// Dialogs centre on their parent (onParent), other windows on the screen;
// the size does not change.
void CenterWindow(HWND window, bool onParent);

// GetVersionExW's record, asked once and remembered.
const OSVERSIONINFOW& WindowsVersion();
bool IsWindowsNT();

// Bold (700), DEFAULT_CHARSET, the given face, height and underline; every
// other field zero.
void MakeLogFont(LOGFONTW& font, std::u16string_view faceName, LONG height, bool underline);
// 14-unit bold Arial. The caller deletes it.
HFONT CreateTitleFont();

// The window's class is "edit", ignoring case.
bool IsEditControl(HWND window);
// Adds WS_EX_LAYOUTRTL; false when the style could not be set.
bool SetRightToLeft(HWND window);

// ShellExecuteW "open" on target; true when it worked.
bool OpenWithShell(HWND owner, std::u16string_view target);

// Checks or unchecks command in the submenu at position of the window's menu.
void CheckMenuCommand(HWND window, int position, UINT command, bool checked);

void SetButtonCheck(HWND dialog, int control, bool on);
bool GetButtonCheck(HWND dialog, int control);

// Sets the control's text (set), or reads at most capacity - 1 characters of
// it into text and terminates.
void DialogText(bool set, HWND dialog, int control, char16_t* text, std::size_t capacity);

// Adds the text with value as its item data; the new entry's index (< 0 on
// failure).
int ComboAdd(HWND combo, std::u16string_view text, LPARAM value);
// The value of the selected entry of the dialog's combo box (kDialogComboId);
// 0 when none is selected.
LPARAM ComboSelectedValue(HWND dialog);
// Selects the first entry of that combo box carrying value; false when none
// does (the selection is left as it was).
bool ComboSelectValue(HWND dialog, LPARAM value);

}  // namespace uledger
