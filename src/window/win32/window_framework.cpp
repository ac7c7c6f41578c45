/*
 * Turns window and dialog messages into virtual calls on C++ objects. Creation passes the object's
 * own pointer to the system, the shared procedure binds it to the handle when WM_CREATE or
 * WM_INITDIALOG arrives, and later messages reach it by registry lookup; messages outside that
 * binding get default treatment. A frame window is unbound on WM_DESTROY, a dialog object only by
 * its destructor. ResizeLayout stands apart: it records the controls once, and later moves are
 * computed from that record.
 */
#include "window/win32/window_framework.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <algorithm>

#include "crash/win32/exception_dialog.h"
#include "lang/win32/window_texts.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_utilities.h"

namespace uledger {
namespace {

// Class and title of the program's frame windows.
constexpr wchar_t kProgramName[] = L"UptimeLedger";
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// The values of the system's IDOK and IDCANCEL, so Esc, which the dialog manager reports as
// IDCANCEL, takes the same path as the Cancel button.
constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kDialogRightToLeft = kChildrenRightToLeft | kMirrorChildPositions;

// A saved placement must be larger than this each way and reach this far
// into the screen.
constexpr std::int64_t kMinimumPlacementSize = 20;
constexpr std::int64_t kLeastVisibleRight = 5;
constexpr std::int64_t kHighestTop = -10;

// The module of the running executable, so dialog templates are looked up in its resources.
HINSTANCE ProgramInstance() {
    return ::GetModuleHandleW(nullptr);
}

// What a faulting handler's message returns once the exception dialog has
// closed; Terminate Application ends the process here.
__declspec(noinline) LRESULT ResultAfterFault() {
    if (LastFaultDialogResult() == 2) {
        ::ExitProcess(1);
    }
    // Zero suits both callers: a window procedure's usual answer for a processed message, and a
    // dialog procedure's "not handled".
    return 0;
}

// The guarded calls hold no objects that need unwinding: SEH and C++
// cleanups cannot share a function.
__declspec(noinline) LRESULT GuardedWindowProc(FrameWindow* object, HWND window, UINT message,
                                               WPARAM wparam, LPARAM lparam) {
    // The filter runs at the point of the fault, before the stack unwinds, and
    // GetExceptionInformation may be called only there.
    __try {
        return object->WindowProc(message, wparam, lparam);
    } __except (ReportFault(GetExceptionInformation(), window)) {
        return ResultAfterFault();
    }
}

__declspec(noinline) INT_PTR
    GuardedDialogProc(Dialog* object, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    __try {
        return object->DialogProc(message, wparam, lparam);
    } __except (ReportFault(GetExceptionInformation(), window)) {
        return ResultAfterFault();
    }
}

// Runs inside CreateWindowExW, before that call has returned the handle. Window is therefore set
// here, so that OnCreate can already use it.
FrameWindow* BindFrameWindow(HWND window, LPARAM createParameters) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(createParameters);
    auto* object =
        creation != nullptr ? static_cast<FrameWindow*>(creation->lpCreateParams) : nullptr;
    if (object != nullptr) {
        object->Window = window;
        FrameWindowRegistry().Add(object, window);
    }
    return object;
}

LRESULT CALLBACK SharedWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        BindFrameWindow(window, lparam);
    }
    // WM_CREATE, bound just above, goes on to the object in the same call. Messages sent before
    // it, such as WM_NCCREATE, find nothing and get the system default.
    auto* object = static_cast<FrameWindow*>(FrameWindowRegistry().Find(window));
    if (object == nullptr) {
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    const LRESULT result = GuardedWindowProc(object, window, message, wparam, lparam);
    // Unbinding waits until the handler has run, as its default handling still needs Window. The
    // object is used again here, so a handler must not delete it during WM_DESTROY. The cleared
    // handle keeps the destructor from destroying the window again.
    if (message == WM_DESTROY) {
        FrameWindowRegistry().Remove(object);
        object->Window = nullptr;
    }
    return result;
}

