/*
 * Drives a list view, its header and the toolbar drawings through window messages and GDI calls,
 * keeping no state of its own between calls. CreateImageLists prepares a list view; the
 * ListViewImages it returns owns the lists, and SetRowIcons or LoadRowIcons then fills the row
 * list, which starts empty. During painting HandleCustomDraw answers one stage at a time and so
 * leads the control down to ColourCell, which asks the ReportList for colours. The automatic
 * widths share AutoSizeColumn, both toolbar bitmaps share RepaintPixels, and the row moves share
 * SwapRows.
 */
#include "report/win32/list_view_display.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <vector>

namespace uledger {
namespace {

constexpr int kImageSide = 16;
constexpr int kRowImageCount = 3;
constexpr int kArrowImageCount = 2;
constexpr UINT kImageListColours = ILC_COLOR24 | ILC_MASK;

// State images of a check-box list: 1 box empty, 2 box ticked.
constexpr UINT kEmptyBoxImage = 1;
constexpr UINT kTickedBoxImage = 2;
// The state image's index sits in bits 12 to 15 of an item's state: a ticked box reads 0x2000, and
// 0x2000 >> 12 = 2.
constexpr int kStateImageShift = 12;

// A row moved by the column dialog holds a column title; longer texts are cut.
constexpr int kRowTextCapacity = 512;
// Columns and toolbar pixels come from controls and resources of our own,
// but a bound keeps every loop finite.
constexpr int kMaxColumns = 4096;
// At this limit the 32-bit pixels take 4096 x 4096 x 4 bytes = 64 MiB, the most ReadPixels will
// allocate.
constexpr int kMaxBitmapSide = 4096;

// A null name gives the module of the running executable, so icons and bitmaps are looked up
// there.
HINSTANCE ProgramInstance() {
    return ::GetModuleHandleW(nullptr);
}

HWND HeaderOf(HWND listView) {
    return reinterpret_cast<HWND>(::SendMessageW(listView, LVM_GETHEADER, 0, 0));
}

int ColumnCountOf(HWND listView) {
    const HWND header = HeaderOf(listView);
    if (!header) {
        return 0;
    }
    // The header answers -1 on failure; the clamp turns that into 0, so loops over the columns do
    // nothing.
    const LRESULT count = ::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0);
    return static_cast<int>(std::clamp<LRESULT>(count, 0, kMaxColumns));
}

int RowCountOf(HWND listView) {
    return std::max(static_cast<int>(::SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0)), 0);
}

UINT RowState(HWND listView, int row, UINT mask) {
    return static_cast<UINT>(
        ::SendMessageW(listView, LVM_GETITEMSTATE, static_cast<WPARAM>(row), mask));
}

bool IsSelected(HWND listView, int row) {
    return (RowState(listView, row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

BitmapHandle LoadArrowBitmap(int bitmapId) {
    return BitmapHandle(static_cast<HBITMAP>(
        ::LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, kImageSide,
                     kImageSide, LR_LOADMAP3DCOLORS)));
}

ImageListHandle CreateArrowImages() {
    ImageListHandle images(
        ::ImageList_Create(kImageSide, kImageSide, kImageListColours, kArrowImageCount, 0));
    // CreateImageLists sees the empty handle and tells the list that it has no header images.
    if (!images) {
        return images;
    }
    // LR_LOADMAP3DCOLORS has turned the drawing's light grey into the button-face colour, which is
    // also the colour made transparent here; with two different colours the arrows would stand on
    // a solid square. Adding the ascending arrow first makes it image 0 and the descending one
    // image 1.
    for (const int bitmapId : {kAscendingArrowBitmapId, kDescendingArrowBitmapId}) {
        const BitmapHandle arrow = LoadArrowBitmap(bitmapId);
        if (arrow) {
            ::ImageList_AddMasked(images.get(), arrow.get(), ::GetSysColor(COLOR_BTNFACE));
        }
    }
    return images;
}

// Only the holder destroys the image lists, not the control.
void ShareImageLists(HWND listView) {
    const LONG_PTR style = ::GetWindowLongPtrW(listView, GWL_STYLE);
    ::SetWindowLongPtrW(listView, GWL_STYLE, style | LVS_SHAREIMAGELISTS);
}

// The width a column's title takes whole: its text in the header's font, the
// sort arrow's image (any title may come to show it) and the header's margins
// on both sides and between them.
int TitleWidth(HWND listView, int column) {
    const HWND header = HeaderOf(listView);
    std::array<wchar_t, 256> text{};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    if (!header || !::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column),
                                   reinterpret_cast<LPARAM>(&item))) {
        // 0 leaves the control's own fit standing in AutoSizeColumn, since no width is below it.
        return 0;
    }
    RECT extent{};
    {
        // DT_CALCRECT measures without drawing, and DT_NOPREFIX counts an ampersand as a character
        // of the title instead of an underline mark.
        WindowDeviceContext context(header);
        context.SelectWindowFont(::GetStockObject(SYSTEM_FONT));
        ::DrawTextW(context.Get(), text.data(), -1, &extent,
                    DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    }
    int margin = static_cast<int>(::SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0));
    // A header that reports no margin is given three edge widths: 6 pixels where an edge is 2.
    if (margin <= 0) {
        margin = 3 * ::GetSystemMetrics(SM_CXEDGE);
    }
    int arrow = 0;
    int arrowHeight = 0;
    const auto images =
        reinterpret_cast<HIMAGELIST>(::SendMessageW(header, HDM_GETIMAGELIST, 0, 0));
    // With no image list to ask, the width of a small icon stands in for the arrow's.
    if (images == nullptr || !::ImageList_GetIconSize(images, &arrow, &arrowHeight)) {
        arrow = ::GetSystemMetrics(SM_CXSMICON);
    }
    // A text of 60 pixels, an arrow of 16 and a margin of 6 make 60 + 16 + 18 = 94.
    return (extent.right - extent.left) + arrow + 3 * margin;
}

