// Helpers of the window tests: a message pump that runs until the thread's
// queue is empty, an answer to the exception dialog given from inside its
// modal loop, a modal dialog driven from inside its loop, the window that
// was given the focus last, the main window opened on the demo event-log
// folder, and this test program run again as a child process.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/win32/main_window.h"
#include "temp_folder.h"

namespace uledger {
class Dialog;
}

namespace uledger::testing {

// Takes a message before it is translated and dispatched (as a program's
// message loop does with dialogs and accelerators); true when it was used.
using MessageFilter = std::function<bool(MSG&)>;

// Dispatches the messages waiting for this thread until none is left, at most
// maxMessages of them. A quit message (posted by a main window that closes)
// is taken from the queue and dropped, so that it cannot end a later modal
// loop. Returns the number of messages handled.
int PumpMessages(const MessageFilter& filter = {}, int maxMessages = 100000);

// The top-level window of this thread with the given title and the dialog
// class; nullptr when there is none.
HWND FindThreadDialog(std::wstring_view title);

// While it lives, the first exception dialog ("Exception !") that opens on
// this thread is answered from a thread timer, which fires inside the
// dialog's modal loop: its report (edit 1002) is kept, then the button is
// pressed (1 Continue, 2 Terminate Application).
class ExceptionDialogAnswer {
  public:
    explicit ExceptionDialogAnswer(int button);
    ~ExceptionDialogAnswer();
    ExceptionDialogAnswer(const ExceptionDialogAnswer&) = delete;
    ExceptionDialogAnswer& operator=(const ExceptionDialogAnswer&) = delete;

    // Whether a dialog was seen and answered.
    bool Answered() const;
    // The report text the dialog showed.
    const std::u16string& Report() const;

  private:
    UINT_PTR timer_ = 0;
};

// Shows the dialog with DoModal and, from a thread timer inside its modal
// loop, runs actions once on its window; the actions end the dialog (OK,
// Cancel). A dialog they leave open, or whose actions failed an assertion,
// is cancelled, so a failing test cannot hang. DoModal's answer.
bool RunModal(Dialog& dialog, HWND owner, const std::function<void(HWND dialog)>& actions);
// The same for a dialog that show opens itself, found by its title; show's
// answer.
bool RunModal(std::wstring_view title, const std::function<bool()>& show,
              const std::function<void(HWND dialog)>& actions);

// While it lives, notes the last window of this thread that was given the
// keyboard focus. That stays known when a window of another program, run
// side by side on the same display, takes the focus away afterwards.
class FocusRecorder {
  public:
    FocusRecorder();
    ~FocusRecorder();
    FocusRecorder(const FocusRecorder&) = delete;
    FocusRecorder& operator=(const FocusRecorder&) = delete;

    HWND LastFocused() const;

  private:
    HHOOK hook_ = nullptr;
};

// A command as a menu (code 0), an accelerator (1) or a control gives it.
void SendCommand(HWND window, UINT command, WORD code = 0);

// Straight from a list view.
int RowCount(HWND list);
std::u16string CellText(HWND list, int row, int column);
// The columns (1 and up) whose cells do not stand under their titles: the list
// is drawn again, and each cell's place as the list reports it while drawing
// (custom draw of the sub-item) is held against its header item's. Empty
// when every drawn cell is under its own title.
std::vector<int> ColumnsOffTheirTitles(HWND list);

// The main window of a test with its own message loop.
template <typename Window = MainWindow>
class OpenWindow {
  public:
    OpenWindow(std::vector<std::u16string> arguments, std::u16string configurationPath)
        : window_(std::make_unique<Window>(ArgumentList(std::move(arguments)),
                                           std::move(configurationPath))),
          accelerators_(
              ::LoadAcceleratorsW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAcceleratorsId))) {
        if (window_->CreateFrameWindow()) {
            ::ShowWindow(window_->Window, SW_SHOW);
            ::UpdateWindow(window_->Window);
        }
        Pump();
    }
    ~OpenWindow() {
        window_.reset();
        PumpMessages();
    }
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;

    Window& operator*() { return *window_; }
    Window* operator->() { return window_.get(); }

    // Runs the window's messages as the program's loop does, until none is
    // left and no load runs (a load ends with a message of its own).
    void Pump() {
        const auto translate = [this](MSG& message) {
            return PreTranslateMainWindowMessage(*window_, accelerators_, message);
        };
        PumpMessages(translate);
        while (window_->Loading()) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            PumpMessages(translate);
        }
        PumpMessages(translate);
    }
    // Runs the messages waiting now, without waiting for a load to end.
    void PumpWaiting() {
        PumpMessages([this](MSG& message) {
            return PreTranslateMainWindowMessage(*window_, accelerators_, message);
        });
    }
    // A command as the menu gives it, then what it posted.
    void Command(UINT command) {
        SendCommand(window_->Window, command);
        Pump();
    }
    // A command that opens a modal window with the given title; actions
    // drive that window from inside its loop (see RunModal).
    void CommandWithDialog(UINT command, std::wstring_view title,
                           const std::function<void(HWND dialog)>& actions) {
        RunModal(
            title,
            [&] {
                Command(command);
                return true;
            },
            actions);
    }
    HWND List() const { return window_->ListView(); }

  private:
    std::unique_ptr<Window> window_;
    HACCEL accelerators_;
};

// Tests of the main window on the repository's demo event-log folder;
// skipped when that folder is missing.
class DemoWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // The switches that open the demo folder, and "/nosaveload" unless a
    // configuration file is used.
    std::vector<std::u16string> DemoArguments(std::vector<std::u16string> extra,
                                              bool withConfiguration = false) const;
    // Where a window started with "/nosaveload" would keep its settings.
    std::u16string UnusedConfiguration() const { return temp_.PathOf(u"unused.cfg"); }

    std::u16string demo_;
    TempFolder temp_;
};

// This test program run again with --gtest_filter=filter and the environment
// variable set to value (it tells the child what to do), its standard output
// and error kept. The exit code is -1 when the child could not start and -2
// when it did not end within two minutes (it is then ended).
struct ChildRun {
    DWORD ExitCode = 0;
    std::string Output;
};
ChildRun RunThisProgram(std::wstring_view filter, std::wstring_view variable,
                        std::wstring_view value);

}  // namespace uledger::testing
