// The Column Settings dialog: which columns of the main list view are shown,
// in which order and how wide. It works on a copy of the list view's column
// layout and gives it back only when the user presses OK.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdint>
#include <span>
#include <vector>

#include "report/column_layout.h"
#include "report/report_list.h"
#include "report/win32/list_view_control.h"
#include "window/win32/window_framework.h"
#include "resource_ids.h"

namespace uledger {

// The dialog's template and controls are numbered in resource_ids.h.

// Without column definitions every column's default width is this.
inline constexpr int kFallbackDefaultWidth = 120;
// A column ticked at width 0 comes back this wide.
inline constexpr int kShownAgainWidth = 100;

// One row per column of the main list view, in display order: its title, its
// column index as item parameter, and a check box that says whether it will
// be shown.
class ColumnSettingsDialog : public Dialog {
  public:
    // Takes the main list view's layout as it is now. Only the DefaultWidth
    // of the definitions is used; columns beyond them get
    // kFallbackDefaultWidth.
    ColumnSettingsDialog(HWND mainListView, std::span<const ColumnDef> columns);

    INT_PTR DialogProc(UINT message, WPARAM wparam, LPARAM lparam) override;

    // The layout as the dialog has changed it so far.
    const ColumnLayout& WorkingLayout() const { return workingLayout_; }
    // Gives the main list view the working layout and repaints it.
    void ApplyToMainListView();

  private:
    INT_PTR OnInitDialog();
    INT_PTR OnCommand(int code, int id);
    INT_PTR OnNotify(const NMHDR& header);
    INT_PTR OnRowChanged(const NMLISTVIEW& change);
    void OnWidthEdited();

    // Rows from the working layout; hidden columns get their default width
    // back, so that ticking one later shows it at that width.
    void FillRows();
    void ResetRowList();
    void AddRow(int column);
    void RestoreDefaults();
    // Positions from the row order, widths from the check boxes.
    void TakeRows();

    void UpdateShowHide(int row);
    void UpdateMoveButtons(int row);
    void ShowWidthOf(int column);

    Win32ListView Rows() const;
    HWND RowList() const;
    ColumnLayoutEntry* EntryOf(std::intptr_t column);
    int DefaultWidthOf(int column) const;

    HWND mainListView_;
    Win32ListView mainView_;
    ColumnLayout workingLayout_;
    std::vector<int> defaultWidths_;
    // Set while the dialog writes the width box itself.
    bool updatingWidth_ = false;
};

// Opens the dialog modally over owner and, when it ends with OK, gives the
// main list view the chosen layout. The focus goes back to the list view.
// True when the layout was applied.
bool ShowColumnSettings(std::span<const ColumnDef> columns, HWND owner, HWND mainListView);

}  // namespace uledger