void AutoSizeColumn(HWND listView, int column, int fit) {
    ::SendMessageW(listView, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(fit, 0));
    // LVSCW_AUTOSIZE measures the cells only, so the title has no say and the correction below
    // does not apply.
    if (fit != LVSCW_AUTOSIZE_USEHEADER) {
        return;
    }
    // The control's own fit leaves out the sort arrow on some systems.
    const LRESULT fitted =
        ::SendMessageW(listView, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0);
    const int title = TitleWidth(listView, column);
    // Only ever widens: with a title of 94, a fit of 80 grows to 94 and a fit of 120, set by a
    // wide cell, stays.
    if (fitted < title) {
        ::SendMessageW(listView, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                       MAKELPARAM(title, 0));
    }
}

void AutoSizeShownColumns(HWND listView, int fit) {
    const int columns = ColumnCountOf(listView);
    for (int column = 0; column < columns; ++column) {
        const LRESULT width =
            ::SendMessageW(listView, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0);
        // Width 0 marks a hidden column; fitting it would bring it back into view.
        if (width > 0) {
            AutoSizeColumn(listView, column, fit);
        }
    }
}

// The row's item parameter, not its place on the screen, is the index into the list, so an item
// keeps its colours when sorting moves its row. The place is passed on separately as displayRow.
LRESULT ColourCell(const ReportList& list, NMLVCUSTOMDRAW& record) {
    const LPARAM index = record.nmcd.lItemlParam;
    // Negative values must be refused before the cast, which would make huge indices of them.
    if (index < 0 || static_cast<std::size_t>(index) >= list.ItemCount) {
        return CDRF_DODEFAULT;
    }
    const int displayRow = static_cast<int>(
        std::min<DWORD_PTR>(record.nmcd.dwItemSpec, static_cast<DWORD_PTR>(INT_MAX)));
    const std::optional<CellColors> colors =
        list.OnCustomDrawCell(*list.ItemAt(static_cast<std::size_t>(index)), displayRow);
    if (colors) {
        record.clrText = colors->Text;
        record.clrTextBk = colors->Background;
    }
    return CDRF_NEWFONT;
}

// A bitmap's pixels as a 32-bit top-down image: 0x00RRGGBB each.
struct Pixels {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Values;
};

BITMAPINFO TopDownInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for the rows from the top down. With a positive one the first value
    // would be the bottom-left pixel, and RepaintPixels would take its background colour from
    // there.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

std::optional<Pixels> ReadPixels(HDC context, HBITMAP bitmap) {
    BITMAP shape{};
    if (::GetObjectW(bitmap, sizeof shape, &shape) != sizeof shape) {
        return std::nullopt;
    }
    // Refusing empty bitmaps is what lets RepaintPixels read the first pixel without a check of
    // its own.
    if (shape.bmWidth <= 0 || shape.bmHeight <= 0 || shape.bmWidth > kMaxBitmapSide ||
        shape.bmHeight > kMaxBitmapSide) {
        return std::nullopt;
    }
    Pixels pixels{shape.bmWidth, shape.bmHeight, {}};
    pixels.Values.resize(static_cast<std::size_t>(pixels.Width) *
                         static_cast<std::size_t>(pixels.Height));
    BITMAPINFO info = TopDownInfo(pixels.Width, pixels.Height);
    const int lines = ::GetDIBits(context, bitmap, 0, static_cast<UINT>(pixels.Height),
                                  pixels.Values.data(), &info, DIB_RGB_COLORS);
    // A partial read counts as a failure, so that unread pixels, still zero, are not written back
    // as black.
    if (lines != pixels.Height) {
        return std::nullopt;
    }
    return pixels;
}