void BindDialog(HWND window, LPARAM parameter) {
    auto* object = reinterpret_cast<Dialog*>(parameter);
    if (object == nullptr) {
        return;
    }
    // Translated before the object sees WM_INITDIALOG, so texts its handler puts into controls
    // come after the translation.
    TranslateDialog(object->TemplateId, window);
    object->Window = window;
    DialogRegistry().Add(object, window);
}

INT_PTR CALLBACK SharedDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        BindDialog(window, lparam);
    }
    auto* object = static_cast<Dialog*>(DialogRegistry().Find(window));
    if (object == nullptr) {
        return 0;
    }
    // Cleared for each message, or an earlier message's answer would be sent again.
    object->Handled = false;
    const INT_PTR result = GuardedDialogProc(object, window, message, wparam, lparam);
    // After the handler, so that child windows it creates exist by then.
    if (message == WM_INITDIALOG) {
        ApplyRightToLeft(window, kDialogRightToLeft);
    }
    // A dialog procedure returns only whether it handled the message; the system takes the actual
    // result from DWLP_MSGRESULT when that return is nonzero. A handler that calls Answer must
    // therefore also return nonzero. It is stored last because nested messages can overwrite the
    // slot.
    if (object->Handled) {
        ::SetWindowLongPtrW(window, DWLP_MSGRESULT, object->Result);
    }
    return result;
}

// Widened before subtracting, since extreme saved coordinates would overflow an int: right
// 2147483647 and left -1 give 2147483648.
std::int64_t Width(const RECT& rect) {
    return static_cast<std::int64_t>(rect.right) - rect.left;
}

std::int64_t Height(const RECT& rect) {
    return static_cast<std::int64_t>(rect.bottom) - rect.top;
}

}  // namespace

// Registries

void WindowRegistry::Add(void* object, HWND window) {
    const auto holds = [](const void* wanted) {
        return [wanted](const Pair& pair) { return pair.Object == wanted; };
    };
    // An object bound again keeps its pair; otherwise the first free one.
    auto pair = std::find_if(pairs_.begin(), pairs_.end(), holds(object));
    if (pair == pairs_.end()) {
        pair = std::find_if(pairs_.begin(), pairs_.end(), holds(nullptr));
    }
    if (pair == pairs_.end()) {
        // An index, because resize invalidates iterators. With 8 pairs taken the array grows to 16
        // and the new binding lands at index 8.
        const std::size_t firstNew = pairs_.size();
        pairs_.resize(pairs_.size() + kGrowth);
        pair = pairs_.begin() + static_cast<std::ptrdiff_t>(firstNew);
    }
    *pair = Pair{object, window};
}

void* WindowRegistry::Find(HWND window) const {
    for (const Pair& pair : pairs_) {
        if (pair.Object != nullptr && pair.Window == window) {
            return pair.Object;
        }
    }
    return nullptr;
}

// An object without a pair is no error: a frame window's destructor calls this even after
// WM_DESTROY has unbound it.
void WindowRegistry::Remove(const void* object) {
    for (Pair& pair : pairs_) {
        if (pair.Object == object) {
            pair = Pair{};
        }
    }
}

WindowRegistry& FrameWindowRegistry() {
    static WindowRegistry registry;
    return registry;
}

// Kept apart from the frame windows because Find returns an untyped pointer, which each shared
// procedure casts to its own class.
WindowRegistry& DialogRegistry() {
    static WindowRegistry registry;
    return registry;
}

// FrameWindow

FrameWindow::FrameWindow() : ClassName(reinterpret_cast<const char16_t*>(kProgramName)) {
    Placement.length = sizeof Placement;
}

// Unbinding comes first: the WM_DESTROY that DestroyWindow sends then finds no object and goes to
// the system, instead of calling handlers on an object whose derived part is already gone. OnClose
// does not run on this path.
FrameWindow::~FrameWindow() {
    FrameWindowRegistry().Remove(this);
    if (Window != nullptr && ::IsWindow(Window)) {
        ::DestroyWindow(Window);
    }
}

LRESULT FrameWindow::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    return Dispatch(message, wparam, lparam);
}

