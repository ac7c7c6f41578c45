// What the main window's list view shows beyond its rows: the image lists of
// the rows and of the header, the extended styles, the marked rows (custom
// draw), automatic column widths, and the toolbar bitmaps. Also the check-box
// and row operations of the column dialog's list.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>

#include "platform/win32/window_handles.h"
#include "report/report_list.h"
#include "resource_ids.h"

namespace uledger {

// The drawings used here are numbered in resource_ids.h.

// Image-list and header-image indices of the sort arrows.
inline constexpr int kAscendingArrowImage = 0;
inline constexpr int kDescendingArrowImage = 1;

// The image lists of a list view's rows (SmallImages) and of its header (the
// sort arrows, HeaderImages). This object owns them: CreateImageLists gives
// the list view the LVS_SHAREIMAGELISTS style so that the control never
// destroys them. Keep it alive as long as the list view.
class ListViewImages {
  public:
    HIMAGELIST SmallImages() const { return smallImages_.get(); }
    HIMAGELIST HeaderImages() const { return headerImages_.get(); }

    // The row images become these icons, image i = icons[i] (the image list
    // keeps copies). False when an icon could not be added.
    bool SetRowIcons(std::span<const HICON> icons);
    // Loads the program's icons at 16 x 16 and makes them the row images.
    bool LoadRowIcons(std::span<const int> iconIds);

  private:
    friend ListViewImages CreateImageLists(ReportList& list, HWND listView);

    ImageListHandle smallImages_;
    ImageListHandle headerImages_;
};

// Creates both image lists (16 x 16, 24-bit with mask; the header's holds the
// ascending and descending arrows, bitmaps 133 and 134), hands them to the
// list view (LVSIL_SMALL) and to its header, and tells the list: header
// images present, arrows at images 0 and 1.
ListViewImages CreateImageLists(ReportList& list, HWND listView);

// Sets or clears the given LVS_EX_* bits, leaving the others.
void SetExtendedStyle(HWND listView, DWORD bits, bool on);

// The list view's NM_CUSTOMDRAW: columns known before painting, per-item and
// per-cell notification, each cell coloured as the list's OnCustomDrawCell
// says. The result is the notification's result.
LRESULT HandleCustomDraw(ReportList& list, NMLVCUSTOMDRAW* record);

// Every column wider than 0 gets the width of its widest cell (and, with
// headers, of its heading); hidden columns stay hidden.
void AutoSizeColumns(HWND listView);
void AutoSizeColumnsAndHeaders(HWND listView);
// One column as wide as its widest cell and its heading with the sort arrow.
void AutoSizeColumnAndHeader(HWND listView, int column);

// The toolbar bitmap (110) with its background in the button-face colour.
BitmapHandle LoadToolbarBitmap();
// The toolbar bitmap greyed for disabled buttons: background in the
// button-face colour, every other pixel grey at DisabledGreyLevel.
BitmapHandle MakeDisabledToolbarBitmap();
// The grey level of a disabled toolbar pixel whose red, green and blue add up
// to colourSum (0 to 765): 128 + sum / 8 rounded half to even, one more when
// the quotient ends in exactly one half.
int DisabledGreyLevel(int colourSum);
// In place: pixels of the colour of the top-left pixel become face.
bool ReplaceBackground(HBITMAP bitmap, COLORREF face);
// In place: background pixels (the top-left pixel's colour) become face,
// every other one grey at DisabledGreyLevel.
bool GreyOut(HBITMAP bitmap, COLORREF face);

// Check boxes of a list view with LVS_EX_CHECKBOXES: 1 ticked, 0 empty.
int GetCheck(HWND listView, int row);
void SetCheck(HWND listView, int row, bool on);
void ToggleCheck(HWND listView, int row);
void SetCheckOfSelected(HWND listView, bool on);

// Row moves of the column dialog: a whole row (text, item parameter, check
// box, selection and focus) trades places with another.
bool SwapRows(HWND listView, int a, int b);
// Each selected row trades places with the one above (below); the first
// (last) row stays where it is.
void MoveSelectedUp(HWND listView);
void MoveSelectedDown(HWND listView);

// LVN_ITEMCHANGED: whether the row's selected bit changed.
bool IsSelectionChange(const NMLISTVIEW& change);

}  // namespace uledger
