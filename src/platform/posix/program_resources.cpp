// The program's resources from the generated table.
#include <algorithm>

#include "platform/program_resources.h"
#include "platform/resource_table.h"

namespace uledger {
namespace {

// Looks up strings, menus and dialogs by id in the table from GeneratedResources and hands their
// texts out as copies. FindById is a binary search, so the three lists must be sorted by ascending
// Id; it gives null for an id the list lacks. The callers turn that null into an empty text, an
// empty list or false. A menu item's position is counted while the items are walked in table
// order.
template <typename Entry>
const Entry* FindById(std::span<const Entry> entries, std::uint32_t id) {
    auto found = std::lower_bound(
        entries.begin(), entries.end(), id,
        [](const Entry& entry, std::uint32_t wanted) { return entry.Id < wanted; });
    return found != entries.end() && found->Id == id ? &*found : nullptr;
}

template <typename Entry>
std::vector<std::uint16_t> IdsOf(std::span<const Entry> entries) {
    std::vector<std::uint16_t> ids;
    for (const Entry& entry : entries) {
        ids.push_back(entry.Id);
    }
    return ids;
}

}  // namespace

std::u16string OwnStringText(std::uint32_t id) {
    const TableString* entry = FindById(GeneratedResources().Strings, id);
    if (entry == nullptr) {
        return {};
    }
    // At most kResourceTextSize - 1 characters are given; a shorter text comes whole.
    return std::u16string(entry->Text.substr(0, kResourceTextSize - 1));
}

std::vector<std::uint16_t> OwnMenuIds() {
    return IdsOf(GeneratedResources().Menus);
}

std::vector<OwnMenuItem> OwnMenuItems(std::uint16_t menuId) {
    std::vector<OwnMenuItem> items;
    const TableMenu* menu = FindById(GeneratedResources().Menus, menuId);
    if (menu == nullptr) {
        return items;
    }
    // Next free place on each level; a deeper level starts again with each pop-up.
    std::vector<int> nextPosition;
    for (const TableMenuItem& entry : menu->Items) {
        // Shrinking to this entry's level drops the counters of deeper levels, and growing adds
        // them at 0. Levels 0, 1, 1, 0, 1 thus get positions 0, 0, 1, 1, 0.
        nextPosition.resize(entry.Level + 1u, 0);
        OwnMenuItem item;
        item.Level = entry.Level;
        item.Position = nextPosition[entry.Level]++;
        item.OpensPopup = entry.OpensPopup;
        item.Command = entry.Command;
        item.Text = std::u16string(entry.Text);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<std::uint16_t> OwnDialogIds() {
    return IdsOf(GeneratedResources().Dialogs);
}

bool ReadOwnDialogTexts(std::uint16_t dialogId, OwnDialogTexts& texts) {
    const TableDialog* dialog = FindById(GeneratedResources().Dialogs, dialogId);
    if (dialog == nullptr) {
        return false;
    }
    // Reached only for a known dialog, so an unknown id leaves texts as it was.
    texts.Caption = std::u16string(dialog->Caption);
    texts.Children.clear();
    for (const TableControl& control : dialog->Controls) {
        texts.Children.push_back({control.Id, std::u16string(control.ClassName),
                                  std::u16string(control.Text.substr(0, kResourceTextSize - 1))});
    }
    return true;
}

std::u16string ProgramVersionText() {
    return std::u16string(GeneratedResources().FileVersion);
}

}  // namespace uledger
