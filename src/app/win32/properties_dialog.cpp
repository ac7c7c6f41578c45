/*
 * Shows one report item in a modal dialog whose rows are created at run time. WM_INITDIALOG drives
 * the work: the two template controls are measured, the label shape is widened to fit the titles,
 * a STATIC and an EDIT child are made for each column, and the window is resized and centred.
 * ShowProperties is the way in and keeps the dialog on its stack for the length of DoModal. The
 * dialog stores pointers to the item and the list, not copies, so both must outlive it.
 */
#include "app/win32/properties_dialog.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/window_handles.h"
#include "platform/win32/window_utilities.h"
#include "util/containers.h"
#include "util/format.h"

namespace uledger {
namespace {

int Width(const RECT& rect) {
    return rect.right - rect.left;
}

int Height(const RECT& rect) {
    return rect.bottom - rect.top;
}

// The rectangle of a child in its parent's client coordinates.
RECT ChildRect(HWND parent, HWND child) {
    // GetWindowRect answers in screen coordinates; the mapping then treats the RECT as two points,
    // left-top and right-bottom.
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int TextWidth(HDC context, const std::u16string& text) {
    SIZE size{};
    if (!::GetTextExtentPoint32W(context, Wide(text), static_cast<int>(text.size()), &size)) {
        return 0;
    }
    return size.cx;
}

std::u16string LabelText(std::u16string_view title) {
    std::u16string text = Format(u"%s:", title);
    // The colon counts towards the limit: a title of 255 characters makes 256, and the cut drops
    // the colon again.
    if (text.size() > PropertiesDialog::kMaxLabelCharacters) {
        text.resize(PropertiesDialog::kMaxLabelCharacters);
    }
    return text;
}

}  // namespace

PropertiesDialog::PropertiesDialog(ReportList& list, const ReportItem& item)
    : FormDialog(kPropertiesTemplateId), Item(&item), List(&list) {}

INT_PTR PropertiesDialog::DialogProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        // Rows come before centring because BuildRows changes the window's height. The message
        // still goes on to the base class afterwards.
        BuildRows();
        CenterWindow(Window, true);
    } else if (message == WM_CTLCOLORSTATIC && IsEditControl(reinterpret_cast<HWND>(lparam))) {
        // Read-only edit controls ask for their colours with WM_CTLCOLORSTATIC, as labels do,
        // hence the check of the control. The brush must be returned from here; the base class
        // would give its own answer.
        return ColorValueBox(reinterpret_cast<HDC>(wparam));
    }
    return FormDialog::DialogProc(message, wparam, lparam);
}

void PropertiesDialog::OnBuildRow(int) {}

void PropertiesDialog::BuildRows() {
    ControlShape label = ShapeOf(kPropertyLabelTemplateId);
    ControlShape box = ShapeOf(kPropertyBoxTemplateId);
    WidenLabels(label, box);
    // The styles come from hidden templates, so without this flag the new children would be
    // invisible too.
    label.Style |= WS_VISIBLE;
    box.Style |= WS_VISIBLE;
    // The row pitch is fixed before the loop, so LinesPerRow and RowGap must be set before the
    // dialog opens. With a box 14 high, one line and a gap of 4, rows start at 0, 18 and 36, and
    // three columns pass 54 to FitToRows.
    const int rowHeight = LinesPerRow * Height(box.Rect) + RowGap;
    int y = 0;
    for (int column = 0; column < List->ColumnCount(); ++column) {
        OnBuildRow(column);
        AddRow(column, label, box, y);
        y += rowHeight;
    }
    FitToRows(y);
}

PropertiesDialog::ControlShape PropertiesDialog::ShapeOf(int id) const {
    ControlShape shape;
    const HWND control = ::GetDlgItem(Window, id);
    if (!control) {
        return shape;
    }
    shape.Style = static_cast<DWORD>(::GetWindowLongW(control, GWL_STYLE));
    shape.ExtendedStyle = static_cast<DWORD>(::GetWindowLongW(control, GWL_EXSTYLE));
    shape.Rect = ChildRect(Window, control);
    return shape;
}

