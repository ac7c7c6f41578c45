/*
 * Lets the user change the order, visibility and width of the main list view's columns on a
 * private copy of its layout. The constructor captures that layout, WM_INITDIALOG turns it into
 * rows, and each row carries its column index as item parameter, which ties it to its layout entry
 * wherever the row stands. Typed widths go into the working layout at once, while order and ticks
 * live only in the rows until OK runs TakeRows. ShowColumnSettings applies the layout once the
 * modal dialog has ended, so Cancel simply drops the copy.
 */
#include "report/win32/column_settings_dialog.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <optional>
#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/window_utilities.h"
#include "report/win32/list_view_display.h"

namespace uledger {
namespace {

// Full-row select, check boxes and sub-item images, and nothing else.
constexpr DWORD kRowListExtendedStyle =
    LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_SUBITEMIMAGES;
constexpr int kRowListColumnWidth = 200;
// The width box takes 1 to 999.
constexpr int kWidthDigits = 3;
// Zero is not accepted as a typed width because a width of 0 marks a hidden column in the layout.
constexpr UINT kSmallestWidth = 1;
constexpr UINT kLargestWidth = 999;
// Titles are read up to this many characters.
constexpr int kMaxTitleCharacters = 255;
// More columns than a header can hold; bounds the clearing loop.
constexpr int kMaxRowListColumns = 4096;

// Gives nullopt when the control has no such column. The buffer holds one character more than the
// limit, for the terminator.
std::optional<std::u16string> ReadColumnTitle(HWND listView, int column) {
    wchar_t title[kMaxTitleCharacters + 1] = {};
    LVCOLUMNW record{};
    record.mask = LVCF_TEXT;
    record.pszText = title;
    record.cchTextMax = kMaxTitleCharacters + 1;
    if (::SendMessageW(listView, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                       reinterpret_cast<LPARAM>(&record)) == FALSE) {
        return std::nullopt;
    }
    // The control may point at a text of its own instead of filling ours.
    const wchar_t* text = record.pszText ? record.pszText : title;
    return FromWide(text, ::wcsnlen(text, kMaxTitleCharacters));
}

// Removes column 0 again and again, since the remaining columns move down by one each time; the
// first refusal means none are left.
void DeleteAllColumns(HWND listView) {
    for (int i = 0; i < kMaxRowListColumns; ++i) {
        if (::SendMessageW(listView, LVM_DELETECOLUMN, 0, 0) == FALSE) {
            return;
        }
    }
}

std::optional<int> FirstSelectedRow(const Win32ListView& rows) {
    const int count = rows.GetItemCount();
    for (int row = 0; row < count; ++row) {
        if (rows.GetItemState(row, kRowSelected) & kRowSelected) {
            return row;
        }
    }
    return std::nullopt;
}

// The check box is a state image: unticked is image 1 (0x1000) and ticked is image 2 (0x2000), so
// a tick gives 0x3000 under the XOR, while a mere selection change leaves the masked bits at 0.
bool IsCheckChange(const NMLISTVIEW& change) {
    return (change.uChanged & LVIF_STATE) &&
           ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK);
}

// A row that loses the selection also reports a selection change, so the new state must have the
// selected bit.
bool IsNewSelection(const NMLISTVIEW& change) {
    return (change.uChanged & LVIF_STATE) && IsSelectionChange(change) &&
           (change.uNewState & LVIS_SELECTED);
}

}  // namespace

ColumnSettingsDialog::ColumnSettingsDialog(HWND mainListView, std::span<const ColumnDef> columns)
    : Dialog(kColumnSettingsTemplateId), mainListView_(mainListView), mainView_(mainListView) {
    const int count = mainView_.GetHeaderItemCount();
    // The layout gets the address of mainView_, so that member must stay valid as long as the
    // layout uses it.
    workingLayout_ = ColumnLayout(static_cast<std::size_t>(count), &mainView_);
    workingLayout_.Capture();
    defaultWidths_.assign(static_cast<std::size_t>(count), kFallbackDefaultWidth);
    // With 5 header columns and 3 definitions, columns 0 to 2 take their defined widths and
    // columns 3 and 4 keep 120.
    for (std::size_t i = 0; i < defaultWidths_.size() && i < columns.size(); ++i) {
        defaultWidths_[i] = columns[i].DefaultWidth;
    }
}

INT_PTR ColumnSettingsDialog::DialogProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_COMMAND:
            return OnCommand(HIWORD(wparam), LOWORD(wparam));
        case WM_NOTIFY:
            return lparam ? OnNotify(*reinterpret_cast<const NMHDR*>(lparam)) : 0;
        default:
            return 0;
    }
}

