// Faults inside window and dialog handlers: the guard shows the exception
// dialog with its report, and the program goes on or ends as answered.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "crash/win32/exception_dialog.h"
#include "window/win32/window_framework.h"
#include "util/format.h"
#include "util/text.h"
#include "window_test_support.h"

namespace uledger {
namespace {

using testing::ExceptionDialogAnswer;

// The first two ids fault in RunFaultingCommand. kCountCommand matches neither of its branches, so
// it reaches the counter and shows that the window still takes commands.
constexpr WORD kDivideCommand = 0x7001;
constexpr WORD kJumpCommand = 0x7002;
constexpr WORD kCountCommand = 0x7003;
constexpr int kAdvancedOptionsDialog = 111;
// The helpers below compare this with the whole window title, spaces included. If the dialog's
// title changed, the timer procedures would find no dialog and leave it unanswered.
constexpr wchar_t kExceptionTitle[] = L"Exception !";

__attribute__((noinline)) int DivideByZero() {
    // The volatile read hides the zero from the compiler, which could otherwise fold or drop the
    // division. The divide instruction has to run for the processor to raise the fault.
    volatile int divisor = 0;
    return 100 / divisor;
}

// Calls code at an address no module holds (nothing is mapped there).
__attribute__((noinline)) void CallUnmappedAddress() {
    using Routine = void (*)();
    // Windows maps nothing in the lowest addresses, so the call itself succeeds and the
    // instruction fetch at 0x10 faults. The exception address is then 0x10, the value the test
    // expects in the report.
    volatile std::uintptr_t address = 0x10;
    reinterpret_cast<Routine>(address)();
}

// Runs the faulting command of a command id; false for other ids.
bool RunFaultingCommand(int id) {
    if (id == kDivideCommand) {
        DivideByZero();
        return true;
    }
    if (id == kJumpCommand) {
        CallUnmappedAddress();
        return true;
    }
    return false;
}

class FaultingWindow : public FrameWindow {
  public:
    void OnCommand(int, WPARAM wparam, LPARAM) override {
        // A result set before the fault must not be answered.
        Handled = true;
        // 99 differs from the 0 the tests expect, so an answer taken from these fields after a
        // fault would show.
        Result = 99;
        if (!RunFaultingCommand(LOWORD(wparam))) {
            ++commands;
        }
    }
    // Commands that did not fault. A faulting id is kept out, so one kCountCommand after a fault
    // must give exactly 1.
    int commands = 0;
};

// Makes report text usable with std::regex and test messages. Each UTF-16 unit gives one char, and
// units from 0x80 up become '?', so the length stays the same and a surrogate pair gives two
// marks.
std::string Narrow(std::u16string_view text) {
    std::string narrow;
    for (char16_t c : text) {
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return narrow;
}

// Counts matches from left to right without overlap, so "0A 1B" gives 2 whatever the spacing.
// Lower-case digits do not count.
std::size_t CountHexPairs(const std::string& text) {
    static const std::regex pair("[0-9A-F]{2}");
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pair), {}));
}

// The strings stay empty when the layout does not match. Check matched first, or a test that
// expects empty code bytes would pass on a malformed report.
struct ParsedReport {
    bool matched = false;
    std::string code, address, module, eip, stack, codeBytes;
};

