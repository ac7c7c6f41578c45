/*
 * Wraps the list view, its header and the status bar in typed calls that each become a window
 * message. Most methods fill a zeroed record on the stack, set mask bits for the fields that
 * count, and send its address. This works because SendMessageW returns only after the message has
 * been handled, so records and text copies need to live no longer than the call. Failures come
 * back as false, nullopt, or the control's own result.
 */
#include "report/win32/list_view_control.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <string>

#include "platform/win32/wide_text.h"

namespace uledger {
namespace {

// The comparison and its context, passed through the one sort parameter.
struct RowSort {
    ListViewPort::RowComparison Compare;
    std::intptr_t Context;
};

// Without LVM_SORTITEMSEX the control passes the item parameters of the two rows, not their row
// numbers, so the comparison receives whatever InsertItem stored in Param.
int CALLBACK CompareRowsOfSort(LPARAM a, LPARAM b, LPARAM sort) {
    const auto* rowSort = reinterpret_cast<const RowSort*>(sort);
    return rowSort->Compare(a, b, rowSort->Context);
}

// The control wants terminated text.
std::u16string Terminated(std::u16string_view text) {
    return std::u16string(text);
}

LPARAM AsParam(const void* pointer) {
    return reinterpret_cast<LPARAM>(pointer);
}

}  // namespace

LRESULT Win32ListView::Send(UINT message, WPARAM wparam, LPARAM lparam) const {
    return ::SendMessageW(listView_, message, wparam, lparam);
}

HWND Win32ListView::Header() const {
    return reinterpret_cast<HWND>(Send(LVM_GETHEADER, 0, 0));
}

int Win32ListView::GetItemCount() const {
    return static_cast<int>(Send(LVM_GETITEMCOUNT, 0, 0));
}

int Win32ListView::InsertItem(int row, const NewRow& item) {
    // The view need not end in a terminator, while the control reads up to one; the local copy
    // supplies it and outlives the call.
    std::u16string text = Terminated(item.Text);
    LVITEMW record{};
    record.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT | LVIF_STATE;
    record.iItem = row;
    record.pszText = Wide(text.data());
    record.iImage = item.Image;
    record.lParam = item.Param;
    record.iIndent = item.Indent;
    record.state = item.State;
    record.stateMask = item.StateMask;
    return static_cast<int>(Send(LVM_INSERTITEMW, 0, AsParam(&record)));
}

bool Win32ListView::DeleteItem(int row) {
    return Send(LVM_DELETEITEM, static_cast<WPARAM>(row), 0) != FALSE;
}

bool Win32ListView::DeleteAllItems() {
    return Send(LVM_DELETEALLITEMS, 0, 0) != FALSE;
}

// An empty result means the control refused the request, which keeps a failure apart from a stored
// parameter of 0.
std::optional<std::intptr_t> Win32ListView::GetItemParam(int row) const {
    LVITEMW record{};
    record.mask = LVIF_PARAM;
    record.iItem = row;
    if (Send(LVM_GETITEMW, 0, AsParam(&record)) == FALSE) {
        return std::nullopt;
    }
    return record.lParam;
}

std::optional<RowImage> Win32ListView::GetItemImage(int row, std::uint32_t stateMask) const {
    LVITEMW record{};
    record.mask = LVIF_IMAGE | LVIF_STATE;
    record.iItem = row;
    record.stateMask = stateMask;
    if (Send(LVM_GETITEMW, 0, AsParam(&record)) == FALSE) {
        return std::nullopt;
    }
    // Only the state bits asked for are handed back; the others are cleared.
    return RowImage{record.iImage, record.state & stateMask};
}

bool Win32ListView::SetItemImage(int row, int image, std::uint32_t state, std::uint32_t stateMask) {
    LVITEMW record{};
    record.mask = LVIF_IMAGE | LVIF_STATE;
    record.iItem = row;
    record.iImage = image;
    record.state = state;
    record.stateMask = stateMask;
    return Send(LVM_SETITEMW, 0, AsParam(&record)) != FALSE;
}

// Returns the number of characters without the terminator and leaves the buffer terminated,
// cutting the text if necessary. An empty buffer has no room even for the terminator, so it gives
// 0 untouched.
std::size_t Win32ListView::GetItemText(int row, int column, std::span<char16_t> buffer) const {
    if (buffer.empty()) {
        return 0;
    }
    buffer[0] = u'\0';
    // The record counts characters in an int, so a larger buffer is used only up to INT_MAX.
    const std::size_t capacity = std::min<std::size_t>(buffer.size(), INT_MAX);
    LVITEMW record{};
    record.iSubItem = column;
    record.pszText = Wide(buffer.data());
    record.cchTextMax = static_cast<int>(capacity);
    const LRESULT copied = Send(LVM_GETITEMTEXTW, static_cast<WPARAM>(row), AsParam(&record));
    std::size_t length = copied > 0 ? static_cast<std::size_t>(copied) : 0;
    // Keeps one place free, so the terminator written at the end stays inside the buffer.
    length = std::min(length, capacity - 1);
    // The control may answer with a text of its own instead of filling ours.
    if (record.pszText && record.pszText != Wide(buffer.data())) {
        // With a capacity of 4 and the control's own text "Total", the length becomes 3 and the
        // buffer receives "Tot" and the terminator.
        length = ::wcsnlen(record.pszText, capacity - 1);
        std::copy_n(reinterpret_cast<const char16_t*>(record.pszText), length, buffer.data());
    }
    buffer[length] = u'\0';
    return length;
}

bool Win32ListView::SetItemText(int row, int column, std::u16string_view text) {
    std::u16string terminated = Terminated(text);
    LVITEMW record{};
    record.iSubItem = column;
    record.pszText = Wide(terminated.data());
    return Send(LVM_SETITEMTEXTW, static_cast<WPARAM>(row), AsParam(&record)) != FALSE;
}

std::uint32_t Win32ListView::GetItemState(int row, std::uint32_t mask) const {
    return static_cast<std::uint32_t>(Send(LVM_GETITEMSTATE, static_cast<WPARAM>(row), mask));
}

// Only bits in mask change: a state of selected with a mask of selected and focused selects the
// row and takes the focus mark away.
bool Win32ListView::SetItemState(int row, std::uint32_t state, std::uint32_t mask) {
    LVITEMW record{};
    record.state = state;
    record.stateMask = mask;
    // WPARAM of -1: every row.
    return Send(LVM_SETITEMSTATE, static_cast<WPARAM>(row), AsParam(&record)) != FALSE;
}

int Win32ListView::GetSelectedCount() const {
    return static_cast<int>(Send(LVM_GETSELECTEDCOUNT, 0, 0));
}

bool Win32ListView::EnsureVisible(int row) {
    return Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE) != FALSE;
}

