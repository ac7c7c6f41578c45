/*
 * Puts a real list view control into a frame window that is never shown, and reads the control's
 * state back through window messages. The constructor registers the frame's class, then creates
 * the frame and the list as its child; the destructor destroys the frame, which takes the child
 * with it. Custom draw notifications go to the frame's procedure, which passes them to
 * HandleCustomDraw once DrawFor has stored a list in the frame's user data. PaintedPixel relies on
 * that path when it makes the control paint.
 */
#include "real_list_view.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <array>
#include <memory>
#include <type_traits>

#include "platform/win32/wide_text.h"

namespace uledger::testing {
namespace {

constexpr wchar_t kFrameClass[] = L"UptimeLedgerListViewTest";
constexpr int kListId = 1001;

// A context from CreateCompatibleDC must be ended with DeleteDC; ReleaseDC is only for those
// obtained with GetDC.
struct ContextDeleter {
    void operator()(HDC context) const { ::DeleteDC(context); }
};
using MemoryContext = std::unique_ptr<std::remove_pointer_t<HDC>, ContextDeleter>;

void RegisterFrameClass(WNDPROC procedure) {
    // The static makes this run once per process, since a class name can be registered only once.
    // Later windows reuse the class with the procedure of the first call.
    static const bool registered = [procedure] {
        InitCommonControlClasses();
        WNDCLASSW frame{};
        frame.lpfnWndProc = procedure;
        frame.hInstance = ::GetModuleHandleW(nullptr);
        frame.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // A class background given as a system colour must be the colour's index plus one.
        frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        frame.lpszClassName = kFrameClass;
        return ::RegisterClassW(&frame) != 0;
    }();
    (void)registered;
}

}  // namespace

ListViewWindow::ListViewWindow(DWORD listStyle) {
    RegisterFrameClass(&FrameProcedure);
    frame_ = ::CreateWindowExW(0, kFrameClass, L"List view test", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                               400, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // For a child window the menu argument carries its id, which comes back as idFrom in the
    // notifications that FrameProcedure filters.
    list_ = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | listStyle, 0, 0, 620,
                              360, frame_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
                              ::GetModuleHandleW(nullptr), nullptr);
}

ListViewWindow::~ListViewWindow() {
    if (frame_) {
        ::DestroyWindow(frame_);
    }
}

HWND ListViewWindow::Header() const {
    return reinterpret_cast<HWND>(::SendMessageW(list_, LVM_GETHEADER, 0, 0));
}

void ListViewWindow::DrawFor(ReportList* list) {
    ::SetWindowLongPtrW(frame_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(list));
}

LRESULT CALLBACK ListViewWindow::FrameProcedure(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
    if (message == WM_NOTIFY) {
        auto* list = reinterpret_cast<ReportList*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        // Without a stored list the message falls through to default handling, so windows that
        // never call DrawFor paint as usual.
        if (list && header->code == NM_CUSTOMDRAW && header->idFrom == kListId) {
            // The return value is the control's answer for this drawing stage and must reach it
            // unchanged.
            return HandleCustomDraw(*list, reinterpret_cast<NMLVCUSTOMDRAW*>(lparam));
        }
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

// The window stays hidden (showing and hiding windows is slow under Wine
// without a window manager): the control paints into a bitmap of our own.
COLORREF ListViewWindow::PaintedPixel(int x, int y) const {
    RECT client{};
    ::GetClientRect(list_, &client);
    const HDC screen = ::GetDC(nullptr);
    const MemoryContext context(::CreateCompatibleDC(screen));
    // Made compatible with the screen, because a new memory context holds a monochrome bitmap and
    // would lead to a canvas without colours.
    const BitmapHandle canvas(::CreateCompatibleBitmap(screen, client.right, client.bottom));
    ::ReleaseDC(nullptr, screen);
    // The old bitmap is kept to be selected again before returning: canvas is destroyed before
    // context, and a bitmap can't be deleted while selected into one.
    const HGDIOBJ previous = ::SelectObject(context.get(), canvas.get());
    ::SendMessageW(list_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(context.get()),
                   PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF pixel = ::GetPixel(context.get(), x, y);
    ::SelectObject(context.get(), previous);
    return pixel;
}

std::u16string ListViewWindow::CellText(int row, int column) const {
    std::array<wchar_t, 1024> text{};
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    if (!::SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        // A visible marker, so that a missing cell is not taken for an empty one.
        return u"<no such cell>";
    }
    // The control may point pszText at its own text instead of filling the buffer, so the result
    // is read through the item.
    return FromWide(item.pszText, ::wcsnlen(item.pszText, text.size()));
}

std::vector<int> ListViewWindow::ColumnOrder() const {
    const int count = static_cast<int>(::SendMessageW(Header(), HDM_GETITEMCOUNT, 0, 0));
    // An error count of -1 is raised to 0 before it could turn into a huge size.
    std::vector<int> order(static_cast<std::size_t>(std::max(count, 0)));
    ::SendMessageW(list_, LVM_GETCOLUMNORDERARRAY, order.size(),
                   reinterpret_cast<LPARAM>(order.data()));
    return order;
}

int ListViewWindow::ColumnWidth(int column) const {
    return static_cast<int>(
        ::SendMessageW(list_, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

int ListViewWindow::FocusedRow() const {
    return static_cast<int>(
        ::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

std::vector<int> ListViewWindow::SelectedRows() const {
    std::vector<int> rows;
    int row = -1;
    const int count = static_cast<int>(::SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
    // Each search starts after the row found last. Bounding it by the row count ends the loop in
    // any case.
    for (int found = 0; found < count; ++found) {
        row = static_cast<int>(
            ::SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED));
        if (row < 0) {
            break;
        }
        rows.push_back(row);
    }
    return rows;
}

HDITEMW ListViewWindow::HeaderItem(int column) const {
    HDITEMW item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    ::SendMessageW(Header(), HDM_GETITEMW, static_cast<WPARAM>(column),
                   reinterpret_cast<LPARAM>(&item));
    return item;
}

}  // namespace uledger::testing