ParsedReport Parse(std::u16string_view report) {
    // The dot matches neither \r nor \n, so each (.*) stays within its own line and may be empty.
    // The registers need exactly sixteen digits, so a shortened value fails the whole match.
    static const std::regex layout(
        "Exception ([0-9A-F]{8}) at address ([0-9A-F]{16}) in module (.*)\r\n"
        "Registers: \r\n"
        "RAX=[0-9A-F]{16} RBX=[0-9A-F]{16} RCX=[0-9A-F]{16} RDX=[0-9A-F]{16}\r\n"
        "RSI=[0-9A-F]{16} RDI=[0-9A-F]{16} RBP=[0-9A-F]{16} RSP=[0-9A-F]{16}\r\n"
        "R8=[0-9A-F]{16} R9=[0-9A-F]{16} R10=[0-9A-F]{16} R11=[0-9A-F]{16}\r\n"
        "R12=[0-9A-F]{16} R13=[0-9A-F]{16} R14=[0-9A-F]{16} R15=[0-9A-F]{16}\r\n"
        "RIP=([0-9A-F]{16})\r\n"
        "Stack Data: (.*)\r\n"
        "Code Data: (.*)\r\n");
    // The match results hold iterators into this string, so it must be a named object that
    // outlives them. The str() calls below copy the parts out.
    const std::string text = Narrow(report);
    std::smatch match;
    ParsedReport parsed;
    if (!std::regex_match(text, match, layout)) {
        return parsed;
    }
    // The values follow the declaration order of ParsedReport's fields, so reordering the fields
    // would mix them up silently. The fourth group, the RIP digits, lands in eip.
    parsed = {true,           match[1].str(), match[2].str(), match[3].str(),
              match[4].str(), match[5].str(), match[6].str()};
    return parsed;
}

TEST(ExceptionDialogTest, DivisionByZeroInAWindowHandlerIsReportedAndTheWindowGoesOn) {
    FaultingWindow window;
    ASSERT_TRUE(window.CreateFrameWindow());
    LRESULT result = -1;
    {
        // This must exist before the send, which does not return until the modal dialog has been
        // answered. Its 1 is the button id that continues; 2 terminates.
        ExceptionDialogAnswer answer(1);
        result = ::SendMessageW(window.Window, WM_COMMAND, kDivideCommand, 0);
        ASSERT_TRUE(answer.Answered());

        const ParsedReport report = Parse(answer.Report());
        ASSERT_TRUE(report.matched) << Narrow(answer.Report());
        EXPECT_EQ(report.code, "C0000094");
        EXPECT_EQ(report.module, "window_tests.exe");
        // The fault is at the division: the address is the instruction
        // pointer, and the code bytes start with the division's opcode.
        EXPECT_EQ(report.address, report.eip);
        // F7 is the opcode of the 32-bit divide, and an optional 40 to 4F in front is a REX
        // prefix. Both "F7 7C 24 04" and "41 F7 F8" pass, so the compiler may choose the operand.
        EXPECT_TRUE(std::regex_search(report.codeBytes, std::regex("^(4[0-9A-F] )?F7 ")))
            << report.codeBytes;
        EXPECT_EQ(CountHexPairs(report.codeBytes), 128u);
        EXPECT_EQ(CountHexPairs(report.stack), 128u);
        // rfind with position 0 tests the prefix alone: it gives 0 when the text starts with two
        // blanks and npos otherwise.
        EXPECT_EQ(report.stack.rfind("  ", 0), 0u) << "stack bytes are grouped by four";
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LastFaultDialogResult(), 1);
    EXPECT_FALSE(FaultDialogOpen());

    ::SendMessageW(window.Window, WM_COMMAND, kCountCommand, 0);
    EXPECT_EQ(window.commands, 1);
    EXPECT_TRUE(::IsWindow(window.Window));
}

TEST(ExceptionDialogTest, AFaultOutsideEveryModuleNamesNoModuleAndHasNoCodeBytes) {
    FaultingWindow window;
    ASSERT_TRUE(window.CreateFrameWindow());
    ExceptionDialogAnswer answer(1);
    EXPECT_EQ(::SendMessageW(window.Window, WM_COMMAND, kJumpCommand, 0), 0);
    ASSERT_TRUE(answer.Answered());

    const ParsedReport report = Parse(answer.Report());
    ASSERT_TRUE(report.matched) << Narrow(answer.Report());
    EXPECT_EQ(report.code, "C0000005");
    EXPECT_EQ(report.address, "0000000000000010");
    EXPECT_EQ(report.module, "{Unknown}");
    // The instruction pointer is 0x10 here, where nothing can be read, so the code line is empty.
    // The stack pointer is still good and gives its full 128 bytes.
    EXPECT_EQ(report.codeBytes, "");
    EXPECT_EQ(CountHexPairs(report.stack), 128u);
}