// The empty handlers leave Handled false, so Dispatch still passes the message to the system
// default.
void FrameWindow::OnCommand(int, WPARAM, LPARAM) {}
void FrameWindow::OnNotify(WPARAM, NMHDR*) {}
void FrameWindow::OnClose() {}
void FrameWindow::OnSize() {}
void FrameWindow::OnCreate() {}

LRESULT FrameWindow::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
    // Handlers without parameters, such as OnSize, read the message from these fields. A message
    // sent to this window from within a handler overwrites them and clears Handled, so a handler
    // calls Answer last.
    Handled = false;
    Message = message;
    WParam = wparam;
    LParam = lparam;
    switch (message) {
        case WM_CREATE:
            ApplyRightToLeft(Window, 0);
            OnCreate();
            // Set after OnCreate, so messages that arrive while it is still working see false.
            Created = true;
            break;
        // OnClose can run twice, first when the session asks to end and again when the window is
        // destroyed, so an override must bear repetition.
        case WM_DESTROY:
        case WM_QUERYENDSESSION:
            OnClose();
            break;
        case WM_SIZE:
            OnSize();
            break;
        case WM_NOTIFY:
            OnNotify(wparam, reinterpret_cast<NMHDR*>(lparam));
            break;
        case WM_COMMAND:
            OnCommand(HIWORD(wparam), wparam, lparam);
            break;
        default:
            break;
    }
    return Handled ? Result : DefaultProc(message, wparam, lparam);
}

LRESULT FrameWindow::DefaultProc(UINT message, WPARAM wparam, LPARAM lparam) {
    return ::DefWindowProcW(Window, message, wparam, lparam);
}

// Takes effect only before CreateFrameWindow, which hands both fields to the system.
void FrameWindow::SetClassInfo(HICON icon) {
    ClassName = reinterpret_cast<const char16_t*>(kProgramName);
    Icon = icon;
}

bool FrameWindow::CreateFrameWindow() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = SharedWindowProc;
    windowClass.hInstance = ProgramInstance();
    windowClass.hIcon = Icon;
    // The system accepts a colour index plus one in place of a brush handle.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = Wide(ClassName);
    // A second window of the class finds it registered already.
    ::RegisterClassExW(&windowClass);
    // WM_CREATE is handled inside this call, so OnCreate has finished when it returns. The style
    // lacks WS_VISIBLE: the window stays hidden until shown.
    Window = ::CreateWindowExW(0, Wide(ClassName), kProgramName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                               CW_USEDEFAULT, kDefaultWidth, kDefaultHeight, nullptr, nullptr,
                               ProgramInstance(), this);
    return Window != nullptr;
}

void FrameWindow::PostCommand(UINT message) {
    ::PostMessageW(Window, message, 0, 0);
}

void FrameWindow::EnableMenuCommand(HMENU menu, int position, UINT id, bool enable) {
    if (menu == nullptr) {
        menu = ::GetSubMenu(::GetMenu(Window), position);
    }
    if (menu != nullptr) {
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
    }
}

void FrameWindow::EnableToolbarButton(HWND toolbar, UINT id, bool enable) {
    const LRESULT state = ::SendMessageW(toolbar, TB_GETSTATE, id, 0);
    if (state == -1) {
        return;
    }
    // Only the enabled bit changes. A checked, enabled button has state 5; disabling it gives 1,
    // so it stays checked.
    const auto current = static_cast<WORD>(state);
    const WORD changed = enable ? static_cast<WORD>(current | TBSTATE_ENABLED)
                                : static_cast<WORD>(current & ~TBSTATE_ENABLED);
    ::SendMessageW(toolbar, TB_SETSTATE, id, MAKELPARAM(changed, 0));
}

