/*
 * Builds a hidden frame window holding a real list view, and drives modal dialogs from a thread
 * timer so that a test can act while a blocking call is still inside the dialog's loop.
 * ReportListWindow binds the report list to the control through its port. DialogAction puts its
 * title and callback into state shared by the whole process, where the timer procedure finds them,
 * so only one may be alive at a time. The free functions read and drive controls by window
 * messages, for both kinds of test.
 */
#include "list_dialog_test_support.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <utility>

#include "report/win32/common_controls.h"
#include "window_test_support.h"

namespace uledger::testing {
namespace {

constexpr wchar_t kHostClass[] = L"UptimeLedgerListDialogTest";
constexpr int kListViewId = 259;
constexpr UINT kActionPollMilliseconds = 50;
// About ten seconds after the action, a dialog still open is cancelled.
constexpr int kWatchdogTicks = 200;
constexpr int kCellCapacity = 1024;

void RegisterHostClass() {
    // The static initializer runs once per process, since registering the same class name a second
    // time would fail.
    static const bool registered = [] {
        InitCommonControlClasses();
        WNDCLASSW host{};
        host.lpfnWndProc = ::DefWindowProcW;
        host.hInstance = ::GetModuleHandleW(nullptr);
        host.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // A system colour used as a class brush is passed as its index plus one.
        host.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        host.lpszClassName = kHostClass;
        return ::RegisterClassW(&host) != 0;
    }();
    (void)registered;
}

// Left hidden: nothing here needs it shown, and under Xvfb without a window
// manager Wine waits up to two seconds for a shown window to go away.
HWND CreateHostFrame() {
    // The class must be registered before a window can name it.
    RegisterHostClass();
    return ::CreateWindowExW(0, kHostClass, L"List dialog test", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                             400, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

HWND CreateListView(HWND frame) {
    return ::CreateWindowExW(0, WC_LISTVIEWW, L"",
                             WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 620, 360,
                             frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListViewId)),
                             ::GetModuleHandleW(nullptr), nullptr);
}

// The one action waiting for its dialog (a thread timer has no context).
struct PendingAction {
    std::wstring Title;
    std::function<void(HWND)> Action;
    bool Ran = false;
    HWND Dialog = nullptr;
    int TicksAfter = 0;
};

// Shared because the timer procedure gets no pointer of its own. The reference stays valid for the
// life of the process.
PendingAction& Pending() {
    static PendingAction pending;
    return pending;
}

// Each tick looks for the dialog until it appears, then runs the action once; later ticks only
// count towards the watchdog.
void CALLBACK RunDialogAction(HWND, UINT, UINT_PTR timer, DWORD) {
    PendingAction& pending = Pending();
    if (!pending.Ran) {
        pending.Dialog = FindThreadDialog(pending.Title);
        if (!pending.Dialog) {
            return;
        }
        // Set before the action runs: the action may pump messages, and a tick arriving then would
        // otherwise start it again.
        pending.Ran = true;
        pending.Action(pending.Dialog);
        return;
    }
    // Ticks count only while the dialog still exists. At 50 ms each, the 201st tick after the
    // action ends it with IDCANCEL.
    if (::IsWindow(pending.Dialog) && ++pending.TicksAfter > kWatchdogTicks) {
        ::KillTimer(nullptr, timer);
        ::EndDialog(pending.Dialog, IDCANCEL);
    }
}

struct ChildSearch {
    HWND Parent;
    std::wstring_view ClassName;
    std::vector<HWND> Found;
};

BOOL CALLBACK MatchUnnumberedChild(HWND child, LPARAM context) {
    auto& search = *reinterpret_cast<ChildSearch*>(context);
    // EnumChildWindows also visits deeper descendants, so the parent is compared to keep direct
    // children only.
    if (::GetParent(child) != search.Parent || ::GetDlgCtrlID(child) != 0) {
        return TRUE;
    }
    std::array<wchar_t, 64> className{};
    ::GetClassNameW(child, className.data(), static_cast<int>(className.size()));
    // A string view need not end in a zero, which lstrcmpiW requires. The comparison ignores case,
    // as window class names do.
    const std::wstring wanted(search.ClassName);
    if (::lstrcmpiW(className.data(), wanted.c_str()) == 0) {
        search.Found.push_back(child);
    }
    // TRUE keeps the enumeration going, so that every match is collected.
    return TRUE;
}

}  // namespace

// The frame must exist before its child, and the port needs the child's handle; the member order
// in the class ensures this.
ReportListWindow::ReportListWindow()
    : frame_(CreateHostFrame()), listView_(CreateListView(frame_)), port_(listView_) {
    list_.Attach(&port_, 1);
    list_.InsertColumns();
}

// Destroying the frame destroys the list view with it, while the port and the list are still
// alive.
ReportListWindow::~ReportListWindow() {
    if (frame_) {
        ::DestroyWindow(frame_);
    }
}

void ReportListWindow::Load(const std::vector<TestRecord>& records) {
    list_.ToLoad = records;
    list_.ItemCount = 0;
    list_.Clear();
    list_.LoadItems();
    list_.SyncView(true);
}

void ReportListWindow::SelectRows(const std::vector<int>& rows) {
    // State 0 under both mask bits clears selection and focus, with -1 standing for all rows. The
    // loop then sets selection alone, so no row gets the focus.
    port_.SetItemState(-1, 0, kRowSelected | kRowFocused);
    for (int row : rows) {
        port_.SetItemState(row, kRowSelected, kRowSelected);
    }
}

int ReportListWindow::ColumnWidth(int column) const {
    return static_cast<int>(
        ::SendMessageW(listView_, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

void ReportListWindow::SetColumnWidth(int column, int width) {
    ::SendMessageW(listView_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                   MAKELPARAM(width, 0));
}

std::vector<int> ReportListWindow::ColumnOrder() const {
    std::vector<int> order(static_cast<std::size_t>(list_.ColumnCount()));
    ::SendMessageW(listView_, LVM_GETCOLUMNORDERARRAY, order.size(),
                   reinterpret_cast<LPARAM>(order.data()));
    return order;
}

void ReportListWindow::SetColumnOrder(const std::vector<int>& order) {
    ::SendMessageW(listView_, LVM_SETCOLUMNORDERARRAY, order.size(),
                   reinterpret_cast<LPARAM>(order.data()));
}

std::u16string ReportListWindow::CellText(int row, int column) const {
    // Qualified because the plain name would find this member function instead of the free one.
    return testing::CellText(listView_, row, column);
}

DialogAction::DialogAction(std::wstring title, std::function<void(HWND)> action) {
    PendingAction& pending = Pending();
    // Everything is stored before the timer starts, so the first tick finds a complete action.
    pending = PendingAction{};
    pending.Title = std::move(title);
    pending.Action = std::move(action);
    timer_ = ::SetTimer(nullptr, 0, kActionPollMilliseconds, RunDialogAction);
}

DialogAction::~DialogAction() {
    if (timer_ != 0) {
        ::KillTimer(nullptr, timer_);
    }
    Pending() = PendingAction{};
}

// Reads the shared state, so the answer holds only until the destructor resets it.
bool DialogAction::Ran() const {
    return Pending().Ran;
}

void PressButton(HWND dialog, int id) {
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

bool IsControlEnabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

std::vector<CheckRow> ReadCheckRows(HWND listView) {
    std::vector<CheckRow> rows;
    for (int row = 0; row < RowCount(listView); ++row) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        ::SendMessageW(listView, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        const auto state = static_cast<UINT>(::SendMessageW(
            listView, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
        // Bits 12 to 15 hold the state image index: 1 is an empty box, 2 a ticked one. So 0x2000
        // >> 12 gives 2, ticked, and 0x1000 gives 1, not ticked.
        rows.push_back({testing::CellText(listView, row, 0), item.lParam, (state >> 12) == 2});
    }
    return rows;
}

void SelectRow(HWND listView, int row) {
    LVITEMW item{};
    // With state still 0, the first message clears both bits on all rows; the second sets them on
    // this row.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(&item));
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
}

std::vector<int> SelectedRows(HWND listView) {
    std::vector<int> selected;
    for (int row = 0; row < RowCount(listView); ++row) {
        if (::SendMessageW(listView, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED)) {
            selected.push_back(row);
        }
    }
    return selected;
}

std::vector<HWND> UnnumberedChildren(HWND window, std::wstring_view className) {
    ChildSearch search{window, className, {}};
    ::EnumChildWindows(window, MatchUnnumberedChild, reinterpret_cast<LPARAM>(&search));
    // Stable, so children with the same top edge keep their enumeration order.
    std::stable_sort(search.Found.begin(), search.Found.end(),
                     [](HWND a, HWND b) { return ChildRect(a).top < ChildRect(b).top; });
    return search.Found;
}

std::u16string WindowText(HWND window) {
    std::array<wchar_t, kCellCapacity> text{};
    // The capacity includes the closing zero, so longer text is cut to 1023 characters. No text or
    // a failure gives an empty string.
    const int length = ::GetWindowTextW(window, text.data(), kCellCapacity);
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()),
                          static_cast<std::size_t>(std::max(length, 0)));
}

// The rectangle is mapped as two points, its corners. A child at screen (110, 220) in a parent
// whose client area starts at (100, 200) gets left 10 and top 20.
RECT ChildRect(HWND child) {
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace uledger::testing