bool Win32ListView::SortItems(RowComparison compare, std::intptr_t context) {
    if (!compare) {
        return false;
    }
    // The control's callback has a single parameter, so the comparison and its context travel
    // together by address. The sort finishes before Send returns, so a local is enough.
    const RowSort sort{compare, context};
    return Send(LVM_SORTITEMS, AsParam(&sort), reinterpret_cast<LPARAM>(&CompareRowsOfSort)) !=
           FALSE;
}

int Win32ListView::InsertColumn(int column, const NewColumn& definition) {
    std::u16string title = Terminated(definition.Text);
    LVCOLUMNW record{};
    // The caller's mask decides which fields the control reads; a width or title without its LVCF
    // bit has no effect.
    record.mask = definition.Mask;
    record.fmt = definition.Format;
    record.cx = definition.Width;
    record.pszText = Wide(title.data());
    return static_cast<int>(Send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), AsParam(&record)));
}

std::optional<ColumnWidthAndOrder> Win32ListView::GetColumnWidthAndOrder(int column) const {
    LVCOLUMNW record{};
    record.mask = LVCF_WIDTH | LVCF_ORDER;
    if (Send(LVM_GETCOLUMNW, static_cast<WPARAM>(column), AsParam(&record)) == FALSE) {
        return std::nullopt;
    }
    return ColumnWidthAndOrder{record.cx, record.iOrder};
}

// Both width and order are filled in, but only those named in mask are applied, so one can be
// changed without the other.
bool Win32ListView::SetColumn(int column, std::uint32_t mask, int width, int order) {
    LVCOLUMNW record{};
    record.mask = mask;
    record.cx = width;
    record.iOrder = order;
    return Send(LVM_SETCOLUMNW, static_cast<WPARAM>(column), AsParam(&record)) != FALSE;
}

// Element i is the index of the column shown at position i from the left: {2, 0, 1} puts column 2
// first.
bool Win32ListView::SetColumnOrder(std::span<const int> order) {
    return Send(LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(order.size()),
                reinterpret_cast<LPARAM>(order.data())) != FALSE;
}

int Win32ListView::GetHeaderItemCount() const {
    const HWND header = Header();
    if (!header) {
        return 0;
    }
    // The header answers -1 on failure; raising that to 0 lets callers use the count as a size or
    // loop bound.
    return std::max(static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)), 0);
}

// Goes to the header control itself, because the sort arrow is set through header item formats and
// images. Returns false when the list view has no header.
bool Win32ListView::SetHeaderItem(int column, std::uint32_t mask, int format, int image) {
    const HWND header = Header();
    if (!header) {
        return false;
    }
    HDITEMW record{};
    record.mask = mask;
    record.fmt = format;
    record.iImage = image;
    return ::SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(column), AsParam(&record)) !=
           FALSE;
}

// Each call with false needs a later one with true, or the control stays without repainting.
void Win32ListView::SetRedraw(bool on) {
    Send(WM_SETREDRAW, on ? TRUE : FALSE, 0);
}

void Win32ListView::SetFocus() {
    ::SetFocus(listView_);
}

bool Win32StatusBar::SetPartText(int part, std::u16string_view text) {
    std::u16string terminated = Terminated(text);
    return ::SendMessageW(statusBar_, SB_SETTEXTW, static_cast<WPARAM>(part),
                          AsParam(terminated.c_str())) != FALSE;
}

}  // namespace uledger