bool IsPlausiblePlacement(const WINDOWPLACEMENT& placement, int screenWidth, int screenHeight) {
    const RECT& normal = placement.rcNormalPosition;
    // On a 1920-pixel-wide screen a left edge of 1899 passes (1919 < 1920) and 1900 fails. The
    // sums are 64-bit and cannot overflow. A Placement never filled in has width 0 and fails, as
    // does a show state of 0, SW_HIDE.
    return Width(normal) > kMinimumPlacementSize && Height(normal) > kMinimumPlacementSize &&
           normal.right > kLeastVisibleRight && normal.top >= kHighestTop &&
           normal.left + kMinimumPlacementSize < screenWidth &&
           normal.top + kMinimumPlacementSize < screenHeight && placement.showCmd != 0;
}

void FrameWindow::RestorePlacement() {
    // These metrics describe the primary monitor, so a window saved wholly on a monitor to its
    // right counts as off screen.
    if (Window == nullptr || !IsPlausiblePlacement(Placement, ::GetSystemMetrics(SM_CXSCREEN),
                                                   ::GetSystemMetrics(SM_CYSCREEN))) {
        return;
    }
    // The saved show state stays in Placement; the window is shown later by
    // the program's start.
    WINDOWPLACEMENT applied = Placement;
    applied.length = sizeof applied;
    applied.showCmd = SW_SHOWDEFAULT;
    ::SetWindowPlacement(Window, &applied);
}

// Dialog

Dialog::Dialog(std::uint16_t templateId) : TemplateId(templateId) {}

Dialog::~Dialog() {
    DialogRegistry().Remove(this);
}

INT_PTR Dialog::DialogProc(UINT, WPARAM, LPARAM) {
    return 0;
}

void Dialog::ExchangeData(bool) {}

bool Dialog::DoModal(HWND owner) {
    // DialogBoxParamW returns the value given to EndDialog, or 0 or -1 when it fails, so a failure
    // reads like Cancel.
    return ::DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(TemplateId), owner,
                             SharedDialogProc, reinterpret_cast<LPARAM>(this)) == kOkId;
}

void Dialog::CreateModeless(HWND owner) {
    // The shared procedure has translated and mirrored it on WM_INITDIALOG.
    HWND window = ::CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(TemplateId), owner,
                                       SharedDialogProc, reinterpret_cast<LPARAM>(this));
    if (window == nullptr) {
        return;
    }
    Window = window;
    ::ShowWindow(Window, SW_SHOW);
    ::UpdateWindow(Window);
}

void Dialog::EnableControl(int id, bool enable) {
    ::EnableWindow(::GetDlgItem(Window, id), enable ? TRUE : FALSE);
}

void Dialog::ExchangeCheck(std::int32_t& value, bool toControls, int id) {
    if (toControls) {
        SetButtonCheck(Window, id, value != 0);
    } else {
        value = GetButtonCheck(Window, id) ? 1 : 0;
    }
}

void Dialog::ExchangeText(bool toControls, int id, char16_t* text, std::size_t maxCharacters) {
    // DialogText's size includes the terminator: a field of 64 characters arrives here as 63 and
    // is passed on as 64.
    DialogText(toControls, Window, id, text, maxCharacters + 1);
}

void Dialog::ExchangeComboData(std::int32_t& value, bool toControls) {
    if (toControls) {
        ComboSelectValue(Window, value);
    } else {
        value = static_cast<std::int32_t>(ComboSelectedValue(Window));
    }
}

HWND Dialog::CreateChild(DWORD extendedStyle, const wchar_t* className, DWORD style, int x, int y,
                         int width, int height) {
    // Nothing is added to style, so the caller supplies WS_CHILD and WS_VISIBLE. Having no id, the
    // child is best reached through the returned handle.
    return ::CreateWindowExW(extendedStyle, className, L"", style, x, y, width, height, Window,
                             nullptr, ProgramInstance(), nullptr);
}

// FormDialog

INT_PTR FormDialog::DialogProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NOTIFY:
            return OnNotify(static_cast<int>(wparam), reinterpret_cast<NMHDR*>(lparam));
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_COMMAND:
            return OnCommand(HIWORD(wparam), LOWORD(wparam), reinterpret_cast<HWND>(lparam));
        default:
            return 0;
    }
}