bool WritePixels(HDC context, HBITMAP bitmap, const Pixels& pixels) {
    BITMAPINFO info = TopDownInfo(pixels.Width, pixels.Height);
    return ::SetDIBits(context, bitmap, 0, static_cast<UINT>(pixels.Height), pixels.Values.data(),
                       &info, DIB_RGB_COLORS) == pixels.Height;
}

constexpr std::uint32_t kRgbBits = 0x00FFFFFF;

// A COLORREF keeps red in its lowest byte and a DIB pixel keeps blue there, so the two ends trade
// places: RGB(0x11, 0x22, 0x33) is the COLORREF 0x00332211 and becomes 0x00112233.
std::uint32_t PixelOf(COLORREF color) {
    return (static_cast<std::uint32_t>(GetRValue(color)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}

// Orange 0x00FF8000 adds up to 255 + 128 + 0 = 383, which gives level 176 and the pixel
// 0x00B0B0B0.
std::uint32_t GreyPixel(std::uint32_t pixel) {
    const int sum =
        static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
    const auto level = static_cast<std::uint32_t>(DisabledGreyLevel(sum));
    return (level << 16) | (level << 8) | level;
}

// Background pixels (the top-left pixel's colour) become face; the others
// what repaintOther makes of them.
template <typename Repaint>
bool RepaintPixels(HBITMAP bitmap, COLORREF face, Repaint repaintOther) {
    if (!bitmap) {
        return false;
    }
    // The screen's, for reading and writing the bitmap's pixels.
    const WindowDeviceContext screen(nullptr);
    if (!screen.Get()) {
        return false;
    }
    std::optional<Pixels> pixels = ReadPixels(screen.Get(), bitmap);
    if (!pixels) {
        return false;
    }
    // Taken before the loop, which overwrites the first pixel too.
    const std::uint32_t background = pixels->Values.front() & kRgbBits;
    const std::uint32_t facePixel = PixelOf(face);
    for (std::uint32_t& pixel : pixels->Values) {
        // The top byte of a BI_RGB pixel carries no colour; it is masked off so that it cannot
        // spoil the comparison.
        pixel = (pixel & kRgbBits) == background ? facePixel : repaintOther(pixel & kRgbBits);
    }
    return WritePixels(screen.Get(), bitmap, *pixels);
}

// Loads a new bitmap at each call: the normal and the disabled toolbar are both repainted in place
// and cannot share one.
BitmapHandle LoadToolbarResource() {
    return BitmapHandle(static_cast<HBITMAP>(
        ::LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(kToolbarBitmapId), IMAGE_BITMAP, 0, 0,
                     LR_LOADMAP3DCOLORS | LR_DEFAULTSIZE | LR_LOADTRANSPARENT)));
}

UINT StateImageIndex(UINT state) {
    return (state & LVIS_STATEIMAGEMASK) >> kStateImageShift;
}

// Everything of a row that a move carries with it.
struct RowContents {
    LVITEMW Head{};
    std::vector<std::array<wchar_t, kRowTextCapacity>> Texts;
};

RowContents ReadRow(HWND listView, int row, int columns) {
    RowContents contents;
    // At least one text is read, since an item has its own text even when no header column can be
    // counted.
    contents.Texts.resize(static_cast<std::size_t>(std::max(columns, 1)));
    for (std::size_t column = 0; column < contents.Texts.size(); ++column) {
        LVITEMW text{};
        text.iSubItem = static_cast<int>(column);
        text.pszText = contents.Texts[column].data();
        text.cchTextMax = kRowTextCapacity;
        // Emptied first so that a message that writes nothing leaves an empty text; the last place
        // is closed afterwards so that a full buffer still ends.
        contents.Texts[column][0] = L'\0';
        ::SendMessageW(listView, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&text));
        contents.Texts[column].back() = L'\0';
    }
    LVITEMW& head = contents.Head;
    // No LVIF_TEXT here: the texts are fetched one by one above, and the record holds no pointer
    // into Texts that a copy could leave behind.
    head.mask = LVIF_PARAM | LVIF_IMAGE | LVIF_STATE | LVIF_INDENT;
    head.iItem = row;
    // Asks for all state bits: selection, focus and the state image that shows the check box.
    head.stateMask = static_cast<UINT>(-1);
    ::SendMessageW(listView, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&head));
    return contents;
}