// The rows give the list the focus, so the system must not move it: 0.
INT_PTR ColumnSettingsDialog::OnInitDialog() {
    ::SendDlgItemMessageW(Window, kColumnWidthEditId, EM_LIMITTEXT, kWidthDigits, 0);
    FillRows();
    CenterWindow(Window, false);
    return 0;
}

INT_PTR ColumnSettingsDialog::OnCommand(int code, int id) {
    if (id == kColumnWidthEditId) {
        // Writing the width box from code also raises EN_CHANGE; the flag keeps ShowWidthOf from
        // being taken for typing.
        if (code == EN_CHANGE && !updatingWidth_) {
            OnWidthEdited();
        }
        return 0;
    }
    if (code != BN_CLICKED) {
        return 0;
    }
    switch (id) {
        case kDefaultLayoutButtonId:
            RestoreDefaults();
            return 1;
        case kMoveUpButtonId:
            MoveSelectedUp(RowList());
            return 1;
        case kMoveDownButtonId:
            MoveSelectedDown(RowList());
            return 1;
        case kShowButtonId:
        case kHideButtonId:
            SetCheckOfSelected(RowList(), id == kShowButtonId);
            return 1;
        case IDOK:
            // The rows must be read while the row list still exists; after the dialog has ended
            // only the working layout remains.
            TakeRows();
            ::EndDialog(Window, IDOK);
            return 1;
        case IDCANCEL:
            ::EndDialog(Window, IDCANCEL);
            return 1;
        default:
            return 0;
    }
}

INT_PTR ColumnSettingsDialog::OnNotify(const NMHDR& header) {
    if (header.idFrom != kColumnRowListId) {
        return 0;
    }
    if (header.code == NM_DBLCLK) {
        const int row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
        // A double click beside the rows names no row (-1, which would be
        // every row).
        if (row >= 0) {
            ToggleCheck(RowList(), row);
        }
        return 0;
    }
    if (header.code == LVN_ITEMCHANGED) {
        return OnRowChanged(reinterpret_cast<const NMLISTVIEW&>(header));
    }
    return 0;
}

// A new selection refreshes all the buttons and the width box, a tick or untick only Show and
// Hide. Loss of selection is ignored.
INT_PTR ColumnSettingsDialog::OnRowChanged(const NMLISTVIEW& change) {
    if (change.iItem < 0) {
        return 0;
    }
    const bool newSelection = IsNewSelection(change);
    if (newSelection || IsCheckChange(change)) {
        UpdateShowHide(change.iItem);
    }
    if (!newSelection) {
        return 0;
    }
    UpdateMoveButtons(change.iItem);
    ShowWidthOf(static_cast<int>(change.lParam));
    return 1;
}

void ColumnSettingsDialog::UpdateShowHide(int row) {
    const Win32ListView rows = Rows();
    // The buttons act on the selected rows, so ticking the box of an unselected row must not
    // change them.
    if (!(rows.GetItemState(row, kRowSelected) & kRowSelected)) {
        return;
    }
    const bool ticked = GetCheck(RowList(), row) != 0;
    EnableControl(kShowButtonId, !ticked);
    EnableControl(kHideButtonId, ticked);
}

// With a single row, row 0 is also the last row and both buttons are disabled.
void ColumnSettingsDialog::UpdateMoveButtons(int row) {
    const int lastRow = Rows().GetItemCount() - 1;
    EnableControl(kMoveUpButtonId, row != 0);
    EnableControl(kMoveDownButtonId, row != lastRow);
}

void ColumnSettingsDialog::ShowWidthOf(int column) {
    const ColumnLayoutEntry* entry = EntryOf(column);
    if (!entry) {
        return;
    }
    // SetDlgItemInt sends EN_CHANGE before it returns, so the flag has to be set around exactly
    // this call.
    updatingWidth_ = true;
    ::SetDlgItemInt(Window, kColumnWidthEditId, static_cast<UINT>(entry->Width), TRUE);
    updatingWidth_ = false;
}

// Empty, 0 or too large: the column keeps its width.
void ColumnSettingsDialog::OnWidthEdited() {
    BOOL read = FALSE;
    const UINT width = ::GetDlgItemInt(Window, kColumnWidthEditId, &read, FALSE);
    if (!read || width < kSmallestWidth || width > kLargestWidth) {
        return;
    }
    const Win32ListView rows = Rows();
    // With several rows selected it would be unclear which column the typed width belongs to, so
    // nothing is stored.
    if (rows.GetSelectedCount() != 1) {
        return;
    }
    const std::optional<int> row = FirstSelectedRow(rows);
    if (!row) {
        return;
    }
    const std::optional<std::intptr_t> column = rows.GetItemParam(*row);
    if (ColumnLayoutEntry* entry = column ? EntryOf(*column) : nullptr) {
        // The range check above keeps the value within 16 bits. The tick is not touched: an
        // unticked column still ends at width 0 on OK.
        entry->Width = static_cast<std::int16_t>(width);
    }
}

