/*
 * Drives windows, modal dialogs and a child process on behalf of the window tests. A modal call
 * does not return until its dialog ends, so thread timers, dispatched by the dialog's own message
 * loop, do the work from inside it. Timer and hook callbacks get no context of the caller's, so
 * they share static state with the functions that start them. That state holds one exception
 * answer, one modal run and one focus record at a time, and the helpers must run on the thread
 * that owns the windows.
 */
#include "window_test_support.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/win32/wide_text.h"
#include "report/win32/common_controls.h"
#include "window/win32/window_framework.h"

namespace uledger::testing {
namespace {

constexpr UINT kAnswerPollMilliseconds = 50;
constexpr int kExceptionReportEditId = 1002;
constexpr std::size_t kMaxReportCharacters = 16384;
constexpr int kCellCapacity = 1024;
constexpr DWORD kChildMilliseconds = 120000;
constexpr DWORD kChildNotStarted = static_cast<DWORD>(-1);
constexpr DWORD kChildHung = static_cast<DWORD>(-2);

struct DialogSearch {
    std::wstring_view Title;
    HWND Found = nullptr;
};

// Returning TRUE goes on to the next window and FALSE stops at the first match. Without a match
// Found stays null.
BOOL CALLBACK MatchDialog(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<DialogSearch*>(context);
    // Room for 15 characters: a longer class name is cut, and still cannot equal the six of
    // "#32770".
    wchar_t className[16] = {};
    ::GetClassNameW(window, className, 16);
    if (std::wstring_view(className) != L"#32770") {
        return TRUE;
    }
    wchar_t title[256] = {};
    const int length = ::GetWindowTextW(window, title, 256);
    if (std::wstring_view(title, static_cast<std::size_t>(length)) != search.Title) {
        return TRUE;
    }
    search.Found = window;
    return FALSE;
}

// The state of the one pending answer (a thread timer has no context).
struct PendingAnswer {
    int Button = 0;
    bool Answered = false;
    std::u16string Report;
};

PendingAnswer& Pending() {
    static PendingAnswer pending;
    return pending;
}

// Polls until the dialog exists, then answers once. The button press is posted, not sent, so this
// callback has returned before the dialog handles it.
void CALLBACK AnswerExceptionDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    PendingAnswer& pending = Pending();
    if (pending.Answered) {
        return;
    }
    const HWND dialog = FindThreadDialog(L"Exception !");
    if (dialog == nullptr) {
        return;
    }
    // The capacity includes the terminator, so at most 16383 characters of a report are kept.
    std::u16string report(kMaxReportCharacters, u'\0');
    const UINT length =
        ::GetDlgItemTextW(dialog, kExceptionReportEditId, reinterpret_cast<wchar_t*>(report.data()),
                          static_cast<int>(report.size()));
    report.resize(length);
    pending.Report = std::move(report);
    pending.Answered = true;
    ::KillTimer(nullptr, timer);
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(pending.Button, BN_CLICKED), 0);
}

// The dialog that RunModal drives (a thread timer has no context).
struct ModalRun {
    std::function<HWND()> Find;
    // Points to the caller's function, so it is valid only until RunModalFound returns.
    const std::function<void(HWND)>* Actions = nullptr;
    // Waiting for the dialog, running the actions on it, then expecting it to be gone.
    enum class Stage { Waiting, Acting, Acted } Progress = Stage::Waiting;
};

ModalRun& CurrentModalRun() {
    static ModalRun run;
    return run;
}

void CALLBACK DriveModalDialog(HWND, UINT, UINT_PTR, DWORD) {
    ModalRun& run = CurrentModalRun();
    // Actions that pump messages let the timer fire again meanwhile.
    if (!run.Find || run.Progress == ModalRun::Stage::Acting) {
        return;
    }
    // Null or a dead handle means that the dialog is not open at this tick; the next one looks
    // again.
    const HWND dialog = run.Find();
    if (dialog == nullptr || !::IsWindow(dialog)) {
        return;
    }
    // Still open at a later tick, so the actions did not end it. Cancelling lets the blocked show
    // return.
    if (run.Progress == ModalRun::Stage::Acted) {
        ADD_FAILURE() << "the dialog was left open";
        ::EndDialog(dialog, IDCANCEL);
        return;
    }
    run.Progress = ModalRun::Stage::Acting;
    (*run.Actions)(dialog);
    run.Progress = ModalRun::Stage::Acted;
    // A failed ASSERT leaves the actions early, probably before they could end the dialog.
    if (::testing::Test::HasFatalFailure()) {
        ::EndDialog(dialog, IDCANCEL);
    }
}