void WriteRow(HWND listView, int row, RowContents& contents) {
    LVITEMW head = contents.Head;
    // The record still names the row it was read from and must be pointed at the target.
    head.iItem = row;
    head.iSubItem = 0;
    // The full mask also clears bits that the source row lacked; otherwise the target would keep
    // its own tick or selection.
    head.stateMask = static_cast<UINT>(-1);
    ::SendMessageW(listView, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&head));
    for (std::size_t column = 0; column < contents.Texts.size(); ++column) {
        LVITEMW text{};
        text.iSubItem = static_cast<int>(column);
        text.pszText = contents.Texts[column].data();
        ::SendMessageW(listView, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&text));
    }
}

bool IsRow(HWND listView, int row) {
    return row >= 0 && row < RowCountOf(listView);
}

}  // namespace

// The old images are removed first so that numbering starts again at 0. Without the list from
// CreateImageLists nothing is done.
bool ListViewImages::SetRowIcons(std::span<const HICON> icons) {
    if (!smallImages_) {
        return false;
    }
    ::ImageList_RemoveAll(smallImages_.get());
    bool allAdded = true;
    for (const HICON icon : icons) {
        // Index -1 appends. The call stands to the left of && so that the icons after a failed one
        // are still tried.
        allAdded = ::ImageList_ReplaceIcon(smallImages_.get(), -1, icon) >= 0 && allAdded;
    }
    return allAdded;
}

// All or nothing: a missing icon would shift the images after it.
bool ListViewImages::LoadRowIcons(std::span<const int> iconIds) {
    // Holds the icons until SetRowIcons has copied them into the image list.
    std::vector<IconHandle> loaded;
    std::vector<HICON> icons;
    for (const int iconId : iconIds) {
        loaded.emplace_back(static_cast<HICON>(::LoadImageW(
            ProgramInstance(), MAKEINTRESOURCEW(iconId), IMAGE_ICON, kImageSide, kImageSide, 0)));
        if (!loaded.back()) {
            // Returns before SetRowIcons has removed anything, so the previous row images stay in
            // use.
            return false;
        }
        icons.push_back(loaded.back().get());
    }
    return SetRowIcons(icons);
}

ListViewImages CreateImageLists(ReportList& list, HWND listView) {
    ListViewImages images;
    images.smallImages_.reset(
        ::ImageList_Create(kImageSide, kImageSide, kImageListColours, kRowImageCount, 0));
    images.headerImages_ = CreateArrowImages();
    // Must come before the lists are handed over, so that the control at no time counts them as
    // its own to destroy.
    ShareImageLists(listView);
    ::SendMessageW(listView, LVM_SETIMAGELIST, LVSIL_SMALL,
                   reinterpret_cast<LPARAM>(images.smallImages_.get()));
    const HWND header = HeaderOf(listView);
    if (header && images.headerImages_) {
        ::SendMessageW(header, HDM_SETIMAGELIST, HDSIL_NORMAL,
                       reinterpret_cast<LPARAM>(images.headerImages_.get()));
    }
    list.HasHeaderImages = header && images.headerImages_;
    list.AscendingImage = kAscendingArrowImage;
    list.DescendingImage = kDescendingArrowImage;
    return images;
}

