// Menus and dialogs translated by the language file, and the right-to-left
// layout it may ask for. The forms without a language state use the
// program's (ProgramTexts()).
#pragma once

#include <windows.h>

#include "lang/language.h"

namespace uledger {

// ApplyRightToLeft flags.
inline constexpr int kMirrorChildPositions = 1;
inline constexpr int kChildrenRightToLeft = 2;

// The menu resource with its item texts replaced from section "menu_<id>";
// accelerator labels (after a tab) are kept. The caller owns the menu.
HMENU LoadTranslatedMenu(int menuId);
HMENU LoadTranslatedMenu(int menuId, const LanguageState& language);

// Translates the items of a loaded menu (pop-ups included) from section
// "menu_<menuId>".
void TranslateMenu(HMENU menu, int menuId, const LanguageState& language);

// The caption and control texts from section "dialog_<id>".
void TranslateDialog(int dialogId, HWND dialog);
void TranslateDialog(int dialogId, HWND dialog, const LanguageState& language);

// When the language file asks for right to left: lays out the window (and
// with the flags its descendants) right to left.
void ApplyRightToLeft(HWND window, int flags);
void ApplyRightToLeft(HWND window, int flags, const LanguageState& language);

}  // namespace uledger