class FaultingForm : public FormDialog {
  public:
    FaultingForm() : FormDialog(kAdvancedOptionsDialog) {}
    // Both commands are posted, so they wait until the modal loop runs after this handler returns.
    // The queue keeps their order: the fault comes first, then OK.
    INT_PTR OnInitDialog() override {
        ::PostMessageW(Window, WM_COMMAND, kDivideCommand, 0);
        ::PostMessageW(Window, WM_COMMAND, IDOK, 0);
        return FormDialog::OnInitDialog();
    }
    INT_PTR OnCommand(int code, int id, HWND control) override {
        if (RunFaultingCommand(id)) {
            return 1;
        }
        return FormDialog::OnCommand(code, id, control);
    }
};

TEST(ExceptionDialogTest, ADialogHandlerFaultIsReportedAndTheDialogGoesOn) {
    FaultingForm form;
    ExceptionDialogAnswer answer(1);
    // OK, posted after the fault, still ends the dialog.
    EXPECT_TRUE(form.DoModal(nullptr));
    ASSERT_TRUE(answer.Answered());
    const ParsedReport report = Parse(answer.Report());
    ASSERT_TRUE(report.matched) << Narrow(answer.Report());
    EXPECT_EQ(report.code, "C0000094");
    EXPECT_EQ(report.module, "window_tests.exe");
}

// Counts this thread's exception dialogs.
BOOL CALLBACK CountExceptionDialog(HWND window, LPARAM count) {
    wchar_t title[64] = {};
    ::GetWindowTextW(window, title, 64);
    if (std::wstring_view(title) == kExceptionTitle) {
        // The LPARAM carries the address of the caller's counter. This is sound because
        // EnumThreadWindows makes all its callbacks before it returns.
        ++*reinterpret_cast<int*>(count);
    }
    // TRUE keeps the enumeration going. Stopping at the first match would hide a second dialog,
    // the very thing the nested test looks for.
    return TRUE;
}

int OpenExceptionDialogs() {
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), CountExceptionDialog,
                        reinterpret_cast<LPARAM>(&count));
    return count;
}

BOOL CALLBACK ContinueExceptionDialog(HWND window, LPARAM) {
    wchar_t title[64] = {};
    ::GetWindowTextW(window, title, 64);
    if (std::wstring_view(title) == kExceptionTitle) {
        ::PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
}

// While the first dialog is open, the window faults again; every dialog
// found is then answered with Continue, so a second one could not hang.
struct NestedFault {
    // First member, so NestedFault{window.Window} sets the handle and puts the other fields back
    // to their defaults.
    HWND Window = nullptr;
    bool Sent = false;
    bool Done = false;
    LRESULT NestedResult = -1;
    int MostDialogsOpen = 0;
};

// A timer procedure gets no pointer of the caller's, so the test and FaultAgainWhileOpen share
// their state here. The test resets it before it starts the timer.
NestedFault& Nested() {
    static NestedFault nested;
    return nested;
}

// Runs from the message loop of the open dialog. Normally one tick sees one dialog, sends the
// second fault, then posts Continue. Had that fault opened another dialog, its loop would run this
// procedure again inside the send: that tick would record 2, skip the send and answer both.
void CALLBACK FaultAgainWhileOpen(HWND, UINT, UINT_PTR timer, DWORD) {
    NestedFault& nested = Nested();
    const int open = OpenExceptionDialogs();
    nested.MostDialogsOpen = std::max(nested.MostDialogsOpen, open);
    // A tick before the dialog exists leaves the timer running for the next try. Done stops a tick
    // that was still to come when the timer was killed.
    if (open == 0 || nested.Done) {
        return;
    }
    if (!nested.Sent) {
        // Set before the send, because a tick that arrives during it must not fault a third time.
        nested.Sent = true;
        nested.NestedResult = ::SendMessageW(nested.Window, WM_COMMAND, kDivideCommand, 0);
    }
    nested.Done = true;
    ::KillTimer(nullptr, timer);
    ::EnumThreadWindows(::GetCurrentThreadId(), ContinueExceptionDialog, 0);
}

TEST(ExceptionDialogTest, AFaultWhileTheDialogIsOpenShowsNoSecondDialog) {
    FaultingWindow window;
    ASSERT_TRUE(window.CreateFrameWindow());
    Nested() = NestedFault{window.Window};
    // Started before the send, which blocks while the dialog is open. Without a window the system
    // picks the timer's id, so the returned value is the one to kill.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, FaultAgainWhileOpen);

    EXPECT_EQ(::SendMessageW(window.Window, WM_COMMAND, kDivideCommand, 0), 0);
    ::KillTimer(nullptr, timer);

    EXPECT_TRUE(Nested().Done);
    EXPECT_EQ(Nested().NestedResult, 0);
    EXPECT_EQ(Nested().MostDialogsOpen, 1);
    EXPECT_EQ(LastFaultDialogResult(), 1);
}

// FaultReportText on a record and context made by hand.
class FaultReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The stack bytes run from 00 to 7F and the code bytes from FF down to 80. The two share
        // no value, so swapped dumps cannot pass.
        for (std::size_t index = 0; index < stack_.size(); ++index) {
            stack_[index] = static_cast<std::uint8_t>(index);
            code_[index] = static_cast<std::uint8_t>(0xFF - index);
        }
        record_.ExceptionCode = 0xC0000005;
        context_.Rax = 0x1122334455667788;
        context_.Rbx = 0xB;
        context_.Rcx = 0xC;
        context_.Rdx = 0xD;
        context_.Rsi = 0x51;
        context_.Rdi = 0xD1;
        context_.Rbp = 0xFFFFFFFF0000BBBB;
    }

    std::array<std::uint8_t, 128> stack_{};
    std::array<std::uint8_t, 128> code_{};
    EXCEPTION_RECORD record_{};
    CONTEXT context_{};
};

