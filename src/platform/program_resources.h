// The program's own resources: string table, menus, dialogs and version text.
// The Windows program reads its real resources; elsewhere they come from the
// table generated from the same source (resource_table.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace uledger {

// Longest resource text read, terminator included.
inline constexpr std::size_t kResourceTextSize = 4096;

// The text of a string-table number; empty when the table has none.
std::u16string OwnStringText(std::uint32_t id);

struct OwnMenuItem {
    int Level = 0;
    // Place among the items of its own pop-up (or of the menu bar), from 0.
    int Position = 0;
    bool OpensPopup = false;
    std::uint32_t Command = 0;
    std::u16string Text;
};

// Numbers of the program's menus, ascending.
std::vector<std::uint16_t> OwnMenuIds();
// The items of a menu depth first, each before the items of its pop-up;
// separators included (they have no text). Empty when there is no such menu.
std::vector<OwnMenuItem> OwnMenuItems(std::uint16_t menuId);

struct OwnDialogChild {
    std::int32_t Id = 0;
    std::u16string ClassName;
    std::u16string Text;
};

struct OwnDialogTexts {
    std::u16string Caption;
    // Every window inside the dialog as created, in the system's order.
    std::vector<OwnDialogChild> Children;
};

// Numbers of the program's dialogs, ascending.
std::vector<std::uint16_t> OwnDialogIds();
// The texts of a dialog created hidden from its template; false when it
// cannot be created.
bool ReadOwnDialogTexts(std::uint16_t dialogId, OwnDialogTexts& texts);

// The version text of the program file (FileVersion); empty when none.
std::u16string ProgramVersionText();

}  // namespace uledger