std::optional<int> PropertiesDialog::WidestTitle() const {
    // With the dialog's font, so that titles measure as the labels show them.
    WindowDeviceContext context(Window);
    context.SelectWindowFont();
    if (!context.Get()) {
        // Unlike a width of 0, this tells WidenLabels to keep the template's widths.
        return std::nullopt;
    }
    int widest = 0;
    for (const ColumnDef& column : List->Columns) {
        // Titles are measured without the colon that LabelText adds; kLabelPadding has to make
        // room for it.
        widest = std::max(widest, TextWidth(context.Get(), column.Title));
    }
    return widest;
}

// The box gives up what the labels gain: its right edge stays put.
void PropertiesDialog::WidenLabels(ControlShape& label, ControlShape& box) const {
    const std::optional<int> widest = WidestTitle();
    if (!widest) {
        return;
    }
    // With a widest title of 90 and a label of 60, the gain is 90 + 10 - 60 = 40. Short titles
    // give a negative gain, which narrows the label and widens the box.
    const int gain = *widest + kLabelPadding - Width(label.Rect);
    label.Rect.right += gain;
    // The limit keeps the box's width from going below 0 when the gain exceeds it.
    box.Rect.left = std::min(box.Rect.left + gain, box.Rect.right);
}

void PropertiesDialog::AddRow(int column, const ControlShape& label, const ControlShape& box,
                              int y) {
    const std::u16string& title = List->Columns[static_cast<std::size_t>(column)].Title;
    AddChild(label, L"STATIC", y, Height(label.Rect), LabelText(title));
    // The cell view may point into this buffer, so it has to live until AddChild has set the text.
    TextBuffer buffer;
    const std::u16string_view cell = List->GetCellText(*Item, column, buffer);
    AddChild(box, L"EDIT", y, LinesPerRow * Height(box.Rect), cell);
}

HWND PropertiesDialog::AddChild(const ControlShape& shape, const wchar_t* className, int y,
                                int height, std::u16string_view text) {
    const HWND child = CreateChild(shape.ExtendedStyle, className, shape.Style, shape.Rect.left,
                                   shape.Rect.top + y, Width(shape.Rect), height);
    if (!child) {
        // AddRow ignores the result, so a failed control costs only itself and the other rows are
        // still built.
        return nullptr;
    }
    // Made at run time, the child would otherwise draw in the system font.
    ::SendMessageW(child, WM_SETFONT, ::SendMessageW(Window, WM_GETFONT, 0, 0), FALSE);
    ::SetWindowTextW(child, Wide(std::u16string(text)));
    return child;
}

void PropertiesDialog::FitToRows(int rowsHeight) {
    const HWND okButton = ::GetDlgItem(Window, IDOK);
    const RECT ok = okButton ? ChildRect(Window, okButton) : RECT{};
    RECT window{};
    RECT client{};
    ::GetWindowRect(Window, &window);
    ::GetClientRect(Window, &client);
    // SetWindowPos takes the outer size, while the rows are measured inside the client area. With
    // a frame of 30, an OK button of 23 and rows of 54, the window becomes 30 + 23 + 54 + 21 = 128
    // high.
    const int frameHeight = Height(window) - Height(client);
    ::SetWindowPos(Window, nullptr, 0, 0, Width(window) + 1,
                   frameHeight + Height(ok) + rowsHeight + 21,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The button moves only after the resize, since its top is counted from the new client bottom.
    if (!okButton) {
        return;
    }
    ::GetClientRect(Window, &client);
    ::SetWindowPos(okButton, nullptr, ok.left, Height(client) - Height(ok) - 5, Width(ok) + 1,
                   Height(ok) + 1, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR PropertiesDialog::ColorValueBox(HDC context) const {
    ::SetBkMode(context, TRANSPARENT);
    ::SetBkColor(context, kPropertyBoxBackground);
    ::SetTextColor(context, kPropertyBoxText);
    // A stock brush needs no deletion, however often the box is painted. Its white matches
    // kPropertyBoxBackground, so change the two together.
    return reinterpret_cast<INT_PTR>(::GetStockObject(WHITE_BRUSH));
}

void ShowProperties(HWND mainWindow, ReportList& list) {
    const std::optional<RowSelection> selection = list.GetSingleSelection();
    if (selection && selection->ItemIndex < list.ItemCount) {
        PropertiesDialog dialog(list, *list.ItemAt(selection->ItemIndex));
        dialog.DoModal(mainWindow);
    }
    list.Focus();
}

}  // namespace uledger