// show blocks while the timer drives the dialog. If no dialog is ever found, the actions do not
// run and no failure is reported, so a caller that needs them must check for itself. Calls must
// not be nested: an inner one would replace the outer one's state and then clear it.
bool RunModalFound(std::function<HWND()> find, const std::function<bool()>& show,
                   const std::function<void(HWND)>& actions) {
    // Set before the timer starts, and cleared only after it is killed, so that no tick sees a
    // half-made run.
    CurrentModalRun() = ModalRun{std::move(find), &actions};
    const UINT_PTR timer = ::SetTimer(nullptr, 0, kAnswerPollMilliseconds, DriveModalDialog);
    const bool answer = show();
    ::KillTimer(nullptr, timer);
    CurrentModalRun() = ModalRun{};
    return answer;
}

HWND& LastFocusedWindow() {
    static HWND window = nullptr;
    return window;
}

// Focus messages are sent, not posted, so a message loop would not see them; this hook sees them
// before the window procedure does.
LRESULT CALLBACK NoteFocusedWindow(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto& message = *reinterpret_cast<const CWPSTRUCT*>(lparam);
        if (message.message == WM_SETFOCUS) {
            LastFocusedWindow() = message.hwnd;
        }
    }
    return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int PumpMessages(const MessageFilter& filter, int maxMessages) {
    int handled = 0;
    MSG message;
    // The limit ends the loop even when handling messages keeps producing new ones, such as a
    // window that never validates its paint area.
    while (handled < maxMessages && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Counts dropped quit messages and those the filter used, too.
        ++handled;
        if (message.message == WM_QUIT) {
            continue;
        }
        if (filter && filter(message)) {
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return handled;
}

HWND FindThreadDialog(std::wstring_view title) {
    DialogSearch search{title};
    ::EnumThreadWindows(::GetCurrentThreadId(), MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

ExceptionDialogAnswer::ExceptionDialogAnswer(int button) {
    // Clears what an earlier answer left, before the first tick can come. Two living objects would
    // share this state.
    Pending() = PendingAnswer{button, false, {}};
    timer_ = ::SetTimer(nullptr, 0, kAnswerPollMilliseconds, AnswerExceptionDialog);
}

ExceptionDialogAnswer::~ExceptionDialogAnswer() {
    if (timer_ != 0) {
        ::KillTimer(nullptr, timer_);
    }
}

bool ExceptionDialogAnswer::Answered() const {
    return Pending().Answered;
}

// The reference is to the shared state: the next ExceptionDialogAnswer replaces the text, so copy
// it to keep it.
const std::u16string& ExceptionDialogAnswer::Report() const {
    return Pending().Report;
}

bool RunModal(Dialog& dialog, HWND owner, const std::function<void(HWND dialog)>& actions) {
    // The handle is read afresh at each tick, so a window that DoModal creates later is noticed.
    return RunModalFound([&dialog] { return dialog.Window; },
                         [&dialog, owner] { return dialog.DoModal(owner); }, actions);
}

bool RunModal(std::wstring_view title, const std::function<bool()>& show,
              const std::function<void(HWND dialog)>& actions) {
    return RunModalFound([title] { return FindThreadDialog(title); }, show, actions);
}

FocusRecorder::FocusRecorder()
    : hook_(
          ::SetWindowsHookExW(WH_CALLWNDPROC, NoteFocusedWindow, nullptr, ::GetCurrentThreadId())) {
    // Forgets the window an earlier recorder noted.
    LastFocusedWindow() = nullptr;
    EXPECT_NE(hook_, nullptr);
}

FocusRecorder::~FocusRecorder() {
    if (hook_ != nullptr) {
        ::UnhookWindowsHookEx(hook_);
    }
}

HWND FocusRecorder::LastFocused() const {
    return LastFocusedWindow();
}

void SendCommand(HWND window, UINT command, WORD code) {
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(command, code), 0);
}

int RowCount(HWND list) {
    return static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

std::u16string CellText(HWND list, int row, int column) {
    wchar_t text[kCellCapacity] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = kCellCapacity;
    // The row goes in the message and the column in the record. The reply is the length copied, at
    // most 1023 characters here.
    const auto length =
        ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return FromWide(text, static_cast<std::size_t>(length));
}

namespace {

// The sub-items the list reports while it draws: column and place.
struct DrawnCell {
    int Column;
    RECT Place;
};
// Set only while ColumnsOffTheirTitles redraws its list; the hook notes nothing when this is null.
std::vector<DrawnCell>* gDrawnCells = nullptr;
HWND gDrawingList = nullptr;

// A list view reports its drawing to its parent by WM_NOTIFY, which the hook reads on the way
// without changing the parent's answer.
LRESULT CALLBACK NoteDrawnCell(int code, WPARAM wparam, LPARAM lparam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (code == HC_ACTION && sent->message == WM_NOTIFY && gDrawnCells != nullptr) {
        const auto* header = reinterpret_cast<const NMHDR*>(sent->lParam);
        if (header->hwndFrom == gDrawingList && header->code == NM_CUSTOMDRAW) {
            const auto* draw = reinterpret_cast<const NMLVCUSTOMDRAW*>(sent->lParam);
            // This stage comes only when the parent asks for notices of each sub-item.
            if (draw->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
                gDrawnCells->push_back({draw->iSubItem, draw->nmcd.rc});
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

std::vector<int> ColumnsOffTheirTitles(HWND list) {
    std::vector<DrawnCell> drawn;
    // The redraw finishes before RedrawWindow returns, so the hook and these pointers to local
    // data are needed for that one call only.
    gDrawnCells = &drawn;
    gDrawingList = list;
    const HHOOK hook =
        ::SetWindowsHookExW(WH_CALLWNDPROC, NoteDrawnCell, nullptr, ::GetCurrentThreadId());
    ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::UnhookWindowsHookEx(hook);
    gDrawnCells = nullptr;
    gDrawingList = nullptr;
    EXPECT_FALSE(drawn.empty()) << "the list drew no cell";

    std::vector<int> off;
    const auto header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
    for (const DrawnCell& cell : drawn) {
        RECT title{};
        ::SendMessageW(header, HDM_GETITEMRECT, cell.Column, reinterpret_cast<LPARAM>(&title));
        const bool hidden = title.right == title.left;
        // Only left and right are compared, as a cell and its title differ in height. A cell from
        // 100 to 180 under a title from 100 to 200 adds its column, once however many rows show
        // it. A title of no width counts as hidden.
        if (cell.Column > 0 && !hidden &&
            (cell.Place.left != title.left || cell.Place.right != title.right) &&
            std::find(off.begin(), off.end(), cell.Column) == off.end()) {
            off.push_back(cell.Column);
        }
    }
    return off;
}

void DemoWindowTest::SetUpTestSuite() {
    InitCommonControlClasses();
}

void DemoWindowTest::SetUp() {
    demo_ = ExamplesPath(u"demo-logs");
    if (demo_.empty()) {
        // Skipping in SetUp keeps the test body from running.
        GTEST_SKIP() << "examples/demo-logs is missing";
    }
}

std::vector<std::u16string> DemoWindowTest::DemoArguments(std::vector<std::u16string> extra,
                                                          bool withConfiguration) const {
    std::vector<std::u16string> arguments = {u"/Source", u"3", u"/ExternalFolder", demo_};
    if (!withConfiguration) {
        arguments.push_back(u"/nosaveload");
    }
    // The extra arguments come last: one of them without a configuration makes six in all.
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

ChildRun RunThisProgram(std::wstring_view filter, std::wstring_view variable,
                        std::wstring_view value) {
    wchar_t program[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    // A length of MAX_PATH means that the path was cut.
    if (length == 0 || length >= MAX_PATH) {
        return {kChildNotStarted, {}};
    }
    // The program's path is quoted because it may contain spaces. The filter is not, so it must
    // have none.
    std::wstring commandLine =
        L"\"" + std::wstring(program, length) + L"\" --gtest_filter=" + std::wstring(filter);

    // The child's output goes to a file: a pipe could fill while we wait.
    const TempFolder folder;
    const std::u16string outputPath = folder.PathOf(u"child-output.txt");
    // TRUE makes the handle inheritable; without it the child could not write to the file.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE output =
        ::CreateFileW(Wide(outputPath), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        return {kChildNotStarted, {}};
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;

    // The child gets a copy of this process's environment, so the variable is set just for the
    // start and then removed, along with any value it had before.
    const std::wstring name(variable);
    ::SetEnvironmentVariableW(name.c_str(), std::wstring(value).c_str());
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, so it gets the string's own buffer, not a
    // constant.
    const BOOL started = ::CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::SetEnvironmentVariableW(name.c_str(), nullptr);
    ::CloseHandle(output);
    if (!started) {
        return {kChildNotStarted, {}};
    }

    // Stays at kChildHung unless the child ends in time and its own exit code replaces it.
    ChildRun run{kChildHung, {}};
    if (::WaitForSingleObject(process.hProcess, kChildMilliseconds) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process.hProcess, &run.ExitCode);
    } else {
        ::TerminateProcess(process.hProcess, kChildHung);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Read after a timeout as well, so that what a hung child wrote can still be shown.
    run.Output = ReadWholeFile(outputPath);
    return run;
}

}  // namespace uledger::testing
