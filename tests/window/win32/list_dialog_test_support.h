// Helpers of the tests of the dialogs that work on the main list: a real
// top-level window whose real list view shows a small report list, and an
// action run on a modal dialog from inside its modal loop.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../../report/test_report_list.h"
#include "report/win32/list_view_control.h"

namespace uledger::testing {

// The list's four columns (Name 150, Number 80, Place 120, Last Place 120)
// in a list view of report style, as the main window holds its list.
class ReportListWindow {
  public:
    ReportListWindow();
    ~ReportListWindow();
    ReportListWindow(const ReportListWindow&) = delete;
    ReportListWindow& operator=(const ReportListWindow&) = delete;

    HWND Frame() const { return frame_; }
    HWND ListView() const { return listView_; }
    TestList& List() { return list_; }

    // Stores the records and gives each a row, in record order.
    void Load(const std::vector<TestRecord>& records);
    // Selects exactly these rows.
    void SelectRows(const std::vector<int>& rows);

    // Straight from the control.
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // The column index at each display position.
    std::vector<int> ColumnOrder() const;
    void SetColumnOrder(const std::vector<int>& order);
    std::u16string CellText(int row, int column) const;

  private:
    HWND frame_ = nullptr;
    HWND listView_ = nullptr;
    Win32ListView port_{nullptr};
    TestList list_;
};

// While it lives, runs action once on the first dialog of this thread titled
// title, from a thread timer (which fires inside the dialog's modal loop).
// The action is meant to end the dialog; one that does not (a failed
// assertion returns early) is cancelled after a while, so that no test
// hangs.
class DialogAction {
  public:
    DialogAction(std::wstring title, std::function<void(HWND dialog)> action);
    ~DialogAction();
    DialogAction(const DialogAction&) = delete;
    DialogAction& operator=(const DialogAction&) = delete;

    bool Ran() const;

  private:
    UINT_PTR timer_ = 0;
};

// A click of a dialog's button as the dialog receives it.
void PressButton(HWND dialog, int id);
// The control is enabled.
bool IsControlEnabled(HWND dialog, int id);

// Rows of a list view with check boxes, in row order.
struct CheckRow {
    std::u16string Text;
    LPARAM Param = 0;
    bool Ticked = false;

    bool operator==(const CheckRow&) const = default;
};
std::vector<CheckRow> ReadCheckRows(HWND listView);
// Selects and focuses exactly this row.
void SelectRow(HWND listView, int row);
std::vector<int> SelectedRows(HWND listView);

// The direct children of window with no control id (the ones a dialog makes
// at run time) whose class is className, from top to bottom.
std::vector<HWND> UnnumberedChildren(HWND window, std::wstring_view className);
std::u16string WindowText(HWND window);
// In the parent's client coordinates.
RECT ChildRect(HWND child);

}  // namespace uledger::testing
