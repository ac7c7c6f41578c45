// Helpers of the window tests: a message pump that runs until the thread's
// queue is empty, an answer to the exception dialog given from inside its
// modal loop, and a modal dialog driven from inside its loop.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace uledger {
class Dialog;
}

namespace uledger::testing {

// Takes a message before it is translated and dispatched (as a program's
// message loop does with dialogs and accelerators); true when it was used.
using MessageFilter = std::function<bool(MSG&)>;

// Dispatches the messages waiting for this thread until none is left, at most
// max_messages of them. A quit message (posted by a main window that closes)
// is taken from the queue and dropped, so that it cannot end a later modal
// loop. Returns the number of messages handled.
int PumpMessages(const MessageFilter& filter = {}, int max_messages = 100000);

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

}  // namespace uledger::testing