// An x86-64 program: every register in full, addresses with sixteen digits
// (a fault at 0x140005BD1 was shown as 40005BD1).
TEST_F(FaultReportTest, WritesEvery64BitRegisterInFullAndTheBytesAtBothPointers) {
    // The address lies in this program while Rip points into code_, so the test tells apart what
    // is taken from the record and what from the context.
    record_.ExceptionAddress = reinterpret_cast<void*>(&DivideByZero);
    context_.R8 = 0x8;
    context_.R9 = 0x9000000000000009;
    context_.R10 = 0x10;
    context_.R11 = 0x11;
    context_.R12 = 0x12;
    context_.R13 = 0x13;
    context_.R14 = 0x14;
    context_.R15 = 0x0000000140005BD1;
    context_.Rsp = reinterpret_cast<std::uintptr_t>(stack_.data());
    context_.Rip = reinterpret_cast<std::uintptr_t>(code_.data());
    const std::u16string report = FaultReportText(record_, context_);

    const auto full = [](std::uint64_t value) {
        return Narrow(Format(u"%16.16llX", static_cast<unsigned long long>(value)));
    };
    std::string expected = "Exception C0000005 at address ";
    expected += full(reinterpret_cast<std::uintptr_t>(record_.ExceptionAddress));
    expected +=
        " in module window_tests.exe\r\nRegisters: \r\n"
        "RAX=1122334455667788 RBX=000000000000000B RCX=000000000000000C "
        "RDX=000000000000000D\r\n"
        "RSI=0000000000000051 RDI=00000000000000D1 RBP=FFFFFFFF0000BBBB RSP=";
    expected += full(context_.Rsp);
    expected +=
        "\r\nR8=0000000000000008 R9=9000000000000009 R10=0000000000000010 "
        "R11=0000000000000011\r\n"
        "R12=0000000000000012 R13=0000000000000013 R14=0000000000000014 "
        "R15=0000000140005BD1\r\nRIP=";
    expected += full(context_.Rip);
    expected += "\r\nStack Data: ";
    // The expected dumps come from HexDump128 itself, so this checks which bytes and which
    // grouping go on each line, not the dump's own layout.
    expected += Narrow(HexDump128(stack_, 4));
    expected += "\r\nCode Data: ";
    expected += Narrow(HexDump128(code_, 0));
    expected += "\r\n";
    EXPECT_EQ(Narrow(report), expected);
}