INT_PTR FormDialog::OnCommand(int code, int id, HWND) {
    if (code == 0 && id == kOkId) {
        ExchangeData(false);
        ::EndDialog(Window, kOkId);
    } else if (code == 0 && id == kCancelId) {
        ::EndDialog(Window, kCancelId);
    }
    // EndDialog only marks the dialog to close, so its controls can still be read when OnChange
    // runs after OK or Cancel.
    if (code == 0 || code == EN_CHANGE) {
        OnChange();
    }
    return 0;
}

INT_PTR FormDialog::OnInitDialog() {
    ExchangeData(true);
    // Setting an edit control's text can itself send EN_CHANGE and run OnChange half-way; this
    // call sees every control filled. Returning 0 leaves the focus alone.
    OnChange();
    CenterWindow(Window, true);
    return 0;
}

INT_PTR FormDialog::OnNotify(int, NMHDR*) {
    return 0;
}

void FormDialog::OnChange() {}

// ResizeLayout

void ResizeLayout::RememberDialog(HWND dialog) {
    // Set before the loop, because Remember converts rectangles to this window's coordinates.
    // Resetting the count drops an earlier recording.
    DialogWindow = dialog;
    EntryCount = 0;
    ::GetClientRect(dialog, &InitialClient);
    for (HWND child = ::GetWindow(dialog, GW_CHILD);
         child != nullptr && static_cast<std::size_t>(EntryCount) < kMaxEntries;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        Remember(child);
    }
}

void ResizeLayout::Remember(HWND child) {
    if (EntryCount < 0 || static_cast<std::size_t>(EntryCount) >= kMaxEntries) {
        return;
    }
    // GetWindowRect gives screen coordinates, while child windows are placed in client
    // coordinates. Both corners are converted in one call, so the system keeps left below right in
    // a mirrored dialog.
    RECT rect{};
    if (!::GetWindowRect(child, &rect)) {
        return;
    }
    ::MapWindowPoints(nullptr, DialogWindow, reinterpret_cast<POINT*>(&rect), 2);
    Entries[static_cast<std::size_t>(EntryCount++)] = Entry{child, rect};
}

HDWP ResizeLayout::MoveChild(HDWP batch, int id, int xFactor, int yFactor, int widthFactor) {
    HWND child = ::GetDlgItem(DialogWindow, id);
    const auto recorded =
        Entries.begin() + std::clamp(EntryCount, 0, static_cast<int>(kMaxEntries));
    const auto entry = std::find_if(Entries.begin(), recorded, [child](const Entry& candidate) {
        return candidate.Child == child;
    });
    RECT client{};
    if (batch == nullptr || child == nullptr || entry == recorded ||
        !::GetClientRect(DialogWindow, &client)) {
        return batch;
    }
    // Offsets from the recorded size, so repeated resizing adds up no error. If the client grows
    // from 400 x 300 to 500 x 340, dx is 100 and dy 40: a control at (310, 260) with factors 1, 1,
    // 0 moves to (410, 300) and keeps its width.
    const int dx = client.right - InitialClient.right;
    const int dy = client.bottom - InitialClient.bottom;
    const RECT& rect = entry->Rect;
    // The returned handle may differ from batch, or be null on failure; a null batch then passes
    // through later calls unchanged.
    return ::DeferWindowPos(batch, child, nullptr, rect.left + xFactor * dx,
                            rect.top + yFactor * dy, rect.right - rect.left + widthFactor * dx,
                            rect.bottom - rect.top, SWP_NOZORDER);
}

RECT ResizeLayout::CurrentGripRect() const {
    RECT client{};
    ::GetClientRect(DialogWindow, &client);
    return RECT{client.right - ::GetSystemMetrics(SM_CXHSCROLL),
                client.bottom - ::GetSystemMetrics(SM_CYVSCROLL), client.right, client.bottom};
}

void ResizeLayout::PaintGrip() {
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(DialogWindow, &paint);
    // Keeps where the grip was last drawn; after a resize CurrentGripRect differs from it until
    // the next paint.
    GripRect = CurrentGripRect();
    ::DrawFrameControl(dc, &GripRect, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    ::EndPaint(DialogWindow, &paint);
}

}  // namespace uledger