// The message goes out with a zero mask, which makes the control take the value as its whole
// extended style; hence the present style is read and merged first. Setting 0x4 on 0x21 sends
// 0x25, and clearing 0x1 from that sends 0x24.
void SetExtendedStyle(HWND listView, DWORD bits, bool on) {
    const auto style =
        static_cast<DWORD>(::SendMessageW(listView, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    const DWORD changed = on ? (style | bits) : (style & ~bits);
    ::SendMessageW(listView, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(changed));
}

// Each answer asks the control for the next finer stage: the whole list, then each item, then each
// cell. Were one of the requests left out, ColourCell would not be reached.
LRESULT HandleCustomDraw(ReportList& list, NMLVCUSTOMDRAW* record) {
    if (!record) {
        return CDRF_DODEFAULT;
    }
    switch (record->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            // Done once per paint cycle, ahead of the first cell.
            list.BuildVisibleColumns();
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT:
            return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            return ColourCell(list, *record);
        default:
            return CDRF_DODEFAULT;
    }
}

void AutoSizeColumns(HWND listView) {
    AutoSizeShownColumns(listView, LVSCW_AUTOSIZE);
}

void AutoSizeColumnsAndHeaders(HWND listView) {
    AutoSizeShownColumns(listView, LVSCW_AUTOSIZE_USEHEADER);
}

void AutoSizeColumnAndHeader(HWND listView, int column) {
    AutoSizeColumn(listView, column, LVSCW_AUTOSIZE_USEHEADER);
}

// A failed load comes back as an empty handle, which RepaintPixels refuses. When only the
// repainting fails, the caller gets the bitmap as loaded.
BitmapHandle LoadToolbarBitmap() {
    BitmapHandle bitmap = LoadToolbarResource();
    ReplaceBackground(bitmap.get(), ::GetSysColor(COLOR_BTNFACE));
    return bitmap;
}

BitmapHandle MakeDisabledToolbarBitmap() {
    BitmapHandle bitmap = LoadToolbarResource();
    GreyOut(bitmap.get(), ::GetSysColor(COLOR_BTNFACE));
    return bitmap;
}

// Works in whole numbers, with the remainder counting eighths. A sum of 0 gives 128 and 765 gives
// 95 rest 5, rounded to 96, so 224: the result always fits a colour byte.
int DisabledGreyLevel(int colourSum) {
    const int sum = std::clamp(colourSum, 0, 3 * 255);
    const int whole = sum / 8;
    const int eighths = sum % 8;
    int rounded = eighths > 4 ? whole + 1 : whole;
    // Exact halves go to the even neighbour and then one up: 12 is 1 rest 4, giving 2 + 1 = 3, and
    // 20 is 2 rest 4, also giving 2 + 1 = 3; both end at level 131.
    if (eighths == 4) {
        rounded = (whole % 2 == 0 ? whole : whole + 1) + 1;
    }
    return 128 + rounded;
}

bool ReplaceBackground(HBITMAP bitmap, COLORREF face) {
    return RepaintPixels(bitmap, face, [](std::uint32_t pixel) { return pixel; });
}

bool GreyOut(HBITMAP bitmap, COLORREF face) {
    return RepaintPixels(bitmap, face, GreyPixel);
}

// An item with no state image (index 0) counts as not ticked, so ToggleCheck ticks it.
int GetCheck(HWND listView, int row) {
    return StateImageIndex(RowState(listView, row, LVIS_STATEIMAGEMASK)) == kTickedBoxImage ? 1 : 0;
}

void SetCheck(HWND listView, int row, bool on) {
    LVITEMW record{};
    record.state = INDEXTOSTATEIMAGEMASK(on ? kTickedBoxImage : kEmptyBoxImage);
    // Limits the change to the box; selection and focus stay, which SetCheckOfSelected relies on
    // while it walks the rows.
    record.stateMask = LVIS_STATEIMAGEMASK;
    ::SendMessageW(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&record));
}

void ToggleCheck(HWND listView, int row) {
    SetCheck(listView, row, GetCheck(listView, row) == 0);
}

void SetCheckOfSelected(HWND listView, bool on) {
    const int rows = RowCountOf(listView);
    for (int row = 0; row < rows; ++row) {
        if (IsSelected(listView, row)) {
            SetCheck(listView, row, on);
        }
    }
}

bool SwapRows(HWND listView, int a, int b) {
    if (!IsRow(listView, a) || !IsRow(listView, b)) {
        return false;
    }
    if (a == b) {
        return true;
    }
    const int columns = ColumnCountOf(listView);
    // Both rows are read before either is written, since the first write destroys the contents of
    // row a.
    RowContents first = ReadRow(listView, a, columns);
    RowContents second = ReadRow(listView, b, columns);
    WriteRow(listView, a, second);
    WriteRow(listView, b, first);
    return true;
}

void MoveSelectedUp(HWND listView) {
    const int rows = RowCountOf(listView);
    // Goes from the top down because the selection travels with the row: a moved row lands on an
    // index already passed and moves only once. With rows 2 and 3 selected, 2 goes to 1, then 3
    // goes to 2.
    for (int row = 1; row < rows; ++row) {
        if (IsSelected(listView, row)) {
            SwapRows(listView, row, row - 1);
        }
    }
}

void MoveSelectedDown(HWND listView) {
    const int rows = RowCountOf(listView);
    // Goes from the bottom up, for the same reason as MoveSelectedUp goes down. With no row or
    // just one the start is negative and nothing happens.
    for (int row = rows - 2; row >= 0; --row) {
        if (IsSelected(listView, row)) {
            SwapRows(listView, row, row + 1);
        }
    }
}

// The exclusive or leaves only the bits that differ: from focused (1) to focused and selected (3)
// gives 2, the selected bit, while gaining the focus alone gives 1 and does not count.
bool IsSelectionChange(const NMLISTVIEW& change) {
    return ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) != 0;
}

}  // namespace uledger
