#include "window_test_support.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "report/win32/window_framework.h"

namespace uledger::testing {
namespace {

constexpr UINT kAnswerPollMilliseconds = 50;
constexpr int kExceptionReportEditId = 1002;
constexpr std::size_t kMaxReportCharacters = 16384;

struct DialogSearch {
    std::wstring_view Title;
    HWND Found = nullptr;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<DialogSearch*>(context);
    wchar_t class_name[16] = {};
    ::GetClassNameW(window, class_name, 16);
    if (std::wstring_view(class_name) != L"#32770")
        return TRUE;
    wchar_t title[256] = {};
    const int length = ::GetWindowTextW(window, title, 256);
    if (std::wstring_view(title, static_cast<std::size_t>(length)) != search.Title)
        return TRUE;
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

void CALLBACK AnswerExceptionDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    PendingAnswer& pending = Pending();
    if (pending.Answered)
        return;
    const HWND dialog = FindThreadDialog(L"Exception !");
    if (dialog == nullptr)
        return;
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
    const std::function<void(HWND)>* Actions = nullptr;
    enum class Stage { Waiting, Acting, Acted } Progress = Stage::Waiting;
};

ModalRun& CurrentModalRun() {
    static ModalRun run;
    return run;
}

void CALLBACK DriveModalDialog(HWND, UINT, UINT_PTR, DWORD) {
    ModalRun& run = CurrentModalRun();
    // Actions that pump messages let the timer fire again meanwhile.
    if (!run.Find || run.Progress == ModalRun::Stage::Acting)
        return;
    const HWND dialog = run.Find();
    if (dialog == nullptr || !::IsWindow(dialog))
        return;
    if (run.Progress == ModalRun::Stage::Acted) {
        ADD_FAILURE() << "the dialog was left open";
        ::EndDialog(dialog, IDCANCEL);
        return;
    }
    run.Progress = ModalRun::Stage::Acting;
    (*run.Actions)(dialog);
    run.Progress = ModalRun::Stage::Acted;
    if (::testing::Test::HasFatalFailure())
        ::EndDialog(dialog, IDCANCEL);
}

bool RunModalFound(std::function<HWND()> find, const std::function<bool()>& show,
                   const std::function<void(HWND)>& actions) {
    CurrentModalRun() = ModalRun{std::move(find), &actions};
    const UINT_PTR timer = ::SetTimer(nullptr, 0, kAnswerPollMilliseconds, DriveModalDialog);
    const bool answer = show();
    ::KillTimer(nullptr, timer);
    CurrentModalRun() = ModalRun{};
    return answer;
}

}  // namespace

int PumpMessages(const MessageFilter& filter, int max_messages) {
    int handled = 0;
    MSG message;
    while (handled < max_messages && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ++handled;
        if (message.message == WM_QUIT)
            continue;
        if (filter && filter(message))
            continue;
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
    Pending() = PendingAnswer{button, false, {}};
    timer_ = ::SetTimer(nullptr, 0, kAnswerPollMilliseconds, AnswerExceptionDialog);
}

ExceptionDialogAnswer::~ExceptionDialogAnswer() {
    if (timer_ != 0)
        ::KillTimer(nullptr, timer_);
}

bool ExceptionDialogAnswer::Answered() const {
    return Pending().Answered;
}

const std::u16string& ExceptionDialogAnswer::Report() const {
    return Pending().Report;
}

bool RunModal(Dialog& dialog, HWND owner, const std::function<void(HWND dialog)>& actions) {
    return RunModalFound([&dialog] { return dialog.Window; },
                         [&dialog, owner] { return dialog.DoModal(owner); }, actions);
}

bool RunModal(std::wstring_view title, const std::function<bool()>& show,
              const std::function<void(HWND dialog)>& actions) {
    return RunModalFound([title] { return FindThreadDialog(title); }, show, actions);
}

}  // namespace uledger::testing
