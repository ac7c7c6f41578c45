// The Properties dialog: one item of the main list, a line per column with
// the column's title and the cell text in a read-only box that can be
// selected and copied. The lines are made when the dialog opens from two
// hidden template controls, so the dialog fits any number of columns and any
// length of title.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "report/report_list.h"
#include "window/win32/window_framework.h"
#include "resource_ids.h"

namespace uledger {

// The dialog's template and controls are numbered in resource_ids.h.

// Colours of the value boxes, 0x00BBGGRR.
inline constexpr COLORREF kPropertyBoxBackground = 0xFFFFFF;
inline constexpr COLORREF kPropertyBoxText = 0xC00000;

class PropertiesDialog : public FormDialog {
  public:
    // Label width = widest title + this many pixels.
    static constexpr int kLabelPadding = 10;
    // Labels are cut to this many characters.
    static constexpr std::size_t kMaxLabelCharacters = 255;

    PropertiesDialog(ReportList& list, const ReportItem& item);

    INT_PTR DialogProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    // Called with each column's number before its line is made. Does nothing.
    virtual void OnBuildRow(int column);

    const ReportItem* Item;
    ReportList* List;
    // Height of a value box, in template box heights.
    int LinesPerRow = 1;
    // Pixels between two lines.
    int RowGap = 4;

  private:
    // A template control's styles and rectangle in the dialog's client area.
    struct ControlShape {
        DWORD Style = 0;
        DWORD ExtendedStyle = 0;
        RECT Rect{};
    };

    void BuildRows();
    ControlShape ShapeOf(int id) const;
    // The widest column title in the dialog's font; nothing without a
    // device context.
    std::optional<int> WidestTitle() const;
    void WidenLabels(ControlShape& label, ControlShape& box) const;
    // Makes column's label and value box with their tops at y below the
    // templates'.
    void AddRow(int column, const ControlShape& label, const ControlShape& box, int y);
    HWND AddChild(const ControlShape& shape, const wchar_t* className, int y, int height,
                  std::u16string_view text);
    // Grows or shrinks the dialog to rowsHeight of lines, OK below them.
    void FitToRows(int rowsHeight);
    INT_PTR ColorValueBox(HDC context) const;
};

// Shows the Properties dialog of the only selected row of list, owned by
// mainWindow; with no or several selected rows nothing opens. The list view
// gets the focus back in every case.
void ShowProperties(HWND mainWindow, ReportList& list);

}  // namespace uledger
