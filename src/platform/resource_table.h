// The program's resources as plain data, generated at build time from the
// same source as the Windows program's resource script. The Linux program
// reads its texts, menus and dialogs here; the Windows tests compare it with
// the real resources.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace uledger {

struct TableString {
    std::uint16_t Id;
    std::u16string_view Text;
};

// One menu item; the items of a menu are listed depth first, an item before
// the items of its own pop-up, which follow one level deeper.
struct TableMenuItem {
    std::uint8_t Level;
    bool OpensPopup;
    bool Separator;
    std::uint16_t Command;
    std::u16string_view Text;
};

struct TableMenu {
    std::uint16_t Id;
    std::span<const TableMenuItem> Items;
};

struct TableAccelerator {
    // FVIRTKEY, FSHIFT, FCONTROL, FALT bits as the system defines them.
    std::uint8_t Flags;
    std::uint16_t Key;
    std::uint16_t Command;
};

struct TableAcceleratorTable {
    std::uint16_t Id;
    std::span<const TableAccelerator> Entries;
};

struct TableControl {
    std::int32_t Id;
    std::u16string_view ClassName;
    std::u16string_view Text;
    std::uint32_t Style;
    std::uint32_t ExStyle;
    std::int16_t X, Y, Width, Height;
};

struct TableDialog {
    std::uint16_t Id;
    std::u16string_view Caption;
    std::u16string_view FontName;
    std::uint16_t FontSize;
    std::uint32_t Style;
    std::int16_t Width, Height;
    std::span<const TableControl> Controls;
};

// Every part ordered by ascending number, as the system enumerates them.
struct ResourceTable {
    std::span<const TableString> Strings;
    std::span<const TableMenu> Menus;
    std::span<const TableAcceleratorTable> Accelerators;
    std::span<const TableDialog> Dialogs;
    std::u16string_view FileVersion;
};

const ResourceTable& GeneratedResources();

}  // namespace uledger
