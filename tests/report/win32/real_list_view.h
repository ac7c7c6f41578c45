// A real top-level window holding a real report-style list view, for the
// tests of what the system's control does with the report list's messages.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <string>
#include <vector>

#include "report/report_list.h"
#include "report/win32/common_controls.h"
#include "report/win32/list_view_control.h"
#include "report/win32/list_view_display.h"

namespace uledger::testing {

// The frame answers the list view's custom-draw notifications through
// HandleCustomDraw when a list is set, as the main window does. It stays
// hidden: showing and destroying windows is slow under Wine without a window
// manager, and the control paints into a bitmap of ours when asked.
class ListViewWindow {
  public:
    explicit ListViewWindow(DWORD listStyle = LVS_REPORT | LVS_SHOWSELALWAYS);
    ~ListViewWindow();
    ListViewWindow(const ListViewWindow&) = delete;
    ListViewWindow& operator=(const ListViewWindow&) = delete;

    HWND Frame() const { return frame_; }
    HWND List() const { return list_; }
    HWND Header() const;

    // Custom draw goes to this list (none: default drawing).
    void DrawFor(ReportList* list);
    // Has the list view paint its client area and reads one pixel of it.
    COLORREF PaintedPixel(int x, int y) const;

    // Independent reads of the control, straight through its messages.
    std::u16string CellText(int row, int column) const;
    std::vector<int> ColumnOrder() const;
    int ColumnWidth(int column) const;
    int FocusedRow() const;
    std::vector<int> SelectedRows() const;
    HDITEMW HeaderItem(int column) const;

  private:
    static LRESULT CALLBACK FrameProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    HWND frame_ = nullptr;
    HWND list_ = nullptr;
};

}  // namespace uledger::testing