TEST_F(FaultReportTest, UnreadablePointersGiveEmptyBytesAndModulesAreFoundByAddress) {
    context_.Rsp = 0;
    context_.Rip = 8;
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    // Rip is 8 and belongs to no module, so finding kernel32.dll shows that the module is looked
    // up by the exception address.
    record_.ExceptionAddress = reinterpret_cast<void*>(::GetProcAddress(kernel, "GetTickCount"));
    const ParsedReport report = Parse(FaultReportText(record_, context_));
    ASSERT_TRUE(report.matched);
    EXPECT_TRUE(EqualsNoCase(WidenAscii(report.module), u"kernel32.dll")) << report.module;
    EXPECT_EQ(report.stack, "");
    EXPECT_EQ(report.codeBytes, "");
}

// The answers that end the program are seen in a child process: this test
// program itself, running the child test below.
constexpr wchar_t kAnswerVariable[] = L"ULEDGER_FAULT_ANSWER";
// Exit codes of the child other than the exception dialog's.
constexpr UINT kChildWentOn = 3;
// Differs from 1 and from kChildWentOn, the two codes the cases expect, so a child without a
// window cannot pass for any answer.
constexpr UINT kChildCouldNotStart = 4;

void CALLBACK AnswerAsTheChildWasTold(HWND, UINT, UINT_PTR timer, DWORD) {
    const HWND dialog = testing::FindThreadDialog(kExceptionTitle);
    if (dialog == nullptr) {
        return;
    }
    ::KillTimer(nullptr, timer);
    wchar_t mode[32] = {};
    ::GetEnvironmentVariableW(kAnswerVariable, mode, 32);
    const std::wstring_view answer(mode);
    // Escape is posted to a control as a key press so that the dialog's message loop can turn it
    // into a cancel; a sent message would bypass the loop. Any text not named here, "continue"
    // included, presses button 1.
    if (answer == L"escape") {
        ::PostMessageW(::GetDlgItem(dialog, 1002), WM_KEYDOWN, VK_ESCAPE, 0);
    } else if (answer == L"close") {
        ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (answer == L"terminate") {
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);
    } else {
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    }
}

TEST(ExceptionDialogChild, FaultsAndAnswersAsTold) {
    wchar_t mode[32] = {};
    // The length is 0 when the variable is not set, as in an ordinary run of all tests, so the
    // fault happens in the child alone.
    if (::GetEnvironmentVariableW(kAnswerVariable, mode, 32) == 0) {
        GTEST_SKIP() << "run by ExceptionDialogTest.TerminatingEndsTheProcessWithCodeOne";
    }
    FaultingWindow window;
    if (!window.CreateFrameWindow()) {
        ::ExitProcess(kChildCouldNotStart);
    }
    ::SetTimer(nullptr, 0, 50, AnswerAsTheChildWasTold);
    ::SendMessageW(window.Window, WM_COMMAND, kDivideCommand, 0);
    ::ExitProcess(kChildWentOn);
}

DWORD RunChild(const wchar_t* answer) {
    return testing::RunThisProgram(L"ExceptionDialogChild.*", kAnswerVariable, answer).ExitCode;
}

TEST(ExceptionDialogTest, TerminatingEndsTheProcessWithCodeOne) {
    const struct {
        const wchar_t* answer;
        DWORD exitCode;
    } cases[] = {
        {L"terminate", 1},
        {L"escape", 1},
        {L"close", 1},
        {L"continue", kChildWentOn},
    };
    for (const auto& test : cases) {
        // wchar_t is 16 bits wide on Windows, like char16_t, so Narrow can read the answer's text
        // for the trace.
        SCOPED_TRACE(Narrow(reinterpret_cast<const char16_t*>(test.answer)));
        EXPECT_EQ(RunChild(test.answer), test.exitCode);
    }
}

}  // namespace
}  // namespace uledger