void ColumnSettingsDialog::FillRows() {
    ResetRowList();
    const int count = static_cast<int>(workingLayout_.Count());
    // Looks up the column for each display position in turn. If columns 0, 1 and 2 have positions
    // 2, 0 and 1, the rows show columns 1, 2 and 0.
    for (int position = 0; position < count; ++position) {
        for (int column = 0; column < count; ++column) {
            if (workingLayout_.Entries()[column].Position == position) {
                AddRow(column);
            }
        }
    }
    Win32ListView rows = Rows();
    // Selecting the first row makes the control send LVN_ITEMCHANGED, which sets up the buttons
    // and the width box through OnRowChanged.
    rows.SetItemState(0, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
    rows.SetFocus();
}

// Also runs when the defaults are restored, so the old column has to go before the new one is
// inserted, or the list would gain another each time.
void ColumnSettingsDialog::ResetRowList() {
    Win32ListView rows = Rows();
    rows.DeleteAllItems();
    ::SendMessageW(RowList(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, kRowListExtendedStyle);
    DeleteAllColumns(RowList());
    NewColumn column;
    column.Mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.Format = LVCFMT_LEFT;
    column.Width = kRowListColumnWidth;
    rows.InsertColumn(0, column);
}

void ColumnSettingsDialog::AddRow(int column) {
    const std::optional<std::u16string> title = ReadColumnTitle(mainListView_, column);
    if (!title) {
        return;
    }
    ColumnLayoutEntry& entry = workingLayout_.Entries()[column];
    NewRow row;
    row.Text = *title;
    row.Param = column;
    Win32ListView rows = Rows();
    const int added = rows.InsertItem(kAppendRow, row);
    if (added >= 0) {
        // The tick must be taken from the width before the lines below replace a 0, or hidden
        // columns would appear ticked.
        SetCheck(RowList(), added, entry.Width > 0);
    }
    if (entry.Width == 0) {
        entry.Width = static_cast<std::int16_t>(DefaultWidthOf(column));
    }
}

// Position equals column index again. Only the working layout changes here; the row list is
// rebuilt from it, which discards earlier moves and ticks.
void ColumnSettingsDialog::RestoreDefaults() {
    std::span<ColumnLayoutEntry> entries = workingLayout_.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].Position = static_cast<std::int16_t>(i);
        entries[i].Width = static_cast<std::int16_t>(DefaultWidthOf(static_cast<int>(i)));
    }
    FillRows();
}

// If the rows hold columns 2, 0 and 1 from top to bottom, those columns get positions 0, 1 and 2.
// A column without a row keeps its entry unchanged.
void ColumnSettingsDialog::TakeRows() {
    const Win32ListView rows = Rows();
    const int count = rows.GetItemCount();
    for (int row = 0; row < count; ++row) {
        const std::optional<std::intptr_t> column = rows.GetItemParam(row);
        ColumnLayoutEntry* entry = column ? EntryOf(*column) : nullptr;
        if (!entry) {
            continue;
        }
        entry->Position = static_cast<std::int16_t>(row);
        if (GetCheck(RowList(), row) == 0) {
            entry->Width = 0;
        } else if (entry->Width == 0) {
            // Reached when the column's default width is itself 0, since AddRow had nothing better
            // to put in.
            entry->Width = kShownAgainWidth;
        }
    }
}

void ColumnSettingsDialog::ApplyToMainListView() {
    workingLayout_.Apply();
    ::InvalidateRect(mainListView_, nullptr, FALSE);
}

Win32ListView ColumnSettingsDialog::Rows() const {
    return Win32ListView(RowList());
}

HWND ColumnSettingsDialog::RowList() const {
    return ::GetDlgItem(Window, kColumnRowListId);
}

// Returns nullptr for an index outside the layout, so callers must check. The pointer leads into
// workingLayout_, and writing through it changes the layout directly.
ColumnLayoutEntry* ColumnSettingsDialog::EntryOf(std::intptr_t column) {
    if (column < 0 || static_cast<std::size_t>(column) >= workingLayout_.Count()) {
        return nullptr;
    }
    return &workingLayout_.Entries()[static_cast<std::size_t>(column)];
}

int ColumnSettingsDialog::DefaultWidthOf(int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= defaultWidths_.size()) {
        return kFallbackDefaultWidth;
    }
    return defaultWidths_[static_cast<std::size_t>(column)];
}

bool ShowColumnSettings(std::span<const ColumnDef> columns, HWND owner, HWND mainListView) {
    ColumnSettingsDialog dialog(mainListView, columns);
    const bool accepted = dialog.DoModal(owner);
    if (accepted) {
        dialog.ApplyToMainListView();
    }
    ::SetFocus(mainListView);
    return accepted;
}

}  // namespace uledger
