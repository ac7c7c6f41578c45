// Entry of the Windows program, a window program: it opens no console. A
// command-line export to standard output writes to the handle the caller
// redirected; without one the export fails with the system's error box.
#include <windows.h>
// after windows.h, which it needs
#include <objbase.h>

#include "app/argument_list.h"
#include "app/entry.h"
#include "app/settings.h"
#include "app/win32/main_window.h"
#include "report/win32/common_controls.h"

namespace {

// COM for the window's thread, for as long as the window lives.
class ComApartment {
  public:
    ComApartment() : initialised_(SUCCEEDED(::CoInitialize(nullptr))) {}
    ~ComApartment() {
        if (initialised_) {
            ::CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool initialised_;
};

void RunMessageLoop(uledger::MainWindow& window) {
    const HACCEL accelerators = ::LoadAcceleratorsW(::GetModuleHandleW(nullptr),
                                                    MAKEINTRESOURCEW(uledger::kAcceleratorsId));
    MSG message;
    // Only 0 ends the loop: -1 is handled as any other message.
    while (::GetMessageW(&message, nullptr, 0, 0) != 0) {
        if (uledger::PreTranslateMainWindowMessage(window, accelerators, message)) {
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void RunWindow(uledger::MainWindow& window) {
    const ComApartment com;
    if (!window.CreateFrameWindow()) {
        return;
    }
    ::ShowWindow(window.Window, uledger::InitialShowCommand(window));
    ::UpdateWindow(window.Window);
    RunMessageLoop(window);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    if (!uledger::InitCommonControlClasses()) {
        return 1;
    }
    // Inaccessible drives and files produce no system dialogs.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const uledger::ArgumentList arguments = uledger::ProgramArguments(0, nullptr);
    // The window object owns the settings from the start: the command-line
    // export reads and changes the same ones.
    uledger::MainWindow window(arguments, uledger::ConfigurationPath());
    const uledger::StartResult start = uledger::StartWithoutWindow(arguments, window.Settings());
    if (start.OpenWindow) {
        RunWindow(window);
    }
    return start.ExitCode;
}
