// What the report list needs of a list-view control and of the status bar
// that shows its progress. Each operation stands for one message of the
// control (named in its comment), so the Windows binding is a thin
// translation and a test can put a fake in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace uledger {

// Row state bits, as the list view keeps them.
inline constexpr std::uint32_t kRowFocused = 0x0001;
inline constexpr std::uint32_t kRowSelected = 0x0002;
// The overlay image index, shifted left by 8.
inline constexpr std::uint32_t kRowOverlayMask = 0x0300;
inline constexpr int kOverlayShift = 8;

// Inserting at this row appends: the control clamps it to the end.
inline constexpr int kAppendRow = 65535;

// Column attribute masks.
inline constexpr std::uint32_t kColumnWidth = 0x0002;
inline constexpr std::uint32_t kColumnText = 0x0004;
inline constexpr std::uint32_t kColumnOrder = 0x0020;

// Header item attribute masks and formats.
inline constexpr std::uint32_t kHeaderFormat = 0x0004;
inline constexpr std::uint32_t kHeaderImage = 0x0020;
inline constexpr int kHeaderFormatString = 0x4000;
inline constexpr int kHeaderFormatImage = 0x0800;
inline constexpr int kHeaderFormatImageOnRight = 0x1000;

struct NewRow {
    std::u16string_view Text;
    int Image = 0;
    std::intptr_t Param = 0;
    int Indent = 0;
    std::uint32_t State = 0;
    std::uint32_t StateMask = 0;
};

struct RowImage {
    int Image = 0;
    // The row's state under the mask asked for.
    std::uint32_t State = 0;
};

struct NewColumn {
    std::uint32_t Mask = kColumnWidth | kColumnText;
    int Format = 0;
    int Width = 0;
    std::u16string_view Text;
};

struct ColumnWidthAndOrder {
    int Width = 0;
    int Order = 0;
};

class ListViewPort {
  public:
    // The list view's comparison callback: the two rows' item parameters and
    // the sort parameter; below 0, 0 or above 0.
    using RowComparison = int (*)(std::intptr_t a, std::intptr_t b, std::intptr_t context);

    virtual ~ListViewPort() = default;

    // LVM_GETITEMCOUNT
    virtual int GetItemCount() const = 0;
    // LVM_INSERTITEMW: the new row's number, -1 on failure.
    virtual int InsertItem(int row, const NewRow& item) = 0;
    // LVM_DELETEITEM
    virtual bool DeleteItem(int row) = 0;
    // LVM_DELETEALLITEMS
    virtual bool DeleteAllItems() = 0;
    // LVM_GETITEMW asking for the item parameter only; none when no such row.
    virtual std::optional<std::intptr_t> GetItemParam(int row) const = 0;
    // LVM_GETITEMW asking for the image and the state under stateMask.
    virtual std::optional<RowImage> GetItemImage(int row, std::uint32_t stateMask) const = 0;
    // LVM_SETITEMW with the image and the state under stateMask.
    virtual bool SetItemImage(int row, int image, std::uint32_t state, std::uint32_t stateMask) = 0;
    // LVM_GETITEMTEXTW: copies at most buffer.size() - 1 characters and
    // terminates; returns the number copied (0 for no such row or column).
    virtual std::size_t GetItemText(int row, int column, std::span<char16_t> buffer) const = 0;
    // LVM_SETITEMTEXTW
    virtual bool SetItemText(int row, int column, std::u16string_view text) = 0;
    // LVM_GETITEMSTATE
    virtual std::uint32_t GetItemState(int row, std::uint32_t mask) const = 0;
    // LVM_SETITEMSTATE; row -1 means every row.
    virtual bool SetItemState(int row, std::uint32_t state, std::uint32_t mask) = 0;
    // LVM_GETSELECTEDCOUNT
    virtual int GetSelectedCount() const = 0;
    // LVM_ENSUREVISIBLE (not partly)
    virtual bool EnsureVisible(int row) = 0;
    // LVM_SORTITEMS
    virtual bool SortItems(RowComparison compare, std::intptr_t context) = 0;

    // LVM_INSERTCOLUMNW: the new column's index, -1 on failure.
    virtual int InsertColumn(int column, const NewColumn& definition) = 0;
    // LVM_GETCOLUMNW asking for width and order; none when no such column.
    virtual std::optional<ColumnWidthAndOrder> GetColumnWidthAndOrder(int column) const = 0;
    // LVM_SETCOLUMNW with width and/or order as mask says.
    virtual bool SetColumn(int column, std::uint32_t mask, int width, int order) = 0;
    // LVM_SETCOLUMNORDERARRAY: the columns from left to right, every column
    // once. The whole order in one step moves the cells with their titles,
    // which an order set one column at a time does not on every system.
    virtual bool SetColumnOrder(std::span<const int> order) = 0;
    // HDM_GETITEMCOUNT of the list view's header.
    virtual int GetHeaderItemCount() const = 0;
    // HDM_SETITEMW with format and/or image as mask says.
    virtual bool SetHeaderItem(int column, std::uint32_t mask, int format, int image) = 0;

    // WM_SETREDRAW
    virtual void SetRedraw(bool on) = 0;
    // SetFocus on the control.
    virtual void SetFocus() = 0;
};

// The window that shows the progress text while items are added.
class StatusTextPort {
  public:
    virtual ~StatusTextPort() = default;
    // SB_SETTEXTW
    virtual bool SetPartText(int part, std::u16string_view text) = 0;
};

}  // namespace uledger
